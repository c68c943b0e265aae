#include "Runtime/Allocator/MemoryManager.h"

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
} // namespace

BENCHMARK_MAIN();
