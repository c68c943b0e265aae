/*
 * Tests the queries that measure and move within the mesh: rays, wall distances, pushes, surface
 * moves, neighbourhoods and circle sweeps, plus the plane geometry used for circles. Most cases
 * run on a 4 x 4 grid of unit quads whose outer walls lie at 0 and 4, so hits can be worked out by
 * hand. NavSpatialWorld loads the tile and owns the query, and Quad turns a cell into the start
 * reference that these queries need. Output variables are often preset to odd values, to show
 * whether a call wrote them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

namespace
{
// A 4 x 4 grid of unit quads in one tile, with its query.
struct NavSpatialWorld
{
    // Outlives the query: the destructor body releases the query before the members go.
    LoadedNavMesh mesh;
    NavMeshQuery* query = NavMeshQuery::Create();
    QueryFilter filter;

    explicit NavSpatialWorld(NavWriterTile tile) : mesh(NavTileSetOf(8.0f, {tile}))
    {
        EXPECT_EQ(mesh.status, kNavSuccess);
        EXPECT_EQ(query->Init(mesh.mesh, 256), kNavSuccess);
    }
    ~NavSpatialWorld() { NavMeshQuery::Destroy(query); }
    NavSpatialWorld(const NavSpatialWorld&) = delete;
    NavSpatialWorld& operator=(const NavSpatialWorld&) = delete;
    // Row by row numbering; nx has to match the width of the grid that was loaded, hence the 1
    // passed for the strip further down.
    PolyRef Quad(int i, int k, int nx = 4) const { return NavPolyRefAt(*mesh.mesh, 0, 0, k * nx + i); }
};
} // namespace

TEST(NavMeshSpatialQuery, RaycastsHitWallsOrEndInside)
{
    NavSpatialWorld w(NavQuadGridTile(4, 4, 1.0f, 0, 0));
    const float start[3] = {0.5f, 0.0f, 0.5f};
    const struct
    {
        // The hit parameter t is a fraction of the ray. From x 0.5 to 6.5 the wall at 4 is 3.5 of
        // 6 units away; from z 0.5 to -1.5 the wall at 0 is 0.5 of 2, or 0.25. FLT_MAX means that
        // no wall was hit. Normals point back into the mesh.
        float end[3];
        float t;
        float normal[3];
    } rays[] = {{{6.5f, 0.0f, 0.5f}, 3.5f / 6.0f, {-1, 0, 0}},
                {{0.5f, 0.0f, -1.5f}, 0.25f, {0, 0, 1}},
                {{3.5f, 0.0f, 3.5f}, FLT_MAX, {0, 0, 0}}};
    for (const auto& ray : rays)
    {
        // The nines show below that a ray which hits nothing leaves the hit position untouched.
        float t = -1.0f, hit[3] = {9, 9, 9}, normal[3] = {9, 9, 9};
        PolyRef path[16];
        int count = 0;
        ASSERT_EQ(w.query->Raycast(w.Quad(0, 0), start, ray.end, &w.filter, &t, hit, normal, path, &count, 16),
                  kNavSuccess);
        EXPECT_FLOAT_EQ(t, ray.t) << ray.end[0] << " " << ray.end[2];
        EXPECT_EQ(path[0], w.Quad(0, 0));
        if (ray.t == FLT_MAX)
        {
            EXPECT_EQ(hit[0], 9.0f) << "the hit position is left alone";
            EXPECT_EQ(path[count - 1], w.Quad(3, 3));
            continue;
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(normal[k], ray.normal[k], 1e-6f);
        EXPECT_NEAR(hit[0], start[0] + (ray.end[0] - start[0]) * t, 1e-5f);
        EXPECT_EQ(hit[1], 0.0f);
        // Radius 0 is the plain cast.
        float wideT = -1.0f, wideHit[3], wideNormal[3];
        // Null path outputs with room for 0 are accepted by a caller that wants the hit alone.
        EXPECT_EQ(w.query->RaycastWide(w.Quad(0, 0), start, ray.end, &w.filter, 0.0f, &wideT, wideHit, wideNormal,
                                       nullptr, nullptr, 0),
                  kNavSuccess);
        EXPECT_EQ(wideT, t);
    }
    // A wide ray whose centre stops short of the east wall but whose side rays, reaching one
    // radius further, hit it; the hit normal faces back into the mesh.
    const float from[3] = {0.5f, 0.0f, 1.5f}, to[3] = {3.5f, 0.0f, 1.5f};
    float t = -1.0f, hit[3], normal[3];
    ASSERT_EQ(w.query->Raycast(w.Quad(0, 1), from, to, &w.filter, &t, hit, normal, nullptr, nullptr, 0), kNavSuccess);
    // The plain ray ends at x 3.5, half a unit short of the wall at 4.
    EXPECT_EQ(t, FLT_MAX);
    // With 0.6 added the reach is x 4.1, just past the wall.
    ASSERT_EQ(w.query->RaycastWide(w.Quad(0, 1), from, to, &w.filter, 0.6f, &t, hit, normal, nullptr, nullptr, 0),
              kNavSuccess);
    EXPECT_LT(t, 1.0f);
    EXPECT_NEAR(normal[0], -1.0f, 1e-5f);
    const float nan[3] = {NAN, 0, 0};
    EXPECT_EQ(w.query->Raycast(w.Quad(0, 0), start, nan, &w.filter, &t, hit, normal, nullptr, nullptr, 0),
              kNavFailure | kNavInvalidParam);
    EXPECT_EQ(w.query->Raycast(0, start, to, &w.filter, &t, hit, normal, nullptr, nullptr, 0),
              kNavFailure | kNavInvalidParam);
}

TEST(NavMeshSpatialQuery, WallsDistancesAndPushes)
{
    NavSpatialWorld w(NavQuadGridTile(4, 4, 1.0f, 0, 0));
    const float centre[3] = {2.0f, 0.0f, 2.0f}, nearWall[3] = {0.3f, 0.0f, 2.0f};
    float distance = 0.0f, hit[3] = {7, 7, 7}, normal[3];
    // The nearest wall is 2 away, outside the radius of 1.5. The untouched sevens in hit show that
    // no position is reported then, so the distance alone does not tell a caller whether a wall
    // was found.
    ASSERT_EQ(w.query->FindDistanceToWall(w.Quad(2, 2), centre, 1.5f, &w.filter, &distance, hit, normal), kNavSuccess);
    EXPECT_FLOAT_EQ(distance, 1.5f) << "no wall in range: the full radius";
    EXPECT_EQ(hit[0], 7.0f);
    ASSERT_EQ(w.query->FindDistanceToWall(w.Quad(0, 2), nearWall, 1.5f, &w.filter, &distance, hit, normal), kNavSuccess);
    EXPECT_NEAR(distance, 0.3f, 1e-5f);
    EXPECT_NEAR(hit[0], 0.0f, 1e-6f);
    EXPECT_NEAR(normal[0], 1.0f, 1e-5f);

    // Pushed out to the clearance; a push that would have to cross a wall fails.
    QueryFilter clear;
    clear.SetClearanceRadius(0.5f);
    PolyRef ref = 0;
    float pushed[3];
    // The push moves the point by 0.55, slightly more than the clearance, and not merely by the
    // 0.2 that was lacking: from 0.3 to 0.85.
    ASSERT_EQ(w.query->PushAwayFromWalls(nearWall, w.Quad(0, 2), &clear, nearWall, &ref, pushed), kNavSuccess);
    EXPECT_NEAR(pushed[0], 0.3f + 0.55f, 1e-4f);
    const float extents[3] = {0.5f, 1.0f, 0.5f};
    float nearest[3];
    ASSERT_EQ(w.query->FindNearestPolyAwayFromWalls(nearWall, extents, &clear, &ref, nearest), kNavSuccess);
    EXPECT_GT(nearest[0], 0.8f);
    // The strip is 0.6 wide. Pushing from x 0.2 by 0.55 would end at 0.75, beyond the opposite
    // wall.
    NavSpatialWorld thin(NavQuadGridTile(1, 4, 0.6f, 0, 0));
    const float inStrip[3] = {0.2f, 0.0f, 1.0f};
    EXPECT_EQ(thin.query->PushAwayFromWalls(inStrip, thin.Quad(0, 1, 1), &clear, inStrip, &ref, pushed), kNavFailure);

    // The corner quad's walls: two outer edges; with references, the inner edges as portals.
    float segments[12 * 6];
    // Each segment takes six floats, two end points of three. A reference of 0 marks a wall, any
    // other value the polygon behind a portal.
    PolyRef refs[12];
    int count = 0;
    // Without a reference array the inner edges are left out, so the same quad yields two segments
    // here and four in the next call.
    ASSERT_EQ(w.query->GetPolyWallSegments(w.Quad(0, 0), &w.filter, segments, nullptr, &count, 12), kNavSuccess);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(w.query->GetPolyWallSegments(w.Quad(0, 0), &w.filter, segments, refs, &count, 12), kNavSuccess);
    EXPECT_EQ(count, 4);
    int portals = 0;
    for (int i = 0; i < count; ++i)
        portals += refs[i] != 0;
    EXPECT_EQ(portals, 2);
    EXPECT_EQ(w.query->GetPolyWallSegments(w.Quad(0, 0), &w.filter, segments, refs, &count, 3),
              kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 3);
}

TEST(NavMeshSpatialQuery, MovesAlongTheSurfaceAndGathersNeighbours)
{
    NavSpatialWorld w(NavQuadGridTile(4, 4, 1.0f, 0, 0));
    const float start[3] = {0.5f, 0.0f, 0.5f};
    float result[3];
    PolyRef visited[16];
    int count = 0;
    const float inside[3] = {2.5f, 0.0f, 0.5f};
    // The straight move crosses quads (0, 0), (1, 0) and (2, 0), and the visited list is in the
    // order of travel.
    ASSERT_EQ(w.query->MoveAlongSurface(w.Quad(0, 0), start, inside, &w.filter, result, visited, &count, 16), kNavSuccess);
    EXPECT_FLOAT_EQ(result[0], 2.5f);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(visited[count - 1], w.Quad(2, 0));
    // Toward a point outside the mesh: the nearest edge point of the visited polygons.
    const float outside[3] = {2.5f, 0.0f, -2.0f};
    ASSERT_EQ(w.query->MoveAlongSurface(w.Quad(0, 0), start, outside, &w.filter, result, visited, &count, 16), kNavSuccess);
    EXPECT_NEAR(result[0], 2.5f, 1e-5f);
    EXPECT_NEAR(result[2], 0.0f, 1e-6f);
    EXPECT_EQ(visited[count - 1], w.Quad(2, 0));
    // Only the visited list is too short; what fits is kept and the status says so.
    ASSERT_EQ(w.query->MoveAlongSurface(w.Quad(0, 0), start, inside, &w.filter, result, visited, &count, 1),
              kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 1);

    PolyRef refs[32], parents[32];
    // The circle's centre lies outside the start quad, about 0.71 from its corner at (1, 1) and so
    // within the radius of 0.8.
    ASSERT_EQ(w.query->FindLocalNeighbourhood(w.Quad(1, 1), start, 0.8f, &w.filter, refs, parents, &count, 32),
              kNavSuccess);
    EXPECT_EQ(refs[0], w.Quad(1, 1));
    // The start polygon has no parent, which is what 0 stands for; the ones found after it do have
    // one.
    EXPECT_EQ(parents[0], 0u);
    EXPECT_GE(count, 3);
    for (int i = 1; i < count; ++i)
        EXPECT_NE(parents[i], 0u);
    ASSERT_EQ(w.query->FindLocalNeighbourhood(w.Quad(1, 1), start, 0.8f, &w.filter, refs, parents, &count, 1),
              kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 1);
}

TEST(NavMeshSpatialQuery, ClosestEdgesSweepsAndCostedRays)
{
    NavWriterTile tile = NavQuadGridTile(4, 4, 1.0f, 0, 0);
    tile.polys[2].area = 3; // quad (2, 0)
    tile.polys[6].flags = 4; // quad (2, 1)
    NavSpatialWorld w(tile);
    // The nearest wall of a point near the west border.
    const float centre[3] = {0.3f, 0.0f, 2.2f};
    // Preset so that the 0 checked below must have been written by the call; 0 marks a real wall,
    // with no polygon behind it.
    std::uint32_t flags = 99;
    float normal[3], point[3];
    ASSERT_EQ(w.query->FindClosestEdge(w.Quad(0, 2), centre, &w.filter, &flags, normal, point), kNavSuccess);
    EXPECT_EQ(flags, 0u);
    EXPECT_NEAR(point[0], 0.0f, 1e-6f);
    EXPECT_NEAR(point[2], 2.2f, 1e-5f);
    EXPECT_NEAR(normal[0], 1.0f, 1e-6f);
    // A polygon the filter refuses stops the search like a wall, with its flags.
    QueryFilter noFour;
    noFour.SetExcludeFlags(4);
    const float nearSix[3] = {2.5f, 0.0f, 0.6f};
    // The edge to the refused quad at z 1 is 0.4 away and wins over the outer wall at z 0, which
    // is 0.6 away.
    ASSERT_EQ(w.query->FindClosestEdge(w.Quad(2, 0), nearSix, &noFour, &flags, normal, point), kNavSuccess);
    EXPECT_EQ(flags, 4u);
    EXPECT_NEAR(point[2], 1.0f, 1e-6f);
    EXPECT_EQ(w.query->FindClosestEdge(0, centre, &w.filter, &flags, normal, point), kNavFailure);
    EXPECT_EQ(w.query->FindClosestEdge(w.Quad(2, 1), nearSix, &noFour, &flags, normal, point), kNavFailure)
        << "a start the filter refuses has no parent edge";

    // A circle of radius 0.25 swept from x 0.5 toward the east wall touches it at x 3.75.
    const float grazing[3] = {0.5f, 0.0f, 0.2f}, to[3] = {4.5f, 0.0f, 0.5f};
    float t = 0.0f;
    // The circle begins 0.2 from the south wall with a radius of 0.25, so contact is immediate.
    ASSERT_EQ(w.query->SweepCircle(w.Quad(0, 0), grazing, to, 0.25f, &w.filter, &flags, normal, &t), kNavSuccess);
    EXPECT_NEAR(t, 0.0f, 1e-5f) << "the south wall is within the radius at the start";
    EXPECT_NEAR(normal[2], 1.0f, 1e-6f);
    const float mid[3] = {0.5f, 0.0f, 2.5f}, east[3] = {4.5f, 0.0f, 2.5f};
    ASSERT_EQ(w.query->SweepCircle(w.Quad(0, 2), mid, east, 0.25f, &w.filter, &flags, normal, &t), kNavSuccess);
    // The centre travels 3.25 of 4 units before touching.
    EXPECT_NEAR(t, 3.25f / 4.0f, 1e-4f);
    EXPECT_NEAR(normal[0], -1.0f, 1e-5f);
    const float shortMove[3] = {1.5f, 0.0f, 2.5f};
    // The circle's front ends at x 1.75. A free sweep returns t = 1, where Raycast uses FLT_MAX.
    ASSERT_EQ(w.query->SweepCircle(w.Quad(0, 2), mid, shortMove, 0.25f, &w.filter, &flags, normal, &t), kNavSuccess);
    EXPECT_EQ(t, 1.0f) << "nothing in reach";

    // Cost along a ray: area 3 costs 5 a unit; the last polygon counts up to the end only.
    const float from[3] = {0.5f, 0.0f, 0.5f};
    w.filter.SetAreaCost(3, 5.0f);
    float cost = 0.0f;
    std::uint32_t blocking = 0;
    const float along[3] = {3.5f, 0.0f, 0.5f};
    // The ray spends 0.5 in the first quad, 1 in the second, 1 at five times the cost in the third
    // and 0.5 in the last: 7 in all. Reaching the end gives t = 1.
    ASSERT_EQ(w.query->RaycastWithCost(w.Quad(0, 0), from, along, &w.filter, &t, normal, &blocking, &cost), kNavSuccess);
    EXPECT_EQ(t, 1.0f);
    EXPECT_NEAR(cost, 0.5f + 1.0f + 5.0f + 0.5f, 1e-4f);
    const float up[3] = {2.5f, 0.0f, 3.5f};
    ASSERT_EQ(w.query->RaycastWithCost(w.Quad(2, 0), nearSix, up, &noFour, &t, normal, &blocking, &cost), kNavSuccess);
    EXPECT_EQ(blocking, 4u);
    // The refused quad starts at z 1, 0.4 into a ray of 2.9 from z 0.6.
    EXPECT_NEAR(t, 0.4f / 2.9f, 1e-4f);
}

TEST(NavMath, CircleParametersAndSweptContacts)
{
    const float start[3] = {0, 0, 0}, move[3] = {10, 0, 0};
    const struct
    {
        // The move is 10 long. A circle at x 5 with radius 1 is entered at 4, so t is 0.4; set off
        // by 0.5 it is entered at 5 - sqrt(0.75), about 4.134. In the last case the start is
        // already inside, and t is the way out at x 1.5.
        float p[3];
        float r;
        bool hit;
        float t;
    } circles[] = {{{5, 0, 0}, 1, true, 0.4f}, {{5, 0, 0.5f}, 1, true, 0.4134f}, {{5, 0, 2}, 1, false, 0},
                   {{-5, 0, 0}, 1, false, 0},  {{0.5f, 0, 0}, 1, true, 0.15f}};
    for (const auto& c : circles)
    {
        float t = -1.0f;
        EXPECT_EQ(RayCircleParam2D(start, move, c.p, c.r, t), c.hit) << c.p[0] << " " << c.p[2];
        // The parameter is compared only after a hit, since the misses in the table have no
        // meaningful value.
        if (c.hit)
        {
            EXPECT_NEAR(t, c.t, 1e-3f);
        }
    }
    const float a[3] = {5, 0, -1}, b[3] = {5, 0, 1}, end[3] = {10, 0, 0};
    float t = -1.0f;
    ASSERT_TRUE(SweptCircleSegmentContact(a, b, start, end, 0.5f, t));
    // The segment stands at x 5, so the circle of radius 0.5 touches it when its centre is at 4.5.
    EXPECT_NEAR(t, 0.45f, 1e-5f);
    // Only 0.4 from the segment, so already touching: t is 0, not negative.
    const float near[3] = {4.6f, 0, 0};
    ASSERT_TRUE(SweptCircleSegmentContact(a, b, near, end, 0.5f, t));
    EXPECT_EQ(t, 0.0f);
    const float side[3] = {0, 0, 5}, sideEnd[3] = {10, 0, 5};
    EXPECT_FALSE(SweptCircleSegmentContact(a, b, side, sideEnd, 0.5f, t));
    // Past the segment's end the end point is swept.
    const float past[3] = {0, 0, 1.3f}, pastEnd[3] = {10, 0, 1.3f};
    ASSERT_TRUE(SweptCircleSegmentContact(a, b, past, pastEnd, 0.5f, t));
    // The path runs 0.3 beyond the end point at z 1, so contact comes sqrt(0.25 - 0.09) = 0.4
    // before x 5, at t = 0.46.
    EXPECT_NEAR(t, (5.0f - std::sqrt(0.25f - 0.09f)) / 10.0f, 1e-4f);
}
