// The camera frame copy: a 1280 x 720 BGRA frame (rows with the capture's slack) into the video
// texture's buffer of (width + 1)-pixel rows through ImageReference::BlitImage, as the capture
// queue copies each frame, against a memcpy of the same bytes in the same run. Counter
// "vs_memcpy" = blit time over memcpy time (target at most 1.5).
#include <benchmark/benchmark.h>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSourceRowBytes = kWidth * 4 + 16;
constexpr int kBufferRowBytes = (kWidth + 1) * 4;

void BM_WebCamFrameCopy(benchmark::State& state)
{
    std::vector<uint8_t> source(static_cast<size_t>(kSourceRowBytes) * kHeight);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> buffer(static_cast<size_t>(kBufferRowBytes) * (kHeight + 1));
    std::vector<uint8_t> flat(static_cast<size_t>(kWidth) * 4 * kHeight);
    double blitSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        ImageReference from(kWidth, kHeight, kSourceRowBytes, kTexFormatBGRA32, source.data());
        ImageReference to(kWidth, kHeight, kBufferRowBytes, kTexFormatBGRA32, buffer.data());
        to.BlitImage(from);
        benchmark::DoNotOptimize(buffer.data());
        const auto middle = Clock::now();
        std::memcpy(flat.data(), source.data(), flat.size());
        benchmark::DoNotOptimize(flat.data());
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        blitSeconds += std::chrono::duration<double>(middle - start).count();
        copySeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["vs_memcpy"] = copySeconds > 0.0 ? blitSeconds / copySeconds : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_WebCamFrameCopy)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
