#include "Runtime/Math/Rectf.h"

#include <algorithm>

void Rectf::Intersect(const Rectf& other)
{
    float xMax = std::min(GetXMax(), other.GetXMax());
    float yMax = std::min(GetYMax(), other.GetYMax());
    x = std::max(x, other.x);
    y = std::max(y, other.y);
    width = std::max(xMax - x, 0.0f);
    height = std::max(yMax - y, 0.0f);
}
