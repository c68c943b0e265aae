// The cost of evaluating the managed Vector3 formulas in double: the same add, scale, dot and
// normalise chain run in a managed loop through Vector3's widening members and through plain
// float helpers of the same shape. Target: the widened loop at most 1.5x the plain one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
constexpr int kLoopIterations = 10000;

MonoMethod* LoopMethod(const char* name)
{
    MonoTestRuntime& runtime = MonoTestRuntime::Get();
    if (!runtime.Error().empty())
        return nullptr;
    return runtime.FindMethod(std::string("TovakEngine.Vector3BenchmarkLoops:") + name + "(int)");
}

// One managed call running kLoopIterations steps; false when the call did not run.
bool RunLoop(MonoMethod* method)
{
    int iterations = kLoopIterations;
    void* args[] = {&iterations};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    benchmark::DoNotOptimize(result);
    return exception == nullptr && result != nullptr;
}

void BM_Vector3Loop(benchmark::State& state, const char* name)
{
    MonoMethod* method = LoopMethod(name);
    if (!method)
    {
        state.SkipWithError(MonoTestRuntime::Get().Error().empty() ? "loop method not found"
                                                                  : MonoTestRuntime::Get().Error().c_str());
        return;
    }
    RunLoop(method);  // compile before timing
    for (auto _ : state)
        if (!RunLoop(method))
        {
            state.SkipWithError("managed loop raised");
            return;
        }
    state.SetItemsProcessed(state.iterations() * kLoopIterations);
}
BENCHMARK_CAPTURE(BM_Vector3Loop, Widened, "Widened");
BENCHMARK_CAPTURE(BM_Vector3Loop, PlainFloat, "PlainFloat");

// Both loops in one run, alternating, so the ratio is not skewed by the machine's state.
void BM_WidenedOverPlain(benchmark::State& state)
{
    MonoMethod* widened = LoopMethod("Widened");
    MonoMethod* plain = LoopMethod("PlainFloat");
    if (!widened || !plain)
    {
        state.SkipWithError("loop methods not found");
        return;
    }
    RunLoop(widened);
    RunLoop(plain);
    using Clock = std::chrono::steady_clock;
    Clock::duration widenedTime{}, plainTime{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        RunLoop(widened);
        Clock::time_point middle = Clock::now();
        RunLoop(plain);
        Clock::time_point end = Clock::now();
        widenedTime += middle - start;
        plainTime += end - middle;
    }
    if (plainTime.count() > 0)
        state.counters["widened_over_plain"] =
            std::chrono::duration<double>(widenedTime).count() / std::chrono::duration<double>(plainTime).count();
}
BENCHMARK(BM_WidenedOverPlain);
} // namespace

BENCHMARK_MAIN();
