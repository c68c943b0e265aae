// The sound player's one-shot sounds through the game assembly in the embedded runtime, JIT
// warmed, on the audio kit in stepped mode: 100 PlayByIndex calls (each makes an object with its
// own source and plays the clip there) against 100 PlayOnSource calls on sources that exist,
// alternating in one run. The one-shot objects are removed between rounds, outside the timing.
// Prints oneshot_over_onsource (target at most 10).
#include <benchmark/benchmark.h>

#include <chrono>

#include "Platform/AudioKit/AudioKitConfig.h"
#include "Runtime/Audio/AudioManager.h"
#include "bench/GameScriptsFixture.h"

namespace
{
// The managed half of the benchmark. Its methods share static state: Setup must run first to fill
// player and sources, and OneShots appends to made until Cleanup empties it. OneShots returns the
// length of that list, so it gives 100 only when a Cleanup came since the previous call; a second
// call without one would give 200.
const char* const kOneShotBenchSource = R"(
using System.Collections.Generic;
using TovakEngine;
public static class OneShotBench
{
    const int Count = 100;
    static SoundPlayer player;
    static AudioSource[] sources;
    static readonly List<AudioSource> made = new List<AudioSource>();

    public static int Setup()
    {
        player = new SoundPlayer();
        AudioClip clip = AudioClip.Create("Tone", 13230, 1, 44100, true, false);
        if (clip == null)
            return -1;
        player.clipsB = new AudioClip[] { clip };
        sources = new AudioSource[Count];
        for (int i = 0; i < Count; ++i)
            sources[i] = (AudioSource)new GameObject("Source" + i).AddComponent(typeof(AudioSource));
        return Count;
    }

    public static int OneShots()
    {
        for (int i = 0; i < Count; ++i)
            made.Add(player.PlayByIndex(0, new Vector3(i, 0f, 0f)));
        return made.Count;
    }

    public static int OnSources()
    {
        for (int i = 0; i < Count; ++i)
            player.PlayOnSource(0, sources[i], 0f);
        return Count;
    }

    public static int Cleanup()
    {
        int removed = made.Count;
        foreach (AudioSource source in made)
            if (source != null)
                Object.DestroyImmediate(source.gameObject);
        made.Clear();
        return removed;
    }
}
)";

// Member order matters: scripts is declared first because the method handles below are initialized
// from it.
struct OneShotFixture
{
    GameScriptsFixture scripts{"OneShotBench", kOneShotBenchSource};
    MonoMethod* setup = scripts.Method("Setup", 0);
    MonoMethod* oneShots = scripts.Method("OneShots", 0);
    MonoMethod* onSources = scripts.Method("OnSources", 0);
    MonoMethod* cleanup = scripts.Method("Cleanup", 0);
    bool ready = false;

    OneShotFixture()
    {
        // Leaves ready false. The benchmark checks the script error before ready, so the more
        // exact message is the one reported.
        if (!scripts.Error().empty())
            return;
        audiokit::Config config;
        config.mode = audiokit::MixMode::Stepped;
        // The stepped default is set before the manager is created and loaded, and the kit system
        // is asked for only after AfterLoad.
        audiokit::SetDefaultConfig(config);
        auto* manager = static_cast<AudioManager*>(
            CreateObjectOfClass(AudioManager::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        SetManagerInContext(kAudioManager, manager);
        manager->AfterLoad(0);
        // Setup runs only once the kit system exists, since it creates a clip and sources. It
        // returns 100 on success and -1 when the clip is null.
        ready = manager->GetAudioKitSystem() != nullptr && GameScriptsFixture::Run(setup) == 100;
    }
};

void BM_OneShots(benchmark::State& state)
{
    // One fixture for the whole process: the player, clip and 100 sources are reused however often
    // the library calls this function.
    static OneShotFixture fixture;
    if (!fixture.scripts.Error().empty())
    {
        state.SkipWithError(fixture.scripts.Error().c_str());
        return;
    }
    // Runs each method once before timing, so JIT compilation isn't measured, and checks the
    // counts. Cleanup directly follows OneShots and leaves the list empty for the first timed
    // round.
    if (!fixture.ready || GameScriptsFixture::Run(fixture.oneShots) != 100 ||
        GameScriptsFixture::Run(fixture.cleanup) != 100 || GameScriptsFixture::Run(fixture.onSources) != 100)
    {
        state.SkipWithError("the audio kit did not start, the clip was not made or a method raised");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration oneShots{}, onSources{};
    for (auto _ : state)
    {
        // Each round times both methods back to back, so a slow spell of the machine tends to
        // touch both sums.
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.oneShots));
        oneShots += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.onSources));
        onSources += Clock::now() - start;
        // The 100 new objects must go before the next round, or they would pile up and change what
        // later rounds measure. Both sums are already closed here; the pause keeps the removal out
        // of the library's own time as well.
        state.PauseTiming();
        GameScriptsFixture::Run(fixture.cleanup);
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    // The mean time of a round, which is 100 calls: 3,000 us over 10 rounds gives 300, or 3 us per
    // call.
    state.counters["oneshot_us_per_100"] = std::chrono::duration<double, std::micro>(oneShots).count() / iterations;
    state.counters["onsource_us_per_100"] = std::chrono::duration<double, std::micro>(onSources).count() / iterations;
    state.counters["oneshot_over_onsource"] =
        onSources.count() > 0 ? static_cast<double>(oneShots.count()) / static_cast<double>(onSources.count()) : 0.0;
}
BENCHMARK(BM_OneShots)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
