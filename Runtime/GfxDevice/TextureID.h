#pragma once

#include <cstdint>

// Device-side name of a texture. The GL devices use it directly as the GL texture name, so
// nothing may take texture names from GL itself (they would collide with later IDs).
using TextureID = std::uint32_t;

constexpr TextureID kNoTextureID = 0;
