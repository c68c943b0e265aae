#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LinkedList.h"

namespace ShaderLang
{
class TexEnv;
}

// A texture the device draws into: a colour and a depth surface made on first use at the
// stored size and formats, optionally a cube map, optionally sampled as a depth texture.
class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void AfterLoad(int mode) override;
    int GetRuntimeMemorySize() const override;
    int GetDimension() const override { return m_IsCubemap ? 4 : 2; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    // The pixels live on the device only.
    bool ExtractImage(ImageReference&) override { return false; }
    void ReloadToDevice() override {}
    void ApplySettings() override;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool IsCubemap() const { return m_IsCubemap; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool IsDepthSampled() const { return m_DepthSampled; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    bool GetSurfaceHint() const { return m_SurfaceHint; }
    void SetSurfaceHint(bool hint) { m_SurfaceHint = hint; }

    // Refused with a message while created (the old value stays).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetCubemap(bool cube);
    void SetMipMap(bool mipMap);
    void SetSRGBReadWrite(bool srgb);

    // Makes both surfaces (again); false with the reason logged.
    bool Create();
    void Release();
    void DiscardContents();
    void UpdateTexelSize();
    bool IsPowerOfTwo() const;

    // Copies that rectangle of the current render target into this texture.
    void GrabPixels(int x, int y, int width, int height);
    // Binds this texture to the global sheet's texture property of that name, resets that
    // environment's placement and gives the environment (null before the shader library starts).
    ShaderLang::TexEnv* SetGlobalShaderProperty(FastPropertyName name);

    // Render-to-texture support in the capability record and the process-wide switch.
    static bool IsEnabled();
    static void SetEnabled(bool enabled);
    // The render texture being drawn into; null for the screen.
    static RenderTexture* GetActive();
    // Draws into the texture (face: the cube face, -1 for none), or into the back buffer for
    // null or a texture that cannot be created. flags bit 0: leave the viewport. False when the
    // target did not change.
    static bool SetActive(RenderTexture* texture, int face = -1, int flags = 0);
    static bool SetActiveBuffers(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                 RenderTexture* texture, int width, int height, int face, int flags);
    // The back buffer current, then every render texture's surfaces released.
    static void ReleaseAll();
    static void SetSRGBWriteForTarget(RenderTexture* texture);

private:
    int EstimateRenderTextureMemorySize() const;
    void DestroySurfaces();

    int m_Width = 256;
    int m_Height = 256;
    int m_ColorFormat = 0;
    int m_DepthFormat = 2;
    bool m_IsCubemap = false;
    bool m_MipMap = false;
    bool m_SRGB = false;
    TextureID m_SecondaryTexID = kNoTextureID;
    RenderSurfaceHandle m_ColorHandle = nullptr;
    RenderSurfaceHandle m_DepthHandle = nullptr;
    LinkedListElement<RenderTexture> m_ListElement{this};
    bool m_DepthSampled = false;
    bool m_SurfaceHint = false;
};

// 0 or less: none; up to 16: 16-bit; more: 24-bit.
int DepthBitsToDepthFormat(int bits);

void RegisterRenderTextureClass();
void RegisterRenderTextureCallbacks();
