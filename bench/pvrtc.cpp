// The PVRTC software decoder at 256^2 and 1024^2, 4 and 2 bpp, with the reuse of the unpacked
// 2 x 2 block area and without it, in one run ("mpixels_per_s" each, "reuse_speedup": target at
// least 2).
#include <benchmark/benchmark.h>

#include "Runtime/Graphics/PVRTCDecompressor.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Each iteration decodes the same source twice into one destination, first with the last argument
// true and then false. The library's own time covers both decodes, so only the counters tell them
// apart.
void BM_PVRTCDecode(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const bool twoBpp = state.range(1) != 0;
    std::vector<std::uint8_t> source(GetPVRTCLevelSourceSize(size, size, twoBpp));
    std::uint32_t seed = 99;
    for (std::uint8_t& byte : source)
    {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same bytes on every
        // run. The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(size) * size * 4);
    Clock::duration reused{}, fresh{};
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        PVRTCDecompress(source.data(), size, size, destination.data(), twoBpp, true);
        benchmark::DoNotOptimize(destination.data());
        const Clock::time_point t1 = Clock::now();
        PVRTCDecompress(source.data(), size, size, destination.data(), twoBpp, false);
        benchmark::DoNotOptimize(destination.data());
        const Clock::time_point t2 = Clock::now();
        reused += t1 - t0;
        fresh += t2 - t1;
    }
    // For 256 x 256 over 10 iterations this is 655,360 pixels; 0.01 s of decoding would then
    // report about 65.5 mpixels/s.
    const double pixels = static_cast<double>(size) * size * static_cast<double>(state.iterations());
    const double reusedSeconds = std::chrono::duration<double>(reused).count();
    const double freshSeconds = std::chrono::duration<double>(fresh).count();
    state.counters["reuse_mpixels_per_s"] = reusedSeconds > 0 ? pixels / reusedSeconds / 1e6 : 0.0;
    state.counters["no_reuse_mpixels_per_s"] = freshSeconds > 0 ? pixels / freshSeconds / 1e6 : 0.0;
    // Above 1 when reuse is faster: 30 ms without it against 10 ms with it gives 3.
    state.counters["reuse_speedup"] = reusedSeconds > 0 ? freshSeconds / reusedSeconds : 0.0;
}
BENCHMARK(BM_PVRTCDecode)
    ->ArgsProduct({{256, 1024}, {0, 1}})
    ->ArgNames({"size", "2bpp"})
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
