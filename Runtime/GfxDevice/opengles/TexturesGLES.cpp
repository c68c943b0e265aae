#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include "Runtime/Graphics/TextureFormat.h"

#include <bit>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace
{
struct FormatTableES1
{
    TextureFormatInfoGLES20 rows[kTexFormatTableSize];
    FormatTableES1()
    {
        for (int f = 0; f < kTexFormatTableSize; ++f)
            rows[f] = GetFormatInfoGLES20(f);
        // RGBA pixels into a BGRA texture swap red and blue on this driver: BGRA both ways.
        rows[kTexFormatBGRA32] = {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0};
    }
};
} // namespace

const TextureFormatInfoGLES20& GetFormatInfoGLES(int format)
{
    static const FormatTableES1 table;
    static const TextureFormatInfoGLES20 none{0, 0, 0, 0};
    return format >= 0 && format < kTexFormatTableSize ? table.rows[format] : none;
}

int MaxTextureLevelGLES(int maxTextureSize)
{
    // Integer arithmetic: a single-precision ln(S) / ln(2) falls just short of 13 for 8192.
    return maxTextureSize > 1 ? std::bit_width(static_cast<unsigned>(maxTextureSize)) - 1 : 0;
}
