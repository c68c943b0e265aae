#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3f.h"

// Point and ray tests on a centre/extent box, in single precision.

// The surface counts as inside; a NaN coordinate passes.
bool AABBContainsPoint(const AABB& box, const Vector3f& point);

// Sum over the axes of the squared distance beyond the box; 0 inside or on the surface.
float AABBSqrDistanceToPoint(const AABB& box, const Vector3f& point);

// Slab test. On a hit writes the entry distance (negative when the origin is inside) and returns
// true; on a miss leaves outDistance alone. direction need not be unit length.
bool AABBIntersectRayDistance(const AABB& box, const Vector3f& origin, const Vector3f& direction, float& outDistance);
