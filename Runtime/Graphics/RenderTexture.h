#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace ShaderLang
{
class TexEnv;
}

// A texture the device can draw into. This is what the shader library uses of it: its size
// and format, grabbing the current target into it, and binding it as a global texture.
class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84)
public:
    // dimension: 2, or 4 for a cube render texture.
    RenderTexture(int width, int height, int format, int dimension = 2);
    ~RenderTexture() override;

    int GetDimension() const override { return m_Dimension; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return false; }
    // The pixels live on the device only.
    bool ExtractImage(ImageReference&) override { return false; }
    void ReloadToDevice() override {}
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }

    // Copies that rectangle of the current render target into this texture.
    void GrabPixels(int x, int y, int width, int height);
    // Binds this texture to the global sheet's texture property of that name and gives that
    // property's environment (null before the shader library starts).
    ShaderLang::TexEnv* SetGlobalShaderProperty(FastPropertyName name);

    // Render-to-texture support in the capability record and the global switch.
    static bool IsEnabled();
    static void SetEnabled(bool enabled);
    // The render texture being drawn into; null for the screen.
    static RenderTexture* GetActive();
    // Draws into the texture (face: the cube face, -1 for a flat texture), or into the back
    // buffer for null.
    static void SetActive(RenderTexture* texture, int face = -1);

private:
    int m_Width;
    int m_Height;
    int m_Format;
    int m_Dimension;
    RenderSurfaceHandle m_ColorHandle = nullptr;
    RenderSurfaceHandle m_DepthHandle = nullptr;
};

// Registered (without a factory until render textures load from data) so that references to
// render textures resolve.
void RegisterRenderTextureClass();
void RegisterRenderTextureCallbacks();
