// Cost of one PlayerLoop frame with pacing out of the way (the time manager's clock stands still,
// so the loop never waits and no fixed step falls due after the first frames), for an empty scene
// and for 1000 script behaviours with an empty Update. BM_BehaviourListDispatch is the update
// list alone over the same behaviours. Target: the loop's added cost per behaviour
// ((1000 behaviours - empty) / 1000) at most 1.2x the list's cost per behaviour.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"

namespace
{
constexpr int kBehaviourCount = 1000;

const char* const kSource = R"(
using TovakEngine;
public class EmptyUpdate : MonoBehaviour { void Update() {} }
)";

struct LoopFixture
{
    MonoBehaviourTesting::Scripts scripts;
    std::string error;
    std::vector<Tovak::GameObject*> populated;

    LoopFixture()
    {
        if (!scripts.Load(kSource))
            error = "the script assembly did not load";
        // The first frames prime the pipeline and take the start-up fixed steps.
        for (int i = 0; i < 3; ++i)
            PlayerLoop();
    }

    void Populate()
    {
        MonoScript* script = scripts.Script("EmptyUpdate");
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            MonoBehaviour* behaviour = scripts.Behaviour("EmptyUpdate");
            behaviour->SetScript(script);
            behaviour->AfterLoad(kAfterLoadActivated);
            populated.push_back(behaviour->GetGameObject());
        }
        // The start calls run in the first frame; afterwards the lists hold only Update.
        PlayerLoop();
    }

    // Each case that fills the scene empties it again, so that no case depends on the order of cases.
    void Depopulate()
    {
        for (Tovak::GameObject* gameObject : populated)
            DestroyGameObjectHierarchy(*gameObject);
        populated.clear();
        PlayerLoop();
    }
};

// The behaviours for the length of one case.
struct Populated
{
    LoopFixture& fixture;
    explicit Populated(LoopFixture& loop) : fixture(loop) { fixture.Populate(); }
    ~Populated() { fixture.Depopulate(); }
};

LoopFixture& Fixture()
{
    static LoopFixture fixture;
    return fixture;
}

void BM_PlayerLoopEmptyScene(benchmark::State& state)
{
    LoopFixture& fixture = Fixture();
    if (!fixture.error.empty() || !fixture.populated.empty())
    {
        state.SkipWithError(!fixture.populated.empty() ? "the scene is no longer empty" : fixture.error.c_str());
        return;
    }
    for (auto _ : state)
        PlayerLoop();
}
BENCHMARK(BM_PlayerLoopEmptyScene);

void BM_PlayerLoop1000Behaviours(benchmark::State& state)
{
    LoopFixture& fixture = Fixture();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    Populated behaviours(fixture);
    for (auto _ : state)
        PlayerLoop();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_PlayerLoop1000Behaviours);

void BM_BehaviourListDispatch(benchmark::State& state)
{
    LoopFixture& fixture = Fixture();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    Populated behaviours(fixture);
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourListDispatch);
} // namespace

BENCHMARK_MAIN();
