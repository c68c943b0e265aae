#include "tools/DataBuilder/NavMeshReport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/NavMeshGenerator.h"

float DemoTerrainWorldHeight(float x, float z)
{
    // One sample per world unit: sample i along x, j along z.
    const float spacing = kDemoTerrainSize / static_cast<float>(kDemoTerrainResolution - 1);
    const float fx = std::clamp(x / spacing, 0.0f, static_cast<float>(kDemoTerrainResolution - 1));
    const float fz = std::clamp(z / spacing, 0.0f, static_cast<float>(kDemoTerrainResolution - 1));
    const int i = std::min(static_cast<int>(fx), kDemoTerrainResolution - 2);
    const int j = std::min(static_cast<int>(fz), kDemoTerrainResolution - 2);
    const float u = fx - static_cast<float>(i), v = fz - static_cast<float>(j);
    const float h = (DemoTerrainSampleHeight(i, j) * (1.0f - u) + DemoTerrainSampleHeight(i + 1, j) * u) * (1.0f - v) +
                    (DemoTerrainSampleHeight(i, j + 1) * (1.0f - u) + DemoTerrainSampleHeight(i + 1, j + 1) * u) * v;
    return h * kDemoTerrainHeight;
}

NavWriterTileSet DemoTerrainNavMeshTileSet()
{
    NavHeightField field;
    field.height = &DemoTerrainWorldHeight;
    field.sizeX = kDemoTerrainSize;
    field.sizeZ = kDemoTerrainSize;
    return GenerateNavMeshTileSet(field);
}

int RunNavMeshReport(std::FILE* out)
{
    const NavWriterTileSet set = DemoTerrainNavMeshTileSet();
    int polygons = 0, tilesX = 0, tilesZ = 0;
    for (const NavWriterTile& tile : set.tiles)
    {
        polygons += static_cast<int>(tile.polys.size());
        tilesX = std::max(tilesX, tile.x + 1);
        tilesZ = std::max(tilesZ, tile.y + 1);
    }
    const std::vector<std::uint8_t> blob = WriteNavMeshTileSet(set);
    TiledNavMesh* mesh = TiledNavMesh::Create();
    NavMeshQuery* query = NavMeshQuery::Create();
    int status = 1;
    NavStatus navStatus = mesh != nullptr ? mesh->InitFromTileSet(blob.data(), blob.size()) : kNavFailure;
    if (!NavStatusFailed(navStatus) && query != nullptr)
        navStatus = query->Init(mesh, 2048);
    if (NavStatusFailed(navStatus))
    {
        std::fprintf(out, "navmesh: the mesh does not load, status 0x%08X\n", navStatus);
    }
    else
    {
        QueryFilter filter;
        const float start[3] = {24.0f, DemoTerrainWorldHeight(24.0f, 64.0f), 64.0f};
        const float end[3] = {104.0f, DemoTerrainWorldHeight(104.0f, 64.0f), 64.0f};
        const float extents[3] = {2.0f, 4.0f, 2.0f};
        PolyRef startRef = 0, endRef = 0;
        query->FindNearestPoly(start, extents, &filter, &startRef, nullptr);
        query->FindNearestPoly(end, extents, &filter, &endRef, nullptr);
        navStatus = query->InitSlicedFindPath(startRef, endRef, start, end, &filter);
        while (NavStatusInProgress(navStatus))
            navStatus = query->UpdateSlicedFindPath(256, nullptr);
        std::vector<PolyRef> path(1024);
        int count = 0;
        if (!NavStatusFailed(navStatus))
            navStatus = query->FinalizeSlicedFindPath(path.data(), &count, static_cast<int>(path.size()));
        std::vector<float> corners(256 * 3);
        int cornerCount = 0;
        if (navStatus == kNavSuccess)
            navStatus = query->FindStraightPath(start, end, path.data(), count, corners.data(), nullptr, nullptr,
                                                &cornerCount, 256);
        if (navStatus != kNavSuccess)
        {
            std::fprintf(out, "navmesh: no complete path from (24, 64) to (104, 64), status 0x%08X\n", navStatus);
        }
        else
        {
            float length = 0.0f;
            for (int i = 1; i < cornerCount; ++i)
                length += VectorDist(&corners[static_cast<std::size_t>(i - 1) * 3], &corners[static_cast<std::size_t>(i) * 3]);
            std::fprintf(out, "navmesh: %d x %d tiles, %d polygons; path (24, 64) to (104, 64): %d corners, length %.2f\n",
                         tilesX, tilesZ, polygons, cornerCount, static_cast<double>(length));
            status = 0;
        }
    }
    NavMeshQuery::Destroy(query);
    TiledNavMesh::Destroy(mesh);
    return status;
}
