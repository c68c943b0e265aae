/*
 * Drives surface creation, presenting and teardown against a real GL ES 2 context, while the
 * environment callbacks and three extension entries are answered by fakes. Those fakes read their
 * answers from, and record their calls in, the SurfaceWorld of the running test. A test changes a
 * setting there and then presents, because presenting is where the surface notices changed
 * settings and rebuilds itself. Extension support is probed separately, so a change to it counts
 * only after another ProbeGLExtensions call.
 */
#include "Classes/GlesSurface.h"
#include "Platform/GL/GLTestSupport.h"
#include "TestSupport/LogCapture.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SurfaceWorld
{
    bool paused = false;
    bool recreation = false;
    bool use32Bit = true;
    int targetResolution = 0;
    int samples = 0;
    bool extensions = false;
    float scale = 2.0f;
    float screenScaleSet = 0.0f;
    int captures = 0;
    int finishes = 0;
    std::vector<GLuint> published;
    std::vector<std::string> extCalls;
    std::vector<GLenum> discarded;
    GLenum discardTarget = 0;
};
// The GL fakes are plain functions with no context argument, so they reach the running test's
// state through this pointer. SetUp sets it before anything can call a fake, and TearDown clears
// it last.
SurfaceWorld* s_World = nullptr;

// Records the sample count, then allocates ordinary single-sample storage, so the renderbuffer is
// real and has the requested size on a host without the extension.
void GL_APIENTRY FakeStorageMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    s_World->extCalls.push_back("storage" + std::to_string(samples));
    GL().RenderbufferStorage(target, format, width, height);
}
void GL_APIENTRY FakeResolve()
{
    s_World->extCalls.push_back("resolve");
}
// Copies the list during the call because the pointer belongs to the caller. Each call replaces
// the previous list, so a test sees only the latest discard.
void GL_APIENTRY FakeDiscard(GLenum target, GLsizei count, const GLenum* attachments)
{
    s_World->discardTarget = target;
    s_World->discarded.assign(attachments, attachments + count);
}

class GlesSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string failure;
        // The context has to come first, since the extension entries are replaced and probed
        // through GL() further down.
        m_Context = CreateTestContext(2, failure);
        ASSERT_TRUE(m_Context) << failure;
        s_World = &m_World;
        GlesSurfaceEnvironment env;
        env.use32BitDisplayBuffer = [] { return s_World->use32Bit; };
        env.targetResolution = [] { return s_World->targetResolution; };
        // The requested count is ignored and the world's answer returned, so a test decides the
        // number of samples whatever it passes to InitGlesSurface.
        env.msaaSampleCount = [](int) { return s_World->samples; };
        env.isExtensionSupported = [](const char*) { return s_World->extensions; };
        env.screenScale = [] { return s_World->scale; };
        env.setScreenScale = [](float scale) { s_World->screenScaleSet = scale; };
        // A screenshot is pending all the time, which turns the capture counter into evidence of
        // whether a present went through.
        env.isScreenshotPending = [] { return 1; };
        env.captureScreenshotNow = [] { ++s_World->captures; };
        env.finishRendering = [] { ++s_World->finishes; };
        env.setDefaultFramebuffer = [](GLuint fb) { s_World->published.push_back(fb); };
        env.isPaused = [] { return s_World->paused; };
        env.isRecreationFrame = [] { return s_World->recreation; };
        SetGlesSurfaceEnvironment(env);
        // The host lists no multisample extension, so the test answers the extension entries.
        GL().RenderbufferStorageMultisampleAPPLE = &FakeStorageMultisample;
        GL().ResolveMultisampleFramebufferAPPLE = &FakeResolve;
        GL().DiscardFramebufferEXT = &FakeDiscard;
        // Runs after the environment and the fake entries are in place. The world still denies
        // extensions here, so tests start with multisampling unavailable.
        ProbeGLExtensions();
        // The fractional width shows that pixel sizes are cut down, not rounded: 16.4 times the
        // scale of 2 is 32.8, and the size test expects 32.
        m_View.layer.boundsWidth = 16.4f;
        m_View.layer.boundsHeight = 24.0f;
    }
    void TearDown() override
    {
        DestroySurface(m_Surface);
        SetShellSurface(nullptr);
        // Probing again with extensions denied keeps one test's support from leaking into the
        // next. It must happen while the environment and s_World are still set, since the fake
        // answer reads both.
        s_World->extensions = false;
        ProbeGLExtensions();
        SetGlesSurfaceEnvironment({});
        s_World = nullptr;
    }
    GLenum Status(GLuint framebuffer)
    {
        GL().BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        return GL().CheckFramebufferStatus(GL_FRAMEBUFFER);
    }

    SurfaceWorld m_World;
    std::unique_ptr<GLESContext> m_Context;
    GlesView m_View;
    GlesSurface m_Surface;
};

TEST_F(GlesSurfaceTest, SizeFollowsTargetResolutionAndScreenScale)
{
    struct Case { int targetResolution; float width, height, scaleSet; };
    // Target resolutions 0 and 2 both give the scaled size of 32 by 48. Resolution 1 gives the
    // unscaled 16 by 24 and leaves the recorded screen scale at the 0 written before the call.
    for (const Case c : {Case{0, 32, 48, 2}, Case{2, 32, 48, 2}, Case{1, 16, 24, 0}})
    {
        m_World.targetResolution = c.targetResolution;
        m_World.screenScaleSet = 0;
        // Each case works on its own copy of the view, so layer properties set by one case cannot
        // satisfy the checks of the next.
        GlesView view = m_View;
        GlesSurface surface;
        ASSERT_TRUE(InitGlesSurface(view, kGlesColorFormatRGBA8, kGlesDepthFormat16, 0, surface));
        EXPECT_EQ(c.width, surface.width) << c.targetResolution;
        EXPECT_EQ(c.height, surface.height) << c.targetResolution;
        EXPECT_EQ(c.scaleSet, m_World.screenScaleSet);
        EXPECT_NE(0u, surface.colorRenderbuffer);
        EXPECT_NE(0u, surface.depthRenderbuffer);
        EXPECT_EQ(0u, surface.msaaFramebuffer);
        EXPECT_TRUE(view.layer.opaque);
        EXPECT_FALSE(view.layer.retainedBacking);
        EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), Status(surface.systemFramebuffer));
        GLint width = 0;
        GL().BindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer);
        // Asks GL for the allocated width, so the test does not rest on the numbers stored in the
        // surface alone.
        GL().GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        EXPECT_EQ(static_cast<GLint>(c.width), width);
        EXPECT_EQ(surface.systemFramebuffer, m_World.published.back());
        DestroySurface(surface);
        EXPECT_EQ(0u, surface.colorRenderbuffer);
        EXPECT_EQ(0u, surface.systemFramebuffer);
        EXPECT_EQ(0u, surface.depthRenderbuffer);
    }
}

TEST_F(GlesSurfaceTest, RefusedLayerStorageLeavesNoColourBufferAndRetrySucceeds)
{
    LogCapture log;
    m_View.layer.refuseStorage = true;
    // The result is not checked here; the test looks at what is left behind. Both names must be 0,
    // and the log must name the refused storage without a generic GL error beside it.
    InitGlesSurface(m_View, kGlesColorFormatRGBA8, kGlesDepthFormat16, 0, m_Surface);
    EXPECT_EQ(0u, m_Surface.colorRenderbuffer);
    EXPECT_EQ(0u, m_Surface.systemFramebuffer);
    EXPECT_NE(std::string::npos, log.Console().find("FAILED allocating render buffer storage from gles context"));
    EXPECT_EQ(std::string::npos, log.Console().find("OpenGLES error"));

    m_View.layer.refuseStorage = false;
    // CreateSurface takes only the view and the surface, so the retry works from what the refused
    // attempt left in them.
    CreateSurface(m_View, m_Surface);
    EXPECT_NE(0u, m_Surface.colorRenderbuffer);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), Status(m_Surface.systemFramebuffer));
}

TEST_F(GlesSurfaceTest, PresentIsSuppressedWhilePausedOrRecreating)
{
    // The two suppressing conditions are tried one at a time, so each must stop the present on its
    // own.
    InitGlesSurface(m_View, kGlesColorFormatRGBA8, kGlesDepthFormat16, 0, m_Surface);
    m_World.paused = true;
    PresentSurface(m_Surface);
    m_World.paused = false;
    m_World.recreation = true;
    PresentSurface(m_Surface);
    EXPECT_EQ(0, m_World.captures);
    EXPECT_EQ(0u, m_Surface.presentCount);

    m_World.recreation = false;
    // PresentSurfaceIgnoringStats is given no surface and presents the shell's one, so that has to
    // be set first.
    SetShellSurface(&m_Surface);
    PresentSurfaceIgnoringStats({});
    EXPECT_EQ(1, m_World.captures);
    EXPECT_EQ(1u, m_Surface.presentCount);
}

TEST_F(GlesSurfaceTest, MultisamplingStartsAfterProbeAndFollowsTheSampleCount)
{
    // Four samples are requested, but the probe in SetUp found no extensions, so the surface stays
    // single-sampled.
    InitGlesSurface(m_View, kGlesColorFormatRGBA8, kGlesDepthFormat16, 4, m_Surface);
    EXPECT_EQ(0, m_Surface.sampleCount) << "extensions not probed yet";

    m_World.extensions = true;
    ProbeGLExtensions();
    // The world still answers 0 samples, so this present stays single-sampled. It discards only
    // depth and stencil, as the colour buffer is what gets shown.
    PresentSurface(m_Surface);
    EXPECT_EQ((std::vector<GLenum>{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}), m_World.discarded);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER), m_World.discardTarget);

    m_World.samples = 4;
    PresentSurface(m_Surface); // the settings check switches it on
    ASSERT_TRUE(IsSurfaceMultisampled(m_Surface));
    EXPECT_NE(0u, m_Surface.msaaFramebuffer);
    EXPECT_EQ(0u, m_Surface.depthRenderbuffer);
    EXPECT_EQ(m_Surface.msaaFramebuffer, m_World.published.back());
    // Two renderbuffers are allocated with 4 samples each. The single-sampled depth buffer is
    // gone, and the multisampled framebuffer is the one published for drawing.
    EXPECT_EQ((std::vector<std::string>{"storage4", "storage4"}), m_World.extCalls);

    SetShellSurface(&m_Surface);
    // The surface's own two framebuffers need no resolve, while an unrelated name does as long as
    // multisampling is on. The last check of this test shows the same name needing none once it is
    // off.
    EXPECT_FALSE(NeedsMultisampledResolve(m_Surface.systemFramebuffer));
    EXPECT_FALSE(NeedsMultisampledResolve(m_Surface.msaaFramebuffer));
    EXPECT_TRUE(NeedsMultisampledResolve(12345));

    // Drops the storage calls recorded while switching on, so the next comparison sees this
    // present alone.
    m_World.extCalls.clear();
    PresentSurface(m_Surface);
    EXPECT_EQ((std::vector<std::string>{"resolve"}), m_World.extCalls);
    // After the resolve the multisampled colour is no longer needed, so it joins the discarded
    // list. The discard names the read target, which is where the APPLE resolve takes its
    // multisampled source from.
    EXPECT_EQ((std::vector<GLenum>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}), m_World.discarded);
    EXPECT_EQ(static_cast<GLenum>(GL_READ_FRAMEBUFFER_APPLE), m_World.discardTarget);

    m_World.samples = 1; // one sample is no multisampling
    PresentSurface(m_Surface);
    EXPECT_FALSE(IsSurfaceMultisampled(m_Surface));
    EXPECT_EQ(0u, m_Surface.msaaFramebuffer);
    EXPECT_NE(0u, m_Surface.depthRenderbuffer);
    EXPECT_FALSE(NeedsMultisampledResolve(12345));
}

TEST_F(GlesSurfaceTest, DisplayBufferDepthChangeRebuildsAfterPresent)
{
    InitGlesSurface(m_View, kGlesColorFormatRGBA8, kGlesDepthFormat16, 0, m_Surface);
    // The change is picked up by the next present, which must rebuild both the layer's drawable
    // format and the renderbuffer.
    m_World.use32Bit = false;
    PresentSurface(m_Surface);
    EXPECT_FALSE(m_Surface.use32BitColor);
    EXPECT_FALSE(m_View.layer.rgba8Drawable);
    GLint format = 0;
    GL().BindRenderbuffer(GL_RENDERBUFFER, m_Surface.colorRenderbuffer);
    // Reading the format back from GL shows that the storage itself was reallocated, not just the
    // surface's flag changed.
    GL().GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(static_cast<GLint>(kGlesColorFormatRGB565), format);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), Status(m_Surface.systemFramebuffer));
}
} // namespace

TEST_F(GlesSurfaceTest, AFrameDrawnIntoAnIncompleteFramebufferIsAnErrorNotAPresent)
{
    LogCapture log;
    InitGlesSurface(m_View, kGlesColorFormatRGBA8, kGlesDepthFormat16, 0, m_Surface);
    // What a device left bound when it kept drawing into a framebuffer that no longer exists.
    GLuint stale = 0;
    GL().GenFramebuffers(1, &stale);
    // Binding turns the generated name into a framebuffer object with nothing attached, which GL
    // reports as status 0x8CD7, a missing attachment.
    GL().BindFramebuffer(GL_FRAMEBUFFER, stale);
    PresentSurface(m_Surface);
    EXPECT_EQ(0u, m_Surface.presentCount);
    EXPECT_EQ(1u, m_Surface.failedPresentCount);
    EXPECT_EQ(0, m_World.captures);
    EXPECT_EQ(1, log.CountInConsole("OpenGLES frame 1 could not be drawn: framebuffer " + std::to_string(stale) +
                                    " is incomplete (status 0x8CD7)\n"))
        << log.Console();

    // Binding the surface's framebuffer again is enough to recover. The failure count stays at 1
    // because a later success does not reset it.
    GL().BindFramebuffer(GL_FRAMEBUFFER, m_Surface.systemFramebuffer);
    PresentSurface(m_Surface);
    EXPECT_EQ(1u, m_Surface.presentCount);
    EXPECT_EQ(1u, m_Surface.failedPresentCount);
    GL().DeleteFramebuffers(1, &stale);
}
