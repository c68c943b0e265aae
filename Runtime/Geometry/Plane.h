#pragma once

#include "Runtime/Math/Vector3f.h"

// Signed distance n·p + d; positive is the inside. A frustum is six of them.
struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& point)
    {
        normal = n;
        distance = -Dot(n, point);
    }
    void Normalize()
    {
        const float length = Magnitude(normal);
        normal = normal / length;
        distance /= length;
    }
};
