/*
 * Makes one square RGB24 texture whose colour runs diagonally from one corner to the other; the
 * result is null when it cannot be made.
 */
#include "tools/DataBuilder/BuilderTextures.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tools/DataBuilder/BuilderObjectStore.h"

Texture2D* CreateGradientLightmap(const char* name, int size, const unsigned char from[3], const unsigned char to[3])
{
    auto* texture = CreateBuilderAsset<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    // A size of 1 would make the divisor 2 * (size - 1) zero below.
    if (size < 2 || !texture->InitTexture(size, size, kTexFormatRGB24, 0, 1) || texture->GetRawImageData() == nullptr)
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    unsigned char* texel = texture->GetRawImageData();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x, texel += 3)
        {
            const float t = static_cast<float>(x + y) / static_cast<float>(2 * (size - 1));
            // The cast truncates, so the added 0.5 rounds to nearest: 10 to 21 at t 0.5 gives 16.
            for (int c = 0; c < 3; ++c)
                texel[c] = static_cast<unsigned char>(static_cast<float>(from[c]) +
                                                      t * (static_cast<float>(to[c]) - static_cast<float>(from[c])) +
                                                      0.5f);
        }
    return texture;
}
