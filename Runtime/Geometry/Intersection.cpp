/*
 * Moves boxes from one space to another and tests boxes, spheres and rays, treating a box as
 * centre plus half-extent. Both rigid box transforms go through RotationMatrix and RotateAABB, and
 * the box-against-plane tests end in OutsidePlane. Those tests reject only on a single separating
 * plane, so a box outside a frustum near one of its corners can still pass. No state is kept
 * between calls.
 */
#include "Runtime/Geometry/Intersection.h"

#include <cmath>

#include "Runtime/Math/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"

namespace
{
// Rotation of a unit quaternion as a column-major 3x3 (row r, column c at r + 3c).
void RotationMatrix(const Quaternionf& q, float r[9])
{
    // Nothing here normalises q; another length would distort the result. A quarter turn about z
    // (z = w = 0.707) gives r[0] = 0 and r[1] = 1, so the x axis lands on the y axis.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    r[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    r[1] = 2.0f * x * y + 2.0f * z * w;
    r[2] = 2.0f * x * z - 2.0f * y * w;
    r[3] = 2.0f * x * y - 2.0f * z * w;
    r[4] = 1.0f - 2.0f * z * z - 2.0f * x * x;
    r[5] = 2.0f * y * z + 2.0f * x * w;
    r[6] = 2.0f * x * z + 2.0f * y * w;
    r[7] = 2.0f * y * z - 2.0f * x * w;
    r[8] = 1.0f - 2.0f * y * y - 2.0f * x * x;
}

// Each new half-extent sums the absolute reach of the three turned box axes, which is as far as a
// corner can get. Half-extents (2, 1, 1) turned 45 degrees about z reach 0.707 * 2 + 0.707 * 1 =
// 2.12 on x, so the result encloses the turned box but is often larger than it.
AABB RotateAABB(const float r[9], const Vector3f& center, const Vector3f& extent, const Vector3f& translation)
{
    const float c[3] = {center.x, center.y, center.z};
    const float e[3] = {extent.x, extent.y, extent.z};
    float outC[3];
    float outE[3];
    for (int i = 0; i < 3; ++i)
    {
        outC[i] = r[i] * c[0] + r[i + 3] * c[1] + r[i + 6] * c[2];
        outE[i] = std::fabs(e[0] * r[i]) + std::fabs(e[1] * r[i + 3]) + std::fabs(e[2] * r[i + 6]);
    }
    return AABB(Vector3f(outC[0], outC[1], outC[2]) + translation, Vector3f(outE[0], outE[1], outE[2]));
}

// Half the length of the box's shadow on the normal; the absolute values pick the farthest corner
// without visiting all eight. It scales with the normal's length.
float ProjectedRadius(const Plane& plane, const AABB& box)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = box.m_Extent;
    return std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
}

// True when even the corner farthest along the normal has a negative distance. For normal (0, 1,
// 0), distance 0 and half-height 1, a centre at y = -1.5 gives -0.5 and is outside, while y = -1
// gives 0 and is not.
bool OutsidePlane(const Plane& plane, const AABB& box)
{
    return (Dot(plane.normal, box.m_Center) + plane.distance) + ProjectedRadius(plane, box) < 0.0f;
}
} // namespace

// Clamps the offset from the centre on each axis and sums the squared overshoot. For half-extents
// of 1 around the origin, the point (3, 0, 2) gives 2 * 2 + 1 * 1 = 5 and the nearest point (1, 0,
// 1).
Vector3f CalculateClosestPoint(const Vector3f& point, const AABB& box, float& outSqrDistance)
{
    const float d[3] = {point.x - box.m_Center.x, point.y - box.m_Center.y, point.z - box.m_Center.z};
    const float e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    float clamped[3];
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        clamped[axis] = d[axis];
        if (d[axis] < -e[axis])
        {
            const float beyond = d[axis] + e[axis];
            sum += beyond * beyond;
            clamped[axis] = -e[axis];
        }
        else if (d[axis] > e[axis])
        {
            const float beyond = d[axis] - e[axis];
            sum += beyond * beyond;
            clamped[axis] = e[axis];
        }
    }
    // Returning the point itself avoids the rounding of subtracting the centre and adding it back.
    if (sum == 0.0f)
    {
        outSqrDistance = 0.0f;
        return point;
    }
    outSqrDistance = sum;
    return box.m_Center + Vector3f(clamped[0], clamped[1], clamped[2]);
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    const float* a = m.m_Data;
    const float c[3] = {box.m_Center.x, box.m_Center.y, box.m_Center.z};
    const float e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    float outC[3];
    float outE[3];
    for (int i = 0; i < 3; ++i)
    {
        // The storage is column-major, so a[i + 12] is the translation. It moves the centre only;
        // an extent is a size, not a position.
        outC[i] = a[i] * c[0] + a[i + 4] * c[1] + a[i + 8] * c[2] + a[i + 12];
        outE[i] = std::fabs(e[0] * a[i]) + std::fabs(e[1] * a[i + 4]) + std::fabs(e[2] * a[i + 8]);
    }
    return AABB(Vector3f(outC[0], outC[1], outC[2]), Vector3f(outE[0], outE[1], outE[2]));
}

AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    float r[9];
    RotationMatrix(rotation, r);
    return RotateAABB(r, box.m_Center, box.m_Extent, position);
}

AABB InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    float r[9];
    // Negating the vector part inverts a unit quaternion. The position comes off before the turn,
    // the reverse of the forward order. A round trip restores the centre up to rounding, but the
    // extent can grow, as both ways enclose the turned box.
    RotationMatrix(Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w), r);
    return RotateAABB(r, box.m_Center - position, box.m_Extent, Vector3f(0.0f, 0.0f, 0.0f));
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    const Vector3f d = b.m_Center - a.m_Center;
    const Vector3f e = a.m_Extent + b.m_Extent;
    return std::fabs(d.x) < e.x && std::fabs(d.y) < e.y && std::fabs(d.z) < e.z;
}

bool IntersectAABBSphere(const AABB& box, const float sphere[4])
{
    const float radius = sphere[3];
    // Comparing squares needs no square root; a radius of 0 cannot pass the strict test.
    return box.SqrDistanceToPoint(Vector3f(sphere[0], sphere[1], sphere[2])) < radius * radius;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (OutsidePlane(planes[i], box))
            return false;
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

bool IntersectAABBFrustum(const AABB& box, const Plane* planes, std::uint32_t planeMask)
{
    // 64-bit so that the walk ends after bit 31 instead of wrapping to 0.
    int k = 0;
    // The walk ends after the highest set bit: mask 5 visits bits 1, 2 and 4 and tests planes 0
    // and 2. A mask of 0 tests nothing and passes.
    for (std::uint64_t bit = 1; bit <= planeMask; bit <<= 1, ++k)
    {
        if ((planeMask & bit) != 0 && OutsidePlane(planes[k], box))
            return false;
    }
    return true;
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    // A 32-bit mask cannot hold 32 or more planes.
    if (count >= 32)
        return IntersectAABBPlaneBounds(box, planes, count);
    if (count <= 0)
        return true;
    // Sets the low count bits: 4 planes give 16 - 1 = 15. The formula would give the same 63 for
    // 6.
    const std::uint32_t mask = count == 6 ? 63u : (1u << count) - 1u;
    return IntersectAABBFrustum(box, planes, mask);
}

bool IntersectSpherePlaneBounds(const Vector3f& center, float radius, const Plane* planes, int count)
{
    // The radius is added unscaled, so the normals must have unit length here; the box test's
    // radius scales with the normal instead.
    for (int i = 0; i < count; ++i)
        if ((Dot(planes[i].normal, center) + planes[i].distance) + radius < 0.0f)
            return false;
    return true;
}

bool IntersectSphereFrustumFull(const Vector3f& center, float radius, const Plane planes[6])
{
    return IntersectSpherePlaneBounds(center, radius, planes, 6);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter, float& outExit)
{
    const Vector3f toCenter = box.m_Center - ray.m_Origin;
    const float d[3] = {toCenter.x, toCenter.y, toCenter.z};
    const float e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    const float v[3] = {ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z};

    float tmin = -kInfinity;
    float tmax = kInfinity;
    for (int axis = 0; axis < 3; ++axis)
    {
        // 1/0 would give 0 * infinity = NaN for an origin on a face, and the NaN comparisons would
        // decide by the sign of the zero.
        if (v[axis] == 0.0f)
        {
            if (std::fabs(d[axis]) > e[axis])
                return false;
            continue;
        }
        const float inverse = 1.0f / v[axis];
        // Distances to the two faces of this slab. From x = -5 with direction 2 towards a box of
        // half-extent 1 at 0, d is 5, so t1 = 0.5 * 6 = 3 and t2 = 0.5 * 4 = 2: the ray is in the
        // slab from 2 to 3. The direction's sign decides which face comes first.
        const float t1 = inverse * (d[axis] + e[axis]);
        const float t2 = inverse * (d[axis] - e[axis]);
        if (t1 < t2)
        {
            tmin = std::fmax(tmin, t1);
            tmax = std::fmin(tmax, t2);
        }
        else
        {
            tmin = std::fmax(tmin, t2);
            tmax = std::fmin(tmax, t1);
        }
        // An empty range means the ray is never in the slabs seen so far at the same time; a
        // negative exit puts the box behind the origin.
        if (tmin > tmax || tmax < 0.0f)
            return false;
    }
    // A zero direction with its origin in the box narrows nothing, so the outputs are then minus
    // and plus kInfinity.
    outEnter = tmin;
    outExit = tmax;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter)
{
    float exit = 0.0f;
    return IntersectRayAABB(ray, box, outEnter, exit);
}

void TransformClipCubeCorners(const Matrix4x4f& clipToWorld, Vector3f out[8])
{
    static constexpr float kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                             {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        clipToWorld.PerspectiveMultiplyPoint3(Vector3f(kCorners[i][0], kCorners[i][1], kCorners[i][2]), out[i]);
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product's length is the parallelogram on two edges, twice the triangle: legs of 3
    // and 4 at a right angle give 12, so 6.
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}
