/*
 * Writes a 4 MiB file once and times the cached block reader against plain fread on it, in two
 * access patterns. The small-read pair opens its cache or file anew in every iteration, so both
 * sides pay for fetching the data as well as for the four-byte reads. The bulk pair keeps the
 * cache or stream open across iterations and measures only positioning and copying. All four
 * benchmarks share the file, which is created on first use and removed at exit. A reader is bound
 * to a cache with Init and released with End while that cache still exists.
 */
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/FileCacherRead.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Serialized files are read through FileCacherRead with 7168-byte blocks and two cached blocks.
// Compare the cursor against reading the whole file with fread and doing the same reads from
// memory (small reads, target within 3x) and against fread of the same spans (bulk reads,
// target within 1.2x).

namespace
{
constexpr size_t kFileSize = 4 * 1024 * 1024;
constexpr size_t kBlockSize = 7168;
constexpr size_t kCachedBlocks = 2;
constexpr size_t kSpan = 1024 * 1024;

// Owns the temporary file for as long as the object lives. The destructor deletes it by path, so
// the single static instance is shared by reference.
class BenchmarkFile
{
public:
    BenchmarkFile()
    {
        // mkstemp replaces the X characters in place, so this must be a writable array, and the
        // path is copied only after the call.
        char pattern[] = "/tmp/tovak-bench-blockreader-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        m_Path = pattern;
        std::vector<unsigned char> bytes(kFileSize);
        // The product alone repeats every 256 bytes. The shifted term adds one more every 2048
        // bytes, so byte 0 is 0 while byte 2048 is 1.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 11));
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        close(fd);
    }
    ~BenchmarkFile() { unlink(m_Path.c_str()); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

const BenchmarkFile& File4MiB()
{
    static BenchmarkFile file;
    return file;
}

void BM_CachedBlockReaderSmallReads(benchmark::State& state)
{
    const std::string& path = File4MiB().Path();
    for (auto _ : state)
    {
        FileCacherRead cache(path, kBlockSize, kCachedBlocks);
        CachedBlockReader reader;
        reader.Init(&cache, 0, kFileSize);
        uint32_t sum = 0;
        // 1,048,576 reads of four bytes. A block holds 7168 / 4 = 1792 values, so no value
        // straddles two blocks.
        for (size_t i = 0; i < kFileSize / 4; ++i)
        {
            uint32_t value;
            reader.Read(value);
            sum += value;
        }
        reader.End();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CachedBlockReaderSmallReads)->Unit(benchmark::kMillisecond);

void BM_FreadThenSmallReadsFromMemory(benchmark::State& state)
{
    const std::string& path = File4MiB().Path();
    // Allocated once outside the loop, so the iterations don't pay for the allocation.
    std::vector<unsigned char> buffer(kFileSize);
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (std::fread(buffer.data(), 1, kFileSize, file) != kFileSize)
            state.SkipWithError("short read");
        std::fclose(file);
        const unsigned char* p = buffer.data();
        uint32_t sum = 0;
        for (size_t i = 0; i < kFileSize / 4; ++i)
        {
            uint32_t value;
            std::memcpy(&value, p, 4);
            p += 4;
            // Hiding the pointer from the optimizer keeps these as separate four-byte loads,
            // comparable with the cursor's one-at-a-time reads.
            benchmark::DoNotOptimize(p);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_FreadThenSmallReadsFromMemory)->Unit(benchmark::kMillisecond);

// 1 MiB spans that start off a block boundary, as object data does.
void BM_CachedBlockReaderBulkReads(benchmark::State& state)
{
    const std::string& path = File4MiB().Path();
    std::vector<unsigned char> buffer(kSpan);
    FileCacherRead cache(path, kBlockSize, kCachedBlocks);
    for (auto _ : state)
    {
        CachedBlockReader reader;
        reader.Init(&cache, 0, kFileSize);
        // Spans start at 10, 1048586 and 2097162. A fourth would end at 4194314, past the 4194304
        // bytes of the file, hence the factor 3 in the byte count below.
        for (size_t start = 10; start + kSpan <= kFileSize; start += kSpan)
        {
            reader.Seek(start);
            reader.ReadBytes(buffer.data(), kSpan);
            benchmark::DoNotOptimize(buffer.data());
        }
        reader.End();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 3 * kSpan));
}
BENCHMARK(BM_CachedBlockReaderBulkReads)->Unit(benchmark::kMillisecond);

void BM_FreadBulkReads(benchmark::State& state)
{
    const std::string& path = File4MiB().Path();
    std::vector<unsigned char> buffer(kSpan);
    // Opened once, as the cache in the reader's benchmark is, so that neither side times opening
    // the file.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    for (auto _ : state)
    {
        for (size_t start = 10; start + kSpan <= kFileSize; start += kSpan)
        {
            std::fseek(file, static_cast<long>(start), SEEK_SET);
            if (std::fread(buffer.data(), 1, kSpan, file) != kSpan)
                state.SkipWithError("short read");
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    std::fclose(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 3 * kSpan));
}
BENCHMARK(BM_FreadBulkReads)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
