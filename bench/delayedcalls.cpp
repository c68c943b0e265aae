/*
 * Compares two ways to queue and run timed callbacks on one shared target object. EnsureTarget
 * must come first in both benchmarks, since it registers the classes and installs the manager that
 * GetDelayedCallManager returns. Both queue the same times and the same callback, Count, whose
 * counter is handed to DoNotOptimize at the end.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/GameCode/DelayedCallManager.h"

#include <benchmark/benchmark.h>

#include <map>

// Queue 1,000 calls and run one due pass (mode 2), against the same work through a std::multimap
// with the default allocator; the manager should not be slower.

namespace
{
constexpr int kCallCount = 1000;

int s_Calls = 0;
void Count(Object*, void*)
{
    ++s_Calls;
}

Object* EnsureTarget()
{
    // The target doubles as the "already initialised" mark, so whichever benchmark runs first does
    // the set-up and the other reuses it.
    static Object* target = nullptr;
    if (target != nullptr)
        return target;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    target = CreateObjectOfClass(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    auto* manager = static_cast<DelayedCallManager*>(
        CreateObjectOfClass(DelayedCallManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInContext(kDelayedCallManager, manager);
    return target;
}

void BM_DelayedCallManagerQueueAndRun(benchmark::State& state)
{
    Object* target = EnsureTarget();
    DelayedCallManager& manager = GetDelayedCallManager();
    for (auto _ : state)
    {
        // The times run from 0 down to -15 and repeat every 16 calls: i = 18 gives -2. Many calls
        // therefore share a time, and none lies in the future.
        for (int i = 0; i < kCallCount; ++i)
            CallDelayed(&Count, target, -static_cast<float>(i % 16), nullptr, 0.0f, nullptr, kRunDynamicFrameRate);
        manager.Update(kRunDynamicFrameRate);
    }
    benchmark::DoNotOptimize(s_Calls);
    state.SetItemsProcessed(state.iterations() * kCallCount);
}
BENCHMARK(BM_DelayedCallManagerQueueAndRun);

void BM_StdMultimapQueueAndRun(benchmark::State& state)
{
    Object* target = EnsureTarget();
    const int id = target->GetInstanceID();
    std::multimap<float, DelayedCall> calls;
    int stamp = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCallCount; ++i)
        {
            DelayedCall call;
            call.time = -static_cast<float>(i % 16);
            call.callback = &Count;
            call.object = id;
            call.mode = kRunDynamicFrameRate;
            call.timeStamp = stamp;
            calls.insert({call.time, call});
        }
        ++stamp;
        for (auto it = calls.begin(); it != calls.end() && it->first <= 0.0f;)
        {
            // The entry is copied and erased before its callback runs, so the iterator already
            // points past it. The target is looked up by ID and skipped when not found.
            const DelayedCall call = it->second;
            it = calls.erase(it);
            if (Object* object = FindObjectByInstanceId(call.object))
                call.callback(object, call.userData);
        }
    }
    benchmark::DoNotOptimize(s_Calls);
    state.SetItemsProcessed(state.iterations() * kCallCount);
}
BENCHMARK(BM_StdMultimapQueueAndRun);
} // namespace

BENCHMARK_MAIN();
