// Scene culling over its flat bounds array against a loop that asks every renderer for its
// world bounds and tests the planes, timed in the same iterations ("cull_over_renderer_loop",
// aimed at 1 or less) for 1,000 and 10,000 renderers with 10% inside the frustum. Also the cost
// of a pass that refreshes 1,000 dirty nodes first ("dirty_pass_us").
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Geometry/Intersection.h"
#include "tests/Runtime/Camera/RendererTestSupport.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

int KeepAll(void*, const SceneNode&, const AABB&)
{
    return 1;
}

struct CullBench
{
    explicit CullBench(int count)
    {
        EnsureObjectModelInitialized();
        scene = NewTestObject<Tovak::Scene>();
        for (int i = 0; i < count; ++i)
        {
            // Every tenth box inside the cube, the rest far outside along x.
            const float x = i % 10 == 0 ? 0.0f : 100.0f + static_cast<float>(i % 97);
            renderers.push_back(std::make_unique<FakeRenderer>(
                AABB(Vector3f(x, static_cast<float>(i % 7), 0.0f), Vector3f(0.5f, 0.5f, 0.5f))));
            Register(*scene, *renderers.back());
        }
    }
    ~CullBench()
    {
        while (scene->GetNodeCount() > 0)
            scene->RemoveRenderer(scene->GetNodeCount() - 1);
        DestroyObjectImmediate(scene);
    }

    Tovak::Scene* scene = nullptr;
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
};

void BM_CullOverRendererLoop(benchmark::State& state)
{
    CullBench bench(static_cast<int>(state.range(0)));
    Clock::duration cull{};
    Clock::duration loop{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        CullingParameters p = CubeParameters();
        bench.scene->Cull(p, &KeepAll, nullptr, nullptr);
        const Clock::time_point middle = Clock::now();
        int visible = 0;
        for (const auto& renderer : bench.renderers)
        {
            AABB bounds;
            renderer->GetWorldAABB(bounds);
            visible += IntersectAABBPlaneBounds(bounds, p.planes, p.planeCount) ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
        loop += Clock::now() - middle;
        cull += middle - start;
        // The frame start between passes, outside both timings.
        bench.scene->ReportBecameInvisible();
    }
    state.counters["cull_over_renderer_loop"] =
        loop.count() > 0 ? static_cast<double>(cull.count()) / static_cast<double>(loop.count()) : 0.0;
}
BENCHMARK(BM_CullOverRendererLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DirtyPass(benchmark::State& state)
{
    CullBench bench(1000);
    Clock::duration total{};
    for (auto _ : state)
    {
        for (const auto& renderer : bench.renderers)
        {
            renderer->MarkDirty();
            bench.scene->SetRendererDirty(renderer->handle);
        }
        const Clock::time_point start = Clock::now();
        CullingParameters p = CubeParameters();
        bench.scene->Cull(p, &KeepAll, nullptr, nullptr);
        total += Clock::now() - start;
        bench.scene->ReportBecameInvisible();
    }
    state.counters["dirty_pass_us"] =
        state.iterations() > 0
            ? std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations())
            : 0.0;
}
BENCHMARK(BM_DirtyPass)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
