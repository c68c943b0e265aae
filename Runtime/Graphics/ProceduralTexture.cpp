/*
 * Loads a procedural texture's baked pixels and hands them to the graphics device. Transfer reads
 * the bake, AfterLoad checks its format and calls UploadBakedTexture, and that call empties
 * m_BakedData once the device has been given the pixels. From then on ReloadToDevice has to go
 * back to the file. A baked width of 0 stands for "no bake" throughout, and m_State records
 * whether a device texture exists that must be deleted.
 */
#include "Runtime/Graphics/ProceduralTexture.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <string>
#include <type_traits>

namespace
{
constexpr std::uint8_t kUploadFlags = 1;
const char* const kProceduralTextureFile = "Runtime/Graphics/ProceduralTexture.cpp";
} // namespace

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
}

ProceduralTexture::~ProceduralTexture()
{
    // The device may already be gone when the object is destroyed, so its presence is checked
    // before it is used.
    if (IsUploaded() && IsGfxDevice())
        GetGfxDevice().DeleteTexture(GetTextureID());
}

void ProceduralTexture::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    const int materialID = m_SubstanceMaterial.GetInstanceID();
    // An ID of 0 means no material is set. The lookup comes first so that a material already in
    // memory is not loaded again.
    if (materialID != 0 && FindObjectByInstanceId(materialID) == nullptr)
        LoadObjectByInstanceId(materialID);
    // The baked format comes from the file: only a known one becomes a texture format.
    if (m_BakedParameters.width != 0 && !IsValidTextureFormat(m_BakedParameters.textureFormat))
    {
        const std::string text =
            FormatString("ProceduralTexture '%s': baked texture format %d is unknown; the baked pixels are not used.",
                         GetName(), m_BakedParameters.textureFormat);
        LogMessage(text.c_str(), 0, kProceduralTextureFile, 0, kLogModeError, GetInstanceID());
        // A zero width marks the bake as absent, which skips the upload below and makes a later
        // ReloadToDevice return at once.
        m_BakedParameters.width = 0;
        m_BakedData.clear();
    }
    // Generation is never available here, so the baked pixels are the texture.
    if (m_BakedParameters.width != 0)
        UploadBakedTexture();
}

void ProceduralTexture::UploadBakedTexture()
{
    // Without a device the pixels stay in m_BakedData, so a later ReloadToDevice can upload them
    // without reading the file.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The new upload reuses the same texture ID, so the device texture from an earlier upload is
    // deleted first.
    if (IsUploaded())
        device.DeleteTexture(GetTextureID());
    const int colorSpace = GetActiveTextureColorSpace();
    // The real byte count is the source size: the device refuses a bake shorter than its
    // parameters say instead of reading past it.
    device.UploadTexture2D(GetTextureID(), static_cast<TextureDimension>(GetDimension()), m_BakedData.data(),
                           static_cast<int>(m_BakedData.size()), m_BakedParameters.width, m_BakedParameters.height,
                           static_cast<TextureFormat>(m_BakedParameters.textureFormat), m_BakedParameters.mipLevels,
                           kUploadFlags, GetMasterTextureLimit(), m_LightmapFormat, colorSpace);
    m_State |= kStateUploaded | kStateBakedUpload;
    // The mipmap argument comes from the bake, not from m_TextureParameters: 1 level gives false,
    // 10 levels give true. The color space is the one used for the upload.
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), m_BakedParameters.mipLevels != 1, colorSpace);
    // This must stay after the upload, which reads from this storage. ReloadToDevice takes the
    // empty array as the sign that the pixels are only in the file.
    m_BakedData.clear();
}

void ProceduralTexture::ReloadToDevice()
{
    if (m_BakedParameters.width == 0)
        return;
    // Already uploaded and released: the file holds the pixels, and its read uploads them.
    if (m_BakedData.empty())
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(*this);
    }
    else
        UploadBakedTexture();
}

template <class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    // The strings are the serialized names and need not match the members: this field,
    // m_AlphaSource and m_Format are stored without the prefix.
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_Format, "Format");
    // The check runs for every kind of transfer, writing included, so a format of 5 set through
    // SetFormat is saved as 0.
    if (m_Format < 0 || m_Format > 1)
        m_Format = 0;
    transfer.Transfer(m_TextureParameters, "m_TextureParameters");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Not generated yet: the run-time size is unknown until a generator makes the texture.
        if (!IsUploaded())
        {
            // Only the run-time parameters change here, and the baked ones keep what was read.
            // GetDataWidth reports 0 afterwards. A texture that is already uploaded, as in a
            // reload from disk, keeps the values just read.
            m_TextureParameters.textureFormat = GetProceduralTextureFormat(m_Format);
            m_TextureParameters.width = 0;
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

void RegisterProceduralTextureClass()
{
    RegisterClassAfterBase<ProceduralTexture>(&RegisterTextureClass, false);
}

void RegisterProceduralTextureCallbacks()
{
    RegisterClassCallbacks(ProceduralTexture::GetClassIDStatic(), &RegisterProceduralTextureClass, nullptr, nullptr);
}
