// Downloads over the URL loading layer against a bare libcurl transfer of the same loopback body:
// (a) 64 MiB with a length (target: at most 1.25x), (b) the same without one (target: at most
// 1.5x), each with the receive buffer's reallocation count; (c) the main thread's time inside the
// packets of an 8 MiB "TovakWeb" download that feeds its web stream, against the same bytes as
// no stream.
#include "Platform/UrlLoading/UrlConnection.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "Runtime/Export/iPhoneWWW.h"
#include "TestSupport/LoopbackHttpServer.h"
#include "TestSupport/ScriptedUrlConnection.h"
#include "TestSupport/WebStreamBuilder.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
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

double BareTransfer(const std::string& url)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DropBytes);
    const auto start = Clock::now();
    curl_easy_perform(easy);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    curl_easy_cleanup(easy);
    return seconds;
}

// Seconds until the download is done, and its reallocations.
double EngineDownload(const std::string& url, int& reallocs, bool& complete)
{
    const auto start = Clock::now();
    auto* www = static_cast<iPhoneWWW*>(WWW::Create(url.c_str(), nullptr, 0, {}, false, 0));
    www->Retain();
    while (!www->IsDone())
        UrlLoadingPump(50);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    reallocs = www->GetDelegate().reallocCount;
    complete = www->GetError() == nullptr && www->GetSize() == kBodySize;
    www->Release();
    return seconds;
}

void RunAgainstBareTransfer(benchmark::State& state, const char* path)
{
    const std::string url = Server().Url(path);
    double engine = 0.0;
    double bare = 0.0;
    int reallocs = 0;
    for (auto _ : state)
    {
        bool complete = false;
        bare += BareTransfer(url);
        const double seconds = EngineDownload(url, reallocs, complete);
        engine += seconds;
        if (!complete)
            state.SkipWithError("download failed");
        state.SetIterationTime(seconds);
    }
    state.counters["ratio_to_bare_transfer"] = bare > 0.0 ? engine / bare : 0.0;
    state.counters["reallocs"] = reallocs;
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
double FeedSeconds(const WebStreamBuilder::Bytes& bytes, bool& streamed)
{
    ScriptedUrlLoading loading(0);
    loading.Serve("http://bench/stream", bytes);
    auto* www = static_cast<iPhoneWWW*>(WWW::Create("http://bench/stream", nullptr, 0, {}, false, 0));
    www->Retain();
    const auto start = Clock::now();
    while (loading.Last()->DeliverNextPiece(kPacketSize))
    {
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    streamed = www->GetWebStream() != nullptr;
    www->BlockUntilDone();
    www->Release();
    return seconds;
}

void BM_StreamFeedOnTheMainThread(benchmark::State& state)
{
    const WebStreamBuilder::Bytes& container = StreamContainer();
    WebStreamBuilder::Bytes plain = container;
    plain[0] = 'X';
    double withStream = 0.0;
    double withoutStream = 0.0;
    for (auto _ : state)
    {
        bool streamed = false;
        bool plainStreamed = true;
        const double seconds = FeedSeconds(container, streamed);
        withStream += seconds;
        withoutStream += FeedSeconds(plain, plainStreamed);
        if (!streamed || plainStreamed)
            state.SkipWithError("the stream did not attach as expected");
        state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["feed_ms_stream"] = iterations > 0 ? 1000.0 * withStream / iterations : 0.0;
    state.counters["feed_ms_no_stream"] = iterations > 0 ? 1000.0 * withoutStream / iterations : 0.0;
    state.counters["ratio_to_no_stream"] = withoutStream > 0.0 ? withStream / withoutStream : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(container.size()));
}
BENCHMARK(BM_StreamFeedOnTheMainThread)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
