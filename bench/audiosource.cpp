// The source's roll-off gain over 1M distances for each mode against an inline min(1, min / d)
// in the same run ("ratio" = gain time over inline time; targets: logarithmic and linear 2 or
// less, custom with a four-key curve 10 or less), and the kit's roll-off callback (user-data
// decode, snapshot lock, gain) called from inside a mixed block, as the kit calls it, against
// GetRolloffGain on the same source (target: 2 or less).

#include "Platform/AudioKit/AudioKitConfig.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// Each timed pass covers a million calls, so the cost of the clock reads around it disappears in
// the total.
constexpr size_t kCount = 1000000;

// Builds one source on the first call and hands the same object to every benchmark after that. The
// roll-off mode set by one benchmark therefore stays for the next, which is why each sets its own
// mode before measuring.
AudioSource& Source()
{
    static AudioSource* source = nullptr;
    if (source == nullptr)
    {
        // Classes have to be registered and initialized before the factory call below can create
        // an object by class ID.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        source = static_cast<AudioSource*>(
            CreateObjectOfClass(AudioSource::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        source->SetMinDistance(1.0f);
        source->SetMaxDistance(100.0f);
        source->rolloffCustomCurve.GetKeys().clear();
        // Four keys on a falling line: (0, 1), (0.3, 0.7), (0.6, 0.4) and (1, 0).
        for (float t : {0.0f, 0.3f, 0.6f, 1.0f})
            source->rolloffCustomCurve.AddKey(Keyframe(t, 1.0f - t));
        // The keys were edited in place through the curve, past the source's own setters, so the
        // source is told here, before any gain is asked for.
        source->RolloffCurveChanged();
    }
    return *source;
}

std::vector<float> Distances()
{
    std::vector<float> out(kCount);
    // Distances sweep from 0 to 119.99 in steps of 0.01 and then start over, so index 12001 gives
    // 0.01 again. With the source's range of 1 to 100, a sweep covers points below the minimum,
    // within the range and past the maximum.
    for (size_t i = 0; i < kCount; ++i)
        out[i] = static_cast<float>(i % 12000) * 0.01f;
    return out;
}

// Times both functions over the same distances in every iteration, so a change in machine speed
// during the run affects both sides alike. Taking the callables as template parameters lets the
// compiler inline them, leaving no indirect call in either loop.
template <class Measured, class Baseline>
void RunAgainst(benchmark::State& state, Measured measured, Baseline baseline)
{
    const std::vector<float> distances = Distances();
    double measuredSeconds = 0, baselineSeconds = 0;
    for (auto _ : state)
    {
        float sum = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (float d : distances)
            sum += measured(d);
        const auto t1 = std::chrono::steady_clock::now();
        for (float d : distances)
            sum += baseline(d);
        const auto t2 = std::chrono::steady_clock::now();
        // Both loops add to the same sum, so keeping this one value alive keeps the compiler from
        // dropping either loop.
        benchmark::DoNotOptimize(sum);
        measuredSeconds += std::chrono::duration<double>(t1 - t0).count();
        baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // The ratio is taken from the summed times, not averaged per iteration, and is 0 when the
    // baseline measured no time.
    state.counters["ratio"] = baselineSeconds > 0 ? measuredSeconds / baselineSeconds : 0.0;
}

void RunMode(benchmark::State& state, int mode)
{
    AudioSource& source = Source();
    source.SetRolloffMode(mode);
    RunAgainst(
        state, [&](float d) { return source.GetRolloffGain(d); },
        [](float d) {
            // Making the value opaque on each call keeps the compiler from vectorizing or folding
            // the baseline loop. The lower bound matters because the distances include 0: that
            // becomes 1 / 0.000001, which the outer minimum cuts back to 1.
            benchmark::DoNotOptimize(d);
            return std::min(1.0f, 1.0f / std::max(d, 0.000001f));
        });
}

void BM_RolloffLogarithmic(benchmark::State& state)
{
    RunMode(state, kRolloffLogarithmic);
}

void BM_RolloffLinear(benchmark::State& state)
{
    RunMode(state, kRolloffLinear);
}

void BM_RolloffCustom(benchmark::State& state)
{
    RunMode(state, kRolloffCustom);
}

// The callback's loop and the baseline's, run from inside a block the kit mixes (its lock held),
// where the kit calls the roll-off callback.
struct CallbackRun
{
    audiokit::Channel channel;
    AudioSource* source = nullptr;
    const std::vector<float>* distances = nullptr;
    double measuredSeconds = 0;
    double baselineSeconds = 0;
};
// The kit fixes the read callback's signature, so the callback's inputs and its accumulated times
// travel through this global.
CallbackRun s_CallbackRun;

audiokit::Result MeasureInsideMix(audiokit::DSPState*, float*, float*, unsigned, int, int)
{
    CallbackRun& run = s_CallbackRun;
    float sum = 0;
    const auto t0 = std::chrono::steady_clock::now();
    // One call runs both full passes, so a single mixed block yields a complete pair of timings.
    for (float d : *run.distances)
        sum += AudioSourceRolloffCallback(run.channel, d);
    const auto t1 = std::chrono::steady_clock::now();
    for (float d : *run.distances)
        sum += run.source->GetRolloffGain(d);
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    run.measuredSeconds += std::chrono::duration<double>(t1 - t0).count();
    run.baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    return audiokit::kResultOk;
}

void BM_RolloffCallback(benchmark::State& state)
{
    AudioSource& source = Source();
    source.SetRolloffMode(kRolloffLogarithmic);
    audiokit::Config config;
    // The loop below drives the mixing itself through Mix. The mode is part of the default config,
    // so it is set before the system is created.
    config.mode = audiokit::MixMode::Inline;
    audiokit::SetDefaultConfig(config);
    audiokit::System* system = nullptr;
    audiokit::System_Create(&system);
    system->init(100, 0, nullptr);
    audiokit::DSP dsp;
    system->createDSPByType(audiokit::kDSPTypeLowPass, &dsp);
    audiokit::Channel channel;
    system->playDSP(-1, dsp, true, &channel);
    // The roll-off callback finds its source through the channel's user data, so this must be set
    // before the first block is mixed.
    channel.setUserData(&source);
    const std::vector<float> distances = Distances();
    // Filled before the measuring DSP is attached, so the callback never sees null pointers. The
    // assignment also clears the totals, which matters when the library calls this function more
    // than once.
    s_CallbackRun = CallbackRun{channel, &source, &distances, 0, 0};
    audiokit::DSPDescription description{};
    description.read = &MeasureInsideMix;
    audiokit::DSP measure;
    audiokit::ChannelGroup master;
    system->createDSP(&description, &measure);
    system->getMasterChannelGroup(&master);
    // Adding the DSP to the master group puts the callback in the path of each block mixed below.
    master.addDSP(measure, nullptr);
    for (auto _ : state)
        audiokit::test::Mix(system, 1);
    state.counters["ratio"] =
        s_CallbackRun.baselineSeconds > 0 ? s_CallbackRun.measuredSeconds / s_CallbackRun.baselineSeconds : 0.0;
    // The global still points at the local distances, so the system is torn down before this
    // function returns and destroys them.
    channel.stop();
    system->release();
}
} // namespace

BENCHMARK(BM_RolloffLogarithmic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RolloffLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RolloffCustom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RolloffCallback)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
