// Downloads over the URL loading layer against a bare libcurl transfer of the same loopback body:
// (a) 64 MiB with a length (target: at most 1.25x), (b) the same without one (target: at most
// 1.5x), each with the receive buffer's reallocation count; (c) the main thread's time inside the
// packets of an 8 MiB "TovakWeb" download that feeds its web stream, against the same bytes as
// no stream. Beside each ratio stands the main thread's CPU time (_cpu_ms): wall time well above it
// is waiting or preemption, not work; the stream feed also counts how often the main thread blocked
// and was preempted. The downloads also show what storing the body costs by itself: the bare
// transfer drops its bytes, the engine keeps them in memory the process has not touched yet, so
// fresh_memory_write_ms (writing as many bytes into freshly allocated memory) and the engine's
// page faults stand beside the ratio.
#include "Platform/UrlLoading/UrlConnection.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "Runtime/Export/iPhoneWWW.h"
#include "TestSupport/LoopbackHttpServer.h"
#include "TestSupport/ScriptedUrlConnection.h"
#include "TestSupport/WebStreamBuilder.h"

#include "ThreadCpuTime.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr size_t kBodySize = 64 * 1024 * 1024;
constexpr size_t kStreamSize = 8 * 1024 * 1024;
constexpr size_t kPacketSize = 16 * 1024;

using Clock = std::chrono::steady_clock;

LoopbackHttpServer& Server()
{
    static LoopbackHttpServer* server = [] {
        LoopbackHttpServer::Options options;
        options.requestCap = 1u << 20;
        auto* created = new LoopbackHttpServer(options);
        created->Start();
        LoopbackHttpServer::Route length;
        length.body.assign(kBodySize, 'w');
        created->AddRoute("/length", length);
        LoopbackHttpServer::Route open = length;
        open.kind = LoopbackHttpServer::Route::kCloseDelimited;
        created->AddRoute("/open", open);
        return created;
    }();
    return *server;
}

size_t DropBytes(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Wall and main-thread CPU seconds of one measured piece of work.
struct Spent
{
    double wall = 0.0;
    double cpu = 0.0;
    // The main thread's blocked and preempted switches.
    long blocked = 0;
    long preempted = 0;
};

Spent BareTransfer(const std::string& url)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DropBytes);
    const auto start = Clock::now();
    const double startCpu = ThreadCpuSeconds();
    curl_easy_perform(easy);
    const Spent spent{std::chrono::duration<double>(Clock::now() - start).count(), ThreadCpuSeconds() - startCpu};
    curl_easy_cleanup(easy);
    return spent;
}

// Seconds to write the body's size into memory just allocated.
double FreshMemoryWriteSeconds()
{
    const auto start = Clock::now();
    void* block = std::malloc(kBodySize);
    if (block != nullptr)
    {
        std::memset(block, 'w', kBodySize);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
    std::free(block);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds until the download is done, its reallocations and page faults.
Spent EngineDownload(const std::string& url, int& reallocs, long& faults, bool& complete)
{
    const auto start = Clock::now();
    const double startCpu = ThreadCpuSeconds();
    const long startFaults = ThreadMinorFaults();
    auto* www = static_cast<iPhoneWWW*>(WWW::Create(url.c_str(), nullptr, 0, {}, false, 0));
    www->Retain();
    while (!www->IsDone())
        UrlLoadingPump(50);
    const Spent spent{std::chrono::duration<double>(Clock::now() - start).count(), ThreadCpuSeconds() - startCpu};
    faults = ThreadMinorFaults() - startFaults;
    reallocs = www->GetDelegate().reallocCount;
    complete = www->GetError() == nullptr && www->GetSize() == kBodySize;
    www->Release();
    return spent;
}

void RunAgainstBareTransfer(benchmark::State& state, const char* path)
{
    const std::string url = Server().Url(path);
    Spent engine;
    Spent bare;
    int reallocs = 0;
    long faults = 0;
    double freshWrite = 0.0;
    for (auto _ : state)
    {
        bool complete = false;
        const Spent bareSpent = BareTransfer(url);
        long engineFaults = 0;
        const Spent engineSpent = EngineDownload(url, reallocs, engineFaults, complete);
        faults += engineFaults;
        freshWrite += FreshMemoryWriteSeconds();
        bare.wall += bareSpent.wall;
        bare.cpu += bareSpent.cpu;
        engine.wall += engineSpent.wall;
        engine.cpu += engineSpent.cpu;
        if (!complete)
            state.SkipWithError("download failed");
        state.SetIterationTime(engineSpent.wall);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio_to_bare_transfer"] = bare.wall > 0.0 ? engine.wall / bare.wall : 0.0;
    state.counters["engine_cpu_ms"] = iterations > 0 ? 1000.0 * engine.cpu / iterations : 0.0;
    state.counters["bare_transfer_cpu_ms"] = iterations > 0 ? 1000.0 * bare.cpu / iterations : 0.0;
    state.counters["reallocs"] = reallocs;
    state.counters["engine_page_faults"] = iterations > 0 ? static_cast<double>(faults) / iterations : 0.0;
    state.counters["fresh_memory_write_ms"] = iterations > 0 ? 1000.0 * freshWrite / iterations : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBodySize));
}

void BM_DownloadWithLength(benchmark::State& state)
{
    RunAgainstBareTransfer(state, "/length");
}
BENCHMARK(BM_DownloadWithLength)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DownloadWithoutLength(benchmark::State& state)
{
    RunAgainstBareTransfer(state, "/open");
}
BENCHMARK(BM_DownloadWithoutLength)->UseManualTime()->Unit(benchmark::kMillisecond);

const WebStreamBuilder::Bytes& StreamContainer()
{
    static const WebStreamBuilder::Bytes container = [] {
        // Incompressible content: the container is about as large as what it holds.
        WebStreamBuilder::File file{"CustomAssetBundle-bench", WebStreamBuilder::Bytes(kStreamSize - 4096)};
        uint32_t seed = 2463534242u;
        for (uint8_t& byte : file.bytes)
        {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            byte = static_cast<uint8_t>(seed);
        }
        WebStreamBuilder builder;
        builder.signature = "TovakWeb";
        return builder.Compressed({file});
    }();
    return container;
}

// Main-thread seconds spent delivering the packets (copy and feed).
Spent FeedSeconds(const WebStreamBuilder::Bytes& bytes, bool& streamed)
{
    ScriptedUrlLoading loading(0);
    loading.Serve("http://bench/stream", bytes);
    auto* www = static_cast<iPhoneWWW*>(WWW::Create("http://bench/stream", nullptr, 0, {}, false, 0));
    www->Retain();
    const auto start = Clock::now();
    const double startCpu = ThreadCpuSeconds();
    const ThreadSwitches startSwitches = ThreadSwitchCounts();
    while (loading.Last()->DeliverNextPiece(kPacketSize))
    {
    }
    const ThreadSwitches switches = ThreadSwitchCounts();
    const Spent spent{std::chrono::duration<double>(Clock::now() - start).count(), ThreadCpuSeconds() - startCpu,
                      switches.blocked - startSwitches.blocked, switches.preempted - startSwitches.preempted};
    streamed = www->GetWebStream() != nullptr;
    www->BlockUntilDone();
    www->Release();
    return spent;
}

void BM_StreamFeedOnTheMainThread(benchmark::State& state)
{
    const WebStreamBuilder::Bytes& container = StreamContainer();
    WebStreamBuilder::Bytes plain = container;
    plain[0] = 'X';
    Spent withStream;
    Spent withoutStream;
    for (auto _ : state)
    {
        bool streamed = false;
        bool plainStreamed = true;
        const Spent streamSpent = FeedSeconds(container, streamed);
        const Spent plainSpent = FeedSeconds(plain, plainStreamed);
        withStream.wall += streamSpent.wall;
        withStream.cpu += streamSpent.cpu;
        withStream.blocked += streamSpent.blocked;
        withStream.preempted += streamSpent.preempted;
        withoutStream.wall += plainSpent.wall;
        withoutStream.cpu += plainSpent.cpu;
        if (!streamed || plainStreamed)
            state.SkipWithError("the stream did not attach as expected");
        state.SetIterationTime(streamSpent.wall);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["feed_ms_stream"] = iterations > 0 ? 1000.0 * withStream.wall / iterations : 0.0;
    state.counters["feed_ms_no_stream"] = iterations > 0 ? 1000.0 * withoutStream.wall / iterations : 0.0;
    state.counters["ratio_to_no_stream"] = withoutStream.wall > 0.0 ? withStream.wall / withoutStream.wall : 0.0;
    state.counters["feed_cpu_ms_stream"] = iterations > 0 ? 1000.0 * withStream.cpu / iterations : 0.0;
    state.counters["feed_cpu_ms_no_stream"] = iterations > 0 ? 1000.0 * withoutStream.cpu / iterations : 0.0;
    // Per stream feed: times the main thread blocked (a wait on the stream's thread would show
    // here) and was preempted.
    state.counters["feed_blocked_stream"] = iterations > 0 ? static_cast<double>(withStream.blocked) / iterations : 0.0;
    state.counters["feed_preempted_stream"] =
        iterations > 0 ? static_cast<double>(withStream.preempted) / iterations : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(container.size()));
}
BENCHMARK(BM_StreamFeedOnTheMainThread)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
