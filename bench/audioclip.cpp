// The clip's sample conversion kernels over 1M mono frames, each against a memcpy of the same
// float bytes in the same run; "ratio" is kernel time over memcpy time (target: 3 or less for
// FloatToPcm16, and FloatToPcm24 within 1.5x of FloatToPcm16).

#include "Runtime/Audio/Utilities/Conversion.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// 1,048,576 frames, so the float buffer that memcpy copies is 4 MiB.
constexpr size_t kFrames = 1 << 20;

// One sine cycle takes about 6,283 frames, giving some 167 cycles. With a peak of 1.2, roughly 37%
// of the samples lie outside -1 to 1, so the clamping path gets real use.
std::vector<float> Signal()
{
    std::vector<float> out(kFrames);
    for (size_t i = 0; i < kFrames; ++i)
        out[i] = 1.2f * std::sin(static_cast<float>(i) * 0.001f); // some values need the clamp
    return out;
}

// Times the kernel and then the memcpy in each iteration, summing the two spans separately. The
// kernel must mark its own output with DoNotOptimize, because nothing here does so before its span
// ends.
template <class Kernel>
void RunAgainstMemcpy(benchmark::State& state, Kernel kernel)
{
    const std::vector<float> floats = Signal();
    std::vector<float> copy(kFrames);
    double kernelSeconds = 0, copySeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        kernel(floats);
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), floats.data(), kFrames * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
        // Has to come before t2, so that the copy's writes are not dropped or moved out of its
        // span.
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        kernelSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // A ratio of summed times, not a mean of ratios: 3 ms of kernel over 1.5 ms of copying gives
    // 2.
    state.counters["ratio"] = copySeconds > 0 ? kernelSeconds / copySeconds : 0.0;
}

void BM_FloatToPcm16(benchmark::State& state)
{
    // Allocated once outside the lambda, so the kernel's span holds no allocation.
    std::vector<short> out(kFrames);
    RunAgainstMemcpy(state, [&](const std::vector<float>& in) {
        AudioConversion::FloatToPcm16(in.data(), out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_Pcm16ToFloat(benchmark::State& state)
{
    std::vector<short> pcm(kFrames);
    const std::vector<float> signal = Signal();
    // Prepares the decoder's input before any timing starts.
    AudioConversion::FloatToPcm16(signal.data(), pcm.data(), kFrames);
    std::vector<float> out(kFrames);
    // The float argument goes unused because the source is the captured pcm; the baseline is still
    // the 4 MiB float copy, not the 2 MiB of 16-bit input.
    RunAgainstMemcpy(state, [&](const std::vector<float>&) {
        AudioConversion::Pcm16ToFloat(pcm.data(), out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_FloatToPcm8(benchmark::State& state)
{
    std::vector<signed char> out(kFrames);
    RunAgainstMemcpy(state, [&](const std::vector<float>& in) {
        AudioConversion::FloatToPcm8(in.data(), out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_FloatToPcm24(benchmark::State& state)
{
    // Packed 24-bit samples take three bytes a frame, hence a byte buffer of 3,145,728 elements.
    std::vector<unsigned char> out(kFrames * 3);
    RunAgainstMemcpy(state, [&](const std::vector<float>& in) {
        AudioConversion::FloatToPcm24(in.data(), out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_Pcm24ToFloat(benchmark::State& state)
{
    std::vector<unsigned char> pcm(kFrames * 3);
    const std::vector<float> signal = Signal();
    AudioConversion::FloatToPcm24(signal.data(), pcm.data(), kFrames);
    std::vector<float> out(kFrames);
    RunAgainstMemcpy(state, [&](const std::vector<float>&) {
        AudioConversion::Pcm24ToFloat(pcm.data(), out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_FloatToPcm32(benchmark::State& state)
{
    std::vector<int> out(kFrames);
    RunAgainstMemcpy(state, [&](const std::vector<float>& in) {
        AudioConversion::FloatToPcm32(in.data(), out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    });
}
} // namespace

// The library's own time for these benchmarks includes the memcpy as well as the kernel, so
// compare kernels by the ratio counter.
BENCHMARK(BM_FloatToPcm16);
BENCHMARK(BM_Pcm16ToFloat);
BENCHMARK(BM_FloatToPcm8);
BENCHMARK(BM_FloatToPcm24);
BENCHMARK(BM_Pcm24ToFloat);
BENCHMARK(BM_FloatToPcm32);

BENCHMARK_MAIN();
