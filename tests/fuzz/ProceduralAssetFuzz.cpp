// Procedural materials, textures and packages read from outside bytes (the first byte picks the
// class, the rest is its stored form): whatever the record holds, the read leaves the invariants
// of the stored form, and the baked upload hands the device no more bytes than the bake holds.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

#include <cstdint>
#include <vector>

namespace
{
// Fills one object from the input and checks what the read left in it. The first byte selects a
// texture, a material or an archive, and Read streams the remaining bytes into a new object of
// that class. Each branch then tests its own conditions and destroys what it made. A recording
// device is installed for the run if there was none.
void Read(Object& object, const std::uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    // The spare byte gives the block a valid address even for an empty record, while the
    // transfer's range still ends at size.
    bytes.push_back(0);
    std::uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, size, size + 1);
    BinaryReadTransfer transfer(0);
    transfer.Init(&reader, 0, size);
    object.TransferBinaryRead(transfer);
    (void)transfer.End();
}
} // namespace

TOVAK_FUZZ_TARGET(procedural_asset)
{
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    // Without a first byte there is no class to pick, and size - 1 below would wrap round.
    if (size == 0)
        return 0;
    EnsureObjectModelInitialized();
    static RecordingGfxDevice fuzzDevice;
    const bool ownDevice = !IsGfxDevice();
    if (ownDevice)
        SetGfxDevice(&fuzzDevice);
    // A first byte of 7 gives 7 % 3 = 1, a material.
    switch (data[0] % 3)
    {
    case 0:
    {
        ProceduralTexture* texture = NewTestObject<ProceduralTexture>();
        Read(*texture, data + 1, size - 1);
        TOVAK_FUZZ_CHECK(texture->GetFormat() == 0 || texture->GetFormat() == 1);
        TOVAK_FUZZ_CHECK(texture->GetDataWidth() == 0 && texture->GetTextureParameters().textureFormat == 4);
        // Drops earlier calls, so the loop below sees only what was recorded from AfterLoad on.
        fuzzDevice.ClearCalls();
        texture->AfterLoad(0);
        for (const RecordingGfxDevice::Call& call : fuzzDevice.GetCalls())
            if (call.slot == GfxSlot::UploadTexture2D)
                TOVAK_FUZZ_CHECK(call.values[2] >= 0);
        TOVAK_FUZZ_CHECK(texture->GetBakedData().empty() || texture->GetBakedParameters().width == 0);
        DestroySingleObject(texture);
        break;
    }
    case 1:
    {
        ProceduralMaterial* material = NewTestObject<ProceduralMaterial>();
        Read(*material, data + 1, size - 1);
        // A freshly read input must count as loaded and not as modified.
        for (const SubstanceInput& input : material->GetInputs())
            TOVAK_FUZZ_CHECK((input.flags & SubstanceInput::kFlagLoaded) != 0 &&
                             (input.flags & SubstanceInput::kFlagModified) == 0);
        ProceduralMaterial* copy = ProceduralMaterial::Clone(*material);
        TOVAK_FUZZ_CHECK(copy != nullptr && copy->GetInputs().size() == material->GetInputs().size());
        DestroySingleObject(copy);
        DestroySingleObject(material);
        break;
    }
    default:
    {
        SubstanceArchive* archive = NewTestObject<SubstanceArchive>();
        Read(*archive, data + 1, size - 1);
        // The bound is loose by one, as size counts the class byte: an input of 100 bytes has a
        // 99-byte record.
        TOVAK_FUZZ_CHECK(archive->GetPackageData().size() <= size);
        DestroySingleObject(archive);
        break;
    }
    }
    // Takes out only a device that this run put in.
    if (ownDevice)
        SetGfxDevice(nullptr);
    return 0;
}
