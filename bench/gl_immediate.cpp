// GL immediate-mode calls from managed code on the recording device (recording off).
// 1. 10,000 GL.Vertex3 calls between Begin(QUADS) and End, against the same managed loop over an
//    empty internal call of the same signature plus 10,000 native ImmediateVertex calls.
//    Counter: vertex3_ratio (GL loop / baseline). Target: at most 1.2.
// 2. GL.Color + GL.Vertex3 pairs and Graphics.DrawMesh (queued, no camera), reported per call
//    (ns_per_pair, ns_per_drawmesh) without a target.
#include <benchmark/benchmark.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <string>

#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/RecordingGfxDevice.h"

namespace
{
// Shared by the managed loops, the native loop and the divisor in BM_PerCall, so both sides of the
// ratio and the per-call figures stay in step when it changes.
constexpr int kCalls = 10000;

const char* const kLoopsSource = R"(
using System.Runtime.CompilerServices;
using TovakEngine;
namespace Bench {
  public static class GLLoops {
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void Empty(float x, float y, float z);
    public static void Vertices(int n) {
      GL.Begin(GL.QUADS);
      for (int i = 0; i < n; ++i) GL.Vertex3(i, 1f, 2f);
      GL.End();
    }
    public static void EmptyCalls(int n) {
      for (int i = 0; i < n; ++i) Empty(i, 1f, 2f);
    }
    public static void Pairs(int n) {
      Color c = new Color(1f, 0.5f, 0.25f, 1f);
      GL.Begin(GL.QUADS);
      for (int i = 0; i < n; ++i) { GL.Color(c); GL.Vertex3(i, 1f, 2f); }
      GL.End();
    }
    public static void DrawMeshes(int n) {
      for (int i = 0; i < n; ++i) Graphics.DrawMesh(null, Vector3.zero, Quaternion.identity, null, 0);
    }
  }
}
)";

// Has to keep the parameters of the managed Empty: three floats, and no instance pointer because
// Empty is static. Mono calls it through a bare address and checks no types.
void EmptyVertex3(float, float, float) {}

using Clock = std::chrono::steady_clock;

struct Fixture
{
    RecordingGfxDevice device;
    ManagedFixture::PlayerScripting player;
    MonoClass* loops = nullptr;
    std::string error;

    Fixture()
    {
        device.recording = false;
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        // The name follows Mono's spelling of namespace, class and method. It is registered before
        // a loop runs, because an internal call without a registered target raises when EmptyCalls
        // reaches it.
        mono_add_internal_call("Bench.GLLoops::Empty", reinterpret_cast<const void*>(&EmptyVertex3));
        if (!player.LoadEngineAndScripts("BenchGLLoops", kLoopsSource))
        {
            error = "cannot start the runtime or compile the loops";
            return;
        }
        // The index counts on the script assembly being the third image the manager holds; loading
        // another one ahead of it means changing this number.
        loops = mono_class_from_name(player.Manager().GetImages()[2], "Bench", "GLLoops");
        if (loops == nullptr)
            error = "no loop class";
    }

    void Invoke(const char* name, int count)
    {
        MonoMethod* method = mono_class_get_method_from_name(loops, name, 1);
        // Mono takes a value-type argument as a pointer to its storage, so the address of count is
        // passed; it stays valid for the whole invoke.
        void* arguments[] = {&count};
        MonoObject* exception = nullptr;
        if (method != nullptr)
            mono_runtime_invoke(method, nullptr, arguments, &exception);
        // A missing method and a raised exception end the same way. The error stays in the shared
        // fixture, so a benchmark that starts later skips as well.
        if (method == nullptr || exception != nullptr)
            error = std::string("the loop ") + name + " failed";
    }
};

Fixture& Loops()
{
    // Built on first use and kept for the process, so the runtime starts and the script compiles
    // once for the benchmarks here.
    static Fixture fixture;
    return fixture;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_Vertex3AgainstBaseline(benchmark::State& state)
{
    Fixture& fixture = Loops();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    Clock::duration managed{}, baseline{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        fixture.Invoke("Vertices", kCalls);
        // One clock reading closes the managed span and opens the baseline's. Each Invoke includes
        // one method lookup by name, spread over 10,000 calls.
        const Clock::time_point middle = Clock::now();
        fixture.Invoke("EmptyCalls", kCalls);
        device.ImmediateBegin(2);
        for (int i = 0; i < kCalls; ++i)
            device.ImmediateVertex(static_cast<float>(i), 1.0f, 2.0f);
        device.ImmediateEnd();
        const Clock::time_point end = Clock::now();
        managed += middle - start;
        baseline += end - middle;
    }
    if (!fixture.error.empty())
        state.SkipWithError(fixture.error.c_str());
    // The sums are divided after the loop: 330 us managed against 300 us of baseline gives 1.1. A
    // zero baseline reports 0 instead of dividing.
    state.counters["vertex3_ratio"] = Seconds(baseline) > 0.0 ? Seconds(managed) / Seconds(baseline) : 0.0;
}
BENCHMARK(BM_Vertex3AgainstBaseline);

void BM_PerCall(benchmark::State& state, const char* loop, const char* counter)
{
    Fixture& fixture = Loops();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    Clock::duration spent{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        fixture.Invoke(loop, kCalls);
        spent += Clock::now() - start;
    }
    if (!fixture.error.empty())
        state.SkipWithError(fixture.error.c_str());
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    // Two iterations taking 400 us in all are 20,000 calls, so 400,000 ns / 20,000 = 20 ns each.
    state.counters[counter] = calls > 0.0 ? Seconds(spent) * 1e9 / calls : 0.0;
}
BENCHMARK_CAPTURE(BM_PerCall, ColorVertexPairs, "Pairs", "ns_per_pair");
BENCHMARK_CAPTURE(BM_PerCall, DrawMesh, "DrawMeshes", "ns_per_drawmesh");
} // namespace

BENCHMARK_MAIN();
