/*
 * Checks the path corridor, which keeps a position, a target and the polygons between them, and
 * the local boundary, which keeps the nearest wall segments around a point. The merge functions
 * are first run alone on plain numbers; the corridor test then reaches the same merging through
 * real moves on a small mesh. That test is one long sequence: each step starts from the position,
 * target and path the previous one left, so reordering steps changes the expected values.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "External/NavLib/Crowd/Source/PathCorridor.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

namespace
{
// Loads one tile, then sets up a query and a corridor on its mesh. The destructor body destroys
// the query before the members go, so the mesh outlives the query made on it. Copying is deleted
// because the query is owned through a raw pointer.
struct CorridorWorld
{
    LoadedNavMesh mesh;
    NavMeshQuery* query = NavMeshQuery::Create();
    QueryFilter filter;
    PathCorridor corridor;

    explicit CorridorWorld(const NavWriterTile& tile) : mesh(NavTileSetOf(8.0f, {tile}))
    {
        EXPECT_EQ(mesh.status, kNavSuccess);
        EXPECT_EQ(query->Init(mesh.mesh, 256), kNavSuccess);
        EXPECT_TRUE(corridor.Init(mesh.mesh, 16));
    }
    ~CorridorWorld() { NavMeshQuery::Destroy(query); }
    CorridorWorld(const CorridorWorld&) = delete;
    CorridorWorld& operator=(const CorridorWorld&) = delete;
    PolyRef Quad(int index) const { return NavPolyRefAt(*mesh.mesh, 0, 0, index); }
    std::vector<PolyRef> Path() const
    {
        return std::vector<PolyRef>(corridor.GetPath(), corridor.GetPath() + corridor.GetPathCount());
    }
};
} // namespace

TEST(PathCorridor, MergesKeepTheirIndexArithmetic)
{
    using Merge = int (*)(PolyRef*, int, int, const PolyRef*, int);
    // Extending the end: {3, 7, 8} meets {1, 2, 3, 4} at 3, so 4 is dropped and 7, 8 are appended.
    // Shortcut: {1, 9, 4} replaces the path up to 4 and keeps the 5 behind it. Moved start:
    // visited runs from the old place to the new one, so it is put in front reversed, and {1, 2,
    // 6} on {1, 2, 3, 4} gives {6, 2, 3, 4}. With no shared polygon the path stays as it was.
    const struct
    {
        const char* name;
        Merge merge;
        std::vector<PolyRef> path;
        std::vector<PolyRef> visited;
        // The most polygons the merged path may hold. What does not fit is cut from the tail, so
        // the moved start {8, 7, 1} loses 2, 3 and 4.
        int capacity;
        std::vector<PolyRef> expected;
    } cases[] = {
        {"end: extended", &MergeCorridorEnd, {1, 2, 3, 4}, {3, 7, 8}, 8, {1, 2, 3, 7, 8}},
        {"end: moved back", &MergeCorridorEnd, {1, 2, 3, 4}, {4, 3}, 8, {1, 2, 3}},
        {"end: full", &MergeCorridorEnd, {1, 2, 3}, {3, 7, 8, 9}, 4, {1, 2, 3, 7}},
        {"end: nothing shared", &MergeCorridorEnd, {1, 2, 3}, {7, 8}, 8, {1, 2, 3}},
        {"shortcut", &MergeCorridorStartShortcut, {1, 2, 3, 4, 5}, {1, 9, 4}, 8, {1, 9, 4, 5}},
        {"shortcut: full", &MergeCorridorStartShortcut, {1, 2, 3, 4, 5}, {1, 9, 4}, 3, {1, 9, 4}},
        {"shortcut: only the first shared", &MergeCorridorStartShortcut, {1, 2, 3}, {1, 9}, 8, {1, 2, 3}},
        {"shortcut: nothing shared", &MergeCorridorStartShortcut, {1, 2, 3}, {8, 9}, 8, {1, 2, 3}},
        {"moved", &MergeCorridorStartMoved, {1, 2, 3, 4}, {1, 2, 6}, 8, {6, 2, 3, 4}},
        {"moved: only the last shared", &MergeCorridorStartMoved, {1, 2, 3}, {1, 5, 3}, 8, {3}},
        {"moved: full", &MergeCorridorStartMoved, {1, 2, 3, 4}, {1, 7, 8}, 3, {8, 7, 1}},
        {"moved: nothing shared", &MergeCorridorStartMoved, {1, 2, 3}, {7, 8}, 8, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        std::vector<PolyRef> path = c.path;
        // The merge writes in place up to the capacity, so the buffer must be that large even when
        // the path is shorter. It is never made smaller than the path itself, as in the shortcut
        // case with 5 polygons and a capacity of 3.
        path.resize(static_cast<std::size_t>(c.capacity > static_cast<int>(c.path.size()) ? c.capacity : c.path.size()));
        const int count = c.merge(path.data(), static_cast<int>(c.path.size()), c.capacity, c.visited.data(),
                                  static_cast<int>(c.visited.size()));
        // Entries past the returned count are leftovers and must not take part in the comparison.
        path.resize(static_cast<std::size_t>(count));
        EXPECT_EQ(path, c.expected) << c.name;
    }
}

TEST(PathCorridor, CornersShortcutsConnectionsAndMoves)
{
    // A row of five unit quads with a connection from quad 1 to quad 3.
    NavWriterTile tile = NavQuadGridTile(5, 1, 1.0f, 0, 0);
    // The connection is stored after the five ground quads, which makes it polygon 5, and Quad(5)
    // finds it below.
    NavWriterOffMeshConnection jump;
    VectorSet(jump.start, 1.5f, 0.0f, 0.5f);
    VectorSet(jump.end, 3.5f, 0.0f, 0.5f);
    tile.offMeshConnections = {jump};
    CorridorWorld w(tile);
    PathCorridor& c = w.corridor;
    // The corridor remembers the mesh's change counter; IsStale at the end of this test relies on
    // that stamp.
    EXPECT_EQ(c.GetStamp(), w.mesh->GetChangeCounter());
    const float start[3] = {0.5f, 0.0f, 0.5f};
    c.Reset(w.Quad(0), start);
    EXPECT_EQ(c.GetPathCount(), 1);
    // Standing on the only corner: none.
    float corners[4 * 3];
    std::uint8_t flags[4];
    PolyRef polys[4];
    EXPECT_EQ(c.FindCorners(corners, flags, polys, 4, w.query, &w.filter), 0);

    const PolyRef row[] = {w.Quad(0), w.Quad(1), w.Quad(2), w.Quad(3), w.Quad(4)};
    const float target[3] = {4.5f, 0.0f, 0.5f};
    // Only the target and the polygons are replaced; the position stays where Reset put it. So the
    // first polygon of a new corridor has to be the one the position stands in.
    c.SetCorridor(target, row, 5, false);
    EXPECT_EQ(c.GetFlags(), PathCorridor::kValid);
    // The row is straight and needs no turn, and the corner under the position is left out, so
    // only the target remains.
    ASSERT_EQ(c.FindCorners(corners, flags, polys, 4, w.query, &w.filter), 1);
    EXPECT_EQ(flags[0], kStraightPathEnd);
    // Moving back along the corridor trims the target's end.
    const float back[3] = {2.5f, 0.0f, 0.5f};
    // The target walks from quad 4 over 3 to 2, and merging that walk at the end cuts the path
    // after quad 2.
    c.MoveTargetPosition(back, w.query, &w.filter);
    EXPECT_EQ(w.Path(), (std::vector<PolyRef>{row[0], row[1], row[2]}));
    EXPECT_FLOAT_EQ(c.GetTarget()[0], 2.5f);
    // Walking forward drops the polygons left behind.
    const float ahead[3] = {1.6f, 0.0f, 0.5f};
    c.MovePosition(ahead, w.query, &w.filter);
    EXPECT_EQ(w.Path(), (std::vector<PolyRef>{row[1], row[2]}));
    EXPECT_FLOAT_EQ(c.GetPos()[0], 1.6f);

    // A visibility cast crossing one polygon changes nothing; one crossing several shortcuts.
    const PolyRef detour[] = {row[1], row[2], row[3], row[4]};
    c.SetCorridor(target, detour, 4, true);
    EXPECT_TRUE(c.IsPartial());
    // This is 0.05 ahead of the position at 1.6 and still inside quad 1, which spans x = 1 to 2.
    const float nearby[3] = {1.65f, 0.0f, 0.5f};
    c.OptimizePathVisibility(nearby, 0.05f, w.query, &w.filter);
    EXPECT_EQ(c.GetPathCount(), 4);

    // Over the connection at position 1 of [quad 1, connection, quad 3]: both removed.
    const PolyRef con = w.Quad(5);
    const PolyRef viaConnection[] = {row[1], con, row[3], row[4]};
    c.SetCorridor(target, viaConnection, 4, false);
    PolyRef refs[2];
    float from[3], to[3];
    ASSERT_TRUE(c.MoveOverOffMeshConnection(con, refs, from, to, w.query));
    // The two references are the polygon before the connection and the connection itself, while
    // the position jumps to the far end.
    EXPECT_EQ(refs[0], row[1]);
    EXPECT_EQ(refs[1], con);
    EXPECT_FLOAT_EQ(from[0], 1.5f);
    EXPECT_FLOAT_EQ(to[0], 3.5f);
    EXPECT_EQ(w.Path(), (std::vector<PolyRef>{row[3], row[4]}));
    EXPECT_FLOAT_EQ(c.GetPos()[0], 3.5f);
    // At the last position or absent: refused.
    const PolyRef endingOnIt[] = {row[0], row[1], con};
    c.SetCorridor(target, endingOnIt, 3, false);
    // With the connection last there is no polygon after it to land on.
    EXPECT_FALSE(c.MoveOverOffMeshConnection(con, refs, from, to, w.query));
    c.SetCorridor(target, row, 5, false);
    EXPECT_FALSE(c.MoveOverOffMeshConnection(con, refs, from, to, w.query));

    // The position jumps to the target, and only the last polygon is kept.
    c.CollapseToTarget();
    EXPECT_EQ(w.Path(), std::vector<PolyRef>{row[4]});
    EXPECT_FLOAT_EQ(c.GetPos()[0], 4.5f);
    // True marks the corridor stale at once, and false takes the mesh's current counter again.
    // Switching the connection off then changes the mesh, so the fresh stamp no longer matches.
    c.SetStamp(true);
    EXPECT_TRUE(c.IsStale());
    c.SetStamp(false);
    EXPECT_FALSE(c.IsStale());
    EXPECT_EQ(w.mesh->SetOffMeshConnectionActive(con, false), kNavSuccess);
    EXPECT_TRUE(c.IsStale());
}

TEST(LocalBoundary, SegmentsStaySortedAndTheNearestEightAreKept)
{
    LocalBoundary boundary;
    // A centre of FLT_MAX means that no update has taken place, or that the last one was given an
    // invalid polygon.
    EXPECT_EQ(boundary.GetCenter()[0], FLT_MAX);
    const float segment[6] = {0, 0, 0, 1, 0, 0};
    // The order makes the sorted insert work at the front (1 before 5), at the end (8) and in the
    // middle (3 between 1 and 5).
    for (float d : {5.0f, 1.0f, 8.0f, 3.0f, 2.0f, 7.0f, 4.0f, 6.0f})
        boundary.AddSegment(d, segment, 1);
    ASSERT_EQ(boundary.GetSegmentCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(boundary.GetSegment(i).d, static_cast<float>(i + 1));
    boundary.AddSegment(9.0f, segment, 1);
    EXPECT_EQ(boundary.GetSegment(7).d, 8.0f) << "a farther ninth is ignored";
    // 2.5 goes in after 1 and 2, at index 2; 3 to 7 move back one place and 8 falls out.
    boundary.AddSegment(2.5f, segment, 0);
    EXPECT_EQ(boundary.GetSegmentCount(), 8);
    EXPECT_EQ(boundary.GetSegment(2).d, 2.5f);
    EXPECT_EQ(boundary.GetSegment(2).wall, 0);
    EXPECT_EQ(boundary.GetSegment(7).d, 7.0f) << "the farthest pushed out";

    // Around a point near the grid's corner: the two outer walls, nearest first.
    NavWriterTile tile = NavQuadGridTile(4, 4, 1.0f, 0, 0);
    CorridorWorld w(tile);
    const float pos[3] = {0.3f, 0.0f, 0.6f};
    boundary.Update(w.Quad(0), pos, 1.0f, w.query, &w.filter);
    EXPECT_EQ(boundary.GetCenter()[0], 0.3f);
    ASSERT_GE(boundary.GetSegmentCount(), 2);
    // Distances are kept squared: the wall at x = 0 is 0.3 away, giving 0.09, and the one at z = 0
    // is 0.6 away, giving 0.36.
    EXPECT_NEAR(boundary.GetSegment(0).d, 0.09f, 1e-5f);
    EXPECT_EQ(boundary.GetSegment(0).wall, 1);
    for (int i = 1; i < boundary.GetSegmentCount(); ++i)
        EXPECT_LE(boundary.GetSegment(i - 1).d, boundary.GetSegment(i).d);
    // Reference 0 is no polygon, so the old segments are cleared instead of being kept for a place
    // that is no longer valid.
    boundary.Update(0, pos, 1.0f, w.query, &w.filter);
    EXPECT_EQ(boundary.GetSegmentCount(), 0);
    EXPECT_EQ(boundary.GetCenter()[0], FLT_MAX);
}
