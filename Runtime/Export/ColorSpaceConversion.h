#pragma once

#include "Runtime/Math/ColorRGBA.h"

// Single-channel sRGB curve conversions, for values nominally in [0, 1]; NaN stays NaN.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
// The colour as shaders want it: its colour channels made linear while the project renders in
// linear space, unchanged otherwise; alpha is never converted.
ColorRGBAf ConvertColorToActiveSpace(const ColorRGBAf& color);
