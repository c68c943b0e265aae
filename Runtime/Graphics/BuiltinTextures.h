#pragma once

#include "Runtime/GfxDevice/TextureID.h"

class Texture2D;

// The textures the engine generates for shaders rather than loading them. Until they are
// generated none exists: the getters give none and the black texture ID is 0.
void InitializeBuiltinTextures();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloFalloffTexture();
TextureID GetBlackTextureID();
