#pragma once

#include "Platform/GLES/GLESContext.h"

// Makes the screen context and the device through the platform layer (an ES 2.0 context gets
// the ES 2.0 device, an ES 1.1 context the ES 1.x device) and installs it, then takes the validated
// colour space of the player settings (gamma while no settings are loaded). Returns whether a
// device exists.
bool InitializeGfxDevice(const GLESContextOptions& options = GLESContextOptions());

// What the GL platform layer tells the engine: a new or changed surface's size goes to the screen
// manager and the render manager's window. InitializeGfxDevice registers it.
void RegisterGLPlatformCallbacks();

// The framebuffer the installed GL device draws the screen into (the shell's surface hands over
// a new one whenever it is rebuilt); nothing without a device.
void SetGfxDeviceScreenFramebuffer(GLuint framebuffer);

// Sets the installed ES 2.0 device's shader compiler up ahead of the first shader (see
// WarmUpGLSLCompiler); nothing for other devices.
void WarmUpGpuProgramCompiler();
