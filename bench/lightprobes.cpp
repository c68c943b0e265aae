// Light probe lookups: 10,000 positions drifting slowly through a grid of 1,080 cells, each lookup
// starting from the renderer's last cell, against the same lookups started from -1 (cell 0),
// timed in the same iterations ("cold_over_warm", aimed at 5 or more; "warm_ns" per lookup).
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/LightProbes.h"
#include "tests/Runtime/Camera/RendererTestSupport.h"
#include "tests/TestSupport/TestObjects.h"
#include "tools/DataBuilder/LightProbeCells.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
// The thread's own CPU time: on a busy host the wall clock also counts other programs' turns.
struct Clock
{
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec));
    }
};

void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    RegisterRendererTestClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
}

// 6 x 6 x 5 unit cubes, each split into the six cells along its main diagonal (every cube the
// same way, so neighbouring cubes share whole faces).
LightProbes* MakeGrid()
{
    constexpr int kX = 6, kY = 6, kZ = 5;
    const auto probe = [](int x, int y, int z) { return (z * (kY + 1) + y) * (kX + 1) + x; };
    std::vector<Vector3f> positions;
    for (int z = 0; z <= kZ; ++z)
        for (int y = 0; y <= kY; ++y)
            for (int x = 0; x <= kX; ++x)
                positions.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<std::array<int, 4>> quads;
    for (int z = 0; z < kZ; ++z)
        for (int y = 0; y < kY; ++y)
            for (int x = 0; x < kX; ++x)
                for (const auto& order : kOrders)
                {
                    int corner[3] = {x, y, z};
                    std::array<int, 4> quad;
                    quad[0] = probe(corner[0], corner[1], corner[2]);
                    for (int k = 0; k < 3; ++k)
                    {
                        ++corner[order[k]];
                        quad[static_cast<size_t>(k + 1)] = probe(corner[0], corner[1], corner[2]);
                    }
                    quads.push_back(quad);
                }
    std::vector<LightProbeCoefficients> coefficients(positions.size());
    for (size_t p = 0; p < coefficients.size(); ++p)
        coefficients[p].sh[0] = static_cast<float>(p % 7);
    LightProbes* probes = NewTestObject<LightProbes>();
    probes->SetBakedData(positions, coefficients, LightProbeCells::InnerCells(positions, quads), {});
    return probes;
}

void BM_LookupFromLastCell(benchmark::State& state)
{
    InitializeOnce();
    LightProbes* probes = MakeGrid();
    TestRenderer* renderer = NewTestObject<TestRenderer>();
    // A slow drift on a loop around the grid's middle.
    std::vector<Vector3f> path;
    for (int i = 0; i < 10000; ++i)
    {
        const float a = static_cast<float>(i) * 0.0006f;
        path.emplace_back(3.0f + 2.5f * std::cos(a), 3.0f + 2.5f * std::sin(a), 2.5f + 2.0f * std::sin(0.7f * a));
    }
    float sh[27];
    Vector4f weights;
    Clock::duration warm{};
    Clock::duration cold{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (const Vector3f& position : path)
        {
            int cell = -1;
            probes->GetInterpolatedLightProbe(position, renderer, sh, cell, weights);
            benchmark::DoNotOptimize(sh[0]);
        }
        const Clock::time_point middle = Clock::now();
        for (const Vector3f& position : path)
        {
            int cell = -1;
            probes->GetInterpolatedLightProbe(position, nullptr, sh, cell, weights);
            benchmark::DoNotOptimize(sh[0]);
        }
        cold += Clock::now() - middle;
        warm += middle - start;
    }
    const double lookups = static_cast<double>(state.iterations()) * static_cast<double>(path.size());
    state.counters["cold_over_warm"] =
        warm.count() > 0 ? static_cast<double>(cold.count()) / static_cast<double>(warm.count()) : 0.0;
    state.counters["warm_ns"] = lookups > 0 ? std::chrono::duration<double, std::nano>(warm).count() / lookups : 0.0;
    state.counters["cold_ns"] = lookups > 0 ? std::chrono::duration<double, std::nano>(cold).count() / lookups : 0.0;

    DestroySingleObject(renderer);
    DestroySingleObject(probes);
}
BENCHMARK(BM_LookupFromLastCell)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
