/*
 * Builds the framebuffers behind a GL view's layer, presents frames from them and rebuilds them
 * when the colour depth or sample count setting changes. Drawing goes into the system framebuffer
 * or, with multisampling on, into a multisampled one that is resolved into it when the frame is
 * presented. InitGlesSurface fills in the settings and calls CreateSurface, which sizes the
 * surface; PresentSurface then works on it until DestroySurface. The environment and the extension
 * flags are file-wide state, so SetGlesSurfaceEnvironment must precede ProbeGLExtensions, and both
 * must precede InitGlesSurface, which drops the requested sample count while multisampling counts
 * as unsupported.
 */
#include "Classes/GlesSurface.h"

#include "Platform/GLES/GLESContext.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Platform/GLES/GLFunctions.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES2/gl2ext.h>

#include <cmath>

namespace
{
// Held by value. Its function pointers may be null, so test each one before calling it.
GlesSurfaceEnvironment s_Env;
bool s_DiscardSupported = false;
bool s_MultisampleSupported = false;
// Borrowed, not owned: whoever sets it must keep the surface alive, or set null first, because the
// resolve functions and PresentSurfaceIgnoringStats dereference it.
GlesSurface* s_ShellSurface = nullptr;

constexpr GLenum kReadFramebuffer = 0x8CA8; // GL_READ_FRAMEBUFFER_APPLE
constexpr GLenum kDrawFramebuffer = 0x8CA9; // GL_DRAW_FRAMEBUFFER_APPLE

// The do/while makes the call and its check one statement, so the macro can stand in an unbraced
// if/else, as ResolveMultisampledSurfaceInto uses it. __LINE__ expands where the macro is used, so
// the log names the GL call's own line.
#define GLES_CHK(call)                                                                                       \
    do                                                                                                       \
    {                                                                                                        \
        call;                                                                                                \
        CheckGLError(__LINE__);                                                                              \
    } while (0)

void CheckGLError(int line)
{
    // Reading the error also clears it, so an error left behind by an unchecked call is reported
    // against the next checked line.
    const GLenum error = GL().GetError();
    if (error != GL_NO_ERROR)
        ConsolePrintf("OpenGLES error 0x%04X in %s:%i\n", static_cast<unsigned>(error), TOVAK_FILE, line);
}

bool Use32Bit()
{
    return s_Env.use32BitDisplayBuffer ? s_Env.use32BitDisplayBuffer() : true;
}

int SampleCountSetting(int defaultCount)
{
    return s_Env.msaaSampleCount ? s_Env.msaaSampleCount(defaultCount) : defaultCount;
}

void PublishDefaultFramebuffer(GLuint framebuffer)
{
    if (s_Env.setDefaultFramebuffer)
        s_Env.setDefaultFramebuffer(framebuffer);
}

// Framebuffer objects are core in ES 2.0 and the OES extension in ES 1.1, with the same enums.
bool IsES1()
{
    GLESContext* context = GLESContext::GetCurrent();
    // With no context current the answer is false, and the helpers below take the ES 2.0 entry
    // points.
    return context && context->GetAPIVersion() == 1;
}
void GenFramebuffer(GLuint* name) { IsES1() ? GL().GenFramebuffersOES(1, name) : GL().GenFramebuffers(1, name); }
void GenRenderbuffer(GLuint* name) { IsES1() ? GL().GenRenderbuffersOES(1, name) : GL().GenRenderbuffers(1, name); }
void BindFramebuffer(GLenum target, GLuint name)
{
    IsES1() ? GL().BindFramebufferOES(target, name) : GL().BindFramebuffer(target, name);
}
void BindRenderbuffer(GLuint name)
{
    IsES1() ? GL().BindRenderbufferOES(GL_RENDERBUFFER, name) : GL().BindRenderbuffer(GL_RENDERBUFFER, name);
}
void DeleteFramebuffer(GLuint& name)
{
    if (name)
        IsES1() ? GL().DeleteFramebuffersOES(1, &name) : GL().DeleteFramebuffers(1, &name);
    // Zeroing the caller's name makes a second delete do nothing; the destroy and create functions
    // rely on this to run on surfaces that hold only some of the buffers.
    name = 0;
}
void DeleteRenderbuffer(GLuint& name)
{
    if (name)
        IsES1() ? GL().DeleteRenderbuffersOES(1, &name) : GL().DeleteRenderbuffers(1, &name);
    name = 0;
}
void RenderbufferStorage(GLenum format, GLsizei width, GLsizei height)
{
    IsES1() ? GL().RenderbufferStorageOES(GL_RENDERBUFFER, format, width, height)
            : GL().RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}
void AttachRenderbuffer(GLenum attachment, GLuint name)
{
    IsES1() ? GL().FramebufferRenderbufferOES(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, name)
            : GL().FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, name);
}
void AttachTexture(GLenum target, GLenum attachment, GLuint texture)
{
    IsES1() ? GL().FramebufferTexture2DOES(target, attachment, GL_TEXTURE_2D, texture, 0)
            : GL().FramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, 0);
}
GLuint BoundFramebuffer()
{
    GLint bound = 0;
    // While read and draw targets are bound separately, this query answers the draw one.
    GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}
GLuint BoundRenderbuffer()
{
    GLint bound = 0;
    GL().GetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

// renderbufferStorage:fromDrawable: for the bound renderbuffer; a null layer releases it.
bool StorageFromLayer(GlesLayer* layer, const GlesSurface& surface)
{
    // Releasing makes no GL call here; the storage goes when the caller deletes the renderbuffer.
    if (!layer)
        return true;
    if (layer->refuseStorage)
        return false;
    RenderbufferStorage(layer->rgba8Drawable ? kGlesColorFormatRGBA8 : kGlesColorFormatRGB565,
                        static_cast<GLsizei>(surface.width), static_cast<GLsizei>(surface.height));
    // Success is judged by the GL error flag. The caller's bind goes through GLES_CHK, which takes
    // out an earlier error that would otherwise read as refused storage.
    return GL().GetError() == GL_NO_ERROR;
}

// The platform's screen context reads back and captures the framebuffer the shell presents, so
// the surface's system framebuffer stands in for the context's own screen.
void PublishAsScreen(const GlesSurface& surface)
{
    GLESContext* context = GetPlatformGLESContext();
    // The framebuffer name was generated in whichever context is current, so it is handed over
    // only when that is the platform context.
    if (context && context->IsCurrent())
        context->UseScreenFramebuffer(surface.systemFramebuffer, static_cast<int>(surface.width),
                                      static_cast<int>(surface.height));
}

void WithdrawAsScreen(GLuint systemFramebuffer)
{
    GLESContext* context = GetPlatformGLESContext();
    // Withdraws only if the context still shows this very framebuffer, so destroying one surface
    // does not take away a screen that another has published since.
    if (systemFramebuffer && context && !context->OwnsScreenFramebuffer() &&
        context->GetScreenFramebuffer() == systemFramebuffer)
        context->UseScreenFramebuffer(0, 0, 0);
}

bool MultisampleOn(const GlesSurface& surface)
{
    // Counts of 0 and 1 both mean single-sampled drawing straight into the system framebuffer.
    return s_MultisampleSupported && surface.sampleCount >= 2;
}

void DestroySurfaceBuffers(GlesSurface& surface)
{
    if (surface.colorRenderbuffer)
    {
        GLES_CHK(BindRenderbuffer(surface.colorRenderbuffer));
        StorageFromLayer(nullptr, surface);
        GLES_CHK(BindRenderbuffer(0));
        GLES_CHK(DeleteRenderbuffer(surface.colorRenderbuffer));
    }
    // Has to come before the delete below, which zeroes the name compared here and would leave the
    // context pointing at a deleted framebuffer.
    WithdrawAsScreen(surface.systemFramebuffer);
    GLES_CHK(DeleteFramebuffer(surface.systemFramebuffer));
    GLES_CHK(DeleteRenderbuffer(surface.depthRenderbuffer));
    GLES_CHK(DeleteRenderbuffer(surface.msaaColorRenderbuffer));
    GLES_CHK(DeleteRenderbuffer(surface.msaaDepthRenderbuffer));
    GLES_CHK(DeleteFramebuffer(surface.msaaFramebuffer));
}

// Replaces the depth and multisample buffers but keeps the colour renderbuffer and system
// framebuffer, so PresentSurface can change the sample count without asking the layer for new
// storage. On return the framebuffer that the next frame should draw into is bound and published
// as the default: the multisampled one if multisampling is on, else the system one.
void CreateDepthAndMultisampleBuffers(GlesSurface& surface)
{
    GLES_CHK(BindRenderbuffer(surface.colorRenderbuffer));
    GLES_CHK(BindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer));
    PublishDefaultFramebuffer(surface.systemFramebuffer);
    GLES_CHK(DeleteRenderbuffer(surface.depthRenderbuffer));
    GLES_CHK(DeleteRenderbuffer(surface.msaaColorRenderbuffer));
    GLES_CHK(DeleteRenderbuffer(surface.msaaDepthRenderbuffer));
    GLES_CHK(DeleteFramebuffer(surface.msaaFramebuffer));

    const GLsizei width = static_cast<GLsizei>(surface.width);
    const GLsizei height = static_cast<GLsizei>(surface.height);
    if (!MultisampleOn(surface))
    {
        // A depth format of 0 asks for no depth buffer at all.
        if (surface.depthFormat != 0)
        {
            GLES_CHK(GenRenderbuffer(&surface.depthRenderbuffer));
            GLES_CHK(BindRenderbuffer(surface.depthRenderbuffer));
            GLES_CHK(RenderbufferStorage(surface.depthFormat, width, height));
            GLES_CHK(AttachRenderbuffer(GL_DEPTH_ATTACHMENT, surface.depthRenderbuffer));
        }
        return;
    }
    GLES_CHK(GenRenderbuffer(&surface.msaaColorRenderbuffer));
    GLES_CHK(BindRenderbuffer(surface.msaaColorRenderbuffer));
    GLES_CHK(GenFramebuffer(&surface.msaaFramebuffer));
    GLES_CHK(BindFramebuffer(GL_FRAMEBUFFER, surface.msaaFramebuffer));
    // Overrides the system framebuffer published above, so that engine code which binds the
    // default draws into the multisampled buffers.
    PublishDefaultFramebuffer(surface.msaaFramebuffer);
    GLES_CHK(GL().RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, surface.sampleCount, surface.colorFormat,
                                                      width, height));
    GLES_CHK(AttachRenderbuffer(GL_COLOR_ATTACHMENT0, surface.msaaColorRenderbuffer));
    if (surface.depthFormat != 0)
    {
        GLES_CHK(GenRenderbuffer(&surface.msaaDepthRenderbuffer));
        GLES_CHK(BindRenderbuffer(surface.msaaDepthRenderbuffer));
        GLES_CHK(GL().RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, surface.sampleCount, kGlesDepthFormat16,
                                                          width, height));
        GLES_CHK(AttachRenderbuffer(GL_DEPTH_ATTACHMENT, surface.msaaDepthRenderbuffer));
    }
}

void CreateSurfaceBuffers(GlesSurface& surface)
{
    // Only the failure path puts this binding back; after success the renderbuffer set up last
    // stays bound.
    const GLuint previousRenderbuffer = BoundRenderbuffer();
    DestroySurfaceBuffers(surface);

    GlesLayer* layer = surface.layer;
    layer->opaque = true;
    layer->retainedBacking = false;
    // Must be set before the storage request, since StorageFromLayer picks RGBA8 or RGB565 from
    // it.
    layer->rgba8Drawable = surface.use32BitColor;

    GLES_CHK(GenRenderbuffer(&surface.colorRenderbuffer));
    GLES_CHK(BindRenderbuffer(surface.colorRenderbuffer));
    if (!StorageFromLayer(layer, surface))
    {
        // From here on the surface holds no buffers, and PresentSurface reads the zero
        // colorRenderbuffer as nothing to present.
        GLES_CHK(DeleteRenderbuffer(surface.colorRenderbuffer));
        GLES_CHK(BindRenderbuffer(previousRenderbuffer));
        ConsolePrintf("FAILED allocating render buffer storage from gles context\n");
        return;
    }
    GLES_CHK(GenFramebuffer(&surface.systemFramebuffer));
    GLES_CHK(BindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer));
    PublishDefaultFramebuffer(surface.systemFramebuffer);
    GLES_CHK(AttachRenderbuffer(GL_COLOR_ATTACHMENT0, surface.colorRenderbuffer));
    PublishAsScreen(surface);
    CreateDepthAndMultisampleBuffers(surface);
}

// The shell's context is made current for surface work; the previous one comes back after.
class ShellContextScope
{
public:
    ShellContextScope()
        : m_Previous(GLESContext::GetCurrent())
    {
        if (GLESContext* shell = GetPlatformGLESContext(); shell && shell != m_Previous)
            shell->MakeCurrent();
    }
    ~ShellContextScope()
    {
        // If no context was current before, there is nothing to go back to and the shell's stays
        // current.
        if (m_Previous && !m_Previous->IsCurrent())
            m_Previous->MakeCurrent();
    }
    // A copy would restore the previous context a second time, possibly in the middle of other
    // work.
    ShellContextScope(const ShellContextScope&) = delete;
    ShellContextScope& operator=(const ShellContextScope&) = delete;

private:
    GLESContext* m_Previous;
};
} // namespace

void SetGlesSurfaceEnvironment(const GlesSurfaceEnvironment& environment)
{
    s_Env = environment;
}

bool InitGlesSurface(GlesView& view, GLenum colorFormat, GLenum depthFormat, int sampleCount, GlesSurface& surface)
{
    surface.colorFormat = colorFormat;
    surface.depthFormat = depthFormat;
    surface.sampleCount = s_MultisampleSupported ? sampleCount : 0;
    surface.use32BitColor = Use32Bit();
    surface.layer = &view.layer;
    // The settings above have to be in place by now: CreateSurface goes on to
    // CreateSurfaceBuffers, which takes the layer format, depth buffer and multisampling from
    // them.
    CreateSurface(view, surface);
    return true;
}

bool CreateSurface(GlesView& view, GlesSurface& surface)
{
    // The surface draws for this view's layer only.
    surface.layer = &view.layer;
    // Bounds are in points and are rounded both before and after scaling, so the pixel size is
    // whole: 320 by 480 at scale 2 gives 640 by 960.
    float width = std::round(view.layer.boundsWidth);
    float height = std::round(view.layer.boundsHeight);
    const int targetResolution = s_Env.targetResolution ? s_Env.targetResolution() : 0;
    // With another target resolution, or a view or screen that does not answer a scale, the
    // surface keeps one pixel per point and the view's scale factor is left as it was.
    if ((targetResolution == 0 || targetResolution == 2) && view.answersContentScaleFactor && s_Env.screenAnswersScale)
    {
        const float scale = s_Env.screenScale ? s_Env.screenScale() : GetSimulatedDevice().screenScale;
        view.contentScaleFactor = scale;
        width = std::round(width * scale);
        height = std::round(height * scale);
        if (s_Env.setScreenScale)
            s_Env.setScreenScale(scale);
    }
    surface.width = width;
    surface.height = height;
    // The buffers are made in whichever context is current. Unlike DestroySurface and
    // PresentSurface, this function does not switch to the shell's context, so the caller must
    // have the right one current.
    CreateSurfaceBuffers(surface);
    // Creating a depth or multisample buffer moves the binding, so the colour renderbuffer is
    // bound again for the caller.
    GLES_CHK(BindRenderbuffer(surface.colorRenderbuffer));
    return true;
}

void DestroySurface(GlesSurface& surface)
{
    ShellContextScope scope;
    // Runs while the buffers still exist and after the scope has made the shell's context current,
    // so outstanding drawing can complete before its targets are deleted.
    if (s_Env.finishRendering)
        s_Env.finishRendering();
    DestroySurfaceBuffers(surface);
}

void PresentSurface(GlesSurface& surface)
{
    // Leaves before any GL call or settings check, so a setting changed while paused takes effect
    // at the end of the next frame that is presented.
    if ((s_Env.isPaused && s_Env.isPaused()) || (s_Env.isRecreationFrame && s_Env.isRecreationFrame()))
        return;
    ShellContextScope scope;
    // The frame went into the framebuffer bound now; an incomplete one took none of it, and
    // showing the surface would pass an empty picture off as the frame.
    if (GLESContext::GetCurrent() && surface.colorRenderbuffer != 0)
    {
        const GLenum status = IsES1() ? GL().CheckFramebufferStatusOES(GL_FRAMEBUFFER)
                                      : GL().CheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
        {
            // The frame number counts presented and failed frames together: after 10 presented and
            // 2 failed, the next failure is logged as frame 13.
            ConsolePrintf("OpenGLES frame %u could not be drawn: framebuffer %u is incomplete (status 0x%04X)\n",
                          surface.presentCount + surface.failedPresentCount + 1, BoundFramebuffer(),
                          static_cast<unsigned>(status));
            ++surface.failedPresentCount;
            // This return also skips the settings checks at the end, so the buffers are not
            // rebuilt on a failed frame.
            return;
        }
    }
    const bool multisample = MultisampleOn(surface);
    if (multisample)
    {
        // The resolve copies from the read target to the draw target. It has to come before the
        // screenshot and the present, which both take the single-sampled picture from the system
        // framebuffer and its colour renderbuffer.
        GLES_CHK(BindFramebuffer(kReadFramebuffer, surface.msaaFramebuffer));
        GLES_CHK(BindFramebuffer(kDrawFramebuffer, surface.systemFramebuffer));
        GLES_CHK(GL().ResolveMultisampleFramebufferAPPLE());
    }
    if (s_Env.isScreenshotPending && s_Env.isScreenshotPending() == 1)
    {
        const GLuint previous = BoundFramebuffer();
        GLES_CHK(BindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer));
        if (s_Env.captureScreenshotNow)
            s_Env.captureScreenshotNow();
        GLES_CHK(BindFramebuffer(GL_FRAMEBUFFER, previous));
    }
    if (s_DiscardSupported)
    {
        // Room for colour, depth and stencil. Colour is listed only with multisampling; without it
        // the colour attachment is the very picture about to be shown. A single-sampled surface
        // with depth therefore lists two entries.
        GLenum attachments[3];
        GLsizei count = 0;
        // The surface's framebuffers are framebuffer objects, which name attachments (the
        // GL_COLOR_EXT family is only for the window system's framebuffer 0).
        if (multisample)
            attachments[count++] = GL_COLOR_ATTACHMENT0;
        if (surface.depthFormat != 0)
            attachments[count++] = GL_DEPTH_ATTACHMENT;
        attachments[count++] = GL_STENCIL_ATTACHMENT;
        GLES_CHK(GL().DiscardFramebufferEXT(multisample ? kReadFramebuffer : GL_FRAMEBUFFER, count, attachments));
    }

    // The host's layer shows what was finished into its renderbuffer.
    GLES_CHK(BindRenderbuffer(surface.colorRenderbuffer));
    if (!surface.colorRenderbuffer || !GLESContext::GetCurrent())
        ConsolePrintf("failed to present renderbuffer (%s:%i)\n", TOVAK_FILE, __LINE__);
    else
    {
        // Waits until the GL has carried out the frame's commands, so the renderbuffer holds the
        // whole picture before the frame is counted as presented.
        GL().Finish();
        ++surface.presentCount;
    }

    // Settings are compared only after the present, because a rebuild deletes the buffers that
    // hold the finished frame. The new format applies from the next frame.
    const bool use32Bit = Use32Bit();
    if (use32Bit != surface.use32BitColor)
    {
        surface.use32BitColor = use32Bit;
        CreateSurfaceBuffers(surface);
    }
    if (s_MultisampleSupported)
    {
        // Without a msaaSampleCount callback this gives 0, so a surface set up with 4 samples
        // becomes single-sampled at the end of its first presented frame.
        const int samples = SampleCountSetting(0);
        if (samples != surface.sampleCount)
        {
            surface.sampleCount = samples;
            CreateDepthAndMultisampleBuffers(surface);
        }
    }
    // The resolve left the system framebuffer as the draw target. Without this rebinding the next
    // frame would be drawn there and then overwritten by the next resolve.
    if (MultisampleOn(surface))
    {
        GLES_CHK(BindFramebuffer(GL_FRAMEBUFFER, surface.msaaFramebuffer));
        PublishDefaultFramebuffer(surface.msaaFramebuffer);
    }
}

void ProbeGLExtensions()
{
    // With no isExtensionSupported callback both flags come out false, which turns off discarding
    // and multisampling alike.
    s_DiscardSupported = s_Env.isExtensionSupported && s_Env.isExtensionSupported("GL_EXT_discard_framebuffer");
    s_MultisampleSupported =
        s_Env.isExtensionSupported && s_Env.isExtensionSupported("GL_APPLE_framebuffer_multisample");
}

bool IsDiscardSupported()
{
    return s_DiscardSupported;
}

bool IsMultisampleSupported()
{
    return s_MultisampleSupported;
}

bool IsSurfaceMultisampled(const GlesSurface& surface)
{
    return MultisampleOn(surface);
}

void SetShellSurface(GlesSurface* surface)
{
    s_ShellSurface = surface;
}

void PresentSurfaceIgnoringStats(const GfxDeviceStats&)
{
    if (s_ShellSurface)
        PresentSurface(*s_ShellSurface);
}

// True when multisampled drawing has to be resolved into a framebuffer other than the surface's
// own two. The system framebuffer is left out because PresentSurface resolves into it, and the
// multisampled one because it is the source.
bool NeedsMultisampledResolve(GLuint framebuffer)
{
    return s_ShellSurface && MultisampleOn(*s_ShellSurface) && framebuffer != s_ShellSurface->msaaFramebuffer &&
           framebuffer != s_ShellSurface->systemFramebuffer;
}

// Resolves the shell surface's multisampled picture into another framebuffer, first attaching the
// given targets to it. A texture wins over a renderbuffer of the same kind, and if both are 0 the
// existing attachment stays. Returns false, with no GL state touched, when no resolve is needed.
bool ResolveMultisampledSurfaceInto(GLuint framebuffer, GLuint colorTexture, GLuint colorRenderbuffer,
                                    GLuint depthTexture, GLuint depthRenderbuffer)
{
    if (!NeedsMultisampledResolve(framebuffer))
        return false;
    const GLuint previous = BoundFramebuffer();
    // Only the draw target moves here, and the attachments below name that target too, so they
    // land on the destination and not on the multisampled source.
    GLES_CHK(BindFramebuffer(kDrawFramebuffer, framebuffer));
    if (colorTexture)
        GLES_CHK(AttachTexture(kDrawFramebuffer, GL_COLOR_ATTACHMENT0, colorTexture));
    else if (colorRenderbuffer)
        GLES_CHK(IsES1() ? GL().FramebufferRenderbufferOES(kDrawFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                            colorRenderbuffer)
                         : GL().FramebufferRenderbuffer(kDrawFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                        colorRenderbuffer));
    if (depthTexture)
        GLES_CHK(AttachTexture(kDrawFramebuffer, GL_DEPTH_ATTACHMENT, depthTexture));
    else if (depthRenderbuffer)
        GLES_CHK(IsES1() ? GL().FramebufferRenderbufferOES(kDrawFramebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                                            depthRenderbuffer)
                         : GL().FramebufferRenderbuffer(kDrawFramebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                                        depthRenderbuffer));
    GLES_CHK(BindFramebuffer(kReadFramebuffer, s_ShellSurface->msaaFramebuffer));
    GLES_CHK(GL().ResolveMultisampleFramebufferAPPLE());
    // Binding GL_FRAMEBUFFER sets the read and draw targets together, which ends the split made
    // above.
    GLES_CHK(BindFramebuffer(GL_FRAMEBUFFER, previous));
    return true;
}
