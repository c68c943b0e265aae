#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// MemoryPool against malloc/free for the persistent manager's 24-byte records (16 KiB chunks);
// the pool should be at least 5x faster. Each round allocates a batch and frees it again, as
// remapping a file's objects does.

namespace
{
constexpr size_t kRecordSize = 24;
constexpr size_t kChunkSize = 16384;
constexpr int kBatch = 1024;

void BM_MemoryPoolAllocateDeallocate(benchmark::State& state)
{
    MemoryPool pool("Remapper pool", kRecordSize, kChunkSize, kMemPoolAlloc);
    std::vector<void*> blocks(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = pool.Allocate(kRecordSize);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBatch; ++i)
            pool.Deallocate(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MemoryPoolAllocateDeallocate);

void BM_MallocFree(benchmark::State& state)
{
    std::vector<void*> blocks(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = std::malloc(kRecordSize);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBatch; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MallocFree);
} // namespace

BENCHMARK_MAIN();
