// Path searches on a generated 8 x 8-tile mesh of about 16,000 polygons: 500 fixed start/end
// pairs, each a sliced search to completion and a straight path. The baseline is the same
// searches with the heuristic forced to 0 (plain Dijkstra order), run in the same process:
// expanded_ratio = nodes expanded with the heuristic / without (target <= 0.5). Also
// nearest_bv_ratio = nearest-polygon lookups with BV trees / without (reported only). The pool
// holds every polygon, so that no search is cut short by it.
//
// The crowd update: Crowd::Update (dt 1/30) with 25, 100 and 400 agents walking back and forth
// between fixed goals on the same mesh, avoidance on with the adaptive set (7, 3, 3). Baselines
// in the same run: the same crowd with update flag 2 (avoidance) cleared, and with neighbours
// chosen by testing all pairs instead of the proximity grid. Prints ms_per_update_100,
// avoidance_price = with / without avoidance at 100 agents (reported only) and
// grid_over_bruteforce_400 (target <= 0.5).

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
// Agents between two fixed goals each: a new request for the other goal on arrival.
struct WalkingCrowd
{
    Crowd crowd;
    std::vector<std::array<float, 3>> goalA, goalB;
    std::vector<PolyRef> refA, refB;
    std::vector<bool> towardB;

    WalkingCrowd(PathWorld& world, int agents, std::uint8_t flags, bool bruteForce)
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
            const std::size_t a = static_cast<std::size_t>(i) % world.starts.size();
            const std::size_t b = static_cast<std::size_t>(i * 7 + 3) % world.ends.size();
            goalA.push_back(world.starts[a]);
            goalB.push_back(world.ends[b]);
            refA.push_back(world.startRefs[a]);
            refB.push_back(world.endRefs[b]);
            towardB.push_back(true);
            const int idx = crowd.AddAgent(world.starts[a].data(), params);
            crowd.RequestMoveTarget(idx, refB.back(), goalB.back().data());
        }
        // Every agent has its first path before anything is measured.
        for (int i = 0; i < 4000 && crowd.GetMoveRequestCount() > 0; ++i)
            crowd.Update(1.0f / 30.0f, nullptr, nullptr);
    }

    double Step()
    {
        const auto begin = std::chrono::steady_clock::now();
        crowd.Update(1.0f / 30.0f, nullptr, nullptr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        for (int i = 0; i < crowd.GetAgentCount(); ++i)
        {
            const CrowdAgent* agent = crowd.GetAgent(i);
            if (agent == nullptr || !agent->active || agent->hasRequest)
                continue;
            const std::size_t k = static_cast<std::size_t>(i);
            const float* goal = towardB[k] ? goalB[k].data() : goalA[k].data();
            if (Dist2DSqr(agent->npos, goal) > 1.0f)
                continue;
            towardB[k] = !towardB[k];
            crowd.RequestMoveTarget(i, towardB[k] ? refB[k] : refA[k], towardB[k] ? goalB[k].data() : goalA[k].data());
        }
        return seconds;
    }
};

void BM_CrowdUpdate(benchmark::State& state)
{
    static PathWorld world(true);
    const int agents = static_cast<int>(state.range(0));
    const std::uint8_t full = kCrowdObstacleAvoidance | kCrowdSeparation | kCrowdOptimizeVisibility |
                              kCrowdOptimizeTopology | kCrowdAnticipateTurns;
    WalkingCrowd avoiding(world, agents, full, false);
    WalkingCrowd plain(world, agents, static_cast<std::uint8_t>(full & ~kCrowdObstacleAvoidance), false);
    WalkingCrowd bruteForce(world, agents, full, true);
    double avoidingSeconds = 0.0, plainSeconds = 0.0, bruteSeconds = 0.0;
    std::int64_t updates = 0;
    for (auto _ : state)
    {
        avoidingSeconds += avoiding.Step();
        plainSeconds += plain.Step();
        bruteSeconds += bruteForce.Step();
        ++updates;
    }
    const double msPerUpdate = updates > 0 ? avoidingSeconds * 1e3 / static_cast<double>(updates) : 0.0;
    state.counters["ms_per_update"] = msPerUpdate;
    if (agents == 100)
    {
        state.counters["ms_per_update_100"] = msPerUpdate;
        state.counters["avoidance_price"] = plainSeconds > 0.0 ? avoidingSeconds / plainSeconds : 0.0;
    }
    if (agents == 400)
        state.counters["grid_over_bruteforce_400"] = bruteSeconds > 0.0 ? avoidingSeconds / bruteSeconds : 0.0;
}
BENCHMARK(BM_CrowdUpdate)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
