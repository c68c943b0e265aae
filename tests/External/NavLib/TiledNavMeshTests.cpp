/*
 * Tests the tiled mesh itself: how references are packed, how a tile set blob is loaded or
 * refused, which links arise within and between tiles, and how off-mesh connections keep their
 * state. Fixtures write a tile set to bytes, LoadedNavMesh loads it, and the helpers read the
 * finished link lists back. CountingNavAlloc replaces the allocator for a scope, so that failure
 * cases can also prove that nothing stays allocated. The mesh must therefore be gone before the
 * live count is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/NavMath.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

namespace
{
// Counts every link once per direction, so an edge shared by two polygons adds 2. Empty slots have
// a null header and are passed over.
int NavTotalLinks(const TiledNavMesh& mesh)
{
    int total = 0;
    for (int t = 0; t < mesh.GetMaxTiles(); ++t)
    {
        const MeshTileSlot* tile = mesh.GetTile(t);
        if (tile->header == nullptr)
            continue;
        // A polygon's reference is its tile's base reference with the polygon index in the low
        // bits.
        for (int p = 0; p < tile->header->polyCount; ++p)
            total += static_cast<int>(NavLinksOf(mesh, mesh.GetPolyRefBase(tile) | static_cast<PolyRef>(p)).size());
    }
    return total;
}

bool NavHasLinkTo(const std::vector<NavMeshLink>& links, PolyRef target, int edge = -1)
{
    // A negative edge, the default, accepts a link on any edge; otherwise edge and target must
    // match on the same link.
    for (const NavMeshLink& link : links)
        if (link.ref == target && (edge < 0 || link.edge == edge))
            return true;
    return false;
}
} // namespace

TEST(TiledNavMesh, ReferencesParametersAndEmptySets)
{
    // No tiles: success, and no reference is valid.
    NavWriterTileSet none = NavTileSetOf(10.0f, {});
    LoadedNavMesh empty(none);
    EXPECT_EQ(empty.status, kNavSuccess);
    EXPECT_EQ(empty->GetTileCount(), 0);
    EXPECT_FALSE(empty->IsValidPolyRef(1));
    // Null outputs are accepted when only the validity of a reference is of interest.
    EXPECT_EQ(empty->GetTileAndPolyByRef(0, nullptr, nullptr), kNavFailure);

    // 22 bits of tile and polygon leave 10 for the salt; 23 are refused.
    const struct
    {
        // Salt gets the bits of the 32 that the tile and polygon numbers leave over. 3 tiles need
        // 2 bits and 5 polygons need 3, leaving 27; one tile and one polygon need none, and the
        // result is capped at 31.
        int maxTiles, maxPolys;
        NavStatus status;
        std::uint32_t salt;
    } params[] = {{1 << 11, 1 << 11, kNavSuccess, 10}, {1 << 12, 1 << 11, kNavFailure | kNavInvalidParam, 9},
                  {3, 5, kNavSuccess, 27}, {1, 1, kNavSuccess, 31}};
    for (const auto& p : params)
    {
        TiledNavMesh mesh;
        NavMeshParams np{};
        np.tileWidth = np.tileHeight = 1.0f;
        np.maxTiles = p.maxTiles;
        np.maxPolys = p.maxPolys;
        EXPECT_EQ(mesh.Init(np, 4), p.status) << p.maxTiles << " " << p.maxPolys;
        // The salt width can be read even after a refused init, which is why the failing row
        // expects 9.
        EXPECT_EQ(mesh.GetSaltBits(), p.salt);
    }

    NavWriterTileSet set = NavTileSetOf(10.0f, {NavQuadGridTile(3, 3, 1.0f, 0, 0), NavQuadGridTile(2, 2, 5.0f, 10, 0)});
    set.tiles[1].x = 1;
    set.tiles[1].salt = 5;
    LoadedNavMesh mesh(set);
    ASSERT_EQ(mesh.status, kNavSuccess);
    EXPECT_EQ(mesh->GetTileBits(), 2u);
    EXPECT_EQ(mesh->GetPolyBits(), 8u);
    const PolyRef second = NavPolyRefAt(*mesh.mesh, 1, 0, 3);
    // From the low end: 8 bits of polygon, 2 bits of tile, then the salt. Polygon 3 in slot 1 with
    // salt 5 is 5120 + 256 + 3 = 5379.
    EXPECT_EQ(second, (5u << 10) | (1u << 8) | 3u);
    std::uint32_t salt, tile, poly;
    mesh->DecodePolyRef(second, salt, tile, poly);
    EXPECT_EQ(salt, 5u);
    EXPECT_EQ(tile, 1u);
    EXPECT_EQ(poly, 3u);
    EXPECT_TRUE(mesh->IsValidPolyRef(second));
    const struct
    {
        // Reference 0 gives a bare failure, while a non-zero one that matches nothing also gets
        // the invalid parameter bit.
        PolyRef ref;
        NavStatus status;
    } refs[] = {{0, kNavFailure},
                {second, kNavSuccess},
                {(4u << 10) | (1u << 8) | 3u, kNavFailure | kNavInvalidParam}, // stale salt
                {(5u << 10) | (1u << 8) | 4u, kNavFailure | kNavInvalidParam}, // beyond the polygons
                {(1u << 10) | (3u << 8), kNavFailure | kNavInvalidParam}};     // empty slot (capacity 2)
    for (const auto& r : refs)
        EXPECT_EQ(mesh->GetTileAndPolyByRef(r.ref, nullptr, nullptr), r.status) << std::hex << r.ref;
    EXPECT_EQ(mesh->GetPolyRefBase(nullptr), 0u);
    int tx = 0, ty = 0;
    const float pos[3] = {15.0f, 0.0f, -0.5f};
    mesh->CalcTileLoc(pos, &tx, &ty);
    // Cells are 10 wide and the division rounds down, so 15 gives 1 and -0.5 gives -1 instead of
    // 0.
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(ty, -1);
    MeshTileSlot* found[4];
    EXPECT_EQ(mesh->GetTilesAt(1, 0, found, 4), 1);
    // Side 0 looks toward larger x and side 4 back toward smaller x, so the two tiles find each
    // other.
    EXPECT_EQ(mesh->GetNeighbourTilesAt(0, 0, 0, found, 4), 1);
    EXPECT_EQ(found[0], mesh->GetTileAt(1, 0, 0));
    EXPECT_EQ(mesh->GetNeighbourTilesAt(1, 0, 4, found, 4), 1);
    EXPECT_EQ(mesh->GetNeighbourTilesAt(0, 0, 2, found, 4), 0);
}

TEST(TiledNavMesh, RecordsSlotsAndAllocationFailures)
{
    NavWriterTileSet set = NavTileSetOf(10.0f, {NavQuadGridTile(2, 2, 1.0f, 0, 0), NavQuadGridTile(2, 2, 1.0f, 10, 0)});
    set.tiles[1].x = 1;
    // The blob starts with 40 bytes of header. Each record then has a 4-byte reference, a 4-byte
    // size and that many bytes of tile data.
    std::vector<std::uint8_t> blob = WriteNavMeshTileSet(set);
    // The second record names the first one's slot, which is no longer free.
    std::vector<std::uint8_t> twice = blob;
    std::uint32_t firstRef;
    std::memcpy(&firstRef, blob.data() + 40, 4);
    std::int32_t firstSize;
    std::memcpy(&firstSize, blob.data() + 44, 4);
    // The second record begins after the header, the first record's 8 bytes and its data.
    // Overwriting its reference makes both records ask for one slot.
    std::memcpy(twice.data() + 40 + 8 + firstSize, &firstRef, 4);
    {
        CountingNavAlloc counting;
        {
            // The inner scope destroys the mesh while the counting allocator is still in place, so
            // the live count below covers the cleanup too.
            LoadedNavMesh reused(twice);
            EXPECT_EQ(reused.status, kNavFailure | kNavOutOfMemory);
        }
        EXPECT_EQ(CountingNavAlloc::live, 0) << "the refused tile's copy is freed";
    }
    // A record of reference 0 is skipped with its bytes.
    std::vector<std::uint8_t> skipped = blob;
    std::memset(skipped.data() + 40, 0, 4);
    LoadedNavMesh one(skipped);
    EXPECT_EQ(one.status, kNavSuccess);
    EXPECT_EQ(one->GetTileAt(0, 0, 0), nullptr);
    // The second tile still loads, which shows that the reader moved on by the full size of the
    // skipped record.
    EXPECT_NE(one->GetTileAt(1, 0, 0), nullptr);
    // The count still reads 2 although only one tile was added.
    EXPECT_EQ(one->GetTileCount(), 2);

    // Every allocation in turn fails: an out-of-memory status, and nothing is left behind.
    int allocations = 0;
    {
        // Without an argument the allocator only counts; the total sets the range of the failure
        // loop below.
        CountingNavAlloc counting;
        LoadedNavMesh whole(blob);
        EXPECT_EQ(whole.status, kNavSuccess);
        allocations = CountingNavAlloc::calls;
    }
    // Each round makes allocation number fail, counted from 0, the one that returns nothing. This
    // reaches every cleanup path of the loader without knowing its order of allocations.
    for (int fail = 0; fail < allocations; ++fail)
    {
        CountingNavAlloc counting(fail);
        {
            TiledNavMesh* mesh = TiledNavMesh::Create();
            // The mesh object itself is the first allocation, so this branch belongs to round 0
            // alone.
            if (mesh == nullptr)
            {
                EXPECT_EQ(fail, 0);
                continue;
            }
            EXPECT_EQ(mesh->InitFromTileSet(blob.data(), blob.size()), kNavFailure | kNavOutOfMemory) << fail;
            // A failed init still leaves a mesh object that has to be destroyed.
            TiledNavMesh::Destroy(mesh);
        }
        EXPECT_EQ(CountingNavAlloc::live, 0) << fail;
    }
}

TEST(TiledNavMesh, InternalAndNeighbourLinks)
{
    // A 3 x 3 grid in one tile: each of the 12 inner edges linked both ways, no border links.
    LoadedNavMesh grid(NavTileSetOf(3.0f, {NavQuadGridTile(3, 3, 1.0f, 0, 0)}));
    ASSERT_EQ(grid.status, kNavSuccess);
    EXPECT_EQ(NavTotalLinks(*grid.mesh), 24);
    // Quad 4 (the centre) has its four neighbours 1, 3, 5, 7 across its edges 3, 0, 2, 1.
    const std::vector<NavMeshLink> centre = NavLinksOf(*grid.mesh, NavPolyRefAt(*grid.mesh, 0, 0, 4));
    ASSERT_EQ(centre.size(), 4u);
    // From edge to neighbour: edge 0 faces smaller x, 1 larger z, 2 larger x and 3 smaller z. The
    // checks further down use the same numbering.
    const std::map<int, int> acrossEdge = {{0, 3}, {1, 7}, {2, 5}, {3, 1}};
    for (const NavMeshLink& link : centre)
    {
        EXPECT_EQ(link.ref, NavPolyRefAt(*grid.mesh, 0, 0, acrossEdge.at(link.edge))) << int(link.edge);
        // Links inside a tile join whole edges, so they carry no border side and an empty range.
        EXPECT_EQ(link.side, kNavSideInside);
        EXPECT_EQ(link.bmin, 0);
        EXPECT_EQ(link.bmax, 0);
    }
    // Pushed at the front, edges walked from the last: the list starts with edge 0.
    EXPECT_EQ(centre.front().edge, 0);

    // One link short of the pool: exactly one is not made.
    NavWriterTileSet shortSet = NavTileSetOf(3.0f, {NavQuadGridTile(3, 3, 1.0f, 0, 0)});
    // The grid needs 24 links. Running out of them does not fail the load; the mesh simply ends up
    // with one link fewer.
    shortSet.tiles[0].linkCount = 23;
    LoadedNavMesh shortPool(shortSet);
    ASSERT_EQ(shortPool.status, kNavSuccess);
    EXPECT_EQ(NavTotalLinks(*shortPool.mesh), 23);

    // Two tiles side by side, the right one's quad covering only half of the shared border;
    // a third tile above, higher than the climb.
    NavWriterTile left = NavQuadGridTile(1, 1, 10.0f, 0, 0);
    NavWriterTile right = NavQuadGridTile(1, 1, 10.0f, 10, 0);
    right.x = 1;
    // Steps over whole vertices of three floats and changes only z.
    for (std::size_t v = 0; v < right.verts.size(); v += 3)
        right.verts[v + 2] = right.verts[v + 2] * 0.5f + 5.0f; // z 5 .. 10
    NavWriterTile high = NavQuadGridTile(1, 1, 10.0f, 0, 10, 2.0f);
    high.y = 1;
    // At height 0.5 this tile is within reach of the right one, while the tile at 2.0 is out of
    // reach of the left one.
    NavWriterTile level = NavQuadGridTile(1, 1, 10.0f, 10, 10, 0.5f);
    level.x = 1;
    level.y = 1;
    LoadedNavMesh tiles(NavTileSetOf(10.0f, {left, right, high, level}));
    ASSERT_EQ(tiles.status, kNavSuccess);
    const PolyRef leftRef = NavPolyRefAt(*tiles.mesh, 0, 0, 0), rightRef = NavPolyRefAt(*tiles.mesh, 1, 0, 0);
    const PolyRef highRef = NavPolyRefAt(*tiles.mesh, 0, 1, 0), levelRef = NavPolyRefAt(*tiles.mesh, 1, 1, 0);
    const std::vector<NavMeshLink> fromLeft = NavLinksOf(*tiles.mesh, leftRef);
    ASSERT_EQ(fromLeft.size(), 1u) << "only toward the right tile";
    EXPECT_EQ(fromLeft[0].ref, rightRef);
    // Edge 2 of the left quad faces larger x, where the right tile lies; that direction is side 0.
    EXPECT_EQ(fromLeft[0].edge, 2);
    EXPECT_EQ(fromLeft[0].side, 0);
    // The left edge runs from z 10 to z 0; the shared part is z 5 .. 10.
    EXPECT_EQ(fromLeft[0].bmin, 0);
    // The shared part is the first half of the edge. The range is stored in bytes, and half of
    // 255, cut to a whole number, is 127.
    EXPECT_EQ(fromLeft[0].bmax, 127);
    const std::vector<NavMeshLink> fromRight = NavLinksOf(*tiles.mesh, rightRef);
    ASSERT_EQ(fromRight.size(), 2u);
    EXPECT_TRUE(NavHasLinkTo(fromRight, leftRef, 0));
    EXPECT_TRUE(NavHasLinkTo(fromRight, levelRef, 1));
    for (const NavMeshLink& link : fromRight)
        if (link.ref == leftRef)
        {
            // Seen from the right tile the same border is side 4, and its shorter edge is covered
            // in full, hence 0 to 255.
            EXPECT_EQ(link.side, 4);
            EXPECT_EQ(link.bmin, 0);
            EXPECT_EQ(link.bmax, 255);
        }
    // The slab test allows twice the climb (0.9) either way: 2 units above stays apart, 0.5 links.
    EXPECT_TRUE(NavLinksOf(*tiles.mesh, highRef).empty() ||
                !NavHasLinkTo(NavLinksOf(*tiles.mesh, highRef), leftRef));
    // The high quad may still have links of its own, since the level one is only 1.5 below it.
    // That is why only the target is checked, not an empty list.
    EXPECT_FALSE(NavHasLinkTo(NavLinksOf(*tiles.mesh, leftRef), highRef));
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*tiles.mesh, levelRef), rightRef));

    // Queries in a tile answer alike with and without a BV tree.
    for (bool bv : {true, false})
    {
        NavWriterTileSet set = NavTileSetOf(3.0f, {NavQuadGridTile(3, 3, 1.0f, 0, 0)});
        set.tiles[0].bvTree = bv;
        LoadedNavMesh mesh(set);
        ASSERT_EQ(mesh.status, kNavSuccess);
        const MeshTileSlot* tile = mesh->GetTileAt(0, 0, 0);
        EXPECT_EQ(tile->bvTree != nullptr, bv);
        // The box lies in the row z 1..2 and spans the quads from x 1 to 3, which are 4 and 5.
        // Quads 0 and 8 are well clear of it.
        const float qmin[3] = {1.2f, -1.0f, 1.2f}, qmax[3] = {2.5f, 1.0f, 1.8f};
        PolyRef found[16];
        const int n = mesh->QueryPolygonsInTile(tile, qmin, qmax, found, 16);
        // Collected in a set, because the two ways of searching need not return the polygons in
        // the same order.
        std::set<std::uint32_t> polys;
        for (int i = 0; i < n; ++i)
            polys.insert(mesh->DecodePolyIdPoly(found[i]));
        EXPECT_TRUE(polys.count(4) && polys.count(5)) << bv;
        EXPECT_FALSE(polys.count(0) || polys.count(8)) << bv;
        const float centre[3] = {2.5f, 0.3f, 0.5f}, extents[3] = {1.0f, 1.0f, 1.0f};
        float nearest[3];
        // The point hovers 0.3 above quad 2; the nearest point is dropped onto the surface at
        // height 0.
        EXPECT_EQ(mesh->DecodePolyIdPoly(mesh->FindNearestPolyInTile(tile, centre, extents, nearest)), 2u) << bv;
        EXPECT_FLOAT_EQ(nearest[1], 0.0f);
        // A box beyond the tile finds nothing, with or without a tree (clamped to the tile, the
        // tree walk would report the border polygons).
        const float far[3] = {20.0f, 0.0f, 20.0f};
        EXPECT_EQ(mesh->FindNearestPolyInTile(tile, far, extents, nearest), 0u) << bv;
    }
}

TEST(TiledNavMesh, OffMeshConnectionsLinkAndKeepTheirState)
{
    // In-tile connections from quad 0 to quad 8, one each way and one one-way; one ending in the
    // neighbour tile; one to a second layer of the same cell.
    NavWriterTile base = NavQuadGridTile(3, 3, 1.0f, 0, 0);
    NavWriterOffMeshConnection both;
    VectorSet(both.start, 0.5f, 0.2f, 0.5f);
    VectorSet(both.end, 2.5f, 0.2f, 2.5f);
    NavWriterOffMeshConnection oneWay = both;
    oneWay.bidirectional = false;
    oneWay.linkType = 7;
    NavWriterOffMeshConnection across = both;
    // Cell x 3..4, z 1..2 is the first quad of the second row in the right tile, its polygon 3.
    VectorSet(across.end, 3.5f, 0.0f, 1.5f);
    NavWriterOffMeshConnection upstairs = both;
    VectorSet(upstairs.end, 1.5f, 5.0f, 1.5f);
    // The order matters: after nine ground quads these become polygons 9, 10, 11 and 12, which the
    // references below rely on.
    base.offMeshConnections = {both, oneWay, across, upstairs};
    NavWriterTile right = NavQuadGridTile(3, 3, 1.0f, 3, 0);
    right.x = 1;
    NavWriterTile floor2 = NavQuadGridTile(3, 3, 1.0f, 0, 0, 5.0f);
    floor2.layer = 1;
    LoadedNavMesh mesh(NavTileSetOf(3.0f, {base, right, floor2}));
    ASSERT_EQ(mesh.status, kNavSuccess);
    const PolyRef q0 = NavPolyRefAt(*mesh.mesh, 0, 0, 0), q8 = NavPolyRefAt(*mesh.mesh, 0, 0, 8);
    const PolyRef con0 = NavPolyRefAt(*mesh.mesh, 0, 0, 9), con1 = NavPolyRefAt(*mesh.mesh, 0, 0, 10);
    const PolyRef con2 = NavPolyRefAt(*mesh.mesh, 0, 0, 11), con3 = NavPolyRefAt(*mesh.mesh, 0, 0, 12);
    // On the connection's own links, edge 0 leads to the polygon at its start and edge 1 to the
    // one at its end.
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, con0), q0, 0));
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, con0), q8, 1));
    // A link from the ground to a connection leaves from inside the polygon and not through an
    // edge, which 0xFF expresses.
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, q0), con0, 0xFF));
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, q8), con0, 0xFF)) << "bidirectional: back link at the end";
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, q0), con1, 0xFF));
    EXPECT_FALSE(NavHasLinkTo(NavLinksOf(*mesh.mesh, q8), con1)) << "one way: none at the end";
    // The end in the neighbour tile's quad 3 (x 3.5, z 1.5), with that side.
    const PolyRef rightQ3 = NavPolyRefAt(*mesh.mesh, 1, 0, 3);
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, con2), rightQ3, 1));
    for (const NavMeshLink& link : NavLinksOf(*mesh.mesh, con2))
        if (link.edge == 1)
        {
            // The neighbour lies toward larger x, so the link records side 0.
            EXPECT_EQ(link.side, 0);
        }
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, rightQ3), con2, 0xFF));
    // The end on the second layer.
    const PolyRef upperQ4 = NavPolyRefAt(*mesh.mesh, 0, 0, 4, 1);
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, con3), upperQ4, 1));
    EXPECT_TRUE(NavHasLinkTo(NavLinksOf(*mesh.mesh, upperQ4), con3, 0xFF));

    // End points in travel order, and the vertex moved onto the mesh.
    float start[3], end[3];
    ASSERT_EQ(mesh->GetOffMeshConnectionPolyEndPoints(q0, con0, start, end), kNavSuccess);
    EXPECT_FLOAT_EQ(start[0], 0.5f);
    // The connection was written at height 0.2; linking moved its end onto the surface at 0.
    EXPECT_FLOAT_EQ(start[1], 0.0f);
    EXPECT_FLOAT_EQ(end[0], 2.5f);
    // Coming from the polygon at the far end swaps the two points, so start is where the traveller
    // enters.
    ASSERT_EQ(mesh->GetOffMeshConnectionPolyEndPoints(q8, con0, start, end), kNavSuccess);
    EXPECT_FLOAT_EQ(start[0], 2.5f);
    // The second reference is a ground quad, so there is no connection to describe.
    EXPECT_EQ(mesh->GetOffMeshConnectionPolyEndPoints(q0, q8, start, end), kNavFailure);

    // State: active from the bake; setting it again fails and keeps the counter.
    std::uint16_t flags = 0, type = 0;
    ASSERT_EQ(mesh->GetOffMeshConnectionFlags(con1, &flags), kNavSuccess);
    EXPECT_EQ(flags, kOffMeshActive);
    ASSERT_EQ(mesh->GetOffMeshConnectionLinkType(con1, &type), kNavSuccess);
    EXPECT_EQ(type, 7);
    // The counter starts at 1 and moves only with changes that can alter paths, such as activity
    // and cost. Occupation leaves it alone.
    EXPECT_EQ(mesh->GetChangeCounter(), 1u);
    EXPECT_EQ(mesh->SetOffMeshConnectionActive(con1, true), kNavFailure);
    EXPECT_EQ(mesh->GetChangeCounter(), 1u);
    EXPECT_EQ(mesh->SetOffMeshConnectionActive(con1, false), kNavSuccess);
    EXPECT_EQ(mesh->GetChangeCounter(), 2u);
    EXPECT_EQ(mesh->SetOffMeshConnectionOccupied(con1, true), kNavSuccess);
    mesh->GetOffMeshConnectionFlags(con1, &flags);
    // Active was cleared above, so occupied is the only flag left.
    EXPECT_EQ(flags, kOffMeshOccupied);
    EXPECT_EQ(mesh->GetChangeCounter(), 2u);
    mesh->SetChangeCounterForTest(0xFFFFFFFFu);
    EXPECT_EQ(mesh->SetOffMeshConnectionActive(con1, true), kNavSuccess);
    // Counting past the maximum skips 0 and continues at 1.
    EXPECT_EQ(mesh->GetChangeCounter(), 1u);
    // User ids and cost overrides.
    std::uint32_t id = 0;
    // Until an id has been set, the getter answers with this status and not with success.
    EXPECT_EQ(mesh->GetOffMeshConnectionUserId(con0, &id), 0x80000080u);
    EXPECT_EQ(mesh->SetOffMeshConnectionUserId(con0, 42), kNavSuccess);
    EXPECT_EQ(mesh->GetOffMeshConnectionUserId(con0, &id), kNavSuccess);
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(mesh->SetOffMeshConnectionCostOverride(con0, 3.0f), kNavSuccess);
    EXPECT_EQ(mesh->GetChangeCounter(), 2u);
    // Setting the same value again changes nothing, so it fails, like switching on an active
    // connection.
    EXPECT_EQ(mesh->SetOffMeshConnectionCostOverride(con0, 3.0f), kNavFailure);
    mesh->GetOffMeshConnectionFlags(con0, &flags);
    EXPECT_TRUE(flags & kOffMeshCostOverride);
    // A negative cost removes the override: it is stored as -1 whatever was passed, and the flag
    // is cleared.
    EXPECT_EQ(mesh->SetOffMeshConnectionCostOverride(con0, -5.0f), kNavSuccess);
    EXPECT_EQ(mesh->GetOffMeshConnectionByRef(con0)->costOverride, -1.0f);
    mesh->GetOffMeshConnectionFlags(con0, &flags);
    EXPECT_FALSE(flags & kOffMeshCostOverride);
    // Ground polygons and bad references are no connections.
    for (PolyRef ref : {q0, PolyRef{0}, con0 + 100})
    {
        // The three references are a ground quad, 0, and a polygon index beyond the 13 that this
        // tile has.
        EXPECT_EQ(mesh->SetOffMeshConnectionActive(ref, false), kNavFailure);
        EXPECT_EQ(mesh->SetOffMeshConnectionUserId(ref, 1), kNavFailure);
        EXPECT_EQ(mesh->GetOffMeshConnectionUserId(ref, &id), kNavFailure);
        EXPECT_EQ(mesh->SetOffMeshConnectionCostOverride(ref, 1.0f), kNavFailure);
        EXPECT_EQ(mesh->GetOffMeshConnectionFlags(ref, &flags), kNavFailure);
    }
}

TEST(TiledNavMesh, MalformedTileSetsAreRefusedWhole)
{
    // The valid set contains a connection, a detail mesh and a second tile, so that the variants
    // have each of these sections to damage.
    NavWriterTile tile = NavQuadGridTile(3, 3, 1.0f, 0, 0);
    NavWriterOffMeshConnection con;
    VectorSet(con.start, 0.5f, 0.0f, 0.5f);
    VectorSet(con.end, 2.5f, 0.0f, 2.5f);
    tile.offMeshConnections = {con};
    tile.polys[4].detailVerts = {1.5f, 0.1f, 1.5f};
    tile.polys[4].detailTris = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    NavWriterTile second = NavQuadGridTile(3, 3, 1.0f, 3, 0);
    second.x = 1;
    const std::vector<std::uint8_t> valid = WriteNavMeshTileSet(NavTileSetOf(3.0f, {tile, second}));
    // Confirms that the undamaged bytes load; otherwise the refusals below would prove nothing.
    ASSERT_EQ(LoadedNavMesh(valid).status, kNavSuccess);
    const std::vector<NavMalformedTileSet> variants = MakeMalformedNavMeshTileSets(valid);
    // Guards against a shrunken list, with which the loop would pass while checking little.
    EXPECT_GT(variants.size(), 25u);
    for (const NavMalformedTileSet& variant : variants)
    {
        CountingNavAlloc counting;
        {
            LoadedNavMesh mesh(variant.bytes);
            EXPECT_EQ(mesh.status, variant.expected) << variant.name;
        }
        // A refusal halfway through loading must also release the tiles that were already added.
        EXPECT_EQ(CountingNavAlloc::live, 0) << variant.name;
    }
    // Cut short anywhere: refused, never read past the end.
    for (std::size_t length = 0; length < valid.size(); length += 7)
    {
        TiledNavMesh* mesh = TiledNavMesh::Create();
        // Any failure status will do, because the check that trips depends on where the cut falls.
        // Steps of 7 place cuts both on and inside four-byte fields.
        EXPECT_TRUE(NavStatusFailed(mesh->InitFromTileSet(valid.data(), length))) << length;
        TiledNavMesh::Destroy(mesh);
    }
}
