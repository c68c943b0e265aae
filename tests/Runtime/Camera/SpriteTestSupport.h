#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <fstream>
#include <sstream>
#include <string>

// One vertex of a chunk of channel mask 13 (position, colour, first texture coordinate), as
// flares and halos write them.
struct SpriteVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(SpriteVertex) == 24);

// The text of a shader of tools/shaders.
inline std::string ReadBuiltinShaderText(const char* name)
{
    std::ifstream file(std::string(TOVAK_BUILTIN_SHADER_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
