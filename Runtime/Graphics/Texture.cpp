#include "Runtime/Graphics/Texture.h"

#include "External/shaderlang/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>

namespace
{
// Indexed by dimension; entry 0 (no dimension) stays 0.
TextureID s_DefaultTextures[6] = {};
} // namespace

Texture::~Texture()
{
    m_TexEnvUsers.Clear();
}

void Texture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    for (ShaderLang::TexEnv* texEnv : m_TexEnvUsers)
        texEnv->SetUVScale(x, y);
}

void Texture::SetMipBias(float bias)
{
    m_MipBias = bias;
    for (ShaderLang::TexEnv* texEnv : m_TexEnvUsers)
        texEnv->SetMipBias(bias);
}

void Texture::SetTexelSizeYFlipped(bool flipped)
{
    if (IsGfxDevice() && GetGfxDevice().GetTextureCoordsBottomUp())
        return;
    const float height = std::fabs(m_TexelHeight);
    m_TexelHeight = flipped ? -height : height;
}

TextureID Texture::GetDefaultTextureID(int dimension)
{
    if (dimension < 1 || dimension > 5)
        return kNoTextureID;
    return s_DefaultTextures[dimension];
}

void Texture::SetDefaultTextureID(int dimension, TextureID texture)
{
    if (dimension < 1 || dimension > 5)
        return;
    s_DefaultTextures[dimension] = texture;
}
