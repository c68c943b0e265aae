#pragma once

#include <cstdint>

struct ColorRGBA32;

// Float colour, channels nominally in [0, 1].
struct ColorRGBAf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Each byte divided by 255.
    explicit ColorRGBAf(const ColorRGBA32& c);

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& c) { return c * s; }

// Packed colour, one byte per channel in r, g, b, a memory order. Aligned as the 32-bit word it
// is serialized and compared as, wherever it is a member.
struct alignas(4) ColorRGBA32
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(std::uint8_t inR, std::uint8_t inG, std::uint8_t inB, std::uint8_t inA)
        : r(inR), g(inG), b(inB), a(inA) {}
    // Each channel clamped to [0, 1], times 255, plus 0.5, truncated; NaN becomes 0.
    explicit ColorRGBA32(const ColorRGBAf& c);

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }
};

inline ColorRGBAf::ColorRGBAf(const ColorRGBA32& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

namespace ColorDetail
{
inline std::uint8_t FloatToByte(float v)
{
    float clamped = v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
    return std::uint8_t(clamped * 255.0f + 0.5f);
}
} // namespace ColorDetail

inline ColorRGBA32::ColorRGBA32(const ColorRGBAf& c)
    : r(ColorDetail::FloatToByte(c.r)), g(ColorDetail::FloatToByte(c.g)),
      b(ColorDetail::FloatToByte(c.b)), a(ColorDetail::FloatToByte(c.a)) {}

// Each byte times scale, divided by 256 (scale 256 would keep the colour; 0 clears it).
inline ColorRGBA32 ScaleColorRGBA32(const ColorRGBA32& c, int scale)
{
    auto channel = [scale](int v) { return static_cast<std::uint8_t>(v * scale / 256); };
    return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// Each channel a * b / 255, rounded down.
inline ColorRGBA32 MultiplyColorRGBA32(const ColorRGBA32& a, const ColorRGBA32& b)
{
    auto channel = [](int x, int y) { return static_cast<std::uint8_t>(x * y / 255); };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// Each channel c0 + (c1 - c0) * w / 256 with w in 0..255, so w = 255 stops just short of c1.
inline ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& c0, const ColorRGBA32& c1, int w)
{
    auto channel = [w](int v0, int v1) { return static_cast<std::uint8_t>(v0 + (v1 - v0) * w / 256); };
    return ColorRGBA32(channel(c0.r, c1.r), channel(c0.g, c1.g), channel(c0.b, c1.b), channel(c0.a, c1.a));
}
