// A 4 MiB payload through a web stream: "TovakWeb" fed in one call as the last piece and
// decompressed by the stream's thread into memory blocks, against one direct decode of the same
// LZMA data into one buffer (target: at most 1.3x); "TovakRaw" through the same pipeline against
// a memcpy of the payload (target: at most 3x).
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/LzmaDecoder.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "tests/TestSupport/WebStreamBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
using Bytes = WebStreamBuilder::Bytes;
constexpr size_t kPayloadSize = 4 * 1024 * 1024;

// Text-like content from a small vocabulary: compresses well enough that the coded payload fits
// the stream's buffers in flight, so the feed never waits.
Bytes TextPayload()
{
    static const char* const words[] = {"castle", "unit ", "trap ", "archer", "knight", "wall ", "gate ", "tower",
                                        "spear", "arrow", "shield", "siege", "battle", "army ", "gold ", "stone"};
    WebStreamBuilder::File file;
    file.name = "CustomAssetBundle-bench";
    uint32_t state = 12345;
    while (file.bytes.size() < kPayloadSize - 256)
    {
        state = state * 1103515245u + 12345u;
        const char* word = words[(state >> 16) % 16];
        file.bytes.insert(file.bytes.end(), word, word + std::strlen(word));
    }
    return WebStreamBuilder::Payload({file});
}

const Bytes& Payload()
{
    static const Bytes payload = TextPayload();
    return payload;
}

// Feeds the whole container as the last piece and waits for the thread; the time from the feed
// to the end of the thread.
void RunThroughStream(benchmark::State& state, const Bytes& container)
{
    for (auto _ : state)
    {
        auto* stream = new TovakWebStream(nullptr, 0);
        stream->Retain();
        const auto start = std::chrono::steady_clock::now();
        stream->FeedData(container.data(), container.size(), true);
        stream->WaitUntilDone();
        const auto end = std::chrono::steady_clock::now();
        if (stream->HasError() || stream->GetFileStream() == nullptr)
            state.SkipWithError("stream failed");
        stream->Release();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Payload().size()));
}

void BM_CompressedThroughStream(benchmark::State& state)
{
    WebStreamBuilder builder;
    builder.signature = "TovakWeb";
    static const Bytes coded = WebStreamBuilder::LzmaAlone(Payload());
    const Bytes container = builder.Container(coded, static_cast<uint32_t>(Payload().size()));
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
    RunThroughStream(state, container);
}
BENCHMARK(BM_CompressedThroughStream)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CompressedDirectDecode(benchmark::State& state)
{
    static const Bytes coded = WebStreamBuilder::LzmaAlone(Payload());
    std::vector<uint8_t> output(Payload().size());
    for (auto _ : state)
    {
        LzmaDecoder decoder;
        if (decoder.Allocate(coded.data(), Payload().size()) != 0)
            state.SkipWithError("allocate failed");
        size_t produced = output.size();
        size_t consumed = coded.size() - 13;
        if (decoder.Decode(output.data(), produced, coded.data() + 13, consumed, true) != 0 ||
            produced != output.size())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Payload().size()));
}
BENCHMARK(BM_CompressedDirectDecode)->Unit(benchmark::kMillisecond);

void BM_StoredThroughStream(benchmark::State& state)
{
    WebStreamBuilder builder;
    builder.signature = "TovakRaw";
    const Bytes container = builder.Container(Payload(), static_cast<uint32_t>(Payload().size()));
    RunThroughStream(state, container);
}
BENCHMARK(BM_StoredThroughStream)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StoredMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> output(Payload().size());
    for (auto _ : state)
    {
        std::memcpy(output.data(), Payload().data(), Payload().size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Payload().size()));
}
BENCHMARK(BM_StoredMemcpy)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
