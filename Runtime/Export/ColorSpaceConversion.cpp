/*
 * Converts single channels between gamma and linear space with piecewise curves, and whole colours
 * when the active colour space asks for it. Each curve has a straight segment near zero, an offset
 * power segment up to 1 and a plain power above 1. ConvertColorToActiveSpace builds on the
 * gamma-to-linear curve alone, and the only outside state it reads is the active colour space.
 */
#include "Runtime/Export/ColorSpaceConversion.h"

#include "Runtime/Math/ActiveColorSpace.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float kGammaLinearThreshold = 0.04045f;
constexpr float kLinearSlope = 12.92f;
constexpr float kGammaOffset = 0.055f;
constexpr float kGammaScale = 1.055f;
constexpr float kGammaExponent = 2.4f;
constexpr float kLinearGammaThreshold = 0.0031308f;
// Not 1 / 2.4: a round trip through both curves does not return its input exactly.
constexpr float kLinearExponent = 0.41666f;

// These pin the exact float bits, so an edit to a constant that changes its rounding stops the
// build instead of shifting converted colours slightly.
static_assert(std::bit_cast<std::uint32_t>(kGammaLinearThreshold) == 0x3D25AEE6);
static_assert(std::bit_cast<std::uint32_t>(kLinearSlope) == 0x414EB852);
static_assert(std::bit_cast<std::uint32_t>(kGammaOffset) == 0x3D6147AE);
static_assert(std::bit_cast<std::uint32_t>(kGammaScale) == 0x3F870A3D);
static_assert(std::bit_cast<std::uint32_t>(kGammaExponent) == 0x4019999A);
static_assert(std::bit_cast<std::uint32_t>(kLinearGammaThreshold) == 0x3B4D2E1C);
static_assert(std::bit_cast<std::uint32_t>(kLinearExponent) == 0x3ED55476);
} // namespace

float GammaToLinearSpace(float value)
{
    // Negative input also takes this branch and keeps its sign.
    if (value <= kGammaLinearThreshold)
        return value / kLinearSlope;
    if (value < 1.0f)
        return std::pow((value + kGammaOffset) / kGammaScale, kGammaExponent);
    // From 1 upwards the offset is dropped; at exactly 1 both formulas give 1, so the curve stays
    // joined.
    return std::pow(value, kGammaExponent);
}

float LinearToGammaSpace(float value)
{
    // Negative input is clamped here, unlike in the other direction. NaN fails all three
    // comparisons and passes through the last pow.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= kLinearGammaThreshold)
        return value * kLinearSlope;
    if (value <= 1.0f)
    {
        // The affine step in double: in float, 1.055 * 1 - 0.055 is 0.99999994, which would take
        // full white to byte 254 on the way to Color32.
        return static_cast<float>(1.055 * std::pow(value, kLinearExponent) - 0.055);
    }
    return std::pow(value, kLinearExponent);
}

ColorRGBAf ConvertColorToActiveSpace(const ColorRGBAf& color)
{
    // Any setting other than 1 hands the colour back as it came.
    if (GetActiveColorSpace() != 1)
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b),
                      color.a);
}
