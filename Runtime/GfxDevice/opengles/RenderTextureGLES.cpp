// The render-surface slots of the ES 1.x device: colour and depth surfaces attached to the
// device's one framebuffer object through the OES extension, switching, grabs and the default
// formats. The bodies are those of the ES 2.0 device, given the OES calls.
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"

#include "Platform/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace
{
FramebufferCalls FramebufferCallsGLES()
{
    return GetFramebufferCalls(1, GL());
}
} // namespace

GLuint GfxDeviceGLES::GetGrabFramebufferGLES()
{
    if (m_GrabFramebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
        FramebufferCallsGLES().genFramebuffers(1, &m_GrabFramebuffer);
    return m_GrabFramebuffer;
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                            std::uint32_t createFlags)
{
    GetGrabFramebufferGLES();
    // No cube-map targets on ES 1.x: the capability record reports none, so none are asked for.
    return CreateRenderColorSurfaceGL(*this, FramebufferCallsGLES(), texture, width, height, format, createFlags,
                                      RenderColorSurfaceOptionsGL());
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat)
{
    GetGrabFramebufferGLES();
    // GL refuses a depth texture here; a surface without storage would be incomplete, so a
    // depth texture is refused as a failure the render texture reports.
    if (texture != 0 && !GetGraphicsCaps().hasNativeDepthTexture)
        return nullptr;
    return CreateRenderDepthSurfaceGL(*this, FramebufferCallsGLES(), texture, width, height, depthFormat);
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    DestroyRenderSurfaceGL(*this, FramebufferCallsGLES(), m_Targets, surface);
}

bool GfxDeviceGLES::SetScreenFramebuffer(GLuint framebuffer)
{
    return SwitchScreenFramebuffer(FramebufferCallsGLES(), framebuffer);
}

bool GfxDeviceGLES::SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                     int face)
{
    RenderSurfaceGLES* color = count > 0 && colorSurfaces ? static_cast<RenderSurfaceGLES*>(colorSurfaces[0]) : nullptr;
    const bool changed = SwitchRenderTargetsGL(*this, FramebufferCallsGLES(), m_Targets, GetGrabFramebufferGLES(), color,
                                               static_cast<RenderSurfaceGLES*>(depthSurface), face, true);
    if (changed)
        m_State.blendState = nullptr; // the colour mask depends on the target
    return changed;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x,
                                          int y, int width, int height)
{
    const GLuint framebuffer = GetGrabFramebufferGLES();
    const RenderSurfaceGLES* color = static_cast<const RenderSurfaceGLES*>(colorHandle);
    const RenderSurfaceGLES* depth = static_cast<const RenderSurfaceGLES*>(depthHandle);
    if (color == nullptr)
        return;
    if (IsMultisampledOffscreenTarget(framebuffer))
    {
        // The shell resolves the whole multisampled screen into the surfaces, whatever the
        // rectangle.
        ResolveMultisampleIntoSurface(framebuffer, IsDepthRenderTextureFormat(color->format) ? 0 : color->textureID,
                                      color->renderBuffer, depth ? depth->textureID : 0,
                                      depth ? depth->renderBuffer : 0);
        return;
    }
    SetTexture(0, color->textureID, kTexDim2D);
    GL().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GL().CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

int GfxDeviceGLES::ResolveDefaultRenderTextureFormat()
{
    return ResolveDefaultRenderTextureFormatGL(FramebufferCallsGLES(), m_Targets);
}

int GfxDeviceGLES::ResolveDefaultHDRRenderTextureFormat()
{
    return ResolveDefaultRenderTextureFormatGL(FramebufferCallsGLES(), m_Targets);
}
