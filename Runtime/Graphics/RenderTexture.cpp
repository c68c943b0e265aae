#include "Runtime/Graphics/RenderTexture.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
bool s_RenderTexturesEnabled = true;
} // namespace

RenderTexture::RenderTexture(int width, int height, int format, int dimension)
    : Texture(kMemTexture, kCreateObjectDefault), m_Width(width), m_Height(height), m_Format(format),
      m_Dimension(dimension)
{
    SetTexelSize(width > 0 ? 1.0f / static_cast<float>(width) : 1.0f,
                 height > 0 ? 1.0f / static_cast<float>(height) : 1.0f);
}

RenderTexture::~RenderTexture()
{
    if (IsGfxDevice() && GetGfxDevice().GetActiveRenderTexture() == this)
        GetGfxDevice().SetActiveRenderTexture(nullptr);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(m_ColorHandle, m_DepthHandle, x, y, width, height);
    ++device.GetFrameStats().changes.renderTargetChanges;
}

ShaderLang::TexEnv* RenderTexture::SetGlobalShaderProperty(FastPropertyName name)
{
    ShaderLang::PropertySheet* global = ShaderLang::GlobalShaderProperties;
    if (global == nullptr)
        return nullptr;
    global->SetTexture(name, this);
    return global->FindTexEnv(name);
}

bool RenderTexture::IsEnabled()
{
    return GetGraphicsCaps().hasRenderToTexture && s_RenderTexturesEnabled;
}

void RenderTexture::SetEnabled(bool enabled)
{
    s_RenderTexturesEnabled = enabled;
}

RenderTexture* RenderTexture::GetActive()
{
    return IsGfxDevice() ? GetGfxDevice().GetActiveRenderTexture() : nullptr;
}

void RenderTexture::SetActive(RenderTexture* texture, int face)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color = texture != nullptr ? texture->m_ColorHandle : nullptr;
    RenderSurfaceHandle depth = texture != nullptr ? texture->m_DepthHandle : nullptr;
    device.SetRenderTargets(1, &color, depth, face < 0 ? 0 : face);
    device.SetActiveRenderTexture(texture);
}

void RegisterRenderTextureClass()
{
    if (Object::ClassIDToRTTI(Texture::GetClassIDStatic()) == nullptr)
        RegisterTextureClass();
    Object::RegisterClass(RenderTexture::GetClassIDStatic(), Texture::GetClassIDStatic(),
                          RenderTexture::GetClassStringStatic(), static_cast<int>(sizeof(RenderTexture)),
                          &ProduceNothing, true);
}

void RegisterRenderTextureCallbacks()
{
    RegisterClassCallbacks(RenderTexture::GetClassIDStatic(), &RegisterRenderTextureClass, nullptr, nullptr);
}
