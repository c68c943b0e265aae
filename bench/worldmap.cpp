// The world map's marker refresh through the game assembly in the embedded runtime, JIT warmed:
// WorldMap.RefreshMarkers over 45 markers (the campaign's territories: owners, levels, moves
// under way, activity icons) against the same pass over 1 marker in the same run. Prints the
// microseconds per pass, markers45_over_1 (linear growth: at most 50) and the managed bytes
// allocated per pass over 100 passes (flat: no allocation per marker per pass).
#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

#include <chrono>

#include "bench/GameScriptsFixture.h"

namespace
{
// Compiles a script class that builds two maps, one with a marker for each troop entry and one
// with a single marker, and times refreshes of both from native code. Setup has to run before Pass
// and Allocated, because it fills the static maps they use. It spreads the states by index: of 45
// entries, 9 dispatch, 7 level up and 15 learn a skill. Entry 0 has all three, and 0 is also the
// index of the single map's marker. Setup ends with two unmeasured passes over each map and
// returns the entry count for the fixture to check.
const char* const kWorldMapBenchSource = R"(
using TovakEngine;
public static class WorldMapBench
{
    static WorldMap many, one;

    static SpriteView Sprite(GameObject parent, string name)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent.transform;
        return (SpriteView)holder.AddComponent(typeof(SpriteView));
    }

    static SpriteAnimator Animator(GameObject parent, string name)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent.transform;
        return (SpriteAnimator)holder.AddComponent(typeof(SpriteAnimator));
    }

    static Transform Arrow(GameObject parent, string name)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent.transform;
        return holder.transform;
    }

    static WorldMap Make(int count)
    {
        var root = new GameObject("World Map " + count);
        var map = (WorldMap)root.AddComponent(typeof(WorldMap));
        map.markers = new MapMarker[count];
        for (int i = 0; i < count; ++i)
        {
            var holder = new GameObject("marker" + i);
            holder.transform.parent = root.transform;
            var marker = (MapMarker)holder.AddComponent(typeof(MapMarker));
            marker.index = i;
            marker.ownerLevelIcon = Sprite(holder, "ownerLevelIcon");
            marker.attackArrow = Arrow(holder, "attackArrow");
            marker.attackArrowSprite = Animator(marker.attackArrow.gameObject, "sprite");
            marker.moveArrows = new Transform[6];
            for (int k = 0; k < 6; ++k)
                marker.moveArrows[k] = Arrow(holder, "moveArrow" + k);
            marker.arrowCount = 6;
            marker.movementArrow = Arrow(holder, "movementArrow");
            marker.movementPips = new SpriteView[5];
            for (int k = 0; k < 5; ++k)
                marker.movementPips[k] = Sprite(marker.movementArrow.gameObject, "pip" + k);
            marker.trainingIcon = Sprite(holder, "trainingIcon");
            marker.recruitIcon = Sprite(holder, "recruitIcon");
            marker.constructionIcon = Sprite(holder, "constructionIcon");
            marker.leaderIcon = Sprite(holder, "leaderIcon");
            marker.namePlate = Sprite(holder, "namePlate");
            marker.moveTargetMark = Animator(holder, "moveTargetMark");
            marker.highlights = new[] { Animator(holder, "highlight0"), Animator(holder, "highlight1") };
            map.markers[i] = marker;
        }
        return map;
    }

    // 45 territories of both owners and three levels; every fifth moves, every seventh trains,
    // every third builds.
    public static int Setup()
    {
        TroopInfo[] troops = GameData.Troops.troops;
        for (int i = 0; i < troops.Length; ++i)
        {
            TroopInfo t = troops[i] ?? (troops[i] = new TroopInfo());
            t.tableIndex = i;
            t.kind = i % 2;
            t.level = 1 + i % 3;
            t.mapX = 90f * (i % 9);
            t.mapY = 120f * (i / 9);
            t.dispatchActive = i % 5 == 0;
            t.dispatchTargetIndex = (i + 1) % troops.Length;
            t.dispatchHours = 3f * i;
            t.levelUpActive = i % 7 == 0;
            t.skillStates[i % 7] = i % 3 == 0 ? TroopSkillState.Learning : TroopSkillState.None;
        }
        many = Make(troops.Length);
        one = Make(1);
        // The first passes build the sprites' quads.
        Pass(0, 2);
        Pass(1, 2);
        return troops.Length;
    }

    public static int Pass(int which, int times)
    {
        WorldMap map = which == 0 ? many : one;
        for (int i = 0; i < times; ++i)
            map.RefreshMarkers();
        return times;
    }

    // Managed bytes allocated over the passes of the 45 markers.
    public static int Allocated(int passes)
    {
        long before = System.GC.GetTotalMemory(false);
        Pass(0, passes);
        return (int)(System.GC.GetTotalMemory(false) - before);
    }
}
)";

// One pair of clock reads and one entry into the runtime are shared by this many refreshes. The
// per-pass counters divide by the same number.
constexpr int kPassesPerIteration = 10;
// Divisor of the allocation total as well: 6400 bytes over 100 passes would print as 64.
constexpr int kAllocationPasses = 100;

// Members initialise in declaration order and depend on the ones above them: the lookups need
// scripts, and territories runs setup. Keep that order.
struct WorldMapFixture
{
    GameScriptsFixture scripts{"WorldMapBench", kWorldMapBenchSource};
    // The number is the script method's parameter count, so it has to follow the signatures in the
    // source above.
    MonoMethod* setup = scripts.Method("Setup", 0);
    MonoMethod* pass = scripts.Method("Pass", 2);
    MonoMethod* allocated = scripts.Method("Allocated", 1);
    // Setup runs only when the scripts report no error; otherwise -1 stays, which cannot pass the
    // check for 45.
    int territories = scripts.Error().empty() ? GameScriptsFixture::Run(setup) : -1;

    // Returns the time of a whole batch of kPassesPerIteration refreshes, not of one. A value of 0
    // picks the full map, anything else the single marker.
    std::chrono::steady_clock::duration Time(int which)
    {
        int times = kPassesPerIteration;
        // Value-type arguments go to the runtime as pointers to their storage, in parameter order,
        // so both need an address.
        void* args[] = {&which, &times};
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(pass, args));
        return std::chrono::steady_clock::now() - start;
    }
};

void BM_RefreshMarkers(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; the
    // static keeps one set of maps for all calls.
    static WorldMapFixture fixture;
    if (!fixture.scripts.Error().empty())
    {
        state.SkipWithError(fixture.scripts.Error().c_str());
        return;
    }
    // The counter names assume 45 markers, so another table size skips the run instead of printing
    // a misleading ratio.
    if (fixture.territories != 45)
    {
        state.SkipWithError("the 45 markers were not set up");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration many{}, one{};
    for (auto _ : state)
    {
        // Both maps are timed in the same iteration, so a change in machine speed falls on both
        // sums.
        many += fixture.Time(0);
        one += fixture.Time(1);
    }
    // Each map got 10 passes per iteration: after 20 iterations the sums are divided by 200.
    const double passes = static_cast<double>(state.iterations()) * kPassesPerIteration;
    auto us = [&](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / passes; };
    state.counters["markers45_us"] = us(many);
    state.counters["markers1_us"] = us(one);
    // Both sums cover equally many passes, so the raw ticks can be divided directly: 900 over 30
    // gives 30. A zero denominator prints 0.
    state.counters["markers45_over_1"] =
        one.count() > 0 ? static_cast<double>(many.count()) / static_cast<double>(one.count()) : 0.0;
    int count = kAllocationPasses;
    void* args[] = {&count};
    // Runs after the timed loop, so these passes do not count towards the reported time.
    state.counters["alloc_bytes_per_pass"] =
        static_cast<double>(GameScriptsFixture::Run(fixture.allocated, args)) / kAllocationPasses;
}
// The reported time per iteration covers both batches, 20 passes in all; the time of one pass is
// in the counters.
BENCHMARK(BM_RefreshMarkers)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
