/*
 * Checks the navigation math helpers against values worked out by hand: integer helpers, segment
 * and polygon tests in the xz plane, closest points and heights on triangles, and box overlap. The
 * cases are small tables run in loops, placed on or just beside the borders where an answer
 * changes. The 2D functions ignore y, and several inputs carry differing heights to prove it.
 * Polygons are given in the winding for which TriArea2D is positive.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "External/NavLib/Mesh/Source/NavMath.h"

namespace
{
// A unit square in the stored winding (TriArea2D positive along its vertices).
const float kNavSquare[12] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
} // namespace

TEST(NavMath, IntegerHelpersAndVectorEquality)
{
    // Zero gives 0 for both functions. The logarithm is rounded down, so 9 gives 3. Above
    // 0x80000000 the next power of two does not fit in 32 bits, and the result wraps to 0.
    const struct
    {
        std::uint32_t v, pow2, log2;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 1}, {5, 8, 2}, {8, 8, 3}, {9, 16, 3}, {65536, 65536, 16}, {0x80000001u, 0, 31}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(NextPow2(c.v), c.pow2) << c.v;
        EXPECT_EQ(Ilog2(c.v), c.log2) << c.v;
    }
    const float a[3] = {1, 2, 3};
    // The tolerance is 1 / 16384, about 0.00006. The points lie one percent to either side of it,
    // which is still several float steps near 1.
    const float justInside[3] = {1 + 0.99f / 16384.0f, 2, 3};
    const float justOutside[3] = {1 + 1.01f / 16384.0f, 2, 3};
    EXPECT_TRUE(VectorEqual(a, justInside));
    EXPECT_FALSE(VectorEqual(a, justOutside));
    const float b[3] = {0, 0, 1}, c[3] = {1, 0, 0};
    const float origin[3] = {0, 0, 0};
    EXPECT_GT(TriArea2D(origin, b, c), 0.0f);
    EXPECT_LT(TriArea2D(origin, c, b), 0.0f);
    EXPECT_FLOAT_EQ(InverseLerpClamped(5, 0, 10), 0.5f);
    EXPECT_EQ(InverseLerpClamped(-5, 0, 10), 0.0f);
    EXPECT_EQ(InverseLerpClamped(50, 0, 10), 1.0f);
}

TEST(NavMath, SegmentsPointsAndPolygons)
{
    // The segment rises by 5 in y, which must not count. For (14, 9, 3) the nearest point is the
    // end at x = 10, so the squared distance is 4 * 4 + 3 * 3 = 25 and t is 1.
    const float a[3] = {0, 0, 0}, b[3] = {10, 5, 0};
    const struct
    {
        float p[3];
        float t, distSqr;
    } segments[] = {{{5, 0, 3}, 0.5f, 9.0f}, {{-2, 0, 0}, 0.0f, 4.0f}, {{14, 9, 3}, 1.0f, 25.0f}};
    for (const auto& s : segments)
    {
        float t = -1.0f;
        EXPECT_FLOAT_EQ(DistancePtSegSqr2D(s.p, a, b, t), s.distSqr);
        EXPECT_FLOAT_EQ(t, s.t);
        EXPECT_FLOAT_EQ(ClosestParamOnSegment2D(s.p, a, b), s.t);
    }
    float t = -1.0f;
    const float p[3] = {3, 0, 4};
    // A segment of no length is treated as a point: t is 0, and the distance is 3 * 3 + 4 * 4,
    // with no division by the zero length.
    EXPECT_FLOAT_EQ(DistancePtSegSqr2D(p, a, a, t), 25.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(ClosestParamOnSegment2D(p, a, a), 0.0f);

    const struct
    {
        float p[3];
        // Points on an edge or a vertex count as inside, while 0.001 beyond is already outside.
        bool inside;
    } points[] = {{{0.5f, 0, 0.5f}, true}, {{0, 0, 0.5f}, true}, {{1, 0, 1}, true}, {{1.001f, 0, 0.5f}, false},
                  {{0.5f, 0, -0.001f}, false}};
    for (const auto& q : points)
    {
        EXPECT_EQ(PointInConvexPolygon2D(q.p, kNavSquare, 4), q.inside) << q.p[0] << " " << q.p[2];
        float dist[4], ts[4];
        // Only points strictly inside are passed on, so the edge function's answer for a point
        // right on the border is left open.
        if (q.p[0] > 0.0f && q.p[0] < 1.0f && q.p[2] > 0.0f && q.p[2] < 1.0f)
        {
            EXPECT_TRUE(DistancePtPolyEdgesSqr(q.p, kNavSquare, 4, dist, ts));
        }
    }
    float dist[4], ts[4];
    const float outside[3] = {2, 0, 0.5f};
    // The distances and parameters are filled in for an outside point too, and the checks below
    // read them.
    EXPECT_FALSE(DistancePtPolyEdgesSqr(outside, kNavSquare, 4, dist, ts));
    // Edge 2 runs from (1, 1) to (1, 0).
    EXPECT_FLOAT_EQ(dist[2], 1.0f);
    EXPECT_FLOAT_EQ(ts[2], 0.5f);

    float tmin, tmax;
    int entry, exit;
    const float from[3] = {-1, 0, 0.5f}, to[3] = {2, 0, 0.5f};
    ASSERT_TRUE(IntersectSegmentPoly2D(from, to, kNavSquare, 4, tmin, tmax, entry, exit));
    // The segment is 3 long and starts at x = -1, so it enters at x = 0 after a third and leaves
    // at x = 1 after two thirds. Edge 0 lies on x = 0 and edge 2 on x = 1.
    EXPECT_FLOAT_EQ(tmin, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(tmax, 2.0f / 3.0f);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(exit, 2);
    // Parallel to an edge: outside misses, along the inside it stays.
    const float pa[3] = {-1, 0, -0.5f}, pb[3] = {2, 0, -0.5f};
    EXPECT_FALSE(IntersectSegmentPoly2D(pa, pb, kNavSquare, 4, tmin, tmax, entry, exit));
    const float ia[3] = {0.5f, 0, 0.2f}, ib[3] = {0.6f, 0, 0.2f};
    ASSERT_TRUE(IntersectSegmentPoly2D(ia, ib, kNavSquare, 4, tmin, tmax, entry, exit));
    // A segment wholly inside crosses no edge, which is reported as -1 for both; callers must
    // check for it before using the value as an index.
    EXPECT_EQ(entry, -1);
    EXPECT_EQ(exit, -1);

    const float square2[12] = {1, 0, 0, 1, 0, 1, 2, 0, 1, 2, 0, 0};
    const float square3[12] = {0.9f, 0, 0, 0.9f, 0, 1, 2, 0, 1, 2, 0, 0};
    EXPECT_FALSE(OverlapPolyPoly2D(kNavSquare, 4, square2, 4)) << "touching counts as separated";
    EXPECT_TRUE(OverlapPolyPoly2D(kNavSquare, 4, square3, 4));
    float lo, hi;
    const float axis[3] = {1, 0, 1};
    // The axis is not normalized, so the range is simply the smallest and largest x + z: 0 at the
    // first vertex and 2 at (1, 1).
    ProjectPoly2D(axis, kNavSquare, 4, lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 2.0f);
    float line[3];
    const float la[3] = {0, 0, 0}, lb[3] = {0, 3, 2};
    ASSERT_TRUE(LineFromSegment2D(line, la, lb));
    // The normal has unit length in the xz plane: the direction (0, 2) gives (-1, 0), and the
    // height difference of 3 plays no part. Two points that differ only in height have no
    // direction there, so the next call fails.
    EXPECT_FLOAT_EQ(line[0], -1.0f);
    EXPECT_FLOAT_EQ(line[2], 0.0f);
    const float same[3] = {0, 7, 0};
    EXPECT_FALSE(LineFromSegment2D(line, la, same));
}

TEST(NavMath, TrianglesAndBoxes)
{
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 0, 0};
    // The points fall nearest to each of the three corners, an edge, the inside and the slanted
    // edge. From (1, 1) the nearest point is the middle of the slanted edge, and the point at
    // height 5 drops straight down.
    const struct
    {
        float p[3];
        float expected[3];
    } closest[] = {{{-1, 0, -1}, {0, 0, 0}},       {{0, 0, 2}, {0, 0, 1}},     {{3, 0, 0}, {1, 0, 0}},
                   {{-1, 0, 0.5f}, {0, 0, 0.5f}}, {{0.2f, 5, 0.2f}, {0.2f, 0, 0.2f}}, {{1, 0, 1}, {0.5f, 0, 0.5f}}};
    for (const auto& q : closest)
    {
        float out[3];
        ClosestPtPointTriangle(out, q.p, a, b, c);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], q.expected[k], 1e-6f) << q.p[0] << " " << q.p[2];
    }
    // Heights on a sloped triangle, 0.0001 (barycentric) of slack past an edge.
    const float ha[3] = {0, 0, 0}, hb[3] = {0, 2, 10}, hc[3] = {10, 1, 0};
    // The triangle's height is 0.1 * x + 0.2 * z. Its sides are 10 long, so the slack of 0.0001 is
    // 0.001 units: x = -0.0005 still hits and -0.0015 misses. On the slanted edge 5.0004 twice
    // sums to 1.00008 and hits, while 5.002 sums to 1.0004 and misses.
    const struct
    {
        float x, z;
        bool hit;
        float h;
    } heights[] = {{0, 0, true, 0.0f},        {5, 0, true, 0.5f},         {0, 5, true, 1.0f},
                   {-0.0005f, 5, true, 1.0f}, {-0.0015f, 5, false, 0.0f}, {5.0004f, 5.0004f, true, 1.5f},
                   {5.002f, 5.002f, false, 0.0f}};
    for (const auto& q : heights)
    {
        const float p[3] = {q.x, 100, q.z};
        float h = -1.0f;
        EXPECT_EQ(ClosestHeightPointTriangle(p, ha, hb, hc, h), q.hit) << q.x << " " << q.z;
        if (q.hit)
        {
            EXPECT_NEAR(h, q.h, 1e-3f);
        }
    }
    const std::uint16_t qa0[3] = {0, 0, 0}, qa1[3] = {5, 5, 5}, qb0[3] = {5, 0, 0}, qb1[3] = {9, 9, 9},
                        qc0[3] = {6, 0, 0};
    // Boxes sharing a border overlap, in the integer and the float form alike, unlike the polygons
    // above, for which touching is separate.
    EXPECT_TRUE(OverlapQuantBounds(qa0, qa1, qb0, qb1));
    EXPECT_FALSE(OverlapQuantBounds(qa0, qa1, qc0, qb1));
    const float fa0[3] = {0, 0, 0}, fa1[3] = {1, 1, 1}, fb0[3] = {1, 1, 1}, fb1[3] = {2, 2, 2}, fc0[3] = {1.001f, 0, 0};
    EXPECT_TRUE(OverlapBounds(fa0, fa1, fb0, fb1));
    EXPECT_FALSE(OverlapBounds(fa0, fa1, fc0, fb1));
}
