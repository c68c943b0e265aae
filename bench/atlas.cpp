// Texture2D::PackTextures (apply false) of N ARGB32 textures of random sizes 4-32 (fixed seed),
// padding 1, maximum 4096, for N = 100, 1,000 and 10,000. Counters: microseconds per texture at
// each N and "per_texture_growth" = per-texture time at 10,000 over that at 100 (target at most
// 30), both measured in the same run.
#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

void InitializeOnce()
{
    // The benchmark library may call BM_PackTextures several times while it settles on an
    // iteration count, so the flag keeps class registration to one pass per process.
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(
        CreateObjectOfClass(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

struct PackingSet
{
    std::vector<Texture2D*> textures;
    std::vector<Rectf> rects;
    Texture2D* atlas = nullptr;

    // Each set reseeds with the same value, so a smaller set's sizes are the first sizes of a
    // larger one: the 100 textures match the opening 100 of the 10,000.
    explicit PackingSet(int count)
    {
        std::mt19937 random(4096);
        for (int i = 0; i < count; ++i)
        {
            Texture2D* texture = NewTexture();
            // The remainder is 0 to 28, so a side runs from 4 to 32. Width is drawn before height
            // in its own statement, which fixes the order of the draws.
            const int width = 4 + static_cast<int>(random() % 29);
            const int height = 4 + static_cast<int>(random() % 29);
            texture->InitTexture(width, height, kTexFormatARGB32, 0, 1);
            std::memset(texture->GetRawImageData(), 0x40, static_cast<std::size_t>(texture->GetCompleteImageSize()));
            textures.push_back(texture);
        }
        rects.resize(textures.size());
        atlas = NewTexture();
    }
    // The set owns its textures and atlas through raw pointers, so a copied set would destroy the
    // same objects twice.
    ~PackingSet()
    {
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
        DestroySingleObject(atlas);
    }
    Clock::duration Pack()
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(Texture2D::PackTextures(*atlas, 4096, static_cast<int>(textures.size()),
                                                         textures.data(), rects.data(), 1, false, false));
        // Makes pending writes count as observable before the clock is read again.
        benchmark::ClobberMemory();
        return Clock::now() - start;
    }
};

double MicrosecondsPerTexture(Clock::duration total, int iterations, int count)
{
    // The count is a double, so neither division truncates: 2 s over 10 iterations of 1,000
    // textures gives 200.
    return std::chrono::duration<double, std::micro>(total).count() / iterations / count;
}

void BM_PackTextures(benchmark::State& state)
{
    InitializeOnce();
    GetGraphicsCaps().maxTextureSize = 4096;
    const int counts[3] = {100, 1000, 10000};
    // Built ahead of the timed loop, so creating and filling textures stays out of the totals.
    PackingSet sets[3] = {PackingSet(counts[0]), PackingSet(counts[1]), PackingSet(counts[2])};
    Clock::duration totals[3] = {};
    int iterations = 0;
    for (auto _ : state)
    {
        // Every iteration packs all three sizes, so a change in machine load touches both sides of
        // the growth figure.
        for (int i = 0; i < 3; ++i)
            totals[i] += sets[i].Pack();
        ++iterations;
    }
    double perTexture[3];
    for (int i = 0; i < 3; ++i)
        perTexture[i] = MicrosecondsPerTexture(totals[i], iterations, counts[i]);
    state.counters["us_per_texture_100"] = perTexture[0];
    state.counters["us_per_texture_1000"] = perTexture[1];
    state.counters["us_per_texture_10000"] = perTexture[2];
    state.counters["per_texture_growth"] = perTexture[0] > 0 ? perTexture[2] / perTexture[0] : 0.0;
}
// The reported time covers all three sets, 11,100 textures per iteration; the counters separate
// them.
BENCHMARK(BM_PackTextures)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
