// Object and Component binding costs.
// 1. Component.transform from managed code on a game object with five components (wrappers
//    already made), against an empty registered internal call in the same run.
//    Target: at most 1.5x the empty call. An empty call that returns its argument is measured
//    beside them; "transform_over_empty" times the getter and the empty call in the same
//    iterations, "transform_over_empty_returning" the getter and the returning call; each also
//    in the thread's CPU time ("_cpu").
// 2. The FindObjectsOfType native body over 10,000 live objects of which 1,000 match (wrappers
//    made), against a baseline that copies the 1,000 IDs, sorts them and fills a managed array
//    with their wrappers. Target: at most 2x the baseline; ten times the objects at most 12x.
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ThreadCpuTime.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
constexpr int kCallsPerLoop = 10000;

const char* const kLoopsSource = R"(
using System.Runtime.CompilerServices;
using TovakEngine;
namespace Bench {
  public static class ComponentLoops {
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Empty(object self);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern object EmptyReturning(object self);
    public static void EmptyLoop(Component self, int n) { for (int i = 0; i < n; ++i) Empty(self); }
    public static void EmptyReturningLoop(Component self, int n) { for (int i = 0; i < n; ++i) { object o = EmptyReturning(self); } }
    public static void TransformLoop(Component self, int n) { for (int i = 0; i < n; ++i) { Transform t = self.transform; } }
  }
}
)";

void EmptyCall(MonoObject*)
{
}

// Returning a reference costs the runtime more than returning nothing; this tells that share.
MonoObject* EmptyReturningCall(MonoObject* self)
{
    return self;
}

MonoTestRuntime::InternalCall s_Empty("Bench.ComponentLoops::Empty", reinterpret_cast<const void*>(&EmptyCall));
MonoTestRuntime::InternalCall s_EmptyReturning("Bench.ComponentLoops::EmptyReturning",
                                               reinterpret_cast<const void*>(&EmptyReturningCall));

MonoObject* Bind(Object& object, const char* className)
{
    MonoTestRuntime& runtime = MonoTestRuntime::Get();
    MonoObject* wrapper = mono_object_new(runtime.Domain(), runtime.FindClass(className));
    mono_gchandle_new(wrapper, 1);
    return BindScriptingWrapper(wrapper, object);
}

struct LoopFixture
{
    MonoMethod* emptyLoop = nullptr;
    MonoMethod* emptyReturningLoop = nullptr;
    MonoMethod* transformLoop = nullptr;
    MonoObject* component = nullptr;
    std::string error;

    LoopFixture()
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        EnsureObjectModelInitialized();
        Transform::InitializeClass();
        const std::string path = ManagedFixture::Compile("BenchComponentLoops", kLoopsSource);
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        if (assembly == nullptr)
        {
            error = "cannot compile or load the loop assembly";
            return;
        }
        MonoClass* loops = mono_class_from_name(mono_assembly_get_image(assembly), "Bench", "ComponentLoops");
        emptyLoop = mono_class_get_method_from_name(loops, "EmptyLoop", 2);
        emptyReturningLoop = mono_class_get_method_from_name(loops, "EmptyReturningLoop", 2);
        transformLoop = mono_class_get_method_from_name(loops, "TransformLoop", 2);

        // Four components before the Transform, so the exact-class query walks the list.
        GameObject* gameObject = NewTestObject<GameObject>();
        gameObject->ResetDefaults();
        Tovak::Component* last = nullptr;
        for (int i = 0; i < 4; ++i)
        {
            last = NewTestObject<TestComponent>();
            gameObject->AddComponentInternal(*last);
        }
        Transform* transform = NewTestObject<Transform>();
        gameObject->AddComponentInternal(*transform);
        Bind(*transform, "Transform");
        component = Bind(*last, "Component");
    }
};

LoopFixture& Loops()
{
    static LoopFixture fixture;
    return fixture;
}

void RunLoop(benchmark::State& state, MonoMethod* LoopFixture::*which)
{
    LoopFixture& fixture = Loops();
    if (!fixture.error.empty() || fixture.*which == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "loop method missing" : fixture.error.c_str());
        return;
    }
    int calls = kCallsPerLoop;
    void* arguments[] = {fixture.component, &calls};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(fixture.*which, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyComponentInternalCall(benchmark::State& state)
{
    RunLoop(state, &LoopFixture::emptyLoop);
}
BENCHMARK(BM_EmptyComponentInternalCall);

void BM_EmptyReturningInternalCall(benchmark::State& state)
{
    RunLoop(state, &LoopFixture::emptyReturningLoop);
}
BENCHMARK(BM_EmptyReturningInternalCall);

void BM_ComponentGetTransform(benchmark::State& state)
{
    RunLoop(state, &LoopFixture::transformLoop);
}
BENCHMARK(BM_ComponentGetTransform);

// Two loops in the same iterations; the counter is the first one's time over the second's.
void RunLoopsAgainstEachOther(benchmark::State& state, MonoMethod* LoopFixture::*measured,
                              MonoMethod* LoopFixture::*baseline, const char* counter)
{
    LoopFixture& fixture = Loops();
    if (!fixture.error.empty() || fixture.*measured == nullptr || fixture.*baseline == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "loop method missing" : fixture.error.c_str());
        return;
    }
    int calls = kCallsPerLoop;
    void* arguments[] = {fixture.component, &calls};
    std::chrono::steady_clock::duration first{}, second{};
    double firstCpu = 0, secondCpu = 0;
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        // The thread's CPU clock is read outside the wall-clock spans, which stay as they were.
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        mono_runtime_invoke(fixture.*measured, nullptr, arguments, &exception);
        const auto middle = std::chrono::steady_clock::now();
        const double cpuMiddle = ThreadCpuSeconds();
        const auto resumed = std::chrono::steady_clock::now();
        mono_runtime_invoke(fixture.*baseline, nullptr, arguments, &exception);
        second += std::chrono::steady_clock::now() - resumed;
        secondCpu += ThreadCpuSeconds() - cpuMiddle;
        firstCpu += cpuMiddle - cpuStart;
        first += middle - start;
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
    }
    state.counters[counter] =
        second.count() > 0 ? static_cast<double>(first.count()) / static_cast<double>(second.count()) : 0.0;
    // The same ratio in the thread's CPU time, which turns given to other programs do not inflate.
    state.counters[std::string(counter) + "_cpu"] = secondCpu > 0 ? firstCpu / secondCpu : 0.0;
}

// "transform_over_empty" is the getter's time over the empty call's, the figure the getter's
// target is set against.
void BM_ComponentGetTransformOverEmpty(benchmark::State& state)
{
    RunLoopsAgainstEachOther(state, &LoopFixture::transformLoop, &LoopFixture::emptyLoop, "transform_over_empty");
}
BENCHMARK(BM_ComponentGetTransformOverEmpty);

// The getter returns a reference, which costs the runtime more than the empty call's nothing:
// "transform_over_empty_returning" sets it against the empty call that returns its argument,
// which takes that cost out of the figure.
void BM_ComponentGetTransformOverEmptyReturning(benchmark::State& state)
{
    RunLoopsAgainstEachOther(state, &LoopFixture::transformLoop, &LoopFixture::emptyReturningLoop,
                             "transform_over_empty_returning");
}
BENCHMARK(BM_ComponentGetTransformOverEmptyReturning);

// Live objects, one in ten a game object with its wrapper made; the others are plain test
// objects that the search must not pay for. One population lives at a time, so a search sees
// only the game objects of its own size, whatever order the benchmarks run in.
struct Population
{
    int total = -1;
    std::vector<Object*> objects;
    std::vector<int> matchingIDs;
    MonoReflectionType* type = nullptr;
};

Population& PopulationOf(int total)
{
    static Population population;
    if (population.total == total)
        return population;
    for (Object* object : population.objects)
        DestroySingleObject(object);
    population = Population();
    population.total = total;
    if (Loops().error.empty())
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        MonoClass* klass = runtime.FindClass("GameObject");
        for (int i = 0; i < total; ++i)
        {
            if (i % 10 == 0)
            {
                GameObject* gameObject = NewTestObject<GameObject>();
                gameObject->ResetDefaults();
                // The object's own handle keeps the wrapper; it goes with the object.
                BindScriptingWrapper(mono_object_new(runtime.Domain(), klass), *gameObject);
                population.matchingIDs.push_back(gameObject->GetInstanceID());
                population.objects.push_back(gameObject);
            }
            else
                population.objects.push_back(NewTestObject<TestConcreteThing>());
        }
        population.type = mono_type_get_object(runtime.Domain(), mono_class_get_type(klass));
    }
    return population;
}

void BM_FindObjectsOfType(benchmark::State& state)
{
    Population& population = PopulationOf(static_cast<int>(state.range(0)));
    if (population.type == nullptr)
    {
        state.SkipWithError("no managed runtime");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAllObjectsOfType(population.type, kFindAllObjects));
}
BENCHMARK(BM_FindObjectsOfType)->Arg(10000)->Arg(100000);

void BM_FindObjectsOfTypeBaseline(benchmark::State& state)
{
    Population& population = PopulationOf(static_cast<int>(state.range(0)));
    if (population.type == nullptr)
    {
        state.SkipWithError("no managed runtime");
        return;
    }
    MonoClass* klass = MonoTestRuntime::Get().FindClass("GameObject");
    std::vector<Object*> objects;
    for (auto _ : state)
    {
        std::vector<int> ids = population.matchingIDs;
        std::sort(ids.begin(), ids.end());
        objects.clear();
        for (int id : ids)
            objects.push_back(FindObjectByInstanceId(id));
        benchmark::DoNotOptimize(CreateScriptingArrayOfWrappers(objects, klass));
    }
}
BENCHMARK(BM_FindObjectsOfTypeBaseline)->Arg(10000)->Arg(100000);
} // namespace

BENCHMARK_MAIN();
