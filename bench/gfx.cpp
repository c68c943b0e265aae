// Cost of going through the GL function table: 1M calls of glIsEnabled(GL_BLEND) per iteration
// on a current OpenGL ES 2.0 context, through the table (recording off), straight into the
// driver's exported entry point, and through the table while recording. The table should cost
// at most 1.1 times the direct call ("table_over_direct" reports the ratio measured in one run).
#include <benchmark/benchmark.h>

#include "Platform/GLES/GLCallRecorder.h"
#include "Platform/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include <chrono>
#include <memory>

namespace
{
constexpr int kCalls = 1000000;

GLESContext* BenchContext()
{
    static std::unique_ptr<GLESContext> context = [] {
        GLESContextOptions options;
        options.width = 64;
        options.height = 64;
        return GLESContext::Create(options);
    }();
    return context.get();
}

bool RequireContext(benchmark::State& state)
{
    if (BenchContext())
        return true;
    state.SkipWithError("no OpenGL ES 2.0 context");
    return false;
}

using Clock = std::chrono::steady_clock;

// Per-call time in nanoseconds over the timed loops.
void ReportNanosecondsPerCall(benchmark::State& state, Clock::duration elapsed)
{
    state.SetItemsProcessed(state.iterations() * kCalls);
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["ns_per_call"] =
        calls > 0 ? std::chrono::duration<double, std::nano>(elapsed).count() / calls : 0.0;
}

[[gnu::noinline]] GLboolean CallsThroughTable()
{
    GLboolean any = GL_FALSE;
    for (int i = 0; i < kCalls; ++i)
        any |= GL().IsEnabled(GL_BLEND);
    return any;
}

[[gnu::noinline]] GLboolean CallsDirect()
{
    GLboolean any = GL_FALSE;
    for (int i = 0; i < kCalls; ++i)
        any |= glIsEnabled(GL_BLEND);
    return any;
}

void BM_IsEnabledThroughTable(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    Clock::duration elapsed{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(CallsThroughTable());
        elapsed += Clock::now() - start;
    }
    ReportNanosecondsPerCall(state, elapsed);
}
BENCHMARK(BM_IsEnabledThroughTable)->Unit(benchmark::kMillisecond);

void BM_IsEnabledDirect(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    Clock::duration elapsed{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(CallsDirect());
        elapsed += Clock::now() - start;
    }
    ReportNanosecondsPerCall(state, elapsed);
}
BENCHMARK(BM_IsEnabledDirect)->Unit(benchmark::kMillisecond);

// Both loops timed in every iteration, so drift between runs does not enter the ratio.
void BM_TableOverDirectRatio(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    Clock::duration table{};
    Clock::duration direct{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(CallsThroughTable());
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(CallsDirect());
        direct += Clock::now() - middle;
        table += middle - start;
    }
    state.counters["table_over_direct"] =
        direct.count() > 0 ? static_cast<double>(table.count()) / static_cast<double>(direct.count()) : 0.0;
}
BENCHMARK(BM_TableOverDirectRatio)->Unit(benchmark::kMillisecond);

void BM_IsEnabledRecording(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    GLCallRecorder recorder;
    Clock::duration elapsed{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        GLboolean any = GL_FALSE;
        for (int i = 0; i < kCalls; ++i)
        {
            any |= GL().IsEnabled(GL_BLEND);
            // Keeps the log small; clearing keeps its capacity, so nothing is allocated.
            if ((i & 4095) == 4095)
                recorder.Clear();
        }
        benchmark::DoNotOptimize(any);
        elapsed += Clock::now() - start;
    }
    ReportNanosecondsPerCall(state, elapsed);
}
BENCHMARK(BM_IsEnabledRecording)->Unit(benchmark::kMillisecond);

// Render-state sets on the ES 2.0 device: a repeated set of the same objects must cost next to
// nothing ("same_over_direct", target 0.1 of the direct GL loop, and no GL call), alternating two
// blend objects one glBlendFuncSeparate per set ("alternating_over_direct", target 1.2).
struct StateBench
{
    std::unique_ptr<GfxDevice> device;
    const DeviceBlendState* blendA = nullptr;
    const DeviceBlendState* blendB = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;

    bool Create()
    {
        GetGraphicsCaps().Reset();
        device.reset(CreateGfxDeviceGLES20());
        if (!device)
            return false;
        GfxBlendState blend;
        blend.srcBlend = blend.srcBlendAlpha = kBlendSrcAlpha;
        blend.dstBlend = blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        blendA = device->CreateBlendState(blend);
        blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
        blendB = device->CreateBlendState(blend);
        GfxDepthState depthState;
        depthState.depthWrite = 1;
        depthState.depthFunc = kFuncLEqual;
        depth = device->CreateDepthState(depthState);
        raster = device->CreateRasterState(GfxRasterState());
        return blendA && blendB && depth && raster;
    }
};

[[gnu::noinline]] void DirectBlendCalls()
{
    for (int i = 0; i < kCalls; ++i)
    {
        GL().BlendFuncSeparate((i & 1) ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA);
        GL().Enable(GL_BLEND);
    }
}

[[gnu::noinline]] void SameStateSets(StateBench& bench)
{
    for (int i = 0; i < kCalls; ++i)
    {
        bench.device->SetBlendState(bench.blendA, 0.0f);
        bench.device->SetDepthState(bench.depth);
        bench.device->SetRasterState(bench.raster);
    }
}

[[gnu::noinline]] void AlternatingBlendSets(StateBench& bench)
{
    for (int i = 0; i < kCalls; ++i)
        bench.device->SetBlendState((i & 1) ? bench.blendB : bench.blendA, 0.0f);
}

void BM_StateSetsAgainstDirectGL(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    StateBench bench;
    if (!bench.Create())
    {
        state.SkipWithError("no ES 2.0 device");
        return;
    }
    // GL calls made by a run of repeated sets once the objects are current.
    SameStateSets(bench);
    std::uint64_t repeatedCalls = 0;
    {
        GLCallRecorder recorder;
        for (int i = 0; i < 1000; ++i)
        {
            bench.device->SetBlendState(bench.blendA, 0.0f);
            bench.device->SetDepthState(bench.depth);
            bench.device->SetRasterState(bench.raster);
        }
        repeatedCalls = recorder.GetTotalCount();
    }
    Clock::duration direct{}, same{}, alternating{};
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        DirectBlendCalls();
        const Clock::time_point t1 = Clock::now();
        SameStateSets(bench);
        const Clock::time_point t2 = Clock::now();
        AlternatingBlendSets(bench);
        const Clock::time_point t3 = Clock::now();
        direct += t1 - t0;
        same += t2 - t1;
        alternating += t3 - t2;
    }
    const double directTicks = static_cast<double>(direct.count());
    state.counters["same_over_direct"] = directTicks > 0 ? static_cast<double>(same.count()) / directTicks : 0.0;
    state.counters["alternating_over_direct"] =
        directTicks > 0 ? static_cast<double>(alternating.count()) / directTicks : 0.0;
    state.counters["gl_calls_per_repeated_set"] = static_cast<double>(repeatedCalls) / 1000.0;
}
BENCHMARK(BM_StateSetsAgainstDirectGL)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
