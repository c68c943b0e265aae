#include "Runtime/Allocator/MemoryManager.h"
#include "ThreadCpuTime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
constexpr size_t kSizes[] = {16, 24, 48, 64, 100, 128, 256, 512};

// A running engine always holds thousands of live blocks; without them every pair would also
// build and tear down the ownership bitmap's nodes for its address range.
struct WarmHeap
{
    explicit WarmHeap(MemoryLabel label)
        : m_Label(label)
    {
        for (int i = 0; i < 4096; ++i)
            m_Blocks.push_back(AllocateWithLabel(kSizes[i & 7], 16, label));
    }
    ~WarmHeap()
    {
        for (void* p : m_Blocks)
            FreeWithLabel(p, m_Label);
    }
    MemoryLabel m_Label;
    std::vector<void*> m_Blocks;
};

struct ThreadStack
{
    ThreadStack() { GetMemoryManager().CreateThreadStackAllocator(kMainThreadTempAllocatorSize); }
    ~ThreadStack() { GetMemoryManager().ReleaseThreadStackAllocator(); }
};

// Allocate-free pairs of the sizes above, allocated under one label and freed under another.
void AllocateFreePairs(benchmark::State& state, MemoryLabel allocateLabel, MemoryLabel freeLabel)
{
    size_t i = 0;
    for (auto _ : state)
    {
        void* p = AllocateWithLabel(kSizes[i++ & 7], 16, allocateLabel);
        benchmark::DoNotOptimize(p);
        FreeWithLabel(p, freeLabel);
    }
}

// LIFO pairs on the temporary label: the stack allocator's bump and pop.
void BM_TempLabelLifo(benchmark::State& state)
{
    ThreadStack stack;
    AllocateFreePairs(state, kMemDefaultTemp, kMemDefaultTemp);
}
BENCHMARK(BM_TempLabelLifo);

void BM_MallocFree(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        void* p = malloc(kSizes[i++ & 7]);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}
BENCHMARK(BM_MallocFree);

void BM_DefaultLabel(benchmark::State& state)
{
    WarmHeap warm(kMemDefault);
    AllocateFreePairs(state, kMemDefault, kMemDefault);
}
BENCHMARK(BM_DefaultLabel);

// Freeing a graphics block under the Default label searches the allocator list.
void BM_FreeUnderWrongLabel(benchmark::State& state)
{
    WarmHeap warm(kMemTexture);
    AllocateFreePairs(state, kMemTexture, kMemDefault);
}
BENCHMARK(BM_FreeUnderWrongLabel);

void BM_FreeUnderRightLabel(benchmark::State& state)
{
    WarmHeap warm(kMemTexture);
    AllocateFreePairs(state, kMemTexture, kMemTexture);
}
BENCHMARK(BM_FreeUnderRightLabel);

// One size, allocated and freed at once by the engine, against malloc and free of the same size,
// in alternating batches on each thread; the counter is the ratio of the threads' CPU time in the
// two (each thread's own ratio, averaged over the threads).
template <class PairOnce>
void PairsOverMalloc(benchmark::State& state, const char* counter, PairOnce enginePair)
{
    const size_t size = static_cast<size_t>(state.range(0));
    constexpr int kBatch = 512;
    double labelled = 0;
    double plain = 0;
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < kBatch; ++i)
            enginePair(size);
        const double middle = ThreadCpuSeconds();
        for (int i = 0; i < kBatch; ++i)
        {
            void* p = malloc(size);
            benchmark::DoNotOptimize(p);
            free(p);
        }
        const double end = ThreadCpuSeconds();
        labelled += middle - start;
        plain += end - middle;
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters[counter] = benchmark::Counter(plain > 0 ? labelled / plain : 0, benchmark::Counter::kAvgThreads);
}

// On the Default label.
void BM_LabelledPair(benchmark::State& state)
{
    PairsOverMalloc(state, "labelled_over_malloc", [](size_t size) {
        void* p = AllocateWithLabel(size, 16, kMemDefault);
        benchmark::DoNotOptimize(p);
        FreeWithLabel(p, kMemDefault);
    });
}
BENCHMARK(BM_LabelledPair)->Arg(16)->Arg(256)->Arg(4096)->Threads(1)->Threads(4)->UseRealTime();

// The engine's operator new and delete (the NewDelete label).
void BM_NewDeletePair(benchmark::State& state)
{
    PairsOverMalloc(state, "new_over_malloc", [](size_t size) {
        char* p = new char[size];
        benchmark::DoNotOptimize(p);
        delete[] p;
    });
}
BENCHMARK(BM_NewDeletePair)->Arg(16)->Arg(256)->Threads(1)->Threads(4)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
