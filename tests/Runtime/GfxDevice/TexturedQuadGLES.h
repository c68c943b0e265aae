#pragma once

#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <GLES/gl.h>

#include <cstdint>
#include <vector>

// Draws the texture over the viewport (0, 0, width, height) of the current ES 1.1 target with
// raw GL (replace, the given minification filter) and reads those pixels back as RGBA rows.
// The device's GL state is forgotten afterwards.
inline std::vector<std::uint8_t> DrawTextureGLES(GfxDevice& device, TextureID texture, int width, int height,
                                                 GLint minFilter = GL_NEAREST)
{
    GL().Viewport(0, 0, width, height);
    GL().ActiveTexture(GL_TEXTURE0);
    GL().Enable(GL_TEXTURE_2D);
    GL().BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    GL().Disable(GL_BLEND);
    GL().Disable(GL_DEPTH_TEST);
    const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const float uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    GL().BindBuffer(GL_ARRAY_BUFFER, 0);
    GL().EnableClientState(GL_VERTEX_ARRAY);
    GL().EnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL().VertexPointer(2, GL_FLOAT, 0, positions);
    GL().TexCoordPointer(2, GL_FLOAT, 0, uvs);
    GL().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    GL().DisableClientState(GL_VERTEX_ARRAY);
    GL().DisableClientState(GL_TEXTURE_COORD_ARRAY);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    GL().ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    device.InvalidateState();
    return pixels;
}
