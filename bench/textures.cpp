// CPU reads of texture pixels, each against a plain baseline in the same run:
// - Texture2D::GetPixels32 of a 512 x 512 DXT1 texture against the DXT library decoding the same
//   blocks into one RGBA buffer ("getpixels32_ratio", target at most 1.3);
// - CreateMipMap of a 512 x 512 RGBA32 image against a plain 2 x 2 box-filter loop over the same
//   chain ("mipmap_ratio", no target).
#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <squish.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// A multiple of 4, so DXT1's 4 x 4 blocks cover the image exactly, and a power of two, so each mip
// level halves without a leftover row or column.
constexpr int kSize = 512;

// Benchmark functions may be entered several times in one process, so the flag lets the class
// set-up run once. Registration comes first because Object::InitializeAllClasses works on the
// registered classes.
void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

void FillPseudoRandom(std::uint8_t* data, std::size_t bytes)
{
    // The fixed seed gives the same bytes in each run, so timings compare like with like.
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < bytes; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        // The first step gives 7 * 1664525 + 1013904223 = 1025555898, whose top byte is 61.
        data[i] = static_cast<std::uint8_t>(seed >> 24);
    }
}

// Gives measured time per baseline time, so 13 ms against 10 ms is 1.3. A baseline of zero length
// yields 0.0 instead of a division by zero.
double Ratio(Clock::duration measured, Clock::duration baseline)
{
    const double base = std::chrono::duration<double>(baseline).count();
    return base > 0 ? std::chrono::duration<double>(measured).count() / base : 0.0;
}

void BM_DXT1GetPixels32(benchmark::State& state)
{
    InitializeOnce();
    auto* texture = static_cast<Texture2D*>(
        CreateObjectOfClass(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr || !texture->InitTexture(kSize, kSize, kTexFormatDXT1, 0, 1))
    {
        state.SkipWithError("no texture");
        return;
    }
    // Any 8 bytes form a decodable DXT1 block, so random data is valid input, and both decoders
    // read these same blocks.
    FillPseudoRandom(texture->GetRawImageData(), static_cast<std::size_t>(texture->GetCompleteImageSize()));
    std::vector<ColorRGBA32> pixels(static_cast<std::size_t>(kSize) * kSize);
    std::vector<std::uint8_t> baseline(static_cast<std::size_t>(kSize) * kSize * 4);
    // The braces matter: a duration left without an initialiser would start from an indeterminate
    // value, and the loop only adds to these.
    Clock::duration measured{}, library{};
    for (auto _ : state)
    {
        // Both decoders run in every iteration, so drift in clock speed falls on both. The
        // benchmark's own time column therefore covers the two together, and the ratio counter is
        // the figure to read.
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(texture->GetPixels32(0, pixels.data()));
        // Makes the compiler treat the written pixels as observed, so the stores cannot be dropped
        // or moved past the clock read.
        benchmark::ClobberMemory();
        const Clock::time_point t1 = Clock::now();
        squish::DecompressImage(baseline.data(), kSize, kSize, texture->GetRawImageData(), squish::kDxt1);
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        measured += t1 - t0;
        library += t2 - t1;
    }
    state.counters["getpixels32_ratio"] = Ratio(measured, library);
    DestroySingleObject(texture);
}
BENCHMARK(BM_DXT1GetPixels32)->Unit(benchmark::kMillisecond);

// Each level from the one before, by averaging 2 x 2 pixels (one row or column at the 1-pixel sides).
void BoxFilterChain(std::uint8_t* data, int width, int height)
{
    std::uint8_t* source = data;
    while (width > 1 || height > 1)
    {
        const int nextWidth = width > 1 ? width / 2 : 1;
        const int nextHeight = height > 1 ? height / 2 : 1;
        // Levels lie back to back with no padding, so the next one starts right after this one:
        // 512 * 512 * 4 = 1048576 bytes on from level 0.
        std::uint8_t* destination = source + static_cast<std::size_t>(width) * height * 4;
        // At a side of 1 the step is zero, so the same pixel is read twice and the division by 4
        // still holds: a 2 x 1 level gives (a + b + a + b + 2) / 4.
        const int dx = width > 1 ? 4 : 0;
        const std::size_t dy = height > 1 ? static_cast<std::size_t>(width) * 4 : 0;
        for (int y = 0; y < nextHeight; ++y)
            for (int x = 0; x < nextWidth; ++x)
            {
                // Pixel (x, y) comes from the 2 x 2 square at (2x, 2y). For x = 1, y = 1 and width
                // 512 that is byte (1024 + 2) * 4 = 4104.
                const std::uint8_t* p = source + (static_cast<std::size_t>(y) * 2 * width + x * 2) * 4;
                std::uint8_t* q = destination + (static_cast<std::size_t>(y) * nextWidth + x) * 4;
                // Adding 2 rounds to nearest: 1, 2, 2, 2 sum to 7 and give 9 / 4 = 2. The sum is
                // an int, so four times 255 gives 1022 / 4 = 255 without overflow.
                for (int c = 0; c < 4; ++c)
                    q[c] = static_cast<std::uint8_t>((p[c] + p[c + dx] + p[c + dy] + p[c + dx + dy] + 2) / 4);
            }
        source = destination;
        width = nextWidth;
        height = nextHeight;
    }
}

void BM_CreateMipMapRGBA32(benchmark::State& state)
{
    // The size has to hold the whole chain BoxFilterChain writes: ten levels from 512 x 512 to 1 x
    // 1, 349525 pixels or 1398100 bytes.
    const std::size_t bytes = CalculateImageMipMapSize(kSize, kSize, kTexFormatRGBA32);
    std::vector<std::uint8_t> chain(bytes), baseline(bytes);
    // Fills level 0 only; the smaller levels are output. BoxFilterChain leaves level 0 untouched,
    // so each iteration filters the same input.
    FillPseudoRandom(chain.data(), static_cast<std::size_t>(kSize) * kSize * 4);
    std::copy(chain.begin(), chain.end(), baseline.begin());
    Clock::duration measured{}, plain{};
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        CreateMipMap(chain.data(), kSize, kSize, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
        const Clock::time_point t1 = Clock::now();
        BoxFilterChain(baseline.data(), kSize, kSize);
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        measured += t1 - t0;
        plain += t2 - t1;
    }
    state.counters["mipmap_ratio"] = Ratio(measured, plain);
}
BENCHMARK(BM_CreateMipMapRGBA32)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
