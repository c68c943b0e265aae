// Rect, Bounds, Ray and Plane inside the embedded runtime, with the three native box tests.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <cmath>

namespace
{
using namespace ManagedMath;

// The helpers build values through the managed constructors, so a test starts from what those
// store: half the size for Bounds, a unit direction for Ray, a unit normal for Plane. CallOn then
// runs members on that same native struct, and setter effects are read straight from its fields.
class GeometryTypes : public ManagedMathTest
{
protected:
    BoundsF MakeBounds(V3 center, V3 size) { return Construct<BoundsF>("Bounds:.ctor(Vector3,Vector3)", center, size); }
    RayF MakeRay(V3 origin, V3 direction) { return Construct<RayF>("Ray:.ctor(Vector3,Vector3)", origin, direction); }
    PlaneF MakePlane(V3 normal, V3 point) { return Construct<PlaneF>("Plane:.ctor(Vector3,Vector3)", normal, point); }
};

// The do-while makes the four checks one statement, so the macro works under an unbraced if. The
// argument r is expanded four times and should be a plain variable, not a call.
#define EXPECT_RECT_BITS(ex, ey, ew, eh, r) \
    do                                      \
    {                                       \
        EXPECT_BITS_EQ((ex), (r).x);        \
        EXPECT_BITS_EQ((ey), (r).y);        \
        EXPECT_BITS_EQ((ew), (r).width);    \
        EXPECT_BITS_EQ((eh), (r).height);   \
    } while (0)

// A point is inside when min <= p < max on both axes, so 0 is in and 10 is out. A width of -5 from
// x = 10 asks for x >= 10 and x < 5, which nothing meets, and a NaN makes a comparison false.
TEST_F(GeometryTypes, RectContainsIsHalfOpen)
{
    struct Case
    {
        RectF rect;
        V2 point;
        bool inside;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0}, true},          {{0, 0, 10, 10}, {9.999f, 9.999f}, true},
        {{0, 0, 10, 10}, {10, 5}, false},        {{0, 0, 10, 10}, {5, 10}, false},
        {{0, 0, 10, 10}, {-0.001f, 5}, false},   {{10, 10, -5, 5}, {8, 12}, false},
        {{10, 10, -5, 5}, {10, 12}, false},      {{0, 0, 0, 10}, {0, 5}, false},
        {{0, 0, 10, 10}, {kNaN, 5}, false},      {{kNaN, 0, 10, 10}, {5, 5}, false},
        // The far edge is rounded to float before the comparison: 0.1 + 0.2 stores as 0.3.
        {{0.1f, 0, 0.2f, 1}, {0.3f, 0.5f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
        RectF r = c.rect;
        EXPECT_EQ(c.inside, CallOn<bool>("Rect:Contains(Vector2)", r, c.point));
        // The Vector3 overload must ignore z, so 99 may not change the answer.
        EXPECT_EQ(c.inside, CallOn<bool>("Rect:Contains(Vector3)", r, V3{c.point.x, c.point.y, 99}));
    }
}

TEST_F(GeometryTypes, RectEdgesMoveIndependently)
{
    // Setting a min edge keeps the opposite edge in place: x goes from 0 to 2, the right edge
    // stays at 10 and the width becomes 8. Setting a max edge changes just the size.
    RectF r{0, 0, 10, 10};
    CallOn<void>("Rect:set_xMin(single)", r, 2.0f);
    EXPECT_RECT_BITS(2.0f, 0.0f, 8.0f, 10.0f, r);
    r = {0, 0, 10, 10};
    CallOn<void>("Rect:set_xMax(single)", r, 4.0f);
    EXPECT_RECT_BITS(0.0f, 0.0f, 4.0f, 10.0f, r);
    r = {0, 0, 10, 10};
    CallOn<void>("Rect:set_yMin(single)", r, -5.0f);
    EXPECT_RECT_BITS(0.0f, -5.0f, 10.0f, 15.0f, r);
    // This continues from the rect set_yMin left, without a reset: y stays -5 and the height is 0
    // - (-5) = 5.
    CallOn<void>("Rect:set_yMax(single)", r, 0.0f);
    EXPECT_RECT_BITS(0.0f, -5.0f, 10.0f, 5.0f, r);

    RectF m = Call<RectF>("Rect:MinMaxRect(single,single,single,single)", 1.0f, 2.0f, 4.0f, 8.0f);
    EXPECT_RECT_BITS(1.0f, 2.0f, 3.0f, 6.0f, m);
    V2 center = CallOn<V2>("Rect:get_center()", m);
    EXPECT_BITS_EQ(2.5f, center.x);
    EXPECT_BITS_EQ(5.0f, center.y);
    // Moving the centre keeps the size: x = 0 - 3 / 2 = -1.5 and y = 0 - 6 / 2 = -3.
    CallOn<void>("Rect:set_center(Vector2)", m, V2{0, 0});
    EXPECT_RECT_BITS(-1.5f, -3.0f, 3.0f, 6.0f, m);
    // Y counts downwards in these names: bottom is y + height = 3 and top is y = -3.
    EXPECT_BITS_EQ(1.5f, CallOn<float>("Rect:get_right()", m));
    EXPECT_BITS_EQ(3.0f, CallOn<float>("Rect:get_bottom()", m));
    EXPECT_BITS_EQ(-1.5f, CallOn<float>("Rect:get_left()", m));
    EXPECT_BITS_EQ(-3.0f, CallOn<float>("Rect:get_top()", m));
    EXPECT_BITS_EQ(1.5f, CallOn<float>("Rect:get_xMax()", m));

    RectF copy = Construct<RectF>("Rect:.ctor(Rect)", m);
    EXPECT_RECT_BITS(-1.5f, -3.0f, 3.0f, 6.0f, copy);
    CallOn<void>("Rect:Set(single,single,single,single)", copy, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_RECT_BITS(1.0f, 2.0f, 3.0f, 4.0f, copy);
    CallOn<void>("Rect:set_width(single)", copy, 9.0f);
    EXPECT_BITS_EQ(9.0f, CallOn<float>("Rect:get_width()", copy));
}

TEST_F(GeometryTypes, BoundsCornersAndGrowth)
{
    BoundsF box = MakeBounds(V3{0, 0, 0}, V3{2, 2, 2});
    V3 min = CallOn<V3>("Bounds:get_min()", box);
    V3 max = CallOn<V3>("Bounds:get_max()", box);
    EXPECT_V3_BITS(-1.0f, -1.0f, -1.0f, min);
    EXPECT_V3_BITS(1.0f, 1.0f, 1.0f, max);
    V3 size = CallOn<V3>("Bounds:get_size()", box);
    EXPECT_V3_BITS(2.0f, 2.0f, 2.0f, size);

    BoundsF grown = box;
    // Encapsulating a point pulls out just the side it lies beyond: x now spans -1 to 3, so the
    // centre moves to 1.
    CallOn<void>("Bounds:Encapsulate(Vector3)", grown, V3{3, 0, 0});
    V3 grownMin = CallOn<V3>("Bounds:get_min()", grown);
    V3 grownMax = CallOn<V3>("Bounds:get_max()", grown);
    EXPECT_V3_BITS(-1.0f, -1.0f, -1.0f, grownMin);
    EXPECT_V3_BITS(3.0f, 1.0f, 1.0f, grownMax);
    EXPECT_V3_BITS(1.0f, 0.0f, 0.0f, grown.center);

    BoundsF merged = box;
    CallOn<void>("Bounds:Encapsulate(Bounds)", merged, MakeBounds(V3{0, 5, 0}, V3{1, 1, 1}));
    V3 mergedMax = CallOn<V3>("Bounds:get_max()", merged);
    EXPECT_V3_BITS(1.0f, 5.5f, 1.0f, mergedMax);

    BoundsF expanded = box;
    // The amount is added to the whole size, half on either side: 2 + 2 = 4. The Vector3 call then
    // works on that result axis by axis, and -4 brings z down to 0.
    CallOn<void>("Bounds:Expand(single)", expanded, 2.0f);
    V3 expandedSize = CallOn<V3>("Bounds:get_size()", expanded);
    EXPECT_V3_BITS(4.0f, 4.0f, 4.0f, expandedSize);
    CallOn<void>("Bounds:Expand(Vector3)", expanded, V3{2, 0, -4});
    expandedSize = CallOn<V3>("Bounds:get_size()", expanded);
    EXPECT_V3_BITS(6.0f, 4.0f, 0.0f, expandedSize);

    BoundsF moved = box;
    // set_min holds the max corner at 1, and set_max then holds the min corner at 0. A span of 0
    // to 1 gives extents of 0.5, and 0 to 4 gives 2.
    CallOn<void>("Bounds:set_min(Vector3)", moved, V3{0, 0, 0});
    EXPECT_V3_BITS(0.5f, 0.5f, 0.5f, moved.center);
    EXPECT_V3_BITS(0.5f, 0.5f, 0.5f, moved.extents);
    CallOn<void>("Bounds:set_max(Vector3)", moved, V3{4, 4, 4});
    EXPECT_V3_BITS(2.0f, 2.0f, 2.0f, moved.extents);
    CallOn<void>("Bounds:set_size(Vector3)", moved, V3{1, 1, 1});
    EXPECT_V3_BITS(0.5f, 0.5f, 0.5f, moved.extents);
}

TEST_F(GeometryTypes, BoundsIntersectWhenTheyTouch)
{
    // The box spans -1 to 1. Touching counts: a neighbour from 1 to 3 intersects and one starting
    // at 1.001 does not. A gap on one axis is enough to separate, as z from -3.5 to -2.5 shows.
    BoundsF box = MakeBounds(V3{0, 0, 0}, V3{2, 2, 2});
    struct Case
    {
        const char* name;
        BoundsF other;
        bool intersects;
    } cases[] = {
        {"sharing a face", MakeBounds(V3{2, 0, 0}, V3{2, 2, 2}), true},
        {"0.001 apart", MakeBounds(V3{2.001f, 0, 0}, V3{2, 2, 2}), false},
        {"inside", MakeBounds(V3{0.5f, 0, 0}, V3{0.1f, 0.1f, 0.1f}), true},
        {"apart in z only", MakeBounds(V3{0, 0, -3}, V3{1, 1, 1}), false},
        {"NaN", MakeBounds(V3{kNaN, 0, 0}, V3{2, 2, 2}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.intersects, CallOn<bool>("Bounds:Intersects(Bounds)", box, c.other));
    }
}

TEST_F(GeometryTypes, BoundsPointTestsIncludeTheSurface)
{
    // The squared distance sums the overshoot per axis: (-3, 3, 0) is 2 outside in x and in y, so
    // 4 + 4 = 8. A NaN coordinate is neither below min nor above max, so it counts as inside at
    // distance 0, the reverse of Intersects.
    BoundsF box = MakeBounds(V3{0, 0, 0}, V3{2, 2, 2});
    struct Case
    {
        V3 point;
        bool contains;
        float sqrDistance;
    } cases[] = {
        {{1, 1, 1}, true, 0},         {{1.0001f, 0, 0}, false, 0.0001f * 0.0001f},
        {{0.5f, 0, 0}, true, 0},      {{3, 0, 0}, false, 4},
        {{-3, 3, 0}, false, 8},       {{0, 0, -4}, false, 9},
        {{kNaN, 0, 0}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToString(c.point));
        EXPECT_EQ(c.contains, CallOn<bool>("Bounds:Contains(Vector3)", box, c.point));
        // The smallest non-zero case is about 1e-8, so a tolerance of 1e-9 still tells it from 0.
        EXPECT_NEAR(c.sqrDistance, CallOn<float>("Bounds:SqrDistance(Vector3)", box, c.point), 1e-9f);
    }
    // 1.0001f - 1.0f is not exactly 0.0001f, so the exact check derives its expected value by the
    // same float subtraction.
    EXPECT_BITS_EQ((1.0001f - 1.0f) * (1.0001f - 1.0f), CallOn<float>("Bounds:SqrDistance(Vector3)", box, V3{1.0001f, 0, 0}));
}

TEST_F(GeometryTypes, RayAgainstBoxIsTheSlabTest)
{
    BoundsF box = MakeBounds(V3{0, 0, 0}, V3{2, 2, 2});
    // The distance is where the ray has entered the slabs of all three axes. It is not clamped to
    // 0: from the centre the entry lies 1 behind the origin, hence -1, while a box wholly behind
    // is a miss. The diagonal covers 2 units in both x and y before entering, so 2 * sqrt(2) =
    // 2.828427.
    struct Case
    {
        const char* name;
        V3 origin, direction;
        bool hit;
        float distance;
    } cases[] = {
        {"from outside", {-5, 0, 0}, {1, 0, 0}, true, 4},
        {"from the centre", {0, 0, 0}, {1, 0, 0}, true, -1},
        {"passing above", {-5, 2, 0}, {1, 0, 0}, false, 0},
        {"box behind", {5, 0, 0}, {1, 0, 0}, false, 0},
        {"diagonal", {-3, -3, 0}, {1, 1, 0}, true, 2.828427f},
        {"zero direction component, inside the slab", {-5, 0.5f, 0}, {1, 0, 0}, true, 4},
        {"zero direction component, outside the slab", {-5, 0, 1.5f}, {1, 0, 0}, false, 0},
        // Along a face: the face belongs to the box, whatever the sign of the zero component.
        {"along the top face", {-5, 1, 0}, {1, 0, 0}, true, 4},
        {"along the top face, negative zero", {-5, 1, 0}, {1, -0.0f, 0}, true, 4},
        {"along the bottom face, negative zero", {-5, -1, 0}, {1, -0.0f, 0}, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RayF ray = MakeRay(c.origin, c.direction);
        // Normalising has to keep the sign of a zero y; otherwise the negative-zero cases would
        // just repeat the positive ones.
        ASSERT_EQ(std::signbit(c.direction.y), std::signbit(ray.direction.y));
        float distance = 123.0f;
        EXPECT_EQ(c.hit, CallOn<bool>("Bounds:IntersectRay(Ray,single&)", box, ray, &distance));
        if (c.hit)
            EXPECT_NEAR(c.distance, distance, 1e-5f);
        else
            EXPECT_BITS_EQ(123.0f, distance) << "a miss leaves the distance alone";
        EXPECT_EQ(c.hit, CallOn<bool>("Bounds:IntersectRay(Ray)", box, ray));
    }
}

TEST_F(GeometryTypes, RayStoresAUnitDirection)
{
    // The direction is divided by its length, except that a zero vector stays zero instead of
    // turning into NaN.
    RayF ray = MakeRay(V3{0, 0, 0}, V3{0, 0, 5});
    EXPECT_V3_BITS(0.0f, 0.0f, 1.0f, ray.direction);
    RayF zero = MakeRay(V3{0, 0, 0}, V3{0, 0, 0});
    EXPECT_V3_BITS(0.0f, 0.0f, 0.0f, zero.direction);
    RayF side = MakeRay(V3{1, 0, 0}, V3{0, 1, 0});
    V3 point = CallOn<V3>("Ray:GetPoint(single)", side, 2.0f);
    EXPECT_V3_BITS(1.0f, 2.0f, 0.0f, point);
    // The setter normalises as the constructor does: the length of (-3, 0, 4) is 5, giving (-0.6,
    // 0, 0.8).
    CallOn<void>("Ray:set_direction(Vector3)", side, V3{-3, 0, 4});
    EXPECT_V3_BITS(-0.6f, 0.0f, 0.8f, side.direction);
    CallOn<void>("Ray:set_origin(Vector3)", side, V3{7, 8, 9});
    EXPECT_V3_BITS(7.0f, 8.0f, 9.0f, side.origin);
}

TEST_F(GeometryTypes, PlaneConstructionAndDistances)
{
    // The distance is minus the dot product of normal and point, taken before the normal is scaled
    // to unit length: -(2 * 3) = -6, against -3 for the same plane given a unit normal.
    PlaneF unnormalised = MakePlane(V3{0, 2, 0}, V3{0, 3, 0});
    EXPECT_V3_BITS(0.0f, 1.0f, 0.0f, unnormalised.normal);
    EXPECT_BITS_EQ(-6.0f, unnormalised.distance) << "the distance uses the normal as given";
    PlaneF plane = MakePlane(V3{0, 1, 0}, V3{0, 3, 0});
    EXPECT_BITS_EQ(-3.0f, plane.distance);
    // The signed distance is dot(normal, point) + distance, so y = 5 gives 5 - 3 = 2. A point on
    // the plane gives 0, which is not the positive side.
    EXPECT_BITS_EQ(2.0f, CallOn<float>("Plane:GetDistanceToPoint(Vector3)", plane, V3{0, 5, 0}));
    EXPECT_TRUE(CallOn<bool>("Plane:GetSide(Vector3)", plane, V3{0, 5, 0}));
    EXPECT_FALSE(CallOn<bool>("Plane:GetSide(Vector3)", plane, V3{0, 3, 0}));

    // The given distance is kept as it is, even though the normal shrinks from 4 to 1.
    PlaneF withDistance = Construct<PlaneF>("Plane:.ctor(Vector3,single)", V3{0, 0, 4}, 7.0f);
    EXPECT_V3_BITS(0.0f, 0.0f, 1.0f, withDistance.normal);
    EXPECT_BITS_EQ(7.0f, withDistance.distance);

    // The normal is the cross product of the edges from the first point: (1, 0, 0) x (0, 0, -1) =
    // (0, 1, 0). Swapping the last two points would flip it. The zero tolerance accepts a zero of
    // either sign.
    PlaneF threePoints = Construct<PlaneF>("Plane:.ctor(Vector3,Vector3,Vector3)", V3{0, 2, 0}, V3{1, 2, 0}, V3{0, 2, -1});
    EXPECT_V3_NEAR(0.0f, 1.0f, 0.0f, threePoints.normal, 0.0f);
    EXPECT_BITS_EQ(-2.0f, threePoints.distance);

    PlaneF reset{};
    CallOn<void>("Plane:SetNormalAndPosition(Vector3,Vector3)", reset, V3{0, 2, 0}, V3{0, 3, 0});
    EXPECT_BITS_EQ(-6.0f, reset.distance);
    CallOn<void>("Plane:Set3Points(Vector3,Vector3,Vector3)", reset, V3{0, 2, 0}, V3{1, 2, 0}, V3{0, 2, -1});
    EXPECT_BITS_EQ(-2.0f, reset.distance);
    // The setter stores the normal as given.
    CallOn<void>("Plane:set_normal(Vector3)", reset, V3{0, 3, 0});
    EXPECT_V3_BITS(0.0f, 3.0f, 0.0f, reset.normal);

    // The plane lies at y = 3. Both points need a non-zero distance of the same sign, so a point
    // on the plane does not share a side even with itself.
    struct SideCase
    {
        V3 a, b;
        bool same;
    } sides[] = {
        {{0, 1, 0}, {0, 2, 0}, true},
        {{0, 1, 0}, {0, 5, 0}, false},
        {{0, 4, 0}, {0, 5, 0}, true},
        {{0, 3, 0}, {0, 3, 0}, false},
        {{0, 3, 0}, {0, 5, 0}, false},
    };
    for (const SideCase& c : sides)
    {
        SCOPED_TRACE(ToString(c.a) + " " + ToString(c.b));
        EXPECT_EQ(c.same, CallOn<bool>("Plane:SameSide(Vector3,Vector3)", plane, c.a, c.b));
    }
}

TEST_F(GeometryTypes, PlaneRaycastAlwaysWritesEnter)
{
    // The result is enter = -(dot(normal, origin) + distance) / dot(normal, direction), and a hit
    // needs enter > 0. Facing away from height 5 gives -5, which is written although the call
    // returns false. A parallel ray writes 0.
    PlaneF ground = Construct<PlaneF>("Plane:.ctor(Vector3,single)", V3{0, 1, 0}, 0.0f);
    struct Case
    {
        const char* name;
        V3 origin, direction;
        bool hit;
        float enter;
    } cases[] = {
        {"down onto the plane", {0, 5, 0}, {0, -1, 0}, true, 5},
        {"parallel", {0, 5, 0}, {1, 0, 0}, false, 0},
        {"away from the plane", {0, 5, 0}, {0, 1, 0}, false, -5},
        {"origin on the plane", {0, 0, 0}, {0, -1, 0}, false, 0},
        {"slanted", {0, 2, 0}, {1, -1, 0}, true, 2.828427f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RayF ray = MakeRay(c.origin, c.direction);
        // The marker must be gone after hits and misses alike, unlike in IntersectRay, where a
        // miss keeps it.
        float enter = 123.0f;
        EXPECT_EQ(c.hit, CallOn<bool>("Plane:Raycast(Ray,single&)", ground, ray, &enter));
        EXPECT_NEAR(c.enter, enter, 1e-5f);
    }
}
} // namespace
