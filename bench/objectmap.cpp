/*
 * Times instance-ID lookups that hit and that miss against a std::unordered_map holding the same
 * pairs, and also the resolving of a tagged slot and the class ancestry test. The benchmarks share
 * one population, which the first call of Live() builds and later calls reuse. The lookup loops
 * step through ID lists shuffled beforehand and wrap at the end, so the timed part draws no random
 * numbers.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kLiveObjects = 100000;

// 100,000 live objects in the instance-ID map, plus the same pairs in a std::unordered_map.
struct LiveObjects
{
    LiveObjects()
    {
        // Registration and initialization come first because the loop below creates objects by
        // class ID.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        for (int i = 0; i < kLiveObjects; ++i)
        {
            Object* object = CreateObjectOfClass(18, 0, kMemBaseObject, kCreateObjectDefault);
            objects.push_back(object);
            hits.push_back(object->GetInstanceID());
            reference[object->GetInstanceID()] = object;
            // Even positive IDs that nothing uses.
            misses.push_back(2 * (i + 1));
        }
        // The fixed seed repeats the same order from run to run. Shuffling keeps the lookups from
        // following creation order, which would favour the caches.
        std::mt19937 random(7);
        std::shuffle(hits.begin(), hits.end(), random);
        std::shuffle(misses.begin(), misses.end(), random);
    }

    std::vector<Object*> objects;
    std::vector<int> hits;
    std::vector<int> misses;
    std::unordered_map<int, Object*> reference;
};

LiveObjects& Live()
{
    // Built once, although the library may call a benchmark function several times. Callers fetch
    // it before their timing loop, so the setup stays out of the figures.
    static LiveObjects live;
    return live;
}

void BM_FindObjectByInstanceId_Hit(benchmark::State& state)
{
    const std::vector<int>& ids = Live().hits;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FindObjectByInstanceId(ids[i]));
        // Wraps with a compare instead of a modulo, which keeps a division out of the timed loop:
        // index 99,999 is followed by 0.
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_FindObjectByInstanceId_Hit);

void BM_UnorderedMap_Hit(benchmark::State& state)
{
    const std::vector<int>& ids = Live().hits;
    const std::unordered_map<int, Object*>& map = Live().reference;
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = map.find(ids[i]);
        benchmark::DoNotOptimize(found != map.end() ? found->second : nullptr);
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_UnorderedMap_Hit);

void BM_FindObjectByInstanceId_Miss(benchmark::State& state)
{
    const std::vector<int>& ids = Live().misses;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FindObjectByInstanceId(ids[i]));
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_FindObjectByInstanceId_Miss);

void BM_UnorderedMap_Miss(benchmark::State& state)
{
    const std::vector<int>& ids = Live().misses;
    const std::unordered_map<int, Object*>& map = Live().reference;
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = map.find(ids[i]);
        benchmark::DoNotOptimize(found != map.end() ? found->second : nullptr);
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_UnorderedMap_Miss);

// Target: at most 2 ns.
void BM_ResolveTaggedInstanceId_Resolved(benchmark::State& state)
{
    TaggedObjectSlot slot = MakeTaggedInstanceID(Live().hits[0]);
    // Resolved once before the loop, so the iterations time a slot that has already been through
    // resolution.
    ResolveTaggedInstanceId(slot);
    for (auto _ : state)
    {
        // Makes the compiler assume the slot may have changed, so it can't reuse the previous
        // iteration's result.
        benchmark::DoNotOptimize(slot);
        benchmark::DoNotOptimize(ResolveTaggedInstanceId(slot));
    }
}
BENCHMARK(BM_ResolveTaggedInstanceId_Resolved);

// Target: at most 1 ns.
void BM_IsClassDerivedFrom(benchmark::State& state)
{
    // Called only for its side effect: the class data must be set up before ancestry can be asked
    // about.
    Live();
    int derived = 130;
    int base = 18;
    for (auto _ : state)
    {
        // Hides both constants from the optimizer, which could otherwise work the answer out once
        // and leave an empty loop.
        benchmark::DoNotOptimize(derived);
        benchmark::DoNotOptimize(base);
        benchmark::DoNotOptimize(Object::IsClassDerivedFrom(derived, base));
    }
}
BENCHMARK(BM_IsClassDerivedFrom);
} // namespace

BENCHMARK_MAIN();
