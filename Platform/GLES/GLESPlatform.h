#pragma once

#include "Platform/GLES/GLESContext.h"

#include <cstdint>
#include <string>

class GfxDevice;

// The device factories the platform layer calls once it made a context of their API.
using GfxDeviceFactory = GfxDevice* (*)();
void SetGfxDeviceFactories(GfxDeviceFactory createGLES20, GfxDeviceFactory createGLES1x);

// The highest OpenGL ES API the player tries (its --gles option): 1 or 2, 2 by default.
void SetRequestedGLESAPI(int apiVersion);
int GetRequestedGLESAPI();
// The lower of the requested API and the highest the options' device profile offers (its
// max-api line); 0 when that profile cannot be read (logged).
int GetHighestGLESAPI(const GLESContextOptions& options);

// What the application shell makes for the device: its window with the GL view, the context and
// the surface, sized in pixels.
struct PlatformWindow
{
    int width = 0;
    int height = 0;
    int apiVersion = 0;
};

// The shell's side of the screen. Without hooks the platform makes the context itself and the
// context's own framebuffer is the screen.
struct PlatformSurfaceHooks
{
    // Makes window, context (through CreatePlatformGLESContext, from the given options with its
    // own API and size) and surface; false on failure.
    bool (*createWindow)(const GLESContextOptions& options, PlatformWindow& window) = nullptr;
    // Presents the shell's surface; false when nothing was presented (paused, recreating).
    bool (*present)() = nullptr;
    bool (*needsMultisampledResolve)(GLuint framebuffer) = nullptr;
    bool (*resolveMultisampledSurfaceInto)(GLuint framebuffer, GLuint colorTexture, GLuint colorBuffer,
                                           GLuint depthTexture, GLuint depthBuffer) = nullptr;
};
void SetPlatformSurfaceHooks(const PlatformSurfaceHooks& hooks);

// What the layer tells the engine above it, through callbacks the engine registers.
struct PlatformEngineCallbacks
{
    // The shell made or changed its surface: the screen is now this size in pixels.
    void (*surfaceSizeChanged)(int width, int height) = nullptr;
};
void SetPlatformEngineCallbacks(const PlatformEngineCallbacks& callbacks);

// Makes the screen context of exactly the options' API (replacing any earlier one) and makes it
// current; null (logged) when it cannot be made.
GLESContext* CreatePlatformGLESContext(const GLESContextOptions& options);

// Makes the screen context and the device of its kind. With the shell's createWindow hook the
// shell makes window and context, and the screen manager and the render window get its size;
// without it, the options' API (at most the highest one offered, GetHighestGLESAPI) is tried,
// and OpenGL ES 2.0 falls back to 1.1 when no 2.0 context can be made.
// Nothing (logged) when no context or no device results; start-up then ends.
GfxDevice* CreatePlatformGfxDevice(const GLESContextOptions& options);
// The screen context the device draws on, or null.
GLESContext* GetPlatformGLESContext();
void DestroyPlatformGLESContext();

// Presents (the shell's surface, or a finish of the context's own screen) and, when one was
// requested and the frame was presented, writes the screen to a PNG file; false when nothing was
// presented.
bool PresentPlatformSurface();
std::uint64_t GetPresentedFrameCount();
// The next present writes the screen to this file.
void RequestScreenCapture(const std::string& pngPath);
// From now on present k (counted from 1) with (k - 1) mod every = 0 also writes the screen to
// folder/frame-%06d.png of k; an empty folder stops it.
void SetPresentCaptureSeries(const std::string& folder, int every);

// Answered by the shell's surface (false without one, or without multisampling).
bool IsMultisampledOffscreenTarget(GLuint framebuffer);
// Tests answer IsMultisampledOffscreenTarget in place of the screen; null restores it.
using MultisampledOffscreenTargetQuery = bool (*)(GLuint framebuffer);
void SetMultisampledOffscreenTargetQuery(MultisampledOffscreenTargetQuery query);
bool ResolveMultisampleIntoSurface(GLuint framebuffer, GLuint colorTexture, GLuint colorBuffer,
                                   GLuint depthTexture, GLuint depthBuffer);
