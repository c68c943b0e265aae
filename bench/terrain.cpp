#include "Runtime/Graphics/Heightmap/Heightmap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A 513 x 513 grid, 1000 x 600 x 1000 units, of gentle hills.
void MakeHills(Heightmap& map)
{
    map.SetResolution(513);
    map.SetSize(Vector3f(1000.0f, 600.0f, 1000.0f));
    std::vector<float> values(513 * 513);
    for (int j = 0; j < 513; ++j)
        for (int i = 0; i < 513; ++i)
            values[j * 513 + i] = 0.5f + 0.25f * std::sin(i * 0.05f) * std::cos(j * 0.07f);
    map.SetHeights(0, 0, 513, 513, values.data(), false);
}

std::vector<float> Block(int round)
{
    std::vector<float> block(64 * 64);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
            block[j * 64 + i] = 0.3f + 0.01f * static_cast<float>((i + j + round) % 40);
    return block;
}
} // namespace

// Target: delayed_ratio at most 0.5: a 64 x 64 SetHeights that defers the patch errors against
// one that computes them, both timed in every iteration. recompute_ratio is the deferred call
// plus RecomputeInvalidPatchErrors against the immediate call.
static void BM_SetHeightsDelayedAgainstImmediate(benchmark::State& state)
{
    Heightmap map(nullptr);
    MakeHills(map);
    std::vector<int> recomputed;
    double delayed = 0.0, immediate = 0.0, recompute = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        const std::vector<float> block = Block(++round);
        Clock::time_point start = Clock::now();
        map.SetHeights(200, 136, 64, 64, block.data(), true);
        const double d = Seconds(start);
        start = Clock::now();
        map.RecomputeInvalidPatchErrors(recomputed);
        const double r = Seconds(start);
        const std::vector<float> other = Block(++round);
        start = Clock::now();
        map.SetHeights(200, 136, 64, 64, other.data(), false);
        const double i = Seconds(start);
        delayed += d;
        recompute += r;
        immediate += i;
        state.SetIterationTime(d);
        benchmark::DoNotOptimize(recomputed.data());
    }
    state.counters["delayed_ratio"] = immediate > 0.0 ? delayed / immediate : 0.0;
    state.counters["recompute_ratio"] = immediate > 0.0 ? (delayed + recompute) / immediate : 0.0;
}
BENCHMARK(BM_SetHeightsDelayedAgainstImmediate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Report only: interpolated_ratio is GetInterpolatedHeight's time per query over GetHeight's.
static void BM_InterpolatedAgainstSampleHeight(benchmark::State& state)
{
    Heightmap map(nullptr);
    MakeHills(map);
    constexpr int kQueries = 4096;
    double interpolated = 0.0, sampled = 0.0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        for (int q = 0; q < kQueries; ++q)
            sink += map.GetInterpolatedHeight(static_cast<float>(q % 509) / 509.0f, static_cast<float>(q % 503) / 503.0f);
        const double a = Seconds(start);
        start = Clock::now();
        for (int q = 0; q < kQueries; ++q)
            sink += map.GetHeight(q % 509, q % 503);
        const double b = Seconds(start);
        interpolated += a;
        sampled += b;
        state.SetIterationTime(a);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["interpolated_ratio"] = sampled > 0.0 ? interpolated / sampled : 0.0;
}
BENCHMARK(BM_InterpolatedAgainstSampleHeight)->UseManualTime();

BENCHMARK_MAIN();
