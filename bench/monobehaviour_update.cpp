// Update dispatch of script behaviours.
// 1000 behaviours whose script has an empty Update, called through BaseBehaviourManager::Update
// -> MonoBehaviour::CallCachedMethod, against a plain loop of mono_runtime_invoke on the same
// instances and methods. Target: at most 1.5x the plain loop per behaviour (the loop is about
// 110 ns per call with the JIT on the reference machine).
#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"

namespace
{
constexpr int kBehaviourCount = 1000;

const char* const kSource = R"(
using TovakEngine;
public class EmptyUpdate : MonoBehaviour { void Update() {} }
)";

struct UpdateFixture
{
    MonoBehaviourTesting::Scripts scripts;
    std::vector<MonoBehaviour*> behaviours;
    std::vector<MonoObject*> instances;
    MonoMethod* update = nullptr;
    std::string error;

    UpdateFixture()
    {
        if (!scripts.Load(kSource))
        {
            error = "the script assembly did not load";
            return;
        }
        MonoScript* script = scripts.Script("EmptyUpdate");
        update = script->GetMethods()[kScriptUpdate];
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            MonoBehaviour* behaviour = scripts.Behaviour("EmptyUpdate");
            behaviour->SetScript(script);
            behaviour->AfterLoad(kAfterLoadActivated);
            behaviours.push_back(behaviour);
            instances.push_back(behaviour->GetInstance());
        }
        // The start calls are due at the first pass; run them so the lists hold only Update.
        scripts.RunDelayedCalls(kRunDynamicFrameRate | kRunStartupFrame);
        if (update == nullptr)
            error = "no cached Update";
    }
};

UpdateFixture& Fixture()
{
    static UpdateFixture fixture;
    return fixture;
}

void BM_BehaviourManagerUpdate(benchmark::State& state)
{
    UpdateFixture& fixture = Fixture();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourManagerUpdate);

void BM_RawRuntimeInvoke(benchmark::State& state)
{
    UpdateFixture& fixture = Fixture();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    for (auto _ : state)
    {
        for (MonoObject* instance : fixture.instances)
        {
            MonoObject* exception = nullptr;
            benchmark::DoNotOptimize(mono_runtime_invoke(fixture.update, instance, nullptr, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_RawRuntimeInvoke);
} // namespace

BENCHMARK_MAIN();
