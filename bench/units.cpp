// The unit builder's nearest-of-kind query through the game assembly in the embedded runtime, JIT
// warmed: NearestOfKind over N registered models of five kinds in turn (insertion into the found
// and distance lists), against sorting the same kind's models by distances computed beforehand
// with List.Sort, alternating in one run. Prints nearest_over_sort (target at most 4 at 300).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/GameScriptsFixture.h"

namespace
{
// Setup replaces the static builder and lists each time, and its fixed seed scatters the models
// the same way on each run. It returns how many have kind 1: 60 of 300, since every fifth index
// matches. A null collider is added for each model so that both lists stay equally long. Sorted
// copies the precomputed pairs first, because List.Sort works in place and would otherwise meet
// sorted input from the second pass on.
const char* const kUnitsBenchSource = R"(
using System.Collections.Generic;
using TovakEngine;
public static class UnitsBench
{
    const int Kind = 1;
    static readonly Vector3 point = new Vector3(3f, 0f, -7f);
    static UnitBuilder builder;
    static List<KeyValuePair<float, UnitCharactor>> measured;
    static readonly System.Comparison<KeyValuePair<float, UnitCharactor>> byDistance = ByDistance;

    static int ByDistance(KeyValuePair<float, UnitCharactor> a, KeyValuePair<float, UnitCharactor> b)
    {
        return a.Key.CompareTo(b.Key);
    }

    // A builder whose registry holds count models scattered over 200 x 200, kinds 0-4 in turn.
    public static int Setup(int count)
    {
        builder = (UnitBuilder)new GameObject("Builder").AddComponent(typeof(UnitBuilder));
        measured = new List<KeyValuePair<float, UnitCharactor>>();
        var random = new System.Random(17);
        for (int i = 0; i < count; ++i)
        {
            var unit = new GameObject("Unit" + i);
            unit.transform.position = new Vector3((float)random.NextDouble() * 200f - 100f, 0f,
                                                  (float)random.NextDouble() * 200f - 100f);
            var model = (UnitCharactor)unit.AddComponent(typeof(UnitCharactor));
            model.kind = i % 5;
            builder.models.Add(model);
            builder.colliders.Add(null);
            if (model.kind == Kind)
                measured.Add(new KeyValuePair<float, UnitCharactor>(Vector3.Distance(point, unit.transform.position), model));
        }
        return measured.Count;
    }

    public static int Nearest()
    {
        return builder.NearestOfKind(point, Kind).Length;
    }

    public static int Sorted()
    {
        var sorted = new List<KeyValuePair<float, UnitCharactor>>(measured);
        sorted.Sort(byDistance);
        var found = new UnitCharactor[sorted.Count];
        for (int i = 0; i < found.Length; ++i)
            found[i] = sorted[i].Value;
        return found.Length;
    }
}
)";

// Members are initialised in the order written, so scripts must stay first: the three lookups
// below it call into it. The numbers are parameter counts.
struct UnitsFixture
{
    GameScriptsFixture scripts{"UnitsBench", kUnitsBenchSource};
    MonoMethod* setup = scripts.Method("Setup", 1);
    MonoMethod* nearest = scripts.Method("Nearest", 0);
    MonoMethod* sorted = scripts.Method("Sorted", 0);
};

// Loads the scripts on first use and keeps them, so the runs for the different model counts share
// one assembly.
UnitsFixture& Fixture()
{
    static UnitsFixture fixture;
    return fixture;
}

// Sets up the given number of models, checks that both methods find the same count, then times
// them in turn. The benchmark's own time column covers both methods, so the counters carry the
// separate figures.
void BM_NearestOfKind(benchmark::State& state)
{
    UnitsFixture& fixture = Fixture();
    if (!fixture.scripts.Error().empty())
    {
        state.SkipWithError(fixture.scripts.Error().c_str());
        return;
    }
    // Passed to Setup by address, so it has to be a variable that is not const and outlives the
    // call.
    int count = static_cast<int>(state.range(0));
    void* args[] = {&count};
    const int ofKind = GameScriptsFixture::Run(fixture.setup, args);
    // Besides comparing the counts, this runs each method once before timing, so their JIT
    // compilation stays out of the loop. A count of zero is refused too, since there would be
    // nothing to search or sort.
    if (ofKind <= 0 || GameScriptsFixture::Run(fixture.nearest) != ofKind || GameScriptsFixture::Run(fixture.sorted) != ofKind)
    {
        state.SkipWithError("benchmark set-up failed, a method raised or the two disagree on the count");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration nearest{}, sorted{};
    for (auto _ : state)
    {
        // The two are timed back to back in each iteration, so changes in machine speed affect
        // both about equally.
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.nearest));
        nearest += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.sorted));
        sorted += Clock::now() - start;
    }
    // Read after the loop, when the number of iterations is final, to turn the summed times into
    // averages per call.
    const double iterations = static_cast<double>(state.iterations());
    state.counters["nearest_us"] = std::chrono::duration<double, std::micro>(nearest).count() / iterations;
    state.counters["sort_us"] = std::chrono::duration<double, std::micro>(sorted).count() / iterations;
    // Both durations have the same type, so their tick counts divide without conversion. The check
    // gives 0.0 when the clock saw no time pass for sorting.
    state.counters["nearest_over_sort"] =
        sorted.count() > 0 ? static_cast<double>(nearest.count()) / static_cast<double>(sorted.count()) : 0.0;
    state.counters["models_of_kind"] = ofKind;
}
// The counts give 20, 60 and 200 models of the searched kind, which shows how the ratio changes
// with size.
BENCHMARK(BM_NearestOfKind)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
