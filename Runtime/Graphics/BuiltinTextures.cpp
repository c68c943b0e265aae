#include "Runtime/Graphics/BuiltinTextures.h"

void InitializeBuiltinTextures()
{
}

Texture2D* GetAttenuationTexture()
{
    return nullptr;
}

Texture2D* GetHaloFalloffTexture()
{
    return nullptr;
}

TextureID GetBlackTextureID()
{
    return 0;
}
