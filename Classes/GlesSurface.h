#pragma once

#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <GLES2/gl2.h>

// The GL view's layer. On this host it is an off-screen drawable the size of the view in pixels:
// the colour renderbuffer bound when storage is asked for becomes its image.
struct GlesLayer
{
    float boundsWidth = 320.0f; // points
    float boundsHeight = 480.0f;
    bool opaque = false;
    bool retainedBacking = true;
    bool rgba8Drawable = true; // else RGB565
    // The layer refuses storage (as a layer that is off screen or too large does).
    bool refuseStorage = false;
};

// The GL view the surface draws for.
struct GlesView
{
    GlesLayer layer;
    bool answersContentScaleFactor = true;
    float contentScaleFactor = 1.0f;
};

// What the surface reads from the engine and the shell. Missing entries answer the defaults
// given beside them.
struct GlesSurfaceEnvironment
{
    bool (*use32BitDisplayBuffer)() = nullptr;       // true
    int (*targetResolution)() = nullptr;             // 0
    int (*msaaSampleCount)(int defaultCount) = nullptr; // defaultCount
    bool (*isExtensionSupported)(const char* name) = nullptr; // false
    bool screenAnswersScale = true;
    float (*screenScale)() = nullptr;                // the simulated device's scale
    void (*setScreenScale)(float scale) = nullptr;
    int (*isScreenshotPending)() = nullptr;          // 0
    void (*captureScreenshotNow)() = nullptr;
    void (*finishRendering)() = nullptr;
    void (*setDefaultFramebuffer)(GLuint framebuffer) = nullptr;
    // Shell state: presenting is suppressed while paused or in a surface-recreation frame.
    bool (*isPaused)() = nullptr;
    bool (*isRecreationFrame)() = nullptr;
};
void SetGlesSurfaceEnvironment(const GlesSurfaceEnvironment& environment);

constexpr GLenum kGlesColorFormatRGBA8 = 0x8058;  // GL_RGBA8_OES
constexpr GLenum kGlesColorFormatRGB565 = 0x8D62; // GL_RGB565
constexpr GLenum kGlesDepthFormat16 = 0x81A5;     // GL_DEPTH_COMPONENT16

struct GlesSurface
{
    GLenum colorFormat = kGlesColorFormatRGBA8;
    GLenum depthFormat = kGlesDepthFormat16;
    GLuint systemFramebuffer = 0;
    GLuint colorRenderbuffer = 0;
    GLuint depthRenderbuffer = 0;
    int sampleCount = 0;
    GLuint msaaFramebuffer = 0;
    GLuint msaaColorRenderbuffer = 0;
    GLuint msaaDepthRenderbuffer = 0;
    float width = 0.0f;
    float height = 0.0f;
    GlesLayer* layer = nullptr;
    bool use32BitColor = true;
    unsigned presentCount = 0;
    // Frames not presented because the framebuffer they were drawn into was incomplete.
    unsigned failedPresentCount = 0;
};

bool InitGlesSurface(GlesView& view, GLenum colorFormat, GLenum depthFormat, int sampleCount, GlesSurface& surface);
bool CreateSurface(GlesView& view, GlesSurface& surface);
void DestroySurface(GlesSurface& surface);
void PresentSurface(GlesSurface& surface);

// Probed once when the run loop is prepared.
void ProbeGLExtensions();
bool IsDiscardSupported();
bool IsMultisampleSupported();
bool IsSurfaceMultisampled(const GlesSurface& surface);

// The shell's surface, which PresentSurfaceIgnoringStats presents; null for none.
void SetShellSurface(GlesSurface* surface);
void PresentSurfaceIgnoringStats(const GfxDeviceStats& stats);

bool NeedsMultisampledResolve(GLuint framebuffer);
bool ResolveMultisampledSurfaceInto(GLuint framebuffer, GLuint colorTexture, GLuint colorRenderbuffer,
                                    GLuint depthTexture, GLuint depthRenderbuffer);
