#pragma once

#include <cstddef>
#include <string>

// Fog modes understood by AddFogToShaderSources; any other value adds no fog factor.
enum ShaderFogMode
{
    kShaderFogLinear = 1,
    kShaderFogExp = 2,
    kShaderFogExp2 = 3,
};

// Rewrites an OpenGL ES 2.0 vertex / fragment source pair so that it applies fixed-function style
// fog through _tovak_FogParams, _tovak_FogColor and the varying _tovak_FogVar. False when an
// anchor (gl_Position, the colour output, a statement end) is missing; the sources are then left
// exactly as they were.
bool AddFogToShaderSources(std::string& vertexSource, std::string& fragmentSource, int fogMode);

// Moves position past the next ';' at or after it and past the line breaks that follow; false
// (position unchanged) when no ';' follows.
bool SkipPastStatementEnd(const std::string& text, size_t& position);

// Whether an active uniform is an array: reported size 2 or more, or a name ending in "[0]"
// (hasArraySuffix tells the latter).
bool UniformNameIsArray(const char* name, int nameLength, int arraySize, bool& hasArraySuffix);
