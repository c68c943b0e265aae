/*
 * Measures the cost of passing empty jobs through a JobScheduler group against calling the same
 * function directly. Both benchmarks count kJobs items per iteration, so their item rates compare
 * directly.
 */
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
void* EmptyJob(void* data)
{
    return data;
}

constexpr int kJobs = 1000;

// Submitting a batch to one group and waiting for it; compare per job with the inline calls.
void BM_SubmitAndWait(benchmark::State& state)
{
    // Built before the loop, so the scheduler's construction stays out of the measured time.
    JobScheduler scheduler(static_cast<int>(state.range(0)), 4);
    for (auto _ : state)
    {
        const int group = scheduler.AcquireJobGroup(1);
        for (int i = 0; i < kJobs; ++i)
            scheduler.SubmitJob(group, EmptyJob, nullptr, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
// Wall time is the basis because the calling thread's CPU time would miss time spent blocked in
// the wait.
BENCHMARK(BM_SubmitAndWait)->Arg(1)->Arg(3)->Arg(7)->UseRealTime();

void BM_InlineCalls(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kJobs; ++i)
            benchmark::DoNotOptimize(EmptyJob(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_InlineCalls);
} // namespace

BENCHMARK_MAIN();
