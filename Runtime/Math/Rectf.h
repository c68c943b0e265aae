#pragma once

class Matrix4x4f;

struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight) {}

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }

    // Shrinks this rectangle to its overlap with other; no overlap leaves a zero width or height.
    void Intersect(const Rectf& other);
    // Orthographic projection of the rectangle, near -1, far 100.
    Matrix4x4f ToOrthoMatrix() const;

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }
};
