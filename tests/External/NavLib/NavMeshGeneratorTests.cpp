/*
 * Generates navigation meshes from height functions, loads them and checks the result through the
 * mesh and its query. Uniform ramps show which slopes keep their cells and how the cells are
 * linked; a bumpy field of four tiles then shows that surface heights and paths work across tile
 * borders. The data goes from the height field through the generated tile set into the loaded
 * mesh, and only then to the query.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "tests/External/NavLib/NavMeshFixtures.h"
#include "tools/DataBuilder/NavMeshGenerator.h"

TEST(NavMeshGenerator, CellsBySlopeAndTheirLinks)
{
    // One 32 x 32 tile: 256 cells of 2 units; a ramp keeps its cells up to 40 degrees.
    const struct
    {
        // The slope is the same everywhere on a ramp, so either all cells stay or none do. The
        // angles 39 and 41 lie on either side of the limit.
        float degrees;
        size_t polygons;
    } ramps[] = {{0.0f, 256}, {39.0f, 256}, {41.0f, 0}};
    for (const auto& ramp : ramps)
    {
        NavHeightField field;
        const float rise = std::tan(ramp.degrees * 3.14159265358979f / 180.0f);
        field.height = [rise](float x, float) { return x * rise; };
        field.sizeX = field.sizeZ = 32.0f;
        const NavWriterTileSet set = GenerateNavMeshTileSet(field);
        ASSERT_EQ(set.tiles.size(), 1u);
        EXPECT_EQ(set.tiles[0].polys.size(), ramp.polygons) << ramp.degrees;
        // A ramp that is too steep still yields its tile, but with no polygons there are no links
        // to count.
        if (ramp.polygons == 0)
            continue;
        LoadedNavMesh mesh(set);
        ASSERT_EQ(mesh.status, kNavSuccess);
        // Every inner edge of the 16 x 16 grid, both ways; nothing at the tile's border.
        int links = 0;
        for (int p = 0; p < 256; ++p)
            links += static_cast<int>(NavLinksOf(*mesh.mesh, NavPolyRefAt(*mesh.mesh, 0, 0, p)).size());
        // Each of the 16 rows has 15 inner edges, the columns have as many, and each edge is
        // linked from both sides: 2 * 2 * 16 * 15 = 960. A missing neighbour or a link at the
        // outer border would change the sum.
        EXPECT_EQ(links, 2 * 2 * 16 * 15) << ramp.degrees;
        const MeshTileSlot* tile = mesh->GetTileAt(0, 0, 0);
        EXPECT_EQ(tile->header->walkableHeight, 2.0f);
        EXPECT_EQ(tile->header->walkableRadius, 0.5f);
        EXPECT_EQ(tile->header->walkableClimb, 0.9f);
        EXPECT_NE(tile->bvTree, nullptr);
    }

    // A bump in the middle of a 2 x 2-tile field: the detail vertex at each cell's centre gives
    // heights between the corners, and a path crosses the tiles.
    NavHeightField field;
    field.height = [](float x, float z) { return 0.5f * std::sin(x * 0.1f) * std::cos(z * 0.1f); };
    field.sizeX = field.sizeZ = 64.0f;
    const NavWriterTileSet set = GenerateNavMeshTileSet(field);
    ASSERT_EQ(set.tiles.size(), 4u);
    LoadedNavMesh mesh(set);
    ASSERT_EQ(mesh.status, kNavSuccess);
    NavMeshQuery* query = NavMeshQuery::Create();
    ASSERT_EQ(query->Init(mesh.mesh, 2048), kNavSuccess);
    QueryFilter filter;
    const float start[3] = {3.0f, 0.0f, 3.0f}, end[3] = {61.0f, 0.0f, 61.0f}, extents[3] = {2.0f, 4.0f, 2.0f};
    PolyRef startRef = 0, endRef = 0;
    float nearest[3];
    ASSERT_EQ(query->FindNearestPoly(start, extents, &filter, &startRef, nearest), kNavSuccess);
    // The search starts at height 0, but the surface at (3, 3) is about 0.14 high, so returning
    // the input height would fail.
    EXPECT_NEAR(nearest[1], field.height(3.0f, 3.0f), 0.05f);
    ASSERT_EQ(query->FindNearestPoly(end, extents, &filter, &endRef, nullptr), kNavSuccess);
    // The sliced search has a fixed order: start it, update while it is in progress, here by up to
    // 64 iterations a call, and then fetch the path.
    NavStatus status = query->InitSlicedFindPath(startRef, endRef, start, end, &filter);
    while (NavStatusInProgress(status))
        status = query->UpdateSlicedFindPath(64, nullptr);
    PolyRef path[256];
    int count = 0;
    EXPECT_EQ(query->FinalizeSlicedFindPath(path, &count, 256), kNavSuccess);
    float corners[16 * 3];
    int cornerCount = 0;
    EXPECT_EQ(query->FindStraightPath(start, end, path, count, corners, nullptr, nullptr, &cornerCount, 16), kNavSuccess);
    // The two corners are the start and the end themselves; a turn at a tile border would add
    // another.
    EXPECT_EQ(cornerCount, 2) << "open ground: a straight line";
    NavMeshQuery::Destroy(query);
}
