/*
 * Rectangle overlap and projection, with far edges derived from position plus size.
 */
#include "Runtime/Math/Rectf.h"

#include "Runtime/Math/Matrix4x4f.h"

#include <algorithm>

void Rectf::Intersect(const Rectf& other)
{
    // Both far edges are taken before x and y move, since GetXMax adds the current x.
    float xMax = std::min(GetXMax(), other.GetXMax());
    float yMax = std::min(GetYMax(), other.GetYMax());
    x = std::max(x, other.x);
    y = std::max(y, other.y);
    width = std::max(xMax - x, 0.0f);
    height = std::max(yMax - y, 0.0f);
}

Matrix4x4f Rectf::ToOrthoMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetOrtho(x, x + width, y, y + height, -1.0f, 100.0f);
    return matrix;
}
