/*
 * Creates, binds and destroys the colour and depth surfaces of render textures, and works out
 * which colour format the current target has. A surface is backed by a texture or a render buffer,
 * and the switch attaches whichever it has to one framebuffer object supplied by the caller.
 * RenderTargetsGL carries the state between calls: the bound pair, the cube face and the screen's
 * framebuffer, which is read from GL before the first switch binds anything else. Creation goes
 * through texture unit 0 and replaces what was bound there.
 */
#include "Runtime/GfxDevice/GLRenderTargets.h"

#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES2/gl2ext.h>

#include <cstdio>

bool GetRenderTextureColorFormatGL(int format, GLenum& glFormat, GLenum& glType)
{
    switch (format)
    {
    case kRTFormatARGB32:
        glFormat = GL_RGBA, glType = GL_UNSIGNED_BYTE;
        return true;
    case kRTFormatRGB565:
        glFormat = GL_RGB, glType = GL_UNSIGNED_SHORT_5_6_5;
        return true;
    case kRTFormatARGB4444:
        glFormat = GL_RGBA, glType = GL_UNSIGNED_SHORT_4_4_4_4;
        return true;
    case kRTFormatARGB1555:
        glFormat = GL_RGBA, glType = GL_UNSIGNED_SHORT_5_5_5_1;
        return true;
    default:
        glFormat = 0, glType = 0;
        return false;
    }
}

RenderSurfaceGL* CreateRenderColorSurfaceGL(GfxDevice& device, const FramebufferCalls& fb, TextureID texture,
                                            int width, int height, int format, std::uint32_t createFlags,
                                            const RenderColorSurfaceOptionsGL& options)
{
    const GfxCapabilities& caps = GetGraphicsCaps();
    // The range test has to come before the table lookup, since format is used directly as an
    // index. Nothing has been allocated yet, so a refusal needs no cleanup.
    if (!caps.hasRenderToTexture || format < 0 || format >= kRTFormatTableSize ||
        !caps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderSurfaceGL* surface = new RenderSurfaceGL();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->isColor = 1;
    surface->format = format;
    surface->createFlags = createFlags;
    // A depth-format target still needs something at the colour attachment, so it gets an RGBA4
    // render buffer. Clearing textureID makes SwitchRenderTargetsGL attach that buffer and keeps
    // DestroyRenderSurfaceGL from deleting the caller's texture.
    if (IsDepthRenderTextureFormat(format))
    {
        surface->textureID = 0;
        fb.genRenderbuffers(1, &surface->renderBuffer);
        fb.bindRenderbuffer(GL_RENDERBUFFER, surface->renderBuffer);
        fb.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, width, height);
        return surface;
    }
    GLenum glFormat = 0, glType = 0;
    GetRenderTextureColorFormatGL(format, glFormat, glType);
    // Bit 0 asks for a cube map but counts only when the device offers cube targets; otherwise the
    // storage is made as a plain 2D texture.
    const bool cube = options.cubeMaps && (createFlags & 1u) != 0;
    device.SetTexture(0, texture, cube ? kTexDimCUBE : kTexDim2D);
    if (cube)
    {
        // The six face targets are consecutive GL values, so adding the face number selects each
        // one. The null pointer reserves storage without uploading pixels.
        for (int face = 0; face < 6; ++face)
            GL().TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, static_cast<GLint>(glFormat),
                            width, height, 0, glFormat, glType, nullptr);
        return surface;
    }
    GL().TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), width, height, 0, glFormat, glType, nullptr);
    // GL's default minification filter expects a mip chain, and without one the texture would be
    // incomplete when sampled. Clamping matters as well: OpenGL ES 2.0 does not allow repeat on
    // sizes that are not powers of two without an extension.
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (createFlags & 2u)
    {
        if (options.warnAboutMips)
            ConsolePrintf("WARNING: Render target created with mip-map chain - potential performance penalty!\n");
        // This allocates the smaller levels; their contents are built again when
        // SwitchRenderTargetsGL leaves the surface.
        fb.generateMipmap(GL_TEXTURE_2D);
    }
    return surface;
}

RenderSurfaceGL* CreateRenderDepthSurfaceGL(GfxDevice& device, const FramebufferCalls& fb, TextureID texture,
                                            int width, int height, int depthFormat)
{
    const GfxCapabilities& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture)
        return nullptr;
    RenderSurfaceGL* surface = new RenderSurfaceGL();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->format = depthFormat;
    GLenum glFormat = GL_DEPTH_COMPONENT, glType = GL_UNSIGNED_INT, bufferFormat = GL_DEPTH_COMPONENT16;
    // Depth format 2 takes the best layout the device reports: packed 24-bit depth with 8-bit
    // stencil first, then plain 24-bit depth. With neither capability, and for other depth
    // formats, the 16-bit render buffer default stays. A texture uses glFormat and glType, a
    // render buffer uses bufferFormat.
    if (depthFormat == 2 && caps.hasStencilInDepthTexture)
    {
        glFormat = GL_DEPTH_STENCIL_OES, glType = GL_UNSIGNED_INT_24_8_OES, bufferFormat = GL_DEPTH24_STENCIL8_OES;
    }
    else if (depthFormat == 2 && caps.has24bitDepth)
    {
        // GL_UNSIGNED_BYTE is no depth texture type; GL rejects it and the attachment stays
        // incomplete.
        glType = GL_UNSIGNED_INT;
        bufferFormat = GL_DEPTH_COMPONENT24_OES;
    }
    // A texture takes priority over a render buffer. With no texture and depth format 0 the
    // surface is returned without any storage, leaving both ids 0.
    if (texture != 0)
    {
        device.SetTexture(0, texture, kTexDim2D);
        GL().TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), width, height, 0, glFormat, glType, nullptr);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else if (depthFormat != 0)
    {
        fb.genRenderbuffers(1, &surface->renderBuffer);
        fb.bindRenderbuffer(GL_RENDERBUFFER, surface->renderBuffer);
        fb.renderbufferStorage(GL_RENDERBUFFER, bufferFormat, width, height);
    }
    return surface;
}

void DestroyRenderSurfaceGL(GfxDevice& device, const FramebufferCalls& fb, const RenderTargetsGL& targets,
                            RenderSurfaceHandle& handle)
{
    if (handle == nullptr)
        return;
    RenderSurfaceGL* surface = static_cast<RenderSurfaceGL*>(handle);
    if (surface->textureID != 0)
        device.DeleteTexture(surface->textureID);
    // The surface may be half of the active pair, so both slots are compared before its memory
    // goes away.
    if (surface == targets.color || surface == targets.depth)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        RenderSurfaceHandle screen = nullptr;
        device.SetRenderTargets(1, &screen, nullptr, 0);
    }
    if (surface->renderBuffer != 0)
        fb.deleteRenderbuffers(1, &surface->renderBuffer);
    delete surface;
    // Clearing the caller's handle turns a second destroy through it into a no-op; other copies of
    // the pointer are left dangling.
    handle = nullptr;
    device.InvalidateState();
}

bool SwitchRenderTargetsGL(GfxDevice& device, const FramebufferCalls& fb, RenderTargetsGL& targets,
                           GLuint framebuffer, RenderSurfaceGL* color, RenderSurfaceGL* depth, int face,
                           bool askColorAttachment)
{
    // The face belongs to the comparison because drawing into another side of the same cube map
    // needs a new attachment.
    if (color == targets.color && depth == targets.depth && face == targets.face)
        return false;
    // This must run before the first bind below, or the query would return the render texture
    // object instead of the screen's. The screen's framebuffer need not be 0, so it cannot be
    // assumed. -1 means not read yet.
    if (targets.screenFramebuffer < 0)
    {
        GLint bound = 0;
        GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        targets.screenFramebuffer = bound;
    }
    ++device.GetFrameStats().changes.renderTargetChanges;
    if (color && depth)
    {
        fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // A surface without a texture has its pixels in the render buffer, so the attachment call
        // depends on the kind of storage.
        if (IsDepthRenderTextureFormat(color->format) || color->textureID == 0)
        {
            if (color->renderBuffer != 0)
                fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color->renderBuffer);
        }
        else
        {
            // For a cube map the face picks the image: face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_X
            // + 2, which is the positive Y side. Level 0 is the one drawn to.
            const GLenum target = (color->createFlags & 1u) ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face)
                                                           : GL_TEXTURE_2D;
            fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, color->textureID, 0);
        }
        if (depth->textureID != 0)
            fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->textureID, 0);
        else
            fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderBuffer);
        // An incomplete pair would draw nothing while reporting success: say so, once per pair.
        const GLenum status = fb.checkFramebufferStatus(GL_FRAMEBUFFER);
        // The colour surface remembers just the last depth partner that failed, so a repeated
        // switch to the same pair stays quiet while a different failing partner is reported.
        if (status != GL_FRAMEBUFFER_COMPLETE && color->incompleteLoggedWith != depth)
        {
            char message[96];
            std::snprintf(message, sizeof(message), "Render texture framebuffer is incomplete (status 0x%04X)",
                          static_cast<unsigned>(status));
            ErrorString(message);
            color->incompleteLoggedWith = depth;
        }
    }
    else
    {
        GLint bound = 0;
        GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        // Attachment calls act on the bound framebuffer, so detaching has to happen before the
        // screen is bound, and is skipped when the screen already is. Otherwise the calls would
        // hit the screen's own framebuffer.
        if (static_cast<long long>(bound) != targets.screenFramebuffer)
        {
            // The preset covers devices that do not ask GL: their colour attachment is then
            // detached as a texture.
            GLint kind = GL_TEXTURE;
            if (askColorAttachment)
                fb.getFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                       GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
            if (kind == GL_RENDERBUFFER)
                fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
            else
                fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        fb.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(targets.screenFramebuffer));
    }
    RenderSurfaceGL* previous = targets.color;
    // Drawing changed level 0 only, so the smaller levels of the surface being left are stale and
    // are rebuilt here. It comes before targets.color is overwritten, the last place that still
    // names that surface.
    if (previous && (previous->createFlags & 2u) && previous->textureID != 0)
    {
        device.SetTexture(0, previous->textureID, kTexDim2D);
        fb.generateMipmap(GL_TEXTURE_2D);
    }
    targets.color = color;
    targets.depth = depth;
    targets.face = face;
    return true;
}

bool SetScreenFramebufferGL(const FramebufferCalls& fb, RenderTargetsGL& targets, GLuint framebuffer)
{
    // The stored value is wider than GLuint, so no framebuffer name can be mistaken for the -1
    // that means unread.
    if (targets.screenFramebuffer == static_cast<long long>(framebuffer))
        return false;
    targets.screenFramebuffer = framebuffer;
    // One missing half is enough, because SwitchRenderTargetsGL binds the screen for such a pair
    // too. With a full pair bound, the new name waits for the next switch to the screen.
    if (targets.color == nullptr || targets.depth == nullptr)
        fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
}

namespace
{
// The render-texture format of the screen's colour buffer as GL reports it.
int ScreenColorFormat(const FramebufferCalls& fb)
{
    GLint renderBuffer = 0;
    GL().GetIntegerv(GL_RENDERBUFFER_BINDING, &renderBuffer);
    // A bound render buffer is taken as the screen's colour storage and its internal format
    // decides. With none bound, the channel bit counts below decide.
    if (renderBuffer != 0)
    {
        GLint internal = 0;
        fb.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internal);
        switch (internal)
        {
        case GL_RGBA4:
            return kRTFormatARGB4444;
        case GL_RGB5_A1:
            return kRTFormatARGB1555;
        case GL_RGB565:
            return kRTFormatRGB565;
        default:
            return kRTFormatARGB32;
        }
    }
    GLint r = 0, g = 0, b = 0, a = 0;
    GL().GetIntegerv(GL_RED_BITS, &r);
    GL().GetIntegerv(GL_GREEN_BITS, &g);
    GL().GetIntegerv(GL_BLUE_BITS, &b);
    GL().GetIntegerv(GL_ALPHA_BITS, &a);
    if (r == 4 && g == 4 && b == 4 && a == 4)
        return kRTFormatARGB4444;
    if (r == 5 && g == 5 && b == 5 && a == 1)
        return kRTFormatARGB1555;
    // All four counts must match exactly: 5, 6, 5, 0 is RGB565, while 8, 8, 8, 8 falls through to
    // ARGB32.
    if (r == 5 && g == 6 && b == 5 && a == 0)
        return kRTFormatRGB565;
    return kRTFormatARGB32;
}
} // namespace

int ResolveDefaultRenderTextureFormatGL(const FramebufferCalls& fb, const RenderTargetsGL& targets)
{
    const int format = targets.color ? targets.color->format : ScreenColorFormat(fb);
    // The range test guards the table index, because a surface's format is used here without
    // further checks.
    return format >= 0 && format < kRTFormatTableSize && GetGraphicsCaps().supportsRenderTextureFormat[format] ? format
                                                                                                               : 0;
}
