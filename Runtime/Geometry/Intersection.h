#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3f.h"

class Matrix4x4f;
class Plane;
class Ray;
struct Quaternionf;

// Box, plane, sphere and ray tests in single precision. None allocates or reports errors;
// extents are expected to be non-negative.

// The point of the box nearest to point and its squared distance; a point inside comes back
// as itself with 0.
Vector3f CalculateClosestPoint(const Vector3f& point, const AABB& box, float& outSqrDistance);

// Centre through the upper 3x4 of m (no division by w); extent through its absolute upper 3x3,
// so the result encloses the transformed box.
AABB TransformAABB(const AABB& box, const Matrix4x4f& m);
// By a rotation and then a translation; scale plays no part.
AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// The inverse of TransformAABBByPositionRotation.
AABB InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation);

// Strictly overlapping on every axis: boxes that share only a face do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// sphere is centre x, y, z and radius; a surface that only touches the box does not intersect.
bool IntersectAABBSphere(const AABB& box, const float sphere[4]);

// False as soon as the box lies wholly outside one plane; a box that only touches a plane from
// outside passes.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
// Bit k of the mask selects plane k; planes with a clear bit are skipped.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, std::uint32_t planeMask);
// All count planes (more than 31 are tested in order without a mask).
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);
bool IntersectSpherePlaneBounds(const Vector3f& center, float radius, const Plane* planes, int count);
bool IntersectSphereFrustumFull(const Vector3f& center, float radius, const Plane planes[6]);

// Slab test. On a hit gives the entry distance (negative when the origin is inside) and the exit
// distance; on a miss the outputs are left alone. A zero direction component is a slab the ray
// runs parallel to: a miss when the origin lies outside it, else no limit on that axis.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter, float& outExit);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter);

// The corners of the clip cube [-1, 1]^3 through clipToWorld: the near four
// (-1,-1,-1), (1,-1,-1), (1,1,-1), (-1,1,-1), then the far four in the same order. A corner
// whose w is within 1e-7 of 0 comes out as (0, 0, 0).
void TransformClipCubeCorners(const Matrix4x4f& clipToWorld, Vector3f out[8]);

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
// The un-normalised normal (b - a) x (c - a).
inline Vector3f TriangleNormal(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Cross(b - a, c - a);
}
