// The game data's full load through the embedded runtime, JIT warmed: GameData.LoadAll over the
// build's enciphered tables (resources as the world demo holds them), against Resources.Load,
// text and Decode of the same world tables alone, in the same run. Prints load_all_us, fetch_us
// and parse_share, the share of the load spent past fetching and deciphering (reported, no
// target; it grows as the tables' owners read their rows).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/GameTableResources.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
const char* const kGameDataBenchSource = R"(
using TovakEngine;
public static class GameDataBench
{
    public static int LoadAll()
    {
        GameData.LoadAll();
        return 1;
    }

    // The world tables fetched and deciphered, nothing parsed.
    public static int Fetch()
    {
        int length = 0;
        foreach (string name in GameLiterals.WorldTableNames())
        {
            string plain;
            if (GameTable.Decipher(GameTable.Load(name), out plain))
                length += plain.Length;
        }
        return length > 0 ? 1 : 0;
    }
}
)";

MonoClass* GameDataBenchClass()
{
    static MonoClass* klass = []() -> MonoClass* {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty() || runtime.Game() == nullptr)
            return nullptr;
        const std::string path = ManagedFixture::Compile("GameDataBench", kGameDataBenchSource,
                                                         {runtime.ManagedDir() + "/Assembly-CSharp.dll"});
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        return assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly), "", "GameDataBench")
                                   : nullptr;
    }();
    return klass;
}

bool RunGameDataBench(MonoMethod* method)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    benchmark::DoNotOptimize(result);
    return exception == nullptr && result != nullptr && *static_cast<int*>(mono_object_unbox(result)) == 1;
}

// The load and the fetch alternate in one run, so the machine's state skews no ratio.
void BM_LoadAllParseShare(benchmark::State& state)
{
    MonoClass* klass = GameDataBenchClass();
    MonoMethod* loadAll = klass != nullptr ? mono_class_get_method_from_name(klass, "LoadAll", 0) : nullptr;
    MonoMethod* fetch = klass != nullptr ? mono_class_get_method_from_name(klass, "Fetch", 0) : nullptr;
    if (loadAll == nullptr || fetch == nullptr)
    {
        state.SkipWithError("benchmark set-up failed");
        return;
    }
    GameTableResources resources;
    if (!RunGameDataBench(loadAll) || !RunGameDataBench(fetch))
    {
        state.SkipWithError("a method raised or found no tables");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration loading{}, fetching{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        RunGameDataBench(loadAll);
        loading += Clock::now() - start;
        start = Clock::now();
        RunGameDataBench(fetch);
        fetching += Clock::now() - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["load_all_us"] = std::chrono::duration<double, std::micro>(loading).count() / iterations;
    state.counters["fetch_us"] = std::chrono::duration<double, std::micro>(fetching).count() / iterations;
    state.counters["parse_share"] =
        loading.count() > 0
            ? static_cast<double>(loading.count() - fetching.count()) / static_cast<double>(loading.count())
            : 0.0;
}
BENCHMARK(BM_LoadAllParseShare)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
