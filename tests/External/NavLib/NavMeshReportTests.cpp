/*
 * Checks the demo terrain's navigation mesh from end to end: its shape round the mesa at (64, 64),
 * a path from one side to the other, and a crowd crossing. The tile set is loaded into a mesh, a
 * query finds the polygon route and its corners, and the crowd run then uses the same mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "tests/External/NavLib/NavMeshFixtures.h"
#include "tools/DataBuilder/NavMeshReport.h"

TEST(NavMeshReport, DemoTerrainMeshGoesAroundTheMesa)
{
    const NavWriterTileSet set = DemoTerrainNavMeshTileSet();
    ASSERT_EQ(set.tiles.size(), 16u);
    // No walkable cell on the mesa's steep flank.
    for (const NavWriterTile& tile : set.tiles)
        for (const NavWriterPolygon& poly : tile.polys)
        {
            // Measures from the first detail vertex, so the loop relies on each polygon having
            // one.
            const float r = std::hypot(poly.detailVerts[0] - 64.0f, poly.detailVerts[2] - 64.0f);
            EXPECT_FALSE(r >= 12.5f && r <= 13.5f) << poly.detailVerts[0] << " " << poly.detailVerts[2];
        }
    LoadedNavMesh mesh(set);
    ASSERT_EQ(mesh.status, kNavSuccess);
    NavMeshQuery* query = NavMeshQuery::Create();
    ASSERT_EQ(query->Init(mesh.mesh, 2048), kNavSuccess);
    QueryFilter filter;
    // The points are 80 apart and the straight line between them passes through the mesa's centre,
    // which forces a detour.
    const float start[3] = {24.0f, DemoTerrainWorldHeight(24.0f, 64.0f), 64.0f};
    const float end[3] = {104.0f, DemoTerrainWorldHeight(104.0f, 64.0f), 64.0f};
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    PolyRef startRef = 0, endRef = 0;
    ASSERT_EQ(query->FindNearestPoly(start, extents, &filter, &startRef, nullptr), kNavSuccess);
    ASSERT_EQ(query->FindNearestPoly(end, extents, &filter, &endRef, nullptr), kNavSuccess);
    NavStatus status = query->InitSlicedFindPath(startRef, endRef, start, end, &filter);
    while (NavStatusInProgress(status))
        status = query->UpdateSlicedFindPath(256, nullptr);
    std::vector<PolyRef> path(1024);
    int count = 0;
    // Equality with plain success also rules out a partial path.
    ASSERT_EQ(query->FinalizeSlicedFindPath(path.data(), &count, 1024), kNavSuccess);
    std::vector<float> corners(64 * 3);
    int cornerCount = 0;
    ASSERT_EQ(query->FindStraightPath(start, end, path.data(), count, corners.data(), nullptr, nullptr, &cornerCount, 64),
              kNavSuccess);
    float length = 0.0f;
    for (int i = 0; i < cornerCount; ++i)
    {
        const float* c = &corners[static_cast<std::size_t>(i) * 3];
        EXPECT_GT(std::hypot(c[0] - 64.0f, c[2] - 64.0f), 12.0f) << i;
        // The first corner has no predecessor; c - 3 would point before the buffer.
        if (i > 0)
            length += VectorDist(c - 3, c);
    }
    // A taut line round a circle of radius 12 measures about 83.6, so 82 leaves a little slack.
    EXPECT_GT(length, 82.0f);
    EXPECT_GT(cornerCount, 2);
    NavMeshQuery::Destroy(query);

    // Eight agents cross it side by side, every one on the mesh after every step.
    const DemoCrowdCrossing crossing = RunDemoCrowdCrossing(mesh.mesh);
    EXPECT_TRUE(crossing.ran);
    EXPECT_EQ(crossing.arrived, 8);
    EXPECT_EQ(crossing.offMesh, 0);
    EXPECT_LT(crossing.steps, 1800);
}
