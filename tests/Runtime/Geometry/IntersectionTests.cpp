#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"

namespace
{
const AABB kUnit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(Intersection, Boundaries)
{
    // Containment is inclusive.
    EXPECT_TRUE(kUnit.IsInside(Vector3f(1, 0, 0)));
    EXPECT_TRUE(kUnit.IsInside(Vector3f(-1, -1, -1)));
    EXPECT_FALSE(kUnit.IsInside(Vector3f(1.0001f, 0, 0)));

    // Boxes sharing a face and a sphere touching the box do not intersect.
    EXPECT_FALSE(IntersectAABBAABB(kUnit, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_TRUE(IntersectAABBAABB(kUnit, AABB(Vector3f(1.9f, 0, 0), Vector3f(1, 1, 1))));
    const float touching[4] = {3, 0, 0, 2};
    const float overlapping[4] = {3, 0, 0, 2.01f};
    EXPECT_FALSE(IntersectAABBSphere(kUnit, touching));
    EXPECT_TRUE(IntersectAABBSphere(kUnit, overlapping));

    // A box touching a plane from outside passes; one just beyond fails.
    const Plane touchingPlane(Vector3f(1, 0, 0), 1.0f); // inside x > -1
    EXPECT_TRUE(IntersectAABBPlaneBounds(AABB(Vector3f(-2, 0, 0), Vector3f(1, 1, 1)), &touchingPlane, 1));
    EXPECT_FALSE(IntersectAABBPlaneBounds(AABB(Vector3f(-2.01f, 0, 0), Vector3f(1, 1, 1)), &touchingPlane, 1));
    EXPECT_TRUE(IntersectSpherePlaneBounds(Vector3f(-3, 0, 0), 2.0f, &touchingPlane, 1));
    EXPECT_FALSE(IntersectSpherePlaneBounds(Vector3f(-3.01f, 0, 0), 2.0f, &touchingPlane, 1));
}

TEST(Intersection, PlaneSetsAndMasks)
{
    // Six planes of the box [-5, 5]^3, normals pointing in.
    std::vector<Plane> planes;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f n(0, 0, 0);
            (&n.x)[axis] = sign;
            Plane p;
            Vector3f at(0, 0, 0);
            (&at.x)[axis] = -5.0f * sign;
            p.SetNormalAndPosition(n, at);
            planes.push_back(p);
        }
    const AABB outsideFirst(Vector3f(-7, 0, 0), Vector3f(1, 1, 1)); // beyond plane 0 only
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 0, outsideFirst));
    EXPECT_FALSE(TestPlanesAABB(planes.data(), 6, outsideFirst));
    EXPECT_FALSE(IntersectAABBFrustumFull(outsideFirst, planes.data()));
    EXPECT_TRUE(IntersectAABBFrustumFull(kUnit, planes.data()));
    // A clear bit skips its plane, but the planes after it keep their numbers.
    EXPECT_TRUE(IntersectAABBFrustum(outsideFirst, planes.data(), 62u));
    const AABB outsideLast(Vector3f(0, 0, 7), Vector3f(1, 1, 1)); // beyond plane 5 only
    EXPECT_FALSE(IntersectAABBFrustum(outsideLast, planes.data(), 32u));
    EXPECT_TRUE(IntersectAABBFrustum(outsideLast, planes.data(), 31u));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 5, outsideLast));

    // 33 planes: all but the last contain the box, so only a test of every plane rejects it.
    std::vector<Plane> many(33, Plane(Vector3f(0, 1, 0), 10.0f));
    many.back() = planes[0];
    EXPECT_FALSE(TestPlanesAABB(many.data(), 33, outsideFirst));
    EXPECT_TRUE(TestPlanesAABB(many.data(), 32, outsideFirst));
    EXPECT_FALSE(IntersectAABBFrustum(outsideFirst, many.data() + 1, 0x80000000u)); // plane 31
    EXPECT_TRUE(TestPlanesAABB(many.data(), 31, outsideFirst));

    Plane p(Vector3f(0, 3, 4), 10.0f);
    p.Normalize();
    EXPECT_FLOAT_EQ(0.6f, p.normal.y);
    EXPECT_FLOAT_EQ(2.0f, p.distance);
}

TEST(Intersection, Rays)
{
    float enter = 123.0f, exit = 0.0f;
    // From inside: negative entry.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), kUnit, enter, exit));
    EXPECT_EQ(-1.0f, enter);
    EXPECT_EQ(1.0f, exit);
    // From outside, direction not unit length: distances in multiples of it.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 0.5f, 0), Vector3f(2, 0, 0)), kUnit, enter, exit));
    EXPECT_EQ(2.0f, enter);
    EXPECT_EQ(3.0f, exit);
    // A box wholly behind the origin: false, outputs untouched.
    enter = 123.0f;
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), kUnit, enter));
    EXPECT_EQ(123.0f, enter);
    // Parallel to the x and y slabs: inside them (faces included) hits, outside misses.
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(1, -1, -5), Vector3f(0, 0, 1)), kUnit, enter));
    EXPECT_EQ(4.0f, enter);
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(1.5f, 0, -5), Vector3f(0, 0, 1)), kUnit, enter));
    // A diagonal miss.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 3, 0), Vector3f(1, 0.1f, 0)), kUnit, enter));
}

TEST(Intersection, ClosestPointAndBoxes)
{
    float sqr = -1.0f;
    EXPECT_EQ(Vector3f(0.5f, -0.25f, 1), CalculateClosestPoint(Vector3f(0.5f, -0.25f, 1), kUnit, sqr));
    EXPECT_EQ(0.0f, sqr);
    EXPECT_EQ(Vector3f(1, 0.5f, -1), CalculateClosestPoint(Vector3f(3, 0.5f, -2), kUnit, sqr));
    EXPECT_EQ(5.0f, sqr);
    EXPECT_EQ(5.0f, kUnit.SqrDistanceToPoint(Vector3f(3, 0.5f, -2)));
    EXPECT_EQ(0.0f, kUnit.SqrDistanceToPoint(Vector3f(1, 1, 1)));

    AABB grown = AABB::zero;
    grown.Encapsulate(Vector3f(2, -4, 1));
    EXPECT_EQ(AABB(Vector3f(1, -2, 0.5f), Vector3f(1, 2, 0.5f)), grown);
    MinMaxAABB empty;
    EXPECT_EQ(kInfinity, empty.GetMin().x);
    EXPECT_EQ(-kInfinity, empty.GetMax().z);
    empty.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_EQ(AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0)), empty.ToAABB());

    // A quarter turn about y swaps the x and z extents; a scale of 2 doubles them.
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    const Quaternionf turn(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), turn, Vector3f(1, 1, 1));
    AABB moved = TransformAABB(box, m);
    ExpectNear(Vector3f(3, 2, 1), moved.m_Extent);
    ExpectNear(Vector3f(13, 2, -1), moved.m_Center);
    m.SetScale(Vector3f(2, 2, 2));
    moved = TransformAABB(box, m);
    EXPECT_EQ(Vector3f(2, 4, 6), moved.m_Extent);
    EXPECT_EQ(Vector3f(2, 4, 6), moved.m_Center);

    const AABB rotated = TransformAABBByPositionRotation(box, Vector3f(10, 0, 0), turn);
    ExpectNear(Vector3f(13, 2, -1), rotated.m_Center);
    ExpectNear(Vector3f(3, 2, 1), rotated.m_Extent);
    const AABB back = InverseTransformAABB(rotated, Vector3f(10, 0, 0), turn);
    ExpectNear(box.m_Center, back.m_Center);
    ExpectNear(box.m_Extent, back.m_Extent);

    EXPECT_FLOAT_EQ(0.5f, TriangleArea(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)));
}

TEST(Intersection, ClipCubeCornersAndPowersOfTwo)
{
    // Clip to world as a plain scale and offset: corner order is near four, then far four.
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 3, 4));
    m.m_Data[12] = 1;
    Vector3f corners[8];
    TransformClipCubeCorners(m, corners);
    const Vector3f expected[8] = {{-1, -3, -4}, {3, -3, -4}, {3, 3, -4}, {-1, 3, -4},
                                  {-1, -3, 4},  {3, -3, 4},  {3, 3, 4},  {-1, 3, 4}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]) << i;

    // w = z + 1: the near corners have w = 0 and come out as the origin; the far ones divide by 2.
    Matrix4x4f projective;
    projective.m_Data[11] = 1.0f;
    TransformClipCubeCorners(projective, corners);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Vector3f(0, 0, 0), corners[i]) << i;
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), corners[6]);

    const struct
    {
        std::uint32_t in, out;
    } powers[] = {{0, 0}, {1, 1}, {5, 8}, {8, 8}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (const auto& p : powers)
        EXPECT_EQ(p.out, NextPowerOfTwo(p.in)) << p.in;
}
} // namespace
