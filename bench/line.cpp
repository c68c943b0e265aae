#include <benchmark/benchmark.h>

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <chrono>
#include <vector>

// BuildLineStrip of 10,000 points into a plain buffer against TransformPoints3x4 of the same
// points into the same buffer, in the same run (target: at most 4 times the transform alone).
namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kPointCount = 10000;

void BM_BuildLineStrip(benchmark::State& state)
{
    std::vector<Vector3f> points(kPointCount);
    for (int i = 0; i < kPointCount; ++i)
        points[static_cast<size_t>(i)] = Vector3f(0.01f * i, (i % 7) * 0.1f, 5.0f + (i % 3) * 0.2f);
    std::vector<LineVertex> vertices(2 * kPointCount);
    Matrix4x4f worldToCamera;
    worldToCamera.SetTranslate(Vector3f(0.5f, -0.25f, 2.0f));
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 128, 0, 255),
                                 ColorRGBA32(255, 255, 0, 255), ColorRGBA32(128, 255, 0, 128),
                                 ColorRGBA32(0, 255, 0, 0)};
    MinMaxAABB bounds;
    LineParameters parameters;
    parameters.outVertices = vertices.data();
    parameters.bounds = &bounds;
    parameters.colorGradient = keys;
    parameters.worldToCamera = worldToCamera;
    parameters.startWidth = 0.2f;
    parameters.endWidth = 0.05f;
    Clock::duration strip{};
    Clock::duration transform{};
    for (auto _ : state)
    {
        bounds.Init();
        Clock::time_point start = Clock::now();
        BuildLineStrip(parameters, points.data(), kPointCount);
        benchmark::DoNotOptimize(vertices.data());
        strip += Clock::now() - start;
        start = Clock::now();
        TransformPoints3x4(worldToCamera, points.data(), reinterpret_cast<Vector3f*>(vertices.data()),
                           static_cast<size_t>(kPointCount));
        benchmark::DoNotOptimize(vertices.data());
        transform += Clock::now() - start;
        benchmark::ClobberMemory();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["strip_us"] = std::chrono::duration<double, std::micro>(strip).count() / iterations;
    state.counters["transform_us"] = std::chrono::duration<double, std::micro>(transform).count() / iterations;
    state.counters["strip_over_transform"] =
        transform.count() > 0 ? static_cast<double>(strip.count()) / static_cast<double>(transform.count()) : 0.0;
}
BENCHMARK(BM_BuildLineStrip)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
