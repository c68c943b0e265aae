#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/TextureID.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/LinkedList.h"

class ImageReference;

namespace ShaderLang
{
class TexEnv;
}

// Abstract base of every texture asset: sampling settings, the device texture identity, the
// stored colour space, the UV scale and texel size that materials read, and the texture
// environments that bind the texture, which hear about mip bias and UV scale changes. Also the
// process-wide anisotropic mode and master texture limit.
class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject, 27)
public:
    using TexEnvList = LinkedList<ShaderLang::TexEnv>;

    Texture(MemoryLabel label, ObjectCreationMode mode);
    // Returns the texture identity and unlinks every environment still showing the texture,
    // so none keeps a dangling link.
    ~Texture() override;

    void CheckConsistency() override;
    void ResetDefaults() override;
    bool IgnoreInUnusedAssetScan() const override { return true; }

    // 2 for 2D and render textures, 3 for 3D textures, 4 for cube maps.
    virtual int GetDimension() const = 0;
    // Copies the mip level nearest the destination's size into it; false without pixels.
    virtual bool ExtractImage(ImageReference& destination) = 0;
    // The identity of the unscaled copy of a texture uploaded twice.
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    // Pushes the sampling settings to the device, then tells the environments the mip bias.
    virtual void ApplySettings();
    // Uploads again from what the texture keeps, or reloads it from its asset file.
    virtual void ReloadToDevice() = 0;

    TextureID GetTextureID() const { return m_TexID; }
    float GetTexelWidth() const { return m_TexelSizeX; }
    float GetTexelHeight() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipBias() const { return m_TextureSettings.m_MipBias; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }

    // Each stores the value and, when it changed, applies the settings to the device.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int mode);
    void SetStoredColorSpace(int colorSpace);
    // Stores the colour space without pushing settings (the caller applies them next).
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    void SetLightmapFormat(int format) { m_LightmapFormat = format; }

    // Stores the scale and tells every environment in the user list.
    void SetUVScale(float x, float y);
    // Negative texel height for a flipped image, unless the device samples render textures
    // without a vertical flip (then the sign never changes).
    void SetTexelSizeYFlipped(bool flipped);
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    // Appends an environment's link, taking it out of any other texture's list.
    void AddTexEnvUser(TexEnvList::Element& link) { m_TexEnvUsers.PushBack(link); }
    TexEnvList& GetTexEnvUsers() { return m_TexEnvUsers; }

    // The colour space handed to the device: the stored one while the player renders in linear
    // space, else 0.
    int GetActiveTextureColorSpace() const;

    // 0 off, 1 per texture, 2 forced on; a change re-applies every loaded texture's settings.
    static void SetAnisoLimit(int mode);
    static int GetAnisoLimit();
    // How many top mip levels every 2D upload skips; with reloadNow every texture is reloaded.
    static void SetMasterTextureLimit(int limit, bool reloadNow);
    static int GetMasterTextureLimit();
    // ReloadToDevice on every loaded texture (the device calls it after its context came back).
    static void ReloadAll();

    // The engine's built-in texture of a dimension (1 to 5), bound where an environment has
    // none; 0 until the texture code registers them.
    static TextureID GetDefaultTextureID(int dimension);
    static void SetDefaultTextureID(int dimension, TextureID texture);

protected:
    void SetTextureID(TextureID texture) { m_TexID = texture; }
    // 1 / width and 1 / height of the device texture.
    void SetTexelSize(float width, float height)
    {
        m_TexelSizeX = width;
        m_TexelSizeY = height;
    }

    TextureSettings m_TextureSettings;
    int m_LightmapFormat = 0;
    int m_ColorSpace = 0;

private:
    TextureID m_TexID = kNoTextureID;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    TexEnvList m_TexEnvUsers;
};

void RegisterTextureClass();
void RegisterTextureCallbacks();
