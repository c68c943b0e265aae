/*
 * Times binary serialization of 10,000 records held in memory: one benchmark reads them, one
 * writes them and one copies the same number of bytes with memcpy. All three share one data set,
 * built on first use, which serializes the records into blocks and also joins those blocks into
 * one flat buffer. The reader works on the blocks, the writer fills blocks of its own, and the
 * copy uses the flat buffer. Each reports bytes per second for the same byte count, so the rates
 * compare directly.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheWriterBase.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kRecords = 10000;
// The writer, the reader and the joining loop in Data must agree on this size, since a stream
// offset finds its block by division: offset 204800 is the start of block 2.
constexpr size_t kBlockSize = 102400; // serialized files held in memory

// 10 floats, two persistent pointers and a short name.
struct Record
{
    float values[10];
    PPtr<EditorExtension> first;
    PPtr<EditorExtension> second;
    std::string name;

    static const char* GetTypeString() { return "Record"; }
    // One template describes the record for both directions, so reading visits the fields in the
    // order they were written. A field added here changes both passes and the byte count.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[10] = {"m_A", "m_B", "m_C", "m_D", "m_E", "m_F", "m_G", "m_H", "m_I", "m_J"};
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(values[i], kNames[i]);
        transfer.Transfer(first, "m_First");
        transfer.Transfer(second, "m_Second");
        transfer.Transfer(name, "m_Name");
    }
};

// Equal blocks of memory, reused across iterations.
class BlockWriter : public CacheWriterBase
{
public:
    // Keeps the final length, which Size and GetFileLength then return; until a write completes
    // they give 0, or the length of the previous write.
    bool CompleteWriting(size_t size) override
    {
        m_Size = size;
        return true;
    }
    // Adds blocks up to the one asked for and hands out its full range. Growing the outer vector
    // moves the inner ones without moving their bytes, so pointers given out earlier stay valid. A
    // later pass over the same records finds its blocks already there and allocates none.
    void LockBlock(size_t block, uint8_t** begin, uint8_t** end) override
    {
        while (m_Blocks.size() <= block)
            m_Blocks.emplace_back(kBlockSize);
        *begin = m_Blocks[block].data();
        *end = *begin + kBlockSize;
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "bench"; }
    size_t GetFileLength() const override { return m_Size; }

    // The pointers still belong to the writer and are usable only while it lives.
    std::vector<uint8_t*> Blocks()
    {
        std::vector<uint8_t*> blocks;
        for (auto& block : m_Blocks)
            blocks.push_back(block.data());
        return blocks;
    }
    size_t Size() const { return m_Size; }

private:
    std::vector<std::vector<uint8_t>> m_Blocks;
    size_t m_Size = 0;
};

struct Data
{
    Data()
    {
        records.resize(kRecords);
        for (int r = 0; r < kRecords; ++r)
        {
            for (int i = 0; i < 10; ++i)
                records[r].values[i] = static_cast<float>(r * 10 + i);
            // The two pointers get IDs of opposite sign: record 3 holds -6 and 6, while record 0
            // holds 0 in both.
            records[r].first.SetInstanceID(-2 * r);
            records[r].second.SetInstanceID(2 * r);
            records[r].name = "record" + std::to_string(r % 100);
        }
        // Must come before the lines below, since the block list and the size exist only once
        // writing has completed.
        Write(writer);
        blocks = writer.Blocks();
        flat.resize(writer.Size());
        // The last block is usually filled in part, so min limits its copy. With 250000 bytes the
        // steps copy 102400, 102400 and 45200.
        for (size_t offset = 0; offset < flat.size(); offset += kBlockSize)
            std::memcpy(flat.data() + offset, blocks[offset / kBlockSize], std::min(kBlockSize, flat.size() - offset));
        copy.resize(flat.size());
    }
    // Uses a fresh transfer for each pass over the records. CompleteWriting comes last because the
    // target learns its size through it.
    void Write(BlockWriter& target)
    {
        BinaryWriteTransfer transfer;
        transfer.Init(&target);
        for (Record& record : records)
            transfer.Transfer(record, "record");
        transfer.CompleteWriting();
    }

    std::vector<Record> records;
    BlockWriter writer;
    // Points into writer's memory, so writer must not be written again while a reader uses these.
    // The write benchmark has its own BlockWriter for that reason.
    std::vector<uint8_t*> blocks;
    std::vector<uint8_t> flat;
    std::vector<uint8_t> copy;
};

// Built at the first call and shared. The benchmarks call it before their loops, which keeps the
// set-up out of the timings.
Data& TheData()
{
    static Data data;
    return data;
}

void BM_BinaryReadTransfer(benchmark::State& state)
{
    Data& data = TheData();
    // The block pointers, total size and block size must describe the same write. The reader is
    // kept across iterations, while each new transfer starts again at offset 0.
    MemoryCacherReadBlocks reader(data.blocks.data(), data.writer.Size(), kBlockSize);
    std::vector<Record> read(kRecords);
    for (auto _ : state)
    {
        BinaryReadTransfer transfer;
        transfer.Init(&reader, 0, data.writer.Size());
        for (Record& record : read)
            transfer.Transfer(record, "record");
        benchmark::DoNotOptimize(transfer.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.writer.Size()));
}
BENCHMARK(BM_BinaryReadTransfer);

void BM_BinaryWriteTransfer(benchmark::State& state)
{
    Data& data = TheData();
    BlockWriter writer;
    data.Write(writer); // grow the blocks once
    for (auto _ : state)
    {
        data.Write(writer);
        benchmark::ClobberMemory();
    }
    // Takes the size from the shared data; the local writer receives the same records, so its
    // stream is equally long.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.writer.Size()));
}
BENCHMARK(BM_BinaryWriteTransfer);

// The baseline both passes are held to (target: at most 4 times this).
void BM_MemcpySameBytes(benchmark::State& state)
{
    // The destination was sized when the data was built, so the loop measures copying without
    // allocation.
    Data& data = TheData();
    for (auto _ : state)
    {
        std::memcpy(data.copy.data(), data.flat.data(), data.flat.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.flat.size()));
}
BENCHMARK(BM_MemcpySameBytes);
} // namespace

BENCHMARK_MAIN();
