#pragma once

#include "Runtime/Math/Vector3f.h"

// Distances along a ray are multiples of its direction, which need not be unit length.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Vector3f GetPoint(float t) const { return origin + direction * t; }
};
