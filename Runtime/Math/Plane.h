#pragma once

#include "Runtime/Math/Vector3f.h"

// Normal and distance: the signed distance of p is dot(normal, p) + distance, positive inside.
// A frustum is six of these.
class Plane
{
public:
    Vector3f normal;
    float distance = 0.0f;

    Plane() = default;
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    const Vector3f& GetNormal() const { return normal; }
    float GetDistance() const { return distance; }

    void SetNormalAndPosition(const Vector3f& n, const Vector3f& point)
    {
        normal = n;
        distance = -Dot(n, point);
    }
    // Divides normal and distance by the normal's length; no zero check.
    void Normalize()
    {
        const float inverseLength = 1.0f / Magnitude(normal);
        normal = normal * inverseLength;
        distance *= inverseLength;
    }
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
