// Cost of going through the GL function table: 1M calls of glIsEnabled(GL_BLEND) per iteration
// on a current OpenGL ES 2.0 context, through the table (recording off), straight into the
// driver's exported entry point, and through the table while recording. The table should cost
// at most 1.1 times the direct call ("table_over_direct" reports the ratio measured in one run).
#include <benchmark/benchmark.h>

#include "Platform/GLES/GLCallRecorder.h"
#include "Platform/GLES/GLESContext.h"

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
} // namespace

BENCHMARK_MAIN();
