/*
 * Exercises the query object over small hand-made meshes: node pool and queue, sliced path search,
 * corner extraction, nearest-polygon lookup and tile traversal. NavGridWithout builds a tile with
 * holes, NavQueryWorld loads it and owns the query, and the tests compare references, flags and
 * coordinates with values worked out from the unit grid. A search has a fixed order:
 * InitSlicedFindPath, UpdateSlicedFindPath until it is no longer in progress,
 * FinalizeSlicedFindPath, then FindStraightPath on the resulting polygon list. The query keeps the
 * search state between those calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

namespace
{
// A grid of unit quads without the listed cells (i, k), in one 8 x 8 tile.
NavWriterTile NavGridWithout(int nx, int nz, std::vector<std::pair<int, int>> holes)
{
    // The full grid stores cell (i, k) at entry k * nx + i. Dropping cells closes the gaps and
    // renumbers what follows: in a 5 x 1 grid without (2, 0), cells 3 and 4 become polygons 2 and
    // 3. Code that addresses a polygon by index has to count the remaining ones.
    NavWriterTile tile = NavQuadGridTile(nx, nz, 1.0f, 0, 0);
    std::vector<NavWriterPolygon> kept;
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i)
        {
            bool hole = false;
            for (const auto& h : holes)
                hole = hole || (h.first == i && h.second == k);
            if (!hole)
                kept.push_back(tile.polys[static_cast<std::size_t>(k * nx + i)]);
        }
    tile.polys = kept;
    return tile;
}

struct NavQueryWorld
{
    // The query is initialised with this mesh. The destructor body runs before the members are
    // destroyed, so the query is gone before its mesh.
    LoadedNavMesh mesh;
    NavMeshQuery* query = NavMeshQuery::Create();
    QueryFilter filter;

    explicit NavQueryWorld(const NavWriterTile& tile, int maxNodes = 256) : mesh(NavTileSetOf(8.0f, {tile}))
    {
        // The ASSERT macros return from the function and cannot be used in a constructor, so a
        // failed load is recorded and construction goes on.
        EXPECT_EQ(mesh.status, kNavSuccess);
        EXPECT_EQ(query->Init(mesh.mesh, maxNodes), kNavSuccess);
    }
    ~NavQueryWorld() { NavMeshQuery::Destroy(query); }
    // A copy would destroy the same query a second time.
    NavQueryWorld(const NavQueryWorld&) = delete;
    NavQueryWorld& operator=(const NavQueryWorld&) = delete;

    PolyRef At(float x, float z) const
    {
        // The box reaches 0.1 to each side, so at the middle of a unit quad it touches that quad
        // alone. Where no polygon lies in the box the lookup still succeeds and 0 is returned.
        const float centre[3] = {x, 0.0f, z}, extents[3] = {0.1f, 1.0f, 0.1f};
        PolyRef ref = 0;
        EXPECT_EQ(query->FindNearestPoly(centre, extents, &filter, &ref, nullptr), kNavSuccess);
        return ref;
    }

    // The whole sliced search from (x0, z0) to (x1, z1).
    NavStatus Search(float x0, float z0, float x1, float z1, std::vector<PolyRef>& path, int maxPath = 64,
                     NavStatus* updateStatus = nullptr)
    {
        const float start[3] = {x0, 0.0f, z0}, end[3] = {x1, 0.0f, z1};
        // A point off the mesh gives reference 0, which makes the init fail. The loop is then
        // skipped and the finalise returns a failure.
        NavStatus status = query->InitSlicedFindPath(At(x0, z0), At(x1, z1), start, end, &filter);
        while (NavStatusInProgress(status))
            status = query->UpdateSlicedFindPath(8, nullptr);
        // Finalising returns a status of its own, so the last one of the search is handed out
        // before it.
        if (updateStatus != nullptr)
            *updateStatus = status;
        path.assign(static_cast<std::size_t>(maxPath), 0);
        // Starts at 0 so that a finalise that fails without writing it leaves the path empty.
        int count = 0;
        const NavStatus done = query->FinalizeSlicedFindPath(path.data(), &count, maxPath);
        path.resize(static_cast<std::size_t>(count));
        return done;
    }

    // Three parallel lists: corner i has its position at points[3 * i] to points[3 * i + 2], its
    // flag in flags[i] and its polygon in refs[i].
    struct Corners
    {
        NavStatus status;
        std::vector<float> points;
        std::vector<std::uint8_t> flags;
        std::vector<PolyRef> refs;
        int Count() const { return static_cast<int>(flags.size()); }
    };
    Corners Straight(float x0, float z0, float x1, float z1, const std::vector<PolyRef>& path, int maxPoints = 16)
    {
        const float start[3] = {x0, 0.0f, z0}, end[3] = {x1, 0.0f, z1};
        Corners c;
        // The buffers are sized for maxPoints before the call, because the query writes through
        // raw pointers, and cut to the reported count afterwards.
        c.points.resize(static_cast<std::size_t>(maxPoints) * 3);
        c.flags.resize(static_cast<std::size_t>(maxPoints));
        c.refs.resize(static_cast<std::size_t>(maxPoints));
        int count = 0;
        c.status = query->FindStraightPath(start, end, path.data(), static_cast<int>(path.size()), c.points.data(),
                                           c.flags.data(), c.refs.data(), &count, maxPoints);
        c.points.resize(static_cast<std::size_t>(count) * 3);
        c.flags.resize(static_cast<std::size_t>(count));
        c.refs.resize(static_cast<std::size_t>(count));
        return c;
    }
};
} // namespace

TEST(NavMeshQuery, PoolsQueueAndInit)
{
    SearchNodePool pool;
    // Room for three nodes: ids 10, 20 and 30 fill it and 40 gets null. Asking for 10 again
    // returns the node it already has and uses no room.
    ASSERT_TRUE(pool.Init(3, 2));
    SearchNode* a = pool.GetNode(10);
    SearchNode* b = pool.GetNode(20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.GetNode(10), a);
    EXPECT_EQ(pool.FindNode(20), b);
    EXPECT_EQ(pool.FindNode(30), nullptr);
    EXPECT_NE(pool.GetNode(30), nullptr);
    EXPECT_EQ(pool.GetNode(40), nullptr) << "full";
    // Node indices count from 1, which leaves 0 free to mean no node.
    EXPECT_EQ(pool.GetNodeIndex(a), 1u);
    EXPECT_EQ(pool.GetNodeIndex(nullptr), 0u);
    pool.Clear();
    EXPECT_EQ(pool.FindNode(10), nullptr);

    SearchNodeQueue queue;
    ASSERT_TRUE(queue.Init(8));
    // Sized up front, since the queue works with pointers into this vector and growing it would
    // move the nodes.
    std::vector<SearchNode> nodes(6);
    const float totals[6] = {5, 3, 8, 1, 9, 4};
    for (int i = 0; i < 6; ++i)
    {
        nodes[static_cast<std::size_t>(i)].total = totals[i];
        queue.Push(&nodes[static_cast<std::size_t>(i)]);
    }
    // Writing a new total does not reorder the queue by itself; Modify has to follow. The node
    // drops from 9 to 0.5 and therefore comes out first.
    nodes[4].total = 0.5f;
    queue.Modify(&nodes[4]);
    std::vector<float> order;
    while (!queue.Empty())
        order.push_back(queue.Pop()->total);
    EXPECT_EQ(order, (std::vector<float>{0.5f, 1, 3, 4, 5, 8}));

    LoadedNavMesh mesh(NavTileSetOf(8.0f, {NavQuadGridTile(2, 2, 1.0f, 0, 0)}));
    NavMeshQuery* query = NavMeshQuery::Create();
    // Accepted node counts run from 1 to 65535; these values lie just outside that range or below
    // zero.
    for (int bad : {0, -1, 65536})
        EXPECT_EQ(query->Init(mesh.mesh, bad), kNavFailure | kNavInvalidParam) << bad;
    // The 16 comes after 65535 on purpose: a smaller request keeps the larger pool, as the
    // capacity check after the loop shows.
    for (int good : {1, 3, 65535, 16})
    {
        EXPECT_EQ(query->Init(mesh.mesh, good), kNavSuccess) << good;
        EXPECT_GE(query->GetNodePool()->GetCapacity(), good);
    }
    EXPECT_EQ(query->GetNodePool()->GetCapacity(), 65535) << "a large enough pool is kept";
    EXPECT_EQ(query->Init(nullptr, 4), kNavFailure | kNavInvalidParam);
    NavMeshQuery::Destroy(query);
}

TEST(NavMeshQuery, PathSearchAroundWallsAndAcrossGaps)
{
    // A U: the block x 1..2, z 0..2 is missing.
    NavQueryWorld u(NavGridWithout(3, 3, {{1, 0}, {1, 1}}));
    // The route goes down the left column, through the bottom middle quad and up the right column:
    // 3 + 1 + 3 = 7 polygons, with quad (1, 2) in the middle at index 3.
    std::vector<PolyRef> path;
    EXPECT_EQ(u.Search(0.5f, 0.5f, 2.5f, 0.5f, path), kNavSuccess);
    ASSERT_EQ(path.size(), 7u);
    EXPECT_EQ(path.front(), u.At(0.5f, 0.5f));
    EXPECT_EQ(path[3], u.At(1.5f, 2.5f));
    EXPECT_EQ(path.back(), u.At(2.5f, 0.5f));
    NavQueryWorld::Corners corners = u.Straight(0.5f, 0.5f, 2.5f, 0.5f, path);
    EXPECT_EQ(corners.status, kNavSuccess);
    // Start, the two inner corners of the wall at (1, 2) and (2, 2), and the end. Inner corners
    // carry flag 0, and the end has no polygon after it, so its reference is 0.
    ASSERT_EQ(corners.Count(), 4);
    EXPECT_EQ(corners.flags, (std::vector<std::uint8_t>{kStraightPathStart, 0, 0, kStraightPathEnd}));
    EXPECT_FLOAT_EQ(corners.points[3], 1.0f);
    EXPECT_FLOAT_EQ(corners.points[5], 2.0f);
    EXPECT_FLOAT_EQ(corners.points[6], 2.0f);
    EXPECT_FLOAT_EQ(corners.points[8], 2.0f);
    EXPECT_EQ(corners.refs.back(), 0u);
    // Exactly full still reports buffer too small; one point short stops at the corner.
    EXPECT_EQ(u.Straight(0.5f, 0.5f, 2.5f, 0.5f, path, 4).status, kNavSuccess | kNavBufferTooSmall);
    // The start and both wall corners fit; the end point is what gets lost.
    const NavQueryWorld::Corners three = u.Straight(0.5f, 0.5f, 2.5f, 0.5f, path, 3);
    EXPECT_EQ(three.status, kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(three.Count(), 3);
    const NavQueryWorld::Corners one = u.Straight(0.5f, 0.5f, 2.5f, 0.5f, path, 1);
    EXPECT_EQ(one.status, kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(one.Count(), 1);
    // A reference in the middle that does not border its predecessor: the path ends on the last
    // good polygon's boundary, toward the end, flagged 0.
    std::vector<PolyRef> broken = path;
    // Quad (2, 1) lies across the missing cell (1, 1) from path[1], which is quad (0, 1), so the
    // two share no edge.
    broken[2] = u.At(2.5f, 1.5f);
    const NavQueryWorld::Corners cut = u.Straight(0.5f, 0.5f, 2.5f, 0.5f, broken);
    EXPECT_EQ(cut.status, kNavSuccess);
    ASSERT_GE(cut.Count(), 2);
    // The status is plain success here; the missing end flag on the last corner is what tells a
    // caller that the goal was not reached.
    EXPECT_EQ(cut.flags.back(), 0);
    EXPECT_EQ(cut.refs.back(), path[1]);
    // maxPath 1: one reference and buffer too small.
    EXPECT_EQ(u.Search(0.5f, 0.5f, 2.5f, 0.5f, path, 1), kNavSuccess | kNavBufferTooSmall);
    // The search has overwritten the seven-polygon path, so the corner checks that need it stand
    // above this point.
    EXPECT_EQ(path.size(), 1u);

    // Start and end in one polygon.
    EXPECT_EQ(u.Search(0.2f, 0.2f, 0.8f, 0.7f, path), kNavSuccess);
    EXPECT_EQ(path, std::vector<PolyRef>{u.At(0.5f, 0.5f)});
    // Start and end coincide and collapse into one corner, which carries the end flag instead of
    // the start flag.
    const NavQueryWorld::Corners same = u.Straight(0.4f, 0.4f, 0.4f, 0.4f, path);
    ASSERT_EQ(same.Count(), 1);
    EXPECT_EQ(same.flags[0], kStraightPathEnd);
    EXPECT_EQ(u.Straight(0.2f, 0.2f, 0.8f, 0.7f, path).Count(), 2);

    // Two islands: the search ends at the polygon nearest the goal, as a partial path.
    NavQueryWorld gap(NavGridWithout(5, 1, {{2, 0}}));
    // The partial bit comes on top of success, so testing for the success bit alone does not prove
    // that the goal was reached. The hole at x 2..3 stops the search in quad 1.
    EXPECT_EQ(gap.Search(0.5f, 0.5f, 4.5f, 0.5f, path), kNavSuccess | kNavPartialResult);
    EXPECT_EQ(path, (std::vector<PolyRef>{gap.At(0.5f, 0.5f), gap.At(1.5f, 0.5f)}));

    // Fewer nodes than the area needs: out of nodes, and still a partial path.
    NavQueryWorld small(NavQuadGridTile(6, 6, 1.0f, 0, 0), 4);
    // Corner to corner in a 6 x 6 grid takes at least 11 quads, far more than the 4 nodes of this
    // query can hold.
    NavStatus update = 0;
    const NavStatus done = small.Search(0.5f, 0.5f, 5.5f, 5.5f, path, 64, &update);
    EXPECT_TRUE(update & kNavOutOfNodes);
    // The mask keeps the three expected bits, so that other detail bits do not fail the check.
    EXPECT_EQ(done & (kNavSuccess | kNavPartialResult | kNavOutOfNodes), kNavSuccess | kNavPartialResult | kNavOutOfNodes);
    EXPECT_FALSE(path.empty());

    // Bad references fail the init and the finalise.
    const float p[3] = {0.5f, 0.0f, 0.5f};
    EXPECT_EQ(u.query->InitSlicedFindPath(0, path[0], p, p, &u.filter), kNavFailure | kNavInvalidParam);
    int count = 0;
    PolyRef out[4];
    // The failed init left no search to finish, so finalising fails too, without the invalid
    // parameter bit.
    EXPECT_EQ(u.query->FinalizeSlicedFindPath(out, &count, 4), kNavFailure);
    // Both references are valid in this call; a start position that is not a number is enough to
    // refuse it.
    const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    EXPECT_EQ(u.query->InitSlicedFindPath(u.At(0.5f, 0.5f), u.At(2.5f, 0.5f), nan, p, &u.filter),
              kNavFailure | kNavInvalidParam);
}

TEST(NavMeshQuery, OffMeshConnectionsInPathsAndCorners)
{
    // Two islands joined by a connection from quad 1 to quad 3.
    NavWriterTile tile = NavGridWithout(5, 1, {{2, 0}});
    NavWriterOffMeshConnection jump;
    VectorSet(jump.start, 1.5f, 0.0f, 0.5f);
    VectorSet(jump.end, 3.5f, 0.0f, 0.5f);
    jump.area = 1;
    tile.offMeshConnections = {jump};
    NavQueryWorld w(tile);
    // Connections are numbered after the ground polygons. Four quads remain as 0 to 3, so the
    // connection is polygon 4.
    const PolyRef con = NavPolyRefAt(*w.mesh.mesh, 0, 0, 4);
    std::vector<PolyRef> path;
    EXPECT_EQ(w.Search(0.5f, 0.5f, 4.5f, 0.5f, path), kNavSuccess);
    ASSERT_EQ(path.size(), 5u);
    // Quads 0 and 1, the connection, then quads 3 and 4 of the full grid: five entries with the
    // connection in the middle.
    EXPECT_EQ(path[2], con);
    const NavQueryWorld::Corners corners = w.Straight(0.5f, 0.5f, 4.5f, 0.5f, path);
    ASSERT_GE(corners.Count(), 3);
    // The loop finds the entry corner wherever it sits; without this variable it would pass even
    // if no corner had the flag.
    bool entry = false;
    for (int i = 0; i < corners.Count(); ++i)
        if (corners.flags[static_cast<std::size_t>(i)] == kStraightPathOffMeshConnection)
        {
            entry = true;
            EXPECT_EQ(corners.refs[static_cast<std::size_t>(i)], con);
            EXPECT_FLOAT_EQ(corners.points[static_cast<std::size_t>(i) * 3], 1.5f);
        }
    EXPECT_TRUE(entry);

    // Inactive: not crossed.
    ASSERT_EQ(w.mesh->SetOffMeshConnectionActive(con, false), kNavSuccess);
    // With the connection off, the route ends in the second quad, just as it does with no
    // connection at all.
    EXPECT_EQ(w.Search(0.5f, 0.5f, 4.5f, 0.5f, path), kNavSuccess | kNavPartialResult);
    EXPECT_EQ(path.size(), 2u);
    ASSERT_EQ(w.mesh->SetOffMeshConnectionActive(con, true), kNavSuccess);

    // A U with a costly connection across its wall: walked around until the override is cheap.
    NavWriterTile u = NavGridWithout(3, 3, {{1, 0}, {1, 1}});
    NavWriterOffMeshConnection across;
    VectorSet(across.start, 0.5f, 0.0f, 0.5f);
    VectorSet(across.end, 2.5f, 0.0f, 0.5f);
    across.area = 2;
    u.offMeshConnections = {across};
    NavQueryWorld around(u);
    // The shortcut is 2 units long, so at 100 a unit it costs far more than the walk of a little
    // over 4 units round the wall. The override of 0.5 set below replaces the area cost and turns
    // the choice around.
    around.filter.SetAreaCost(2, 100.0f);
    // Nine cells less two holes leave polygons 0 to 6, so the connection is 7.
    const PolyRef shortcut = NavPolyRefAt(*around.mesh.mesh, 0, 0, 7);
    EXPECT_EQ(around.Search(0.5f, 0.5f, 2.5f, 0.5f, path), kNavSuccess);
    EXPECT_EQ(path.size(), 7u);
    ASSERT_EQ(around.mesh->SetOffMeshConnectionCostOverride(shortcut, 0.5f), kNavSuccess);
    EXPECT_EQ(around.Search(0.5f, 0.5f, 2.5f, 0.5f, path), kNavSuccess);
    EXPECT_EQ(path, (std::vector<PolyRef>{around.At(0.5f, 0.5f), shortcut, around.At(2.5f, 0.5f)}));
}

TEST(NavMeshQuery, NearestPolygonsClosestPointsAndHeights)
{
    NavWriterTile tile = NavQuadGridTile(4, 4, 1.0f, 0, 0);
    // Quad 5 (x 1..2, z 1..2) rises to 0.5 at a detail vertex in its middle.
    tile.polys[5].detailVerts = {1.5f, 0.5f, 1.5f};
    // Indices 0 to 3 are the quad's own corners and 4 is the added detail vertex, which gives a
    // fan of four triangles round the middle.
    tile.polys[5].detailTris = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    tile.polys[6].flags = 2;
    NavQueryWorld w(tile);
    const float centre[3] = {1.5f, 3.0f, 1.5f};
    float nearest[3] = {0, 0, 0};
    PolyRef ref = 0;
    const float reach[3] = {1.0f, 4.0f, 1.0f};
    ASSERT_EQ(w.query->FindNearestPoly(centre, reach, &w.filter, &ref, nearest), kNavSuccess);
    EXPECT_EQ(ref, NavPolyRefAt(*w.mesh.mesh, 0, 0, 5));
    EXPECT_NEAR(nearest[1], 0.5f, 1e-5f);
    float height = 0.0f;
    // Halfway between the edge at x 1 with height 0 and the middle at x 1.5 with height 0.5, so
    // 0.25 is expected. The y of 9 plays no part in the result.
    const float quarter[3] = {1.25f, 9.0f, 1.5f};
    ASSERT_EQ(w.query->GetPolyHeight(ref, quarter, &height), kNavSuccess);
    EXPECT_NEAR(height, 0.25f, 1e-5f);
    // Outside the polygon: the nearest edge point, at the surface.
    const float outside[3] = {-3.0f, 2.0f, 0.5f};
    float closest[3];
    ASSERT_EQ(w.query->ClosestPointOnPoly(NavPolyRefAt(*w.mesh.mesh, 0, 0, 0), outside, closest), kNavSuccess);
    // Quad 0 covers 0..1 in x and z: x -3 is clamped to 0, z 0.5 stays, and the height comes from
    // the surface instead of the 2 passed in.
    EXPECT_FLOAT_EQ(closest[0], 0.0f);
    EXPECT_FLOAT_EQ(closest[1], 0.0f);
    EXPECT_FLOAT_EQ(closest[2], 0.5f);
    EXPECT_EQ(w.query->ClosestPointOnPoly(0, outside, closest), kNavFailure | kNavInvalidParam);

    // Filters: an excluded flag hides its polygon; the flags of a bad reference read 0xFFFF.
    QueryFilter excludeTwo;
    excludeTwo.SetExcludeFlags(2);
    const PolyRef six = NavPolyRefAt(*w.mesh.mesh, 0, 0, 6);
    EXPECT_TRUE(w.query->PassesFilter(six, &w.filter));
    EXPECT_FALSE(w.query->PassesFilter(six, &excludeTwo));
    EXPECT_EQ(w.query->GetPolyFlags(six), 2u);
    EXPECT_EQ(w.query->GetPolyFlags(0), 0xFFFFu);
    const float onSix[3] = {2.5f, 0.0f, 1.5f}, tight[3] = {0.1f, 1.0f, 0.1f};
    // Nothing found is still a success. Callers have to look at the reference, which is set to 0.
    ASSERT_EQ(w.query->FindNearestPoly(onSix, tight, &excludeTwo, &ref, nullptr), kNavSuccess);
    EXPECT_EQ(ref, 0u);

    // Room for two: buffer too small.
    PolyRef polys[2];
    int count = 0;
    // The box spans 0.5..2.5 in x and z and touches nine quads, so two slots are too few.
    EXPECT_EQ(w.query->QueryPolygons(centre, reach, &w.filter, polys, &count, 2), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 2);

    // Outside values: refused or bounded by the mesh, never a hang.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // One bad component is enough. Each triple is tried both as the centre and as the extents.
    const float bad[][3] = {{nan, 0, 0}, {inf, 0, 0}, {0, -inf, 0}};
    for (const auto& b : bad)
    {
        EXPECT_EQ(w.query->FindNearestPoly(b, reach, &w.filter, &ref, nullptr), kNavFailure | kNavInvalidParam);
        EXPECT_EQ(w.query->FindNearestPoly(centre, b, &w.filter, &ref, nullptr), kNavFailure | kNavInvalidParam);
    }
    // Finite but enormous values are accepted, unlike infinite ones, and the search still finds a
    // polygon.
    const float huge[3] = {1e30f, 1e30f, 1e30f};
    EXPECT_EQ(w.query->FindNearestPoly(centre, huge, &w.filter, &ref, nullptr), kNavSuccess);
    EXPECT_NE(ref, 0u);
    const float farAway[3] = {-1e30f, 0.0f, 1e30f};
    EXPECT_EQ(w.query->FindNearestPoly(farAway, reach, &w.filter, &ref, nullptr), kNavSuccess);
    EXPECT_EQ(ref, 0u);
    // Beyond the polygons' bounds but inside the tile's cell: the border polygons are too far.
    const float pastTheEdge[3] = {1.5f, 0.0f, 7.0f};
    // The box covers z 6..8, while the quads end at z 4 and the tile's cell at z 8.
    EXPECT_EQ(w.query->FindNearestPoly(pastTheEdge, reach, &w.filter, &ref, nullptr), kNavSuccess);
    EXPECT_EQ(ref, 0u);
}

TEST(NavMeshQuery, QueriesOverTilesFarApartVisitOnlyTheirCells)
{
    // Two tiles two billion cells apart: a query over everything answers both without walking
    // the cells between them.
    NavWriterTile near = NavQuadGridTile(1, 1, 1.0f, 0, 0);
    NavWriterTile far = NavQuadGridTile(1, 1, 1.0f, 0, 0);
    // The largest and smallest 32-bit cell coordinates. The minimum is written as a subtraction
    // because 2147483648 does not fit an int. The vertices of this tile stay at 0..1; only its
    // cell is far away.
    far.x = 2147483647;
    far.y = -2147483647 - 1;
    LoadedNavMesh mesh(NavTileSetOf(8.0f, {near, far}));
    ASSERT_EQ(mesh.status, kNavSuccess);
    NavMeshQuery* query = NavMeshQuery::Create();
    ASSERT_EQ(query->Init(mesh.mesh, 16), kNavSuccess);
    QueryFilter filter;
    const float centre[3] = {0, 0, 0}, everything[3] = {1e30f, 1e30f, 1e30f};
    PolyRef polys[4];
    int count = 0;
    EXPECT_EQ(query->QueryPolygons(centre, everything, &filter, polys, &count, 4), kNavSuccess);
    // One quad from each tile.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(query->QueryPolygons(centre, everything, &filter, polys, &count, 1), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 1);
    NavMeshQuery::Destroy(query);
}
