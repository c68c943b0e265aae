#pragma once

#include "Platform/GLES/FramebufferCalls.h"

#include <GLES2/gl2.h>

struct GfxCapabilities;

// Fills the record from the current OpenGL ES 2.0 context.
void ProbeCapabilitiesGLES20(GfxCapabilities& caps);

// Whether an 8 x 8 texture of the format completes a framebuffer with a 16-bit depth buffer,
// through the framebuffer calls of the context's API. The framebuffer and render-buffer
// bindings are restored; what it makes is deleted by EndRenderTextureFormatTests.
bool TestRenderTextureFormat(const FramebufferCalls& fb, GLenum internalFormat, GLenum format, GLenum type);
void EndRenderTextureFormatTests(const FramebufferCalls& fb);
// The RGB 5-6-5, RGBA 4-4-4-4 and RGBA 5-5-5-1 render-texture formats, each tested as above.
void TestSixteenBitRenderTextureFormats(const FramebufferCalls& fb, GfxCapabilities& caps);
