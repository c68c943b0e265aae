// Binding toolkit costs.
// 1. Managed -> native round trip of a binding that unwraps its receiver through
//    ScriptingObjectToObject (cached pointer), against an empty registered internal call.
//    Target: at most 1.3x the empty call (about 60 ns per call on the reference machine).
// 2. ScriptingStringToUTF8 of a 12-character ASCII name against the runtime's conversion plus a
//    copy and a free. Target: at least 2x faster.
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// Many calls per invocation spread the cost of mono_runtime_invoke thinly: each call carries
// 1/10,000 of it.
constexpr int kCallsPerLoop = 10000;

// The loops run in managed code, so what repeats is the managed-to-native crossing. They are alike
// but for the method called, which leaves the native body as the difference between their times.
const char* const kLoopsSource = R"(
using System.Runtime.CompilerServices;
namespace Bench {
  public static class Loops {
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Empty(object self);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Resolve(object self);
    public static void EmptyLoop(object self, int n) { for (int i = 0; i < n; ++i) Empty(self); }
    public static void ResolveLoop(object self, int n) { for (int i = 0; i < n; ++i) Resolve(self); }
  }
}
)";

// Volatile, so the store in ResolveCall cannot be optimised away; it also lets the benchmark check
// afterwards that a pointer came back.
Object* volatile g_Resolved = nullptr;

// Takes the same argument as ResolveCall, so both calls pay the same for passing it.
void EmptyCall(MonoObject*)
{
}

void ResolveCall(MonoObject* self)
{
    g_Resolved = ScriptingObjectToObject(self);
}

// The names must match namespace, class and method of the extern declarations in kLoopsSource. As
// static objects these two are constructed before main runs.
MonoTestRuntime::InternalCall s_Empty("Bench.Loops::Empty", reinterpret_cast<const void*>(&EmptyCall));
MonoTestRuntime::InternalCall s_Resolve("Bench.Loops::Resolve", reinterpret_cast<const void*>(&ResolveCall));

// What both internal-call benchmarks need. A non-empty error means the set-up stopped early and
// the pointers may still be null.
struct LoopFixture
{
    MonoMethod* emptyLoop = nullptr;
    MonoMethod* resolveLoop = nullptr;
    MonoObject* wrapper = nullptr;
    std::string error;

    LoopFixture()
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        const std::string path = ManagedFixture::Compile("BenchLoops", kLoopsSource);
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        if (assembly == nullptr)
        {
            error = "cannot compile or load the loop assembly";
            return;
        }
        MonoClass* loops = mono_class_from_name(mono_assembly_get_image(assembly), "Bench", "Loops");
        emptyLoop = mono_class_get_method_from_name(loops, "EmptyLoop", 2);
        resolveLoop = mono_class_get_method_from_name(loops, "ResolveLoop", 2);
        // A bound wrapper: the cached pointer is all the receiver conversion reads.
        wrapper = mono_object_new(runtime.Domain(), runtime.FindClass("Object"));
        // The 1 asks for a pinned handle: the collector neither frees nor moves the wrapper while
        // its bare pointer sits in native memory.
        mono_gchandle_new(wrapper, 1);
        // Static storage gives the wrapper a non-null address that stays valid for the rest of the
        // run; ResolveCall stores the pointer without reading through it.
        static char nativeStandIn[64];
        SetScriptingWrapperFields(wrapper, 2, reinterpret_cast<Object*>(nativeStandIn));
    }
};

// Built on first use by whichever benchmark runs first, then shared.
LoopFixture& Loops()
{
    static LoopFixture fixture;
    return fixture;
}

// The member pointer picks the loop to run, so both benchmarks go through identical measuring
// code.
void RunLoop(benchmark::State& state, MonoMethod* LoopFixture::*which)
{
    LoopFixture& fixture = Loops();
    if (!fixture.error.empty() || fixture.*which == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "loop method missing" : fixture.error.c_str());
        return;
    }
    int calls = kCallsPerLoop;
    // The object is passed as its own pointer, the int by its address.
    void* arguments[] = {fixture.wrapper, &calls};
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
    // Counts single calls, not loops: 50 iterations are 500,000 items, and a loop of 600,000 ns
    // means 60 ns per call.
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyInternalCall(benchmark::State& state)
{
    RunLoop(state, &LoopFixture::emptyLoop);
}
BENCHMARK(BM_EmptyInternalCall);

void BM_ReceiverConversionInternalCall(benchmark::State& state)
{
    RunLoop(state, &LoopFixture::resolveLoop);
    // g_Resolved starts as null and stays so if the conversion keeps returning null. Testing the
    // fixture's error first keeps that earlier message from being replaced.
    if (Loops().error.empty() && g_Resolved == nullptr)
        state.SkipWithError("the receiver did not resolve");
}
BENCHMARK(BM_ReceiverConversionInternalCall);

// One string shared by both conversion benchmarks, created on first use. It is pinned because the
// static holds a bare pointer across collections. Returns null when the runtime did not start.
MonoString* TwelveCharacterName()
{
    MonoTestRuntime& runtime = MonoTestRuntime::Get();
    if (!runtime.Error().empty())
        return nullptr;
    static MonoString* name = nullptr;
    if (name == nullptr)
    {
        name = mono_string_new(runtime.Domain(), "PlayerCamera");
        mono_gchandle_new(reinterpret_cast<MonoObject*>(name), 1);
    }
    return name;
}

void BM_ScriptingStringToUTF8(benchmark::State& state)
{
    MonoString* name = TwelveCharacterName();
    if (name == nullptr)
    {
        state.SkipWithError(MonoTestRuntime::Get().Error().c_str());
        return;
    }
    for (auto _ : state)
    {
        // The timing includes building and destroying the std::string, as in the benchmark it is
        // compared with.
        std::string text = ScriptingStringToUTF8(name);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ScriptingStringToUTF8);

void BM_RuntimeStringToUTF8CopyFree(benchmark::State& state)
{
    MonoString* name = TwelveCharacterName();
    if (name == nullptr)
    {
        state.SkipWithError(MonoTestRuntime::Get().Error().c_str());
        return;
    }
    for (auto _ : state)
    {
        // The runtime allocates this buffer and the caller must release it with mono_free. The
        // text is copied out first, so both benchmarks end up with a std::string.
        char* utf8 = mono_string_to_utf8(name);
        std::string text(utf8);
        mono_free(utf8);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_RuntimeStringToUTF8CopyFree);
} // namespace

BENCHMARK_MAIN();
