#pragma once

#include "Runtime/GfxDevice/TextureID.h"

#include <cstdint>
#include <functional>

class Texture2D;

// The small textures the engine generates for shaders rather than loading them: neutral colours,
// a flat normal map, a grey ramp, the light attenuation lookup, a halo falloff, random rotations,
// the default texture of each dimension and a dither mask. They are hidden, keep their pixels
// (a device reload uploads them again) and most are bound to the device's built-in texture
// environments of the same name, with "<name>_TexelSize" set beside them.
//
// Built once per process, when a graphics device exists: without one the call does nothing and
// a later call builds them. Until then the getters give none and the black texture ID is 0.
void InitializeBuiltinTextures();
// Destroys them and forgets them, so the next InitializeBuiltinTextures builds them again
// (engine shutdown, tests).
void CleanupBuiltinTextures();

Texture2D* GetWhiteTexture();

// A hidden texture of the engine's own, without mip maps, each pixel filled by the function and
// uploaded; destroyed with the others by CleanupBuiltinTextures. Null without a device.
Texture2D* CreateBuiltinTexture(int width, int height, int format,
                                const std::function<void(std::uint8_t* pixel, int x, int y)>& fill);
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloFalloffTexture();
TextureID GetBlackTextureID();
// The texture of dimension 2, 3 or 4 (5, any, answers the 2D one); none for other dimensions and
// for dimensions the device cannot sample.
TextureID GetBuiltinDefaultTextureID(int dimension);
