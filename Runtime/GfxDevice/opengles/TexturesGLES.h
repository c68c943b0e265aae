#pragma once

#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

// The ES 1.x format table: the ES 2.0 rows, BGRA32 uploaded as BGRA (where the probe found a
// BGRA extension; elsewhere converted to RGBA32), compressed rows with internal formats only.
const TextureFormatInfoGLES20& GetFormatInfoGLES(int format);
// The highest GL level ES 1.x uploads for a maximum texture size: floor(log2(size)), exact for
// every power of two (0 for sizes below 2).
int MaxTextureLevelGLES(int maxTextureSize);
