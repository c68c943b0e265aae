// Path searches on a generated 8 x 8-tile mesh of about 16,000 polygons: 500 fixed start/end
// pairs, each a sliced search to completion and a straight path. The baseline is the same
// searches with the heuristic forced to 0 (plain Dijkstra order), run in the same process:
// expanded_ratio = nodes expanded with the heuristic / without (target <= 0.5). Also
// nearest_bv_ratio = nearest-polygon lookups with BV trees / without (reported only). The pool
// holds every polygon, so that no search is cut short by it.
//
// The crowd update: Crowd::Update (dt 1/30) with 25, 100 and 400 agents walking back and forth
// between fixed goals on the same mesh (a block of them, 1.5 apart, crossing to a block on the
// far side), avoidance on with the adaptive set (7, 3, 3). Baselines
// in the same run: the same crowd with update flag 2 (avoidance) cleared, and with neighbours
// chosen by testing all pairs instead of the proximity grid. Prints ms_per_update_100,
// avoidance_price = with / without avoidance at 100 agents (reported only),
// grid_over_bruteforce_400 = whole updates (reported only: the neighbour search is a few per
// cent of an update) and, for the search alone on the same agents after each update,
// grid_query_over_bruteforce (target <= 0.5 at 400 agents) and query_share_of_update.
//
// Ground heights for agents: HeightMeshQuery::GetHeight (through NavMeshQuery::GetPolyHeight) at
// 1000 points over the mesh under one and under four overlapping terrains, against the detail
// mesh alone (no height query) in the same run: heightmesh_over_detail_1 (reported) and
// heightmesh_over_detail_4 (target <= 3). And us_per_polygon_path: NavMesh::CalculatePolygonPath
// for the 500 pairs on the asset made from the same tile set.
//
// The crowd manager's frame: CrowdManager::Update's step with 100 placed NavMeshAgents (their
// UpdateState and transform writes included) against Crowd::Update alone on the same agents, the
// two steps taking turns on one crowd: manager_over_crowd (target <= 1.3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "External/NavLib/Crowd/Source/Crowd.h"
#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tools/DataBuilder/NavMeshGenerator.h"

namespace
{
constexpr int kSamples = 257;
constexpr int kPairs = 500;

// A 257 x 257 heightmap at 1-unit spacing with scattered steep pillars.
std::vector<float> PillarHeights()
{
    std::vector<float> heights(kSamples * kSamples, 0.0f);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> where(8.0f, 248.0f);
    for (int pillar = 0; pillar < 40; ++pillar)
    {
        const float px = where(random), pz = where(random);
        for (int z = 0; z < kSamples; ++z)
            for (int x = 0; x < kSamples; ++x)
                if (std::hypot(static_cast<float>(x) - px, static_cast<float>(z) - pz) < 3.0f)
                    heights[static_cast<std::size_t>(z * kSamples + x)] = 12.0f;
    }
    return heights;
}

NavWriterTileSet PillarTileSet(bool bvTree)
{
    static const std::vector<float> heights = PillarHeights();
    NavHeightField field;
    field.sizeX = field.sizeZ = 256.0f;
    field.height = [](float x, float z) {
        const int ix = std::min(kSamples - 2, std::max(0, static_cast<int>(x)));
        const int iz = std::min(kSamples - 2, std::max(0, static_cast<int>(z)));
        const float fx = x - static_cast<float>(ix), fz = z - static_cast<float>(iz);
        const auto h = [](int i, int k) { return heights[static_cast<std::size_t>(k * kSamples + i)]; };
        return (h(ix, iz) * (1 - fx) + h(ix + 1, iz) * fx) * (1 - fz) + (h(ix, iz + 1) * (1 - fx) + h(ix + 1, iz + 1) * fx) * fz;
    };
    NavGeneratorSettings settings;
    settings.bvTree = bvTree;
    return GenerateNavMeshTileSet(field, settings);
}

struct PathWorld
{
    TiledNavMesh* mesh = TiledNavMesh::Create();
    NavMeshQuery* query = NavMeshQuery::Create();
    QueryFilter filter;
    int polygons = 0;
    std::vector<PolyRef> startRefs, endRefs;
    std::vector<std::array<float, 3>> starts, ends;

    explicit PathWorld(bool bvTree)
    {
        const NavWriterTileSet set = PillarTileSet(bvTree);
        for (const NavWriterTile& tile : set.tiles)
            polygons += static_cast<int>(tile.polys.size());
        const std::vector<std::uint8_t> blob = WriteNavMeshTileSet(set);
        mesh->InitFromTileSet(blob.data(), blob.size());
        query->Init(mesh, 65535);
        std::mt19937 random(99);
        std::uniform_real_distribution<float> where(1.0f, 255.0f);
        const float extents[3] = {2.0f, 4.0f, 2.0f};
        while (static_cast<int>(startRefs.size()) < kPairs)
        {
            const std::array<float, 3> a = {where(random), 0.0f, where(random)};
            const std::array<float, 3> b = {where(random), 0.0f, where(random)};
            PolyRef ra = 0, rb = 0;
            query->FindNearestPoly(a.data(), extents, &filter, &ra, nullptr);
            query->FindNearestPoly(b.data(), extents, &filter, &rb, nullptr);
            if (ra == 0 || rb == 0)
                continue;
            startRefs.push_back(ra);
            endRefs.push_back(rb);
            starts.push_back(a);
            ends.push_back(b);
        }
    }
    ~PathWorld()
    {
        NavMeshQuery::Destroy(query);
        TiledNavMesh::Destroy(mesh);
    }

    // One pair: search, finalise, straight path; the nodes expanded and used.
    void Path(int i, std::int64_t& expanded, std::int64_t& used)
    {
        NavStatus status = query->InitSlicedFindPath(startRefs[static_cast<std::size_t>(i)], endRefs[static_cast<std::size_t>(i)],
                                                     starts[static_cast<std::size_t>(i)].data(),
                                                     ends[static_cast<std::size_t>(i)].data(), &filter);
        while (NavStatusInProgress(status))
        {
            int done = 0;
            status = query->UpdateSlicedFindPath(256, &done);
            expanded += done;
        }
        used += query->GetNodePool()->GetNodeCount();
        PolyRef path[512];
        int count = 0;
        query->FinalizeSlicedFindPath(path, &count, 512);
        float corners[64 * 3];
        int cornerCount = 0;
        query->FindStraightPath(starts[static_cast<std::size_t>(i)].data(), ends[static_cast<std::size_t>(i)].data(), path,
                                count, corners, nullptr, nullptr, &cornerCount, 64);
        benchmark::DoNotOptimize(cornerCount);
    }
};

void BM_NavMeshPaths(benchmark::State& state)
{
    PathWorld world(true);
    std::int64_t baselineExpanded = 0, baselineUsed = 0;
    world.query->SetHeuristicScaleForTest(0.0f);
    for (int i = 0; i < kPairs; ++i)
        world.Path(i, baselineExpanded, baselineUsed);
    world.query->SetHeuristicScaleForTest(0.999f);
    std::int64_t expanded = 0, used = 0, paths = 0;
    for (auto _ : state)
    {
        expanded = used = 0;
        for (int i = 0; i < kPairs; ++i)
            world.Path(i, expanded, used);
        paths += kPairs;
    }
    state.counters["us_per_path"] = benchmark::Counter(
        static_cast<double>(paths) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["nodes_per_path"] = static_cast<double>(used) / kPairs;
    state.counters["expanded_ratio"] =
        baselineExpanded > 0 ? static_cast<double>(expanded) / static_cast<double>(baselineExpanded) : 0.0;
    state.counters["polygons"] = world.polygons;
}
BENCHMARK(BM_NavMeshPaths)->Unit(benchmark::kMillisecond);

void BM_NavMeshNearest(benchmark::State& state)
{
    PathWorld withTree(true);
    PathWorld without(false);
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    const auto lookups = [&](PathWorld& world) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kPairs; ++i)
        {
            PolyRef ref = 0;
            world.query->FindNearestPoly(world.starts[static_cast<std::size_t>(i)].data(), extents, &world.filter, &ref,
                                         nullptr);
            benchmark::DoNotOptimize(ref);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    double treeSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state)
    {
        treeSeconds += lookups(withTree);
        plainSeconds += lookups(without);
    }
    state.counters["nearest_bv_ratio"] = plainSeconds > 0.0 ? treeSeconds / plainSeconds : 0.0;
}
BENCHMARK(BM_NavMeshNearest)->Unit(benchmark::kMillisecond);
// The polygon paths of the agents' walks, both ways, searched once for every crowd.
struct CrowdRoutes
{
    // Where the agents are placed (the crowd finds the same polygons), and the goals on the mesh.
    std::vector<std::array<float, 3>> placeA, goalA, goalB;
    std::vector<std::vector<PolyRef>> toB, toA;

    std::vector<PolyRef> Search(PathWorld& world, PolyRef from, PolyRef to, const float* a, const float* b)
    {
        NavStatus status = world.query->InitSlicedFindPath(from, to, a, b, &world.filter);
        while (NavStatusInProgress(status))
            status = world.query->UpdateSlicedFindPath(4096, nullptr);
        std::vector<PolyRef> path(256);
        int count = 0;
        world.query->FinalizeSlicedFindPath(path.data(), &count, 256);
        path.resize(static_cast<std::size_t>(count));
        return path;
    }
    // Agent i stands in block A at row i / 20, column i % 20 (1.5 apart) and walks to the same
    // place of block B across the mesh: a dense crowd, as agents sent to one place are.
    void Grow(PathWorld& world, int agents)
    {
        // The crowd's own extents (maximum radius 5), so that its agents stand on these polygons.
        const float extents[3] = {10.0f, 7.5f, 10.0f};
        for (int i = static_cast<int>(toB.size()); i < agents; ++i)
        {
            const float dx = 1.5f * static_cast<float>(i % 20), dz = 1.5f * static_cast<float>(i / 20);
            const std::array<float, 3> wantA = {30.0f + dx, 0.0f, 30.0f + dz}, wantB = {200.0f + dx, 0.0f, 196.0f - dz};
            std::array<float, 3> a = wantA, b = wantB;
            PolyRef refA = 0, refB = 0;
            world.query->FindNearestPoly(wantA.data(), extents, &world.filter, &refA, a.data());
            world.query->FindNearestPoly(wantB.data(), extents, &world.filter, &refB, b.data());
            placeA.push_back(wantA);
            goalA.push_back(a);
            goalB.push_back(b);
            toB.push_back(Search(world, refA, refB, a.data(), b.data()));
            toA.push_back(Search(world, refB, refA, b.data(), a.data()));
        }
    }
};

// Agents walking back and forth between their two goals: the other way's path on arrival.
struct WalkingCrowd
{
    Crowd crowd;
    const CrowdRoutes& routes;
    std::vector<bool> towardB;
    int walking = 0;

    WalkingCrowd(PathWorld& world, const CrowdRoutes& walks, int agents, std::uint8_t flags, bool bruteForce)
        : routes(walks)
    {
        crowd.Init(agents, 5.0f, world.mesh, 100);
        crowd.SetBruteForceNeighboursForTest(bruteForce);
        CrowdAgentParams params;
        params.radius = 0.5f;
        params.height = 2.0f;
        params.maxSpeed = 3.5f;
        params.maxAcceleration = 8.0f;
        params.updateFlags = flags;
        for (int i = 0; i < agents; ++i)
        {
            const std::size_t k = static_cast<std::size_t>(i);
            const int idx = crowd.AddAgent(routes.placeA[k].data(), params);
            towardB.push_back(true);
            walking += idx >= 0 && !routes.toB[k].empty() && crowd.GetAgent(idx)->corridor.GetFirstPoly() == routes.toB[k][0];
            crowd.SetAgentPath(idx, routes.goalB[k].data(), routes.toB[k].data(), static_cast<int>(routes.toB[k].size()),
                               false);
        }
    }

    double Step()
    {
        const auto begin = std::chrono::steady_clock::now();
        crowd.Update(1.0f / 30.0f, nullptr, nullptr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        for (int i = 0; i < crowd.GetAgentCount(); ++i)
        {
            const CrowdAgent* agent = crowd.GetAgent(i);
            const std::size_t k = static_cast<std::size_t>(i);
            if (agent == nullptr || !agent->active)
                continue;
            if (Dist2DSqr(agent->npos, towardB[k] ? routes.goalB[k].data() : routes.goalA[k].data()) > 1.0f)
                continue;
            towardB[k] = !towardB[k];
            const std::vector<PolyRef>& path = towardB[k] ? routes.toB[k] : routes.toA[k];
            crowd.SetAgentPath(i, towardB[k] ? routes.goalB[k].data() : routes.goalA[k].data(), path.data(),
                               static_cast<int>(path.size()), false);
        }
        return seconds;
    }
};

void BM_CrowdUpdate(benchmark::State& state)
{
    static PathWorld world(true);
    static CrowdRoutes routes;
    const int agents = static_cast<int>(state.range(0));
    routes.Grow(world, agents);
    const std::uint8_t full = kCrowdObstacleAvoidance | kCrowdSeparation | kCrowdOptimizeVisibility |
                              kCrowdOptimizeTopology | kCrowdAnticipateTurns;
    WalkingCrowd avoiding(world, routes, agents, full, false);
    WalkingCrowd plain(world, routes, agents, static_cast<std::uint8_t>(full & ~kCrowdObstacleAvoidance), false);
    WalkingCrowd bruteForce(world, routes, agents, full, true);
    double avoidingSeconds = 0.0, plainSeconds = 0.0, bruteSeconds = 0.0;
    double gridQuerySeconds = 0.0, bruteQuerySeconds = 0.0;
    std::int64_t updates = 0;
    for (auto _ : state)
    {
        avoidingSeconds += avoiding.Step();
        plainSeconds += plain.Step();
        bruteSeconds += bruteForce.Step();
        ++updates;
        if (agents != 400)
            continue;
        // The neighbour search alone, both ways on the same agents as the update left them.
        auto begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(avoiding.crowd.FindAllNeighboursForTest());
        auto end = std::chrono::steady_clock::now();
        gridQuerySeconds += std::chrono::duration<double>(end - begin).count();
        avoiding.crowd.SetBruteForceNeighboursForTest(true);
        begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(avoiding.crowd.FindAllNeighboursForTest());
        end = std::chrono::steady_clock::now();
        bruteQuerySeconds += std::chrono::duration<double>(end - begin).count();
        avoiding.crowd.SetBruteForceNeighboursForTest(false);
    }
    const double msPerUpdate = updates > 0 ? avoidingSeconds * 1e3 / static_cast<double>(updates) : 0.0;
    state.counters["ms_per_update"] = msPerUpdate;
    state.counters["agents_walking"] = avoiding.walking;
    if (agents == 100)
    {
        state.counters["ms_per_update_100"] = msPerUpdate;
        state.counters["avoidance_price"] = plainSeconds > 0.0 ? avoidingSeconds / plainSeconds : 0.0;
    }
    if (agents == 400)
    {
        state.counters["grid_over_bruteforce_400"] = bruteSeconds > 0.0 ? avoidingSeconds / bruteSeconds : 0.0;
        state.counters["grid_query_over_bruteforce"] =
            bruteQuerySeconds > 0.0 ? gridQuerySeconds / bruteQuerySeconds : 0.0;
        state.counters["query_share_of_update"] = avoidingSeconds > 0.0 ? gridQuerySeconds / avoidingSeconds : 0.0;
    }
}
BENCHMARK(BM_CrowdUpdate)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
void InitializeObjectsOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    // What the player's class init callbacks do for navigation: the agent's transform messages
    // and the crowd manager.
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeNavMeshAgentClass();
    InitializeMessageHandlers();
    CreateCrowdManager();
}

template <class T>
T* NewObject()
{
    return static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A terrain over the whole mesh (256 x 256) with the pillar heights, raised by lift.
TerrainData* PillarTerrain()
{
    static const std::vector<float> heights = PillarHeights();
    TerrainData* terrain = NewObject<TerrainData>();
    Heightmap& heightmap = terrain->GetHeightmap();
    heightmap.SetResolution(kSamples);
    heightmap.SetSize(Vector3f(256.0f, 12.0f, 256.0f));
    std::vector<float> normalised(heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i)
        normalised[i] = heights[i] / 12.0f;
    heightmap.SetHeights(0, 0, kSamples, kSamples, normalised.data(), false);
    return terrain;
}

void BM_HeightMeshQuery(benchmark::State& state)
{
    InitializeObjectsOnce();
    static PathWorld world(true);
    TerrainData* terrain = PillarTerrain();
    std::vector<HeightmapData> one(1), four(4);
    one[0].terrainData = PPtr<TerrainData>(terrain);
    for (int i = 0; i < 4; ++i)
    {
        four[static_cast<std::size_t>(i)].terrainData = PPtr<TerrainData>(terrain);
        four[static_cast<std::size_t>(i)].position = Vector3f(0.0f, -0.1f * static_cast<float>(i), 0.0f);
    }
    // Points on the mesh with their polygons.
    std::vector<std::array<float, 3>> points;
    std::vector<PolyRef> refs;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> where(1.0f, 255.0f);
    const float extents[3] = {1.0f, 4.0f, 1.0f};
    while (points.size() < 1000)
    {
        std::array<float, 3> p = {where(random), 0.0f, where(random)};
        PolyRef ref = 0;
        world.query->FindNearestPoly(p.data(), extents, &world.filter, &ref, p.data());
        if (ref == 0)
            continue;
        points.push_back(p);
        refs.push_back(ref);
    }
    HeightMeshQuery heights;
    const auto run = [&](const NavHeightQuery* heightQuery) {
        world.query->SetHeightQuery(heightQuery);
        const auto begin = std::chrono::steady_clock::now();
        float sum = 0.0f;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            float h = 0.0f;
            world.query->GetPolyHeight(refs[i], points[i].data(), &h);
            sum += h;
        }
        benchmark::DoNotOptimize(sum);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    double detailSeconds = 0.0, oneSeconds = 0.0, fourSeconds = 0.0;
    for (auto _ : state)
    {
        detailSeconds += run(nullptr);
        heights.Init(world.query, &one, 0.9f);
        oneSeconds += run(&heights);
        heights.Init(world.query, &four, 0.9f);
        fourSeconds += run(&heights);
    }
    world.query->SetHeightQuery(nullptr);
    state.counters["heightmesh_over_detail_1"] = detailSeconds > 0.0 ? oneSeconds / detailSeconds : 0.0;
    state.counters["heightmesh_over_detail_4"] = detailSeconds > 0.0 ? fourSeconds / detailSeconds : 0.0;
    DestroySingleObject(terrain);
}
BENCHMARK(BM_HeightMeshQuery)->Unit(benchmark::kMillisecond);

void BM_NavMeshAssetPaths(benchmark::State& state)
{
    InitializeObjectsOnce();
    static PathWorld world(true);
    NavMesh* navMesh = NewObject<NavMesh>();
    navMesh->SetMeshData(WriteNavMeshTileSet(PillarTileSet(true)));
    navMesh->AfterLoad(0);
    NavMeshPath path;
    std::int64_t paths = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            const auto& a = world.starts[static_cast<std::size_t>(i)];
            const auto& b = world.ends[static_cast<std::size_t>(i)];
            benchmark::DoNotOptimize(
                navMesh->CalculatePolygonPath(Vector3f(a[0], a[1], a[2]), Vector3f(b[0], b[1], b[2]), world.filter, path));
        }
        paths += kPairs;
    }
    state.counters["us_per_polygon_path"] = benchmark::Counter(
        static_cast<double>(paths) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroySingleObject(navMesh);
}
BENCHMARK(BM_NavMeshAssetPaths)->Unit(benchmark::kMillisecond);

void BM_CrowdManagerUpdate(benchmark::State& state)
{
    InitializeObjectsOnce();
    constexpr int kAgents = 100;
    static PathWorld world(true);
    static CrowdRoutes routes;
    routes.Grow(world, kAgents);
    NavMesh* navMesh = NewObject<NavMesh>();
    navMesh->SetMeshData(WriteNavMeshTileSet(PillarTileSet(true)));
    navMesh->AfterLoad(0);
    CrowdManager& manager = *GetCrowdManager();
    manager.SetNavMesh(navMesh->GetNavMesh(), nullptr);
    SetIsWorldPlaying(true);
    std::vector<Tovak::GameObject*> walkers;
    std::vector<NavMeshAgent*> agents;
    std::vector<bool> towardB;
    for (int i = 0; i < kAgents; ++i)
    {
        const std::size_t k = static_cast<std::size_t>(i);
        Tovak::GameObject* walker = CreateGameObject("Walker", "Transform", nullptr);
        const auto& at = routes.placeA[k];
        walker->QueryComponent<Transform>()->SetPosition(Vector3f(at[0], at[1], at[2]));
        NavMeshAgent* agent = static_cast<NavMeshAgent*>(
            AddComponentUnchecked(*walker, NavMeshAgent::GetClassIDStatic(), nullptr, nullptr));
        walkers.push_back(walker);
        agents.push_back(agent);
        towardB.push_back(true);
    }
    Crowd* crowd = manager.GetCrowd();
    const auto walk = [&](std::size_t k) {
        NavMeshPath path;
        const std::vector<PolyRef>& polygons = towardB[k] ? routes.toB[k] : routes.toA[k];
        const auto& goal = towardB[k] ? routes.goalB[k] : routes.goalA[k];
        path.status = NavMeshPath::kPathComplete;
        path.polygonCount = static_cast<int>(std::min<std::size_t>(polygons.size(), NavMeshPath::kMaxPolygons));
        std::copy(polygons.begin(), polygons.begin() + path.polygonCount, path.polygons);
        path.target = Vector3f(goal[0], goal[1], goal[2]);
        agents[k]->SetPath(path);
    };
    int placed = 0;
    for (std::size_t k = 0; k < agents.size(); ++k)
    {
        placed += agents[k]->IsPlaced();
        walk(k);
    }
    // Both ways: the other way's path on arrival.
    const auto turn = [&] {
        for (std::size_t k = 0; k < agents.size(); ++k)
        {
            const CrowdAgent* agent = agents[k]->IsPlaced() ? crowd->GetAgent(agents[k]->GetCrowdIndex()) : nullptr;
            const auto& goal = towardB[k] ? routes.goalB[k] : routes.goalA[k];
            if (agent == nullptr || Dist2DSqr(agent->npos, goal.data()) > 1.0f)
                continue;
            towardB[k] = !towardB[k];
            walk(k);
        }
    };
    const auto timed = [](auto&& step) {
        const auto begin = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    double managerSeconds = 0.0, crowdSeconds = 0.0;
    for (auto _ : state)
    {
        managerSeconds += timed([&] { manager.UpdateWithDeltaTime(1.0f / 30.0f); });
        turn();
        crowdSeconds += timed([&] { crowd->Update(1.0f / 30.0f, nullptr, nullptr); });
        turn();
    }
    state.counters["manager_over_crowd"] = crowdSeconds > 0.0 ? managerSeconds / crowdSeconds : 0.0;
    state.counters["agents_placed"] = placed;
    for (Tovak::GameObject* walker : walkers)
        DestroyObjectImmediate(walker, true);
    manager.SetNavMesh(nullptr, nullptr);
    DestroySingleObject(navMesh);
}
BENCHMARK(BM_CrowdManagerUpdate)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
