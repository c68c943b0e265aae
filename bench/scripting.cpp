/*
 * Compares the throughput of a RandomGenerator with that of std::mt19937 behind the standard float
 * distributions. Each benchmark owns a generator seeded with 5, so none depends on another having
 * run, and each reports four floats per iteration, which makes the items-per-second figures
 * directly comparable.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Math/Vector3f.h"

// Script-facing random draws against the standard engine producing the same number of floats:
// value (1 float), Range (1 float) and PointOnUnitSphere (2 draws) per iteration = 4 floats.
namespace
{
void BM_RandomGeneratorDraws(benchmark::State& state)
{
    RandomGenerator random(5);
    for (auto _ : state)
    {
        float value = random.GetFloat();
        float range = random.RangeFloat(-3.0f, 7.0f);
        Vector3f point = random.PointOnUnitSphere();
        // Keeps the result observable; otherwise the compiler could drop a draw whose value nobody
        // reads.
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(range);
        benchmark::DoNotOptimize(point);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_RandomGeneratorDraws);

// The draws alone, without the sphere's square root and trigonometry.
void BM_RandomGeneratorValues(benchmark::State& state)
{
    // Replaces the sphere point by two more plain draws, so the count stays at four and the gap to
    // the benchmark above is the cost of the sphere's mathematics.
    RandomGenerator random(5);
    for (auto _ : state)
    {
        float a = random.GetFloat();
        float b = random.RangeFloat(-3.0f, 7.0f);
        float c = random.GetFloat();
        float d = random.GetFloat();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_RandomGeneratorValues);

// Mirrors BM_RandomGeneratorValues draw for draw: three floats from [0, 1) and one from [-3, 7),
// all from one engine.
void BM_Mt19937UniformFloats(benchmark::State& state)
{
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> range(-3.0f, 7.0f);
    for (auto _ : state)
    {
        float a = unit(engine);
        float b = range(engine);
        float c = unit(engine);
        float d = unit(engine);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_Mt19937UniformFloats);
} // namespace

BENCHMARK_MAIN();
