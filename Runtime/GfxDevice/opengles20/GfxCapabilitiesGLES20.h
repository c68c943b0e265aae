#pragma once

#include <GLES2/gl2.h>

struct GfxCapabilities;

// Fills the record from the current OpenGL ES 2.0 context.
void ProbeCapabilitiesGLES20(GfxCapabilities& caps);

// Whether an 8 x 8 texture of the format completes a framebuffer with a 16-bit depth buffer.
// The framebuffer and render-buffer bindings are restored; what it makes is deleted by
// EndRenderTextureFormatTests.
bool TestRenderTextureFormat(GLenum internalFormat, GLenum format, GLenum type);
void EndRenderTextureFormatTests();
