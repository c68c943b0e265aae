#pragma once

#include "Platform/GLES/FramebufferCalls.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>

// A colour or depth buffer of a render texture on either GL device.
struct RenderSurfaceGL : RenderSurfaceBase
{
    TextureID textureID = 0; // 0: a render buffer only
    int width = 0;
    int height = 0;
    int isColor = 0;
    GLuint renderBuffer = 0;
    int format = 0;                // render-texture format (colour) or depth format (depth)
    std::uint32_t createFlags = 0; // bit 0 cube map, bit 1 mip-mapped
    const RenderSurfaceGL* incompleteLoggedWith = nullptr;
};

// What a GL device last bound as its render target.
struct RenderTargetsGL
{
    RenderSurfaceGL* color = nullptr;
    RenderSurfaceGL* depth = nullptr;
    int face = 0;
    long long screenFramebuffer = -1; // read from GL on the first switch
};

// The GL pixel format and type a render-texture colour format is allocated with; false (both 0)
// for a format without one.
bool GetRenderTextureColorFormatGL(int format, GLenum& glFormat, GLenum& glType);

struct RenderColorSurfaceOptionsGL
{
    bool cubeMaps = false;      // the device has cube-map targets
    bool warnAboutMips = false; // say that a mip-mapped target costs
};

// The render-surface slots shared by both GL devices; the framebuffer calls are the device's
// API's, taken at each call so that a recorder in between sees them.
RenderSurfaceGL* CreateRenderColorSurfaceGL(GfxDevice& device, const FramebufferCalls& fb, TextureID texture,
                                            int width, int height, int format, std::uint32_t createFlags,
                                            const RenderColorSurfaceOptionsGL& options);
RenderSurfaceGL* CreateRenderDepthSurfaceGL(GfxDevice& device, const FramebufferCalls& fb, TextureID texture,
                                            int width, int height, int depthFormat);
// Deletes the surface's texture and buffer, falling back to the screen when it is bound.
void DestroyRenderSurfaceGL(GfxDevice& device, const FramebufferCalls& fb, const RenderTargetsGL& targets,
                            RenderSurfaceHandle& handle);
// Binds colour and depth through the framebuffer object (or the screen when either is missing)
// and reports whether the target changed. An incomplete pair is logged once. askColorAttachment:
// leaving the object detaches its colour by the kind GL reports instead of as a texture.
bool SwitchRenderTargetsGL(GfxDevice& device, const FramebufferCalls& fb, RenderTargetsGL& targets,
                           GLuint framebuffer, RenderSurfaceGL* color, RenderSurfaceGL* depth, int face,
                           bool askColorAttachment);
// The framebuffer the device draws the screen into from now on (a rebuilt surface has a new
// one): it is bound at once when the screen is the active target, so the device's belief that the
// screen is bound stays true. False when it already was the screen's.
bool SetScreenFramebufferGL(const FramebufferCalls& fb, RenderTargetsGL& targets, GLuint framebuffer);
// The render-texture format of the bound colour (the active surface's, else the screen's as GL
// reports it), 0 when the capability record does not support it.
int ResolveDefaultRenderTextureFormatGL(const FramebufferCalls& fb, const RenderTargetsGL& targets);
