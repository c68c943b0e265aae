// Procedural textures and packages on the recording device: the stored form, the baked upload
// after loading, reloads, destruction, and the package bytes.
#include "Runtime/Graphics/Textures/TextureTestSupport.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Adds to the base fixture what the package and material objects need: their cleanup, a texture
// with a known bake, a filter over the recorded device calls and a way to put a texture into a
// file.
class ProceduralTextureTest : public TextureTest
{
protected:
    void TearDown() override
    {
        // Both searches add to one list before anything is destroyed, so the set of live objects
        // does not change while it is being searched.
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(SubstanceArchive::GetClassIDStatic(), &objects, false);
        Object::FindAllDerivedObjectPointers(ProceduralMaterial::GetClassIDStatic(), &objects, false);
        for (Object* object : objects)
            DestroySingleObject(object);
        // Runs last, once the objects made by these tests are gone.
        TextureTest::TearDown();
    }

    // A texture holding a w x h RGBA32 bake of numbered bytes (short by `missing` bytes).
    static ProceduralTexture* MakeBaked(int width, int height, int mipLevels = 1, int missing = 0)
    {
        // The bake has room for the first level only, whatever mipLevels says. Bytes count up and
        // start again at 0 after 255, which matches Numbered(). Both parameter sets start out
        // equal, and tests that need them to differ change one afterwards.
        ProceduralTexture* texture = NewTestObject<ProceduralTexture>();
        texture->GetBakedParameters() = {width, height, mipLevels, kTexFormatRGBA32};
        texture->GetTextureParameters() = {width, height, mipLevels, kTexFormatRGBA32};
        ByteArray& bake = texture->GetBakedData();
        bake.resize(static_cast<size_t>(width * height * 4 - missing));
        for (size_t i = 0; i < bake.size(); ++i)
            bake[i] = static_cast<std::uint8_t>(i);
        return texture;
    }

    // Returns copies in recording order, so the result stays usable after ClearCalls() empties the
    // device's list.
    std::vector<RecordingGfxDevice::Call> CallsOf(int slot) const
    {
        std::vector<RecordingGfxDevice::Call> calls;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.slot == static_cast<int>(slot))
                calls.push_back(call);
        return calls;
    }

    // One baked texture at local ID 1 of a file, the way the data builder writes it.
    std::string WriteTextureFile(ProceduralTexture& texture)
    {
        // The file name is fixed, so a second call within a test writes to the same path. The
        // object's state is in the file afterwards, and callers destroy the texture before loading
        // it back.
        SerializedFileBuilder builder;
        builder.AddObject(1, texture);
        return m_Folder.WriteFile("procedural.assets", builder.Build());
    }

    TestTempFolder m_Folder;
};

// The byte pattern of MakeBaked, for comparing with what the device or an archive received.
std::vector<std::uint8_t> Numbered(size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}
} // namespace

TEST_F(ProceduralTextureTest, FormatClampedOnEveryPass)
{
    // Pairs of stored and kept value: 1 survives, and 0, 2, 7 and -1 all end as 0.
    const std::pair<int, int> cases[] = {{7, 0}, {-1, 0}, {2, 0}, {0, 0}, {1, 1}};
    for (const auto& [stored, kept] : cases)
    {
        ProceduralTexture* texture = NewTestObject<ProceduralTexture>();
        texture->SetFormat(stored);
        const ByteVector written = WriteObject(*texture);
        // The write pass clamps right after writing: the stream keeps the value as it was.
        EXPECT_EQ(kept, texture->GetFormat()) << "write of " << stored;
        // The format sits at byte 28: empty name 4, material pointer 8, UID 8, then the two ints
        // Type and AlphaSource.
        EXPECT_EQ(BytesOf<int32_t>({stored}), ByteVector(written.begin() + 28, written.begin() + 32));
        ProceduralTexture* loaded = NewTestObject<ProceduralTexture>();
        // The stream still holds the unclamped number, so reading has to clamp on its own.
        ReadObject(*loaded, written);
        EXPECT_EQ(kept, loaded->GetFormat()) << "read of " << stored;
    }
}

TEST_F(ProceduralTextureTest, TypeTreeAndBinaryLayout)
{
    ProceduralTexture* texture = NewTestObject<ProceduralTexture>();
    TypeTree tree;
    TypeTreeTransfer typeTree(tree, 0, texture, static_cast<int>(sizeof(ProceduralTexture)));
    texture->TransferTypeTree(typeTree);
    EXPECT_EQ("ProceduralTexture", tree.m_Type);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.emplace_back(child.m_Name, child.m_Type);
    // The order matters as much as the names, because it is the order of the bytes in the stream.
    // The offsets 12 and 28 used in these tests follow from it.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"m_Name", "string"},
                  {"m_SubstanceMaterial", "PPtr<ProceduralMaterial>"},
                  {"m_SubstanceTextureUID", "UInt64"},
                  {"Type", "int"},
                  {"AlphaSource", "int"},
                  {"Format", "int"},
                  {"m_TextureParameters", "TextureParameters"},
                  {"m_TextureSettings", "GLTextureSettings"},
                  {"m_BakedData", "vector"},
                  {"m_BakedParameters", "TextureParameters"},
                  {"m_LightmapFormat", "int"},
              }),
              fields);
    EXPECT_EQ(8, TypeTree::FindChildByPath(tree, "m_SubstanceTextureUID")->m_ByteSize);
    EXPECT_EQ("UInt8", TypeTree::FindChildByPath(tree, "m_BakedData.Array.data")->m_Type);

    // UID as 8 bytes; the 3-byte bake padded to 4.
    texture->SetSubstanceTextureUID(0x1122334455667788ull);
    texture->GetBakedData() = {1, 2, 3};
    const ByteVector bytes = WriteObject(*texture);
    // The UID starts after the empty name, 4 bytes, and the material pointer, 8 bytes.
    EXPECT_EQ(BytesOf<uint64_t>({0x1122334455667788ull}), ByteVector(bytes.begin() + 12, bytes.begin() + 20));
    // Name 4, PPtr 8, UID 8, three ints 12, parameters 16, settings 16, bake 4 + 4, parameters 16, 4.
    EXPECT_EQ(92u, bytes.size());
}

TEST_F(ProceduralTextureTest, LoadedTextureUploadsItsBakeAndKeepsTheStorage)
{
    ProceduralTexture* source = MakeBaked(4, 2, 1);
    // Run-time parameters that differ from the 4 x 2 bake in each field, so the checks can tell
    // which set a value came from.
    source->GetTextureParameters() = {32, 16, 5, 3};
    source->SetLightmapFormat(6);
    source->GetSettings().m_FilterMode = 0;
    const std::string path = WriteTextureFile(*source);
    // Destroyed before loading, so everything checked below has come through the file.
    DestroySingleObject(source);

    // The active colour space is 1 while the texture stores 0, and the upload below must carry 0.
    SetActiveColorSpace(1);
    // The limit is in place before the texture exists, and the upload carries it as the number of
    // mip levels to skip.
    Texture::SetMasterTextureLimit(2, false);
    PathNamePersistentManager manager(2);
    const int id = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    // Clears what the setup recorded, so the counts below belong to loading alone.
    m_Device.uploads.clear();
    m_Device.ClearCalls();
    // Resolving the ID loads the object from the file, and the bake is uploaded as part of that,
    // with no explicit upload call.
    ProceduralTexture* texture = PPtrToObject<ProceduralTexture>(id);
    ASSERT_NE(nullptr, texture);

    EXPECT_EQ(0, texture->GetDataWidth()) << "not generated: the run-time width is unknown";
    EXPECT_EQ(16, texture->GetDataHeight());
    // The format was stored as 3 and reads 4 after loading, while the height 16 and the 5 mip
    // levels are unchanged.
    EXPECT_EQ(4, texture->GetTextureParameters().textureFormat);
    EXPECT_EQ(5, texture->GetTextureParameters().mipLevels);
    EXPECT_TRUE(texture->GetBakedData().empty());
    // The bake is emptied after the upload but its 32 bytes of storage stay reserved.
    EXPECT_GE(texture->GetBakedData().capacity(), 32u);
    EXPECT_EQ(ProceduralTexture::kStateUploaded | ProceduralTexture::kStateBakedUpload, texture->GetState());

    const std::vector<RecordingGfxDevice::Call> uploads = CallsOf(GfxSlot::UploadTexture2D);
    ASSERT_EQ(1u, uploads.size());
    // Among the values are the byte count 4 * 2 * 4 = 32, then width 4, height 2 and, at index 6,
    // one mip level. The last three are the master limit 2, the lightmap format 6 and the colour
    // space 0. The size comes from the baked parameters, not from the 32 x 16 run-time set.
    EXPECT_EQ((std::vector<double>{static_cast<double>(texture->GetTextureID()), 2, 32, 4, 2, 4, 1, 1, 2, 6, 0}),
              uploads[0].values)
        << "stored colour space 0";
    // The device received the pixels before the bake was emptied.
    EXPECT_EQ(Numbered(32), m_Device.uploads[0].bytes);
    // A first upload has no earlier device texture to replace.
    EXPECT_TRUE(CallsOf(GfxSlot::DeleteTexture).empty());
    const std::vector<std::vector<double>> params = m_Device.TextureParams();
    ASSERT_EQ(1u, params.size());
    EXPECT_EQ(0, params[0][2]);
    EXPECT_EQ(0, params[0][5]) << "one baked level: no mip maps";
    DestroySingleObject(texture);
}

// The baked format is read as an integer: one that names no texture format is refused with a
// line and the bake is not uploaded.
TEST_F(ProceduralTextureTest, UnknownBakedFormatsAreRefused)
{
    for (int format : {0, 21, 29, 41, 1000, -3})
    {
        SCOPED_TRACE(format);
        ProceduralTexture* source = MakeBaked(2, 2);
        source->SetName("Moss");
        // Changes the baked set alone, so the run-time parameters still name a known format and
        // cannot be the cause of the refusal.
        source->GetBakedParameters().textureFormat = format;
        const std::string path = WriteTextureFile(*source);
        DestroySingleObject(source);

        // Opened after the file is written, so it holds the lines of loading and nothing from the
        // setup.
        LogCapture log;
        // A new manager per turn, because each turn writes a different texture to the same path.
        PathNamePersistentManager manager(2);
        m_Device.ClearCalls();
        ProceduralTexture* texture = PPtrToObject<ProceduralTexture>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        // An unknown format costs the texture its pixels but does not stop the object from
        // loading.
        ASSERT_NE(nullptr, texture);
        EXPECT_TRUE(CallsOf(GfxSlot::UploadTexture2D).empty());
        EXPECT_EQ(0, texture->GetState() & ProceduralTexture::kStateUploaded);
        EXPECT_EQ(log.Count("ProceduralTexture 'Moss': baked texture format " + std::to_string(format) +
                            " is unknown; the baked pixels are not used."),
                  1u);
        // The total is checked as well, so no other complaint may come with the expected line.
        EXPECT_EQ(log.Count(), 1u);
        // Reloading must not get around the refusal: still no upload reaches the device.
        texture->ReloadToDevice();
        EXPECT_TRUE(CallsOf(GfxSlot::UploadTexture2D).empty());
        DestroySingleObject(texture);
    }
}

TEST_F(ProceduralTextureTest, UploadArgumentsColourSpaceAndMipFlag)
{
    struct Case
    {
        // The upload carries 1 only when the active and the stored colour space are both 1. Each
        // of 0 / 1, 1 / 0 and -1 / 1 sends 0.
        int activeColorSpace;
        int storedColorSpace;
        // Passed on to the device as it is, even 0 or 10 for a 2 x 2 image. The mip flag is set
        // for any count other than 1, so 0 counts as having mip maps.
        int mipLevels;
        double colorSpaceSent;
        double mipFlag;
    };
    const Case cases[] = {{1, 1, 1, 1, 0}, {0, 1, 0, 0, 1}, {1, 0, 10, 0, 1}, {-1, 1, 1, 0, 0}};
    for (const Case& c : cases)
    {
        SetActiveColorSpace(c.activeColorSpace);
        ProceduralTexture* texture = MakeBaked(2, 2, c.mipLevels);
        texture->SetStoredColorSpaceNoApply(c.storedColorSpace);
        m_Device.ClearCalls();
        texture->UploadBakedTexture();
        const std::vector<RecordingGfxDevice::Call> uploads = CallsOf(GfxSlot::UploadTexture2D);
        ASSERT_EQ(1u, uploads.size());
        EXPECT_EQ(c.colorSpaceSent, uploads[0].values.back()) << c.activeColorSpace << "/" << c.storedColorSpace;
        EXPECT_EQ(c.mipLevels, uploads[0].values[6]);
        EXPECT_EQ(c.mipFlag, m_Device.TextureParams().back()[5]) << c.mipLevels;
        EXPECT_EQ(c.mipLevels != 1, texture->HasMipMap());
        // A second upload deletes the first device texture.
        texture->GetBakedData().resize(16);
        // The first upload emptied the bake, so the line above gave it 2 * 2 * 4 = 16 bytes again
        // to have something to send.
        m_Device.ClearCalls();
        texture->UploadBakedTexture();
        ASSERT_EQ(1u, CallsOf(GfxSlot::DeleteTexture).size());
        DestroySingleObject(texture);
    }
}

TEST_F(ProceduralTextureTest, ReloadToDevice)
{
    PathNamePersistentManager manager(2);
    // Baked width 0: never uploaded, nothing reported.
    {
        LogCapture log;
        ProceduralTexture* empty = NewTestObject<ProceduralTexture>();
        // Runs the after-load step by hand, as this texture does not come from a file.
        empty->AfterLoad(0);
        empty->ReloadToDevice();
        EXPECT_TRUE(CallsOf(GfxSlot::UploadTexture2D).empty());
        EXPECT_FALSE(empty->IsUploaded());
        EXPECT_TRUE(log.Entries().empty());
    }
    // A full bake uploads directly.
    ProceduralTexture* full = MakeBaked(2, 2);
    m_Device.ClearCalls();
    // The bake still holds its bytes, so no file is needed. The upload empties it, which sets up
    // the next case.
    full->ReloadToDevice();
    EXPECT_EQ(1u, CallsOf(GfxSlot::UploadTexture2D).size());
    EXPECT_TRUE(full->GetBakedData().empty());

    // An emptied bake of a texture made in memory has no file to come back from.
    {
        LogCapture log;
        m_Device.ClearCalls();
        full->ReloadToDevice();
        EXPECT_TRUE(CallsOf(GfxSlot::UploadTexture2D).empty());
        // Stops the test here if nothing was logged, since the next line reads the first entry.
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ("Trying to reload asset from disk that is not stored on disk", log.Entries()[0].message);
    }

    // An emptied bake of a loaded texture: read again from its file, which uploads it again.
    ProceduralTexture* source = MakeBaked(4, 4);
    const std::string path = WriteTextureFile(*source);
    DestroySingleObject(source);
    // Loading has already uploaded and emptied the bake, so the reload below has to fetch the
    // pixels from the file.
    ProceduralTexture* loaded = PPtrToObject<ProceduralTexture>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
    ASSERT_NE(nullptr, loaded);
    ASSERT_TRUE(loaded->GetBakedData().empty());
    m_Device.uploads.clear();
    m_Device.ClearCalls();
    loaded->ReloadToDevice();
    ASSERT_EQ(1u, m_Device.uploads.size());
    // All 64 bytes of the 4 x 4 bake are back, although memory held none of them before the call.
    EXPECT_EQ(Numbered(64), m_Device.uploads[0].bytes);
    EXPECT_EQ(1u, CallsOf(GfxSlot::DeleteTexture).size()) << "the first upload is replaced";
    EXPECT_EQ(4, loaded->GetDataHeight());
    EXPECT_TRUE(loaded->GetBakedData().empty());

    // The master texture limit reloads every texture, this one among them.
    m_Device.uploads.clear();
    // The texture `full` is still alive with an empty bake and no file, so the reload of all
    // textures reports it again. The capture takes in those lines.
    LogCapture inMemoryTextureReloads;
    Texture::SetMasterTextureLimit(1, true);
    // Just the loaded texture can supply pixels: `full` has none left and `empty` has a baked
    // width of 0.
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(1, m_Device.uploads[0].skipMipLevels);
    DestroySingleObject(loaded);
}

TEST_F(ProceduralTextureTest, DestructionDeletesTheDeviceTextureOnlyWhenUploaded)
{
    ProceduralTexture* never = MakeBaked(2, 2);
    m_Device.ClearCalls();
    DestroySingleObject(never);
    // A texture that was not uploaded has no device texture, so a delete call would name an ID the
    // device was not given.
    EXPECT_TRUE(CallsOf(GfxSlot::DeleteTexture).empty());

    ProceduralTexture* uploaded = MakeBaked(2, 2);
    uploaded->UploadBakedTexture();
    // Read before the destruction, as the object cannot be asked afterwards.
    const double id = uploaded->GetTextureID();
    m_Device.ClearCalls();
    DestroySingleObject(uploaded);
    const std::vector<RecordingGfxDevice::Call> deletes = CallsOf(GfxSlot::DeleteTexture);
    ASSERT_EQ(1u, deletes.size());
    EXPECT_EQ(id, deletes[0].values[0]);
}

TEST_F(ProceduralTextureTest, ShortBakeReachesTheDeviceWithItsRealSize)
{
    ProceduralTexture* texture = MakeBaked(4, 4, 1, 2);
    m_Device.ClearCalls();
    texture->UploadBakedTexture();
    const std::vector<RecordingGfxDevice::Call> uploads = CallsOf(GfxSlot::UploadTexture2D);
    ASSERT_EQ(1u, uploads.size());
    // 4 * 4 * 4 - 2 = 62. The device is told how many bytes really follow, while the width stays
    // 4.
    EXPECT_EQ(62, uploads[0].values[2]) << "the bytes held, not the bytes the parameters describe";
    EXPECT_EQ(4, uploads[0].values[3]);
}

TEST_F(ProceduralTextureTest, PackageBytesRoundTripPaddedToFour)
{
    // The lengths cover an empty package, sizes on both sides of a multiple of four and the
    // multiple itself.
    for (size_t length : {0u, 1u, 3u, 4u, 5u})
    {
        SubstanceArchive* archive = NewTestObject<SubstanceArchive>();
        archive->SetName("pkg");
        const std::vector<std::uint8_t> package = Numbered(length);
        archive->GetPackageData().assign(package.begin(), package.end());
        const ByteVector bytes = WriteObject(*archive);
        // Name: 4 + "pkg" padded to 8; then the count and the bytes padded.
        EXPECT_EQ(8u + 4u + (length + 3) / 4 * 4, bytes.size()) << length;
        EXPECT_EQ(0u, bytes.size() % 4);
        SubstanceArchive* loaded = NewTestObject<SubstanceArchive>();
        // The number of bytes consumed includes the padding, so an object stored behind the
        // archive would be read from the right place.
        EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes));
        // The restored data has its original length: the padding bytes do not become part of the
        // package.
        EXPECT_EQ(Numbered(length), std::vector<std::uint8_t>(loaded->GetPackageData().begin(),
                                                              loaded->GetPackageData().end()));
        EXPECT_STREQ("pkg", loaded->GetName());
        // Both archives go at the end of each turn, and TearDown covers those left behind when a
        // test stops early.
        DestroySingleObject(archive);
        DestroySingleObject(loaded);
    }
}
