// A script audio filter's read callback for one 1024-frame stereo block whose OnAudioFilterRead
// scales every sample: on the kit's mixer thread in Stepped mode (attach, invoke, copy back,
// detach; timed inside a kit unit on the master group that makes the call as the kit would)
// against the same call from the main thread (no attach) in the same run. "ratio" = mixer time
// over main time (target: 3 or less); "us_per_block" beside "block_period_us", the block's
// playing time at 44.1 kHz. The mixer thread stays attached while the filter exists, so the
// callback's attach and detach only count. A second benchmark times that attach and detach pair
// alone on the mixer thread against the same main-thread block ("pair_ratio"). The filter's case
// also times the pair in rounds of its own between its filter rounds and prints
// "ratio_without_pair", the filter's mixer time less the pair's over the main-thread time: what
// the rest of the callback costs. The same three
// figures in each thread's CPU time ("ratio_cpu", "ratio_without_pair_cpu", "pair_ratio_cpu")
// leave out the turns a loaded host gives other programs; the clock reads that take them sit
// outside the wall-clock spans.

#include "Platform/AudioKit/AudioKitConfig.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "ThreadCpuTime.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
constexpr unsigned kFrames = 1024;
constexpr int kBlocksPerRound = 16;

const char* const kScript = R"(
using TovakEngine;
public class Scale : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels) { for (int i = 0; i < data.Length; ++i) data[i] *= 0.5f; }
}
)";

// The kit unit that times the script filter's callback where the kit runs it.
struct MixerTiming
{
    audiokit::DSP scriptDSP;
    // Times the attach and detach pair alone instead of the filter's callback.
    bool pairOnly = false;
    double seconds = 0;
    int64_t blocks = 0;
    double pairSeconds = 0;
    int64_t pairBlocks = 0;
    // The mixer thread's CPU seconds over the same spans.
    double cpuSeconds = 0;
    double pairCpuSeconds = 0;
};

audiokit::Result TimedRead(audiokit::DSPState* state, float* in, float* out, unsigned length, int inChannels,
                           int outChannels)
{
    void* userData = nullptr;
    state->instance.getUserData(&userData);
    auto* timing = static_cast<MixerTiming*>(userData);
    audiokit::DSPState scriptState{timing->scriptDSP};
    if (timing->pairOnly)
    {
        void* filter = nullptr;
        timing->scriptDSP.getUserData(&filter);
        MonoDomain* domain = static_cast<AudioCustomFilter*>(filter)->GetDomain();
        const double cpu0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        {
            ScriptingThreadScope attach(domain);
            benchmark::DoNotOptimize(attach.IsAttached());
        }
        timing->pairSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        timing->pairCpuSeconds += ThreadCpuSeconds() - cpu0;
        ++timing->pairBlocks;
        return audiokit::kResultOk;
    }
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    AudioCustomFilterRead(&scriptState, in, out, length, inChannels, outChannels);
    timing->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    timing->cpuSeconds += ThreadCpuSeconds() - cpu0;
    ++timing->blocks;
    return audiokit::kResultOk;
}

struct Setup
{
    MonoBehaviourTesting::Scripts scripts;
    AudioManager* manager = nullptr;
    MonoBehaviour* filter = nullptr;
    MixerTiming timing;
    bool ok = false;

    Setup()
    {
        if (!scripts.Load(kScript))
            return;
        audiokit::Config config;
        config.mode = audiokit::MixMode::Stepped;
        audiokit::SetDefaultConfig(config);
        manager = static_cast<AudioManager*>(
            CreateObjectOfClass(AudioManager::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        SetManagerInContext(kAudioManager, manager);
        manager->AfterLoad(0);
        Tovak::GameObject* gameObject = CreateGameObject("Filter", "Transform", nullptr);
        filter = static_cast<MonoBehaviour*>(
            AddComponent(*gameObject, MonoBehaviour::GetClassIDStatic(), scripts.Script("Scale"), nullptr));
        audiokit::System* kit = manager->GetAudioKitSystem();
        if (filter == nullptr || kit == nullptr || manager->GetMasterGroup() == nullptr)
            return;
        timing.scriptDSP = filter->GetAudioCustomFilterDSP();
        audiokit::DSPDescription description{};
        description.read = &TimedRead;
        description.userdata = &timing;
        audiokit::DSP timed;
        ok = !(timing.scriptDSP == audiokit::DSP{}) && kit->createDSP(&description, &timed) == audiokit::kResultOk &&
             manager->GetMasterGroup()->addDSP(timed, nullptr) == audiokit::kResultOk;
    }
};

// Mixer-thread seconds per block (the filter's callback, or the pair alone) against the
// main-thread callback, both per block.
void RunBlocks(benchmark::State& state, bool pairOnly, const char* ratioName, const char* mixerName)
{
    static Setup setup;
    if (!setup.ok)
    {
        state.SkipWithError("scripting or the audio kit did not start");
        return;
    }
    audiokit::System* kit = setup.manager->GetAudioKitSystem();
    audiokit::DSPState dspState{setup.timing.scriptDSP};
    std::vector<float> in(kFrames * 2, 0.25f);
    std::vector<float> out(kFrames * 2);
    setup.timing.seconds = 0;
    setup.timing.blocks = 0;
    setup.timing.pairSeconds = 0;
    setup.timing.pairBlocks = 0;
    setup.timing.cpuSeconds = 0;
    setup.timing.pairCpuSeconds = 0;
    double mainSeconds = 0;
    double mainCpuSeconds = 0;
    int64_t mainBlocks = 0;
    for (auto _ : state)
    {
        // Test::Mix returns once its blocks are mixed, so the flag changes between blocks.
        setup.timing.pairOnly = pairOnly;
        audiokit::test::Mix(kit, kBlocksPerRound);
        if (!pairOnly)
        {
            setup.timing.pairOnly = true;
            audiokit::test::Mix(kit, kBlocksPerRound);
            setup.timing.pairOnly = false;
        }
        const double cpu0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlocksPerRound; ++i)
            AudioCustomFilterRead(&dspState, in.data(), out.data(), kFrames, 2, 2);
        mainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        mainCpuSeconds += ThreadCpuSeconds() - cpu0;
        mainBlocks += kBlocksPerRound;
        benchmark::DoNotOptimize(out.data());
    }
    // Test::Mix returns once its blocks are mixed: the mixer thread's sums are complete here.
    const auto perBlock = [](double seconds, int64_t blocks) {
        return blocks > 0 ? seconds / static_cast<double>(blocks) : 0.0;
    };
    const double filterPerBlock = perBlock(setup.timing.seconds, setup.timing.blocks);
    const double pairPerBlock = perBlock(setup.timing.pairSeconds, setup.timing.pairBlocks);
    const double mixerPerBlock = pairOnly ? pairPerBlock : filterPerBlock;
    const double mainPerBlock = perBlock(mainSeconds, mainBlocks);
    const double filterCpuPerBlock = perBlock(setup.timing.cpuSeconds, setup.timing.blocks);
    const double pairCpuPerBlock = perBlock(setup.timing.pairCpuSeconds, setup.timing.pairBlocks);
    const double mainCpuPerBlock = perBlock(mainCpuSeconds, mainBlocks);
    const auto over = [](double part, double whole) { return whole > 0 ? part / whole : 0.0; };
    setup.timing.pairOnly = false;
    state.counters[ratioName] = mainPerBlock > 0 ? mixerPerBlock / mainPerBlock : 0.0;
    state.counters[mixerName] = mixerPerBlock * 1e6;
    if (!pairOnly)
    {
        state.counters["ratio_without_pair"] = mainPerBlock > 0 ? (filterPerBlock - pairPerBlock) / mainPerBlock : 0.0;
        state.counters["pair_us_per_block"] = pairPerBlock * 1e6;
        state.counters["ratio_cpu"] = over(filterCpuPerBlock, mainCpuPerBlock);
        state.counters["ratio_without_pair_cpu"] = over(filterCpuPerBlock - pairCpuPerBlock, mainCpuPerBlock);
    }
    else
        state.counters["pair_ratio_cpu"] = over(pairCpuPerBlock, mainCpuPerBlock);
    state.counters["main_us_per_block"] = mainPerBlock * 1e6;
    state.counters["block_period_us"] = kFrames * 1e6 / 44100.0;
}

void BM_CustomFilterBlock(benchmark::State& state)
{
    RunBlocks(state, false, "ratio", "us_per_block");
}

void BM_AttachDetachPair(benchmark::State& state)
{
    RunBlocks(state, true, "pair_ratio", "pair_us_per_block");
}
} // namespace

BENCHMARK(BM_CustomFilterBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AttachDetachPair)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
