#pragma once

// Single-channel sRGB curve conversions, for values nominally in [0, 1]; NaN stays NaN.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
