#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/AudioKit/WavWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

// The kit's mixer (Inline, 1024-frame blocks, 44.1 kHz stereo, no sink) with N looping 16-bit
// mono voices at 32000 Hz placed in 3D around the listener, against a plain loop mixing N float
// voices already at the output rate with one left and one right gain each. Target: at most 2x
// the plain loop at N = 32. Counters: ratio (kit / plain), ns per output frame and the
// real-time factor (audio seconds per CPU second) of the kit.

namespace
{
constexpr int kBlock = 1024;
constexpr int kRate = 44100;

void BM_AudioKitMix(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    audiokit::Config config;
    config.mode = audiokit::MixMode::Inline;
    config.sink = audiokit::SinkKind::None;
    audiokit::SetDefaultConfig(config);
    audiokit::System* system = nullptr;
    audiokit::System_Create(&system);
    system->init(voices + 4, 0, nullptr);
    std::vector<float> tone(32000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.07));
    const std::vector<uint8_t> wav = audiokit::EncodeWavFromFloat(tone.data(), tone.size(), 1, 32000, audiokit::kFormatPcm16);
    audiokit::CreateSoundInfo info;
    info.cbsize = audiokit::kCreateSoundInfoSize;
    info.length = static_cast<unsigned>(wav.size());
    audiokit::Sound sound;
    system->createSound(reinterpret_cast<const char*>(wav.data()), audiokit::kModeOpenMemory | audiokit::kModeLoopNormal | audiokit::kMode3D, &info, &sound);
    for (int v = 0; v < voices; ++v)
    {
        audiokit::Channel channel;
        system->playSound(-1, sound, false, &channel);
        const double angle = 6.283185307179586 * v / voices;
        const audiokit::Vector position{static_cast<float>(5.0 * std::cos(angle)), 0.0f, static_cast<float>(5.0 * std::sin(angle))};
        channel.set3DAttributes(&position, nullptr);
        channel.setPosition(static_cast<unsigned>(v * 97), audiokit::kTimeUnitPcm);
    }

    // The plain loop's voices: floats at the output rate, one gain per side.
    std::vector<std::vector<float>> plainVoices(static_cast<size_t>(voices), std::vector<float>(kRate));
    std::vector<float> left(static_cast<size_t>(voices)), right(static_cast<size_t>(voices));
    for (int v = 0; v < voices; ++v)
    {
        for (size_t i = 0; i < plainVoices[static_cast<size_t>(v)].size(); ++i)
            plainVoices[static_cast<size_t>(v)][i] = tone[i % tone.size()];
        left[static_cast<size_t>(v)] = 0.3f + 0.001f * v;
        right[static_cast<size_t>(v)] = 0.7f - 0.001f * v;
    }
    std::vector<float> block(kBlock * 2);
    size_t plainAt = 0;

    double kitSeconds = 0, plainSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        audiokit::test::Mix(system, 1);
        const auto t1 = std::chrono::steady_clock::now();
        std::fill(block.begin(), block.end(), 0.0f);
        if (plainAt + kBlock > static_cast<size_t>(kRate))
            plainAt = 0;
        for (int v = 0; v < voices; ++v)
        {
            const float* src = plainVoices[static_cast<size_t>(v)].data() + plainAt;
            const float l = left[static_cast<size_t>(v)], r = right[static_cast<size_t>(v)];
            for (int i = 0; i < kBlock; ++i)
            {
                block[static_cast<size_t>(2 * i)] += src[i] * l;
                block[static_cast<size_t>(2 * i + 1)] += src[i] * r;
            }
        }
        plainAt += kBlock;
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        kitSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["ratio"] = plainSeconds > 0 ? kitSeconds / plainSeconds : 0.0;
    state.counters["ns_per_frame"] = frames > 0 ? kitSeconds * 1e9 / frames : 0.0;
    state.counters["realtime_factor"] = kitSeconds > 0 ? frames / kRate / kitSeconds : 0.0;
    system->release();
}
BENCHMARK(BM_AudioKitMix)->Arg(8)->Arg(32)->Arg(128);
} // namespace

BENCHMARK_MAIN();
