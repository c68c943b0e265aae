/*
 * Prints two reports on the demo terrain's navigation mesh. The first works in memory: the
 * generated tile set is written to bytes, loaded as a mesh, searched for a path and then crossed
 * by a crowd on that same mesh. The second sends the same bytes through a NavMesh object, a
 * temporary file and a persistent manager, and samples the ground height of what comes back. The
 * mesh and the path and crowd end points all take their heights from DemoTerrainWorldHeight, so
 * they agree with each other.
 */
#include "tools/DataBuilder/NavMeshReport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <cmath>
#include <vector>

#include "External/NavLib/Crowd/Source/Crowd.h"
#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/SerializedFileWriter.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/NavMeshGenerator.h"

// Blends the four samples around the point, first along x and then along z, and scales the result
// to world units. Points outside the terrain are clamped and get the height at its edge.
float DemoTerrainWorldHeight(float x, float z)
{
    // One sample per world unit: sample i along x, j along z.
    const float spacing = kDemoTerrainSize / static_cast<float>(kDemoTerrainResolution - 1);
    const float fx = std::clamp(x / spacing, 0.0f, static_cast<float>(kDemoTerrainResolution - 1));
    const float fz = std::clamp(z / spacing, 0.0f, static_cast<float>(kDemoTerrainResolution - 1));
    // The last cell starts at the second last sample, so i + 1 and j + 1 stay in range; at the far
    // edge u or v is then 1 and the blend gives the last sample itself.
    const int i = std::min(static_cast<int>(fx), kDemoTerrainResolution - 2);
    const int j = std::min(static_cast<int>(fz), kDemoTerrainResolution - 2);
    const float u = fx - static_cast<float>(i), v = fz - static_cast<float>(j);
    const float h = (DemoTerrainSampleHeight(i, j) * (1.0f - u) + DemoTerrainSampleHeight(i + 1, j) * u) * (1.0f - v) +
                    (DemoTerrainSampleHeight(i, j + 1) * (1.0f - u) + DemoTerrainSampleHeight(i + 1, j + 1) * u) * v;
    return h * kDemoTerrainHeight;
}

// The origin stays at 0 and the default settings apply: 16 cells of 2 units make a 32-unit tile,
// hence 128 / 32 = 4 tiles a side.
NavWriterTileSet DemoTerrainNavMeshTileSet()
{
    NavHeightField field;
    field.height = &DemoTerrainWorldHeight;
    field.sizeX = kDemoTerrainSize;
    field.sizeZ = kDemoTerrainSize;
    return GenerateNavMeshTileSet(field);
}

// Places all agents before the first step and returns with ran false if one of them or its target
// is refused; the counts then stay 0.
DemoCrowdCrossing RunDemoCrowdCrossing(TiledNavMesh* mesh)
{
    constexpr int kAgents = 8;
    // This is 60 seconds of simulated time. The straight way of 112 units takes 32 seconds at 3.5
    // units a second, about 960 steps, which leaves room for detours and waiting.
    constexpr int kMaxSteps = 1800;
    DemoCrowdCrossing crossing;
    Crowd crowd;
    if (!crowd.Init(kAgents, 0.5f, mesh, 100))
        return crossing;
    CrowdAgentParams params;
    params.radius = 0.5f;
    params.height = 2.0f;
    params.maxSpeed = 3.5f;
    params.maxAcceleration = 8.0f;
    params.obstacleAvoidanceType = 0;
    params.updateFlags = kCrowdSeparation | kCrowdOptimizeVisibility | kCrowdOptimizeTopology | kCrowdObstacleAvoidance;
    const NavMeshQuery* query = crowd.GetNavMeshQuery();
    QueryFilter filter;
    float targets[kAgents][3];
    int agents[kAgents];
    for (int k = 0; k < kAgents; ++k)
    {
        const float z = 48.0f + 4.0f * static_cast<float>(k);
        const float start[3] = {8.0f, DemoTerrainWorldHeight(8.0f, z), z};
        VectorSet(targets[k], 120.0f, DemoTerrainWorldHeight(120.0f, z), z);
        agents[k] = crowd.AddAgent(start, params);
        PolyRef ref = 0;
        // The nearest point found is written back over the target, so the arrival test measures
        // against a place on the mesh.
        query->FindNearestPoly(targets[k], crowd.GetQueryExtents(), &filter, &ref, targets[k]);
        if (agents[k] < 0 || !crowd.RequestMoveTarget(agents[k], ref, targets[k]))
            return crossing;
    }
    crossing.ran = true;
    const float onMesh[3] = {0.1f, 1.0f, 0.1f};
    for (int step = 1; step <= kMaxSteps && crossing.arrived < kAgents; ++step)
    {
        crowd.Update(1.0f / 30.0f, nullptr, nullptr);
        crossing.steps = step;
        // Counted afresh in each step: an agent pushed away from its target drops out again, and
        // the loop ends early only when all eight are there in the same step.
        int arrived = 0;
        for (int k = 0; k < kAgents; ++k)
        {
            const CrowdAgent* agent = crowd.GetAgent(agents[k]);
            if (Dist2D(agent->npos, targets[k]) < 0.5f && std::fabs(agent->npos[1] - targets[k][1]) < 0.5f)
                ++arrived;
            PolyRef ref = 0;
            query->FindNearestPoly(agent->npos, onMesh, &filter, &ref, nullptr);
            // Bits stay set for the rest of the run, so a single step off the mesh is enough.
            if (ref == 0)
                crossing.offMeshAgents |= 1u << k;
        }
        crossing.arrived = arrived;
    }
    // Counts the set bits: a mask of 5, for agents 0 and 2, gives 2.
    crossing.offMesh = 0;
    for (int k = 0; k < kAgents; ++k)
        crossing.offMesh += (crossing.offMeshAgents >> k) & 1u;
    return crossing;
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
    // Stays 1 on each failing branch; only a whole path and a crowd that kept to the mesh bring it
    // to 0.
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
        // The search advances in slices of up to 256 iterations, and the path is collected only
        // once the status is no longer in progress.
        while (NavStatusInProgress(navStatus))
            navStatus = query->UpdateSlicedFindPath(256, nullptr);
        std::vector<PolyRef> path(1024);
        int count = 0;
        if (!NavStatusFailed(navStatus))
            navStatus = query->FinalizeSlicedFindPath(path.data(), &count, static_cast<int>(path.size()));
        std::vector<float> corners(256 * 3);
        int cornerCount = 0;
        // Compared for equality instead of tested for failure, so a status that carries any
        // further bit also counts as no complete path.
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
            const DemoCrowdCrossing crossing = RunDemoCrowdCrossing(mesh);
            if (!crossing.ran)
            {
                std::fprintf(out, "crowd: the agents could not be placed\n");
            }
            else
            {
                std::fprintf(out, "crowd: 8 agents crossing, %d arrived by step %d, ", crossing.arrived, crossing.steps);
                if (crossing.offMesh == 0)
                    std::fprintf(out, "none off the mesh\n");
                else
                    std::fprintf(out, "%d off the mesh\n", crossing.offMesh);
                // Agents that did not arrive show in the printed line but leave the status alone.
                status = crossing.offMesh == 0 ? 0 : 1;
            }
        }
    }
    // The query works on the mesh, so it goes first.
    NavMeshQuery::Destroy(query);
    TiledNavMesh::Destroy(mesh);
    return status;
}

int RunNavMeshAssetReport(std::FILE* out, const std::string& shaderFolder)
{
    BuilderObjectStore store;
    BuiltinAssets builtins;
    std::string error;
    // Stays null when the built-in assets cannot be made or hold no such shader; CreateDemo is
    // called all the same and its result decides.
    Shader* diffuse = nullptr;
    if (builtins.Create(shaderFolder, store, error))
        for (Shader* shader : builtins.GetShaders())
            if (std::string(shader->GetName()) == "Diffuse")
                diffuse = shader;
    BuilderTerrainAsset terrain;
    if (!terrain.CreateDemo(diffuse, error))
    {
        std::fprintf(out, "asset: %s\n", error.c_str());
        return 1;
    }
    NavMesh* written = static_cast<NavMesh*>(CreateObjectOfClass(NavMesh::GetClassIDStatic(), 0, kMemBaseObject,
                                                                 kCreateObjectDefault));
    written->SetName("Demo NavMesh");
    written->SetMeshData(WriteNavMeshTileSet(DemoTerrainNavMeshTileSet()));
    HeightmapData entry;
    entry.terrainData = PPtr<TerrainData>(terrain.GetTerrainData());
    written->GetHeightmaps().push_back(entry);
    // The NavMesh stands first in the list, and the load below asks for local ID 1 and expects a
    // NavMesh there. Keep the two in step when changing the order.
    std::vector<Object*> objects = {written};
    objects.insert(objects.end(), terrain.GetObjects().begin(), terrain.GetObjects().end());
    // The process ID keeps two reports running at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("navmesh-report-" + std::to_string(getpid()) + ".assets")).string();
    const bool stored = SerializedFileWriter::WriteFile(path, BuildTerrainDataFile(objects, path));
    // Released before the result is checked, so both outcomes free it, and the mesh inspected
    // below is not this object.
    DestroySingleObject(written);
    if (!stored)
    {
        std::fprintf(out, "asset: could not write %s\n", path.c_str());
        return 1;
    }

    // Read back as a level's shared assets are: the after-load builds the mesh.
    static PathNamePersistentManager* manager = new PathNamePersistentManager(4);
    NavMesh* navMesh = dynamic_cast<NavMesh*>(manager->LoadObject(manager->GetInstanceIDFromPathAndLocalID(path, 1)));
    int status = 1;
    if (navMesh == nullptr || navMesh->GetNavMesh() == nullptr)
    {
        std::fprintf(out, "asset: Demo NavMesh did not load a mesh\n");
    }
    else
    {
        const TiledNavMesh& mesh = *navMesh->GetNavMesh();
        int tilesX = 0, tilesZ = 0;
        // Slots without a tile have a null header and are passed over.
        for (int i = 0; i < mesh.GetMaxTiles(); ++i)
            if (const NavMeshTileHeader* header = mesh.GetTile(i)->header)
            {
                tilesX = std::max(tilesX, header->x + 1);
                tilesZ = std::max(tilesZ, header->y + 1);
            }
        NavMeshQuery* query = navMesh->GetNavMeshQuery();
        const float probe[3] = {32.0f, 5.0f, 32.0f};
        const float reach[3] = {1.0f, 10.0f, 1.0f};
        QueryFilter filter;
        PolyRef ref = 0;
        query->FindNearestPoly(probe, reach, &filter, &ref, nullptr);
        HeightMeshQuery heights;
        // The climb of tile 0 stands for the whole mesh, since the generator gives each tile the
        // same settings.
        heights.Init(query, &navMesh->GetHeightmaps(), mesh.GetTile(0)->header->walkableClimb);
        float terrainHeight = 0.0f, detailHeight = 0.0f;
        heights.GetHeight(ref, probe, &terrainHeight);
        query->GetPolyHeight(ref, probe, &detailHeight);
        const Vector3f& extents = navMesh->GetQueryExtents();
        std::fprintf(out,
                     "asset: %s, %d x %d tiles, extents (%g, %g, %g); height at (32, 32): %.2f terrain, %.2f detail\n",
                     navMesh->GetName(), tilesX, tilesZ, static_cast<double>(extents.x), static_cast<double>(extents.y),
                     static_cast<double>(extents.z), static_cast<double>(terrainHeight),
                     static_cast<double>(detailHeight));
        status = 0;
    }
    // With an error code the removal reports a failure instead of throwing, and the status stays
    // as it is.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return status;
}
