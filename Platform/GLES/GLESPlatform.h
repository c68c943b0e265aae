#pragma once

#include "Platform/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/TextureID.h"

#include <cstdint>
#include <string>

class GfxDevice;

// The device factories the platform layer calls once it made a context of their API.
using GfxDeviceFactory = GfxDevice* (*)();
void SetGfxDeviceFactories(GfxDeviceFactory createGLES20, GfxDeviceFactory createGLES1x);

// Makes the screen context and the device of its kind. Asked for OpenGL ES 2.0 it falls back to
// 1.1 when no 2.0 context can be made. Nothing (logged) when no context or no device results;
// start-up then ends.
GfxDevice* CreatePlatformGfxDevice(const GLESContextOptions& options);
// The screen context the device draws on, or null.
GLESContext* GetPlatformGLESContext();
void DestroyPlatformGLESContext();

// The present step of the devices: keeps the frame's statistics for the profiler, finishes the
// frame and, when one was requested, writes the screen to a PNG file.
void PresentSurfaceWithStats(const GfxDeviceStats& stats);
const GfxDeviceStats& GetPresentedFrameStats();
std::uint64_t GetPresentedFrameCount();
// The next present writes the screen to this file.
void RequestScreenCapture(const std::string& pngPath);

// The simulated screen is never multisampled, so both answer false.
bool IsMultisampledOffscreenTarget(GLuint framebuffer);
// Tests answer IsMultisampledOffscreenTarget in place of the screen; null restores it.
using MultisampledOffscreenTargetQuery = bool (*)(GLuint framebuffer);
void SetMultisampledOffscreenTargetQuery(MultisampledOffscreenTargetQuery query);
bool ResolveMultisampleIntoSurface(GLuint framebuffer, TextureID colorTexture, GLuint colorBuffer,
                                   TextureID depthTexture, GLuint depthBuffer);
