// Camera conversions from managed code through the real internal calls.
// 1. ScreenToWorldPoint, WorldToScreenPoint and ScreenPointToRay, each in one run with two
//    baselines: the native Camera operation on clean cached matrices and an empty registered
//    internal call taking the receiver. Target: managed <= native + 2 x empty, i.e. the counter
//    binding_over_empty = (managed - native) / empty at most 2.
// 2. The same conversions with the transform moved before every call (dirty matrices): report
//    only.
// 3. Camera.main over 100 tagged game objects with the camera last: report only.
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// Each managed loop is entered once per this many calls, so the cost of mono_runtime_invoke itself
// is spread thin.
constexpr int kCallsPerLoop = 10000;

// The loops run inside managed code, so what repeats is the binding and not the entry from native
// code. Each conversion loop sums one component and returns it, which keeps the results in use.
// Masking with 1023 keeps x between 0 and 1023, inside the 1024-pixel window set by the fixture.
// The dirty loop alternates y between 0 and 1, so every assignment differs from the one before it.
const char* const kLoopsSource = R"(
using System.Runtime.CompilerServices;
using TovakEngine;
namespace Bench {
  public static class CameraLoops {
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Empty(object self);
    public static void EmptyLoop(Camera self, int n) { for (int i = 0; i < n; ++i) Empty(self); }
    public static float ScreenToWorld(Camera self, int n) {
      float sum = 0f;
      for (int i = 0; i < n; ++i) sum += self.ScreenToWorldPoint(new Vector3(i & 1023, 300f, 10f)).x;
      return sum;
    }
    public static float WorldToScreen(Camera self, int n) {
      float sum = 0f;
      for (int i = 0; i < n; ++i) sum += self.WorldToScreenPoint(new Vector3(i & 7, 1f, 10f)).x;
      return sum;
    }
    public static float Ray(Camera self, int n) {
      float sum = 0f;
      for (int i = 0; i < n; ++i) sum += self.ScreenPointToRay(new Vector3(i & 1023, 300f, 0f)).direction.x;
      return sum;
    }
    public static float DirtyScreenToWorld(Camera self, Transform t, int n) {
      float sum = 0f;
      for (int i = 0; i < n; ++i) {
        t.position = new Vector3(0f, i & 1, -10f);
        sum += self.ScreenToWorldPoint(new Vector3(i & 1023, 300f, 10f)).x;
      }
      return sum;
    }
    public static int Main(int n) {
      int found = 0;
      for (int i = 0; i < n; ++i) if (Camera.main != null) ++found;
      return found;
    }
  }
}
)";

// Has no body, so timing a loop of these calls gives the bare cost of crossing from managed to
// native code with a receiver.
void EmptyCall(MonoObject*)
{
}

// A static object, so the call is registered before main and therefore before any loop runs. The
// string must match the namespace, class and method declared in the managed source above.
MonoTestRuntime::InternalCall s_Empty("Bench.CameraLoops::Empty", reinterpret_cast<const void*>(&EmptyCall));

// Sets up the runtime, the loop assembly and the scene once for all benchmarks. An empty error
// means the other members are usable; otherwise they may be null, so callers test error first.
struct LoopFixture
{
    MonoImage* image = nullptr;
    Camera* camera = nullptr;
    MonoObject* wrapper = nullptr;
    MonoObject* transformWrapper = nullptr;
    std::string error;

    LoopFixture()
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        // The registration steps come before any game object is created, as the objects below rely
        // on their classes, message handlers and tags being known.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GetMessageHandler().InitializeMessageIdentifiers();
        InitializeMessageHandlers();
        RegisterDefaultTagsAndLayerMasks();

        // An empty path means that compiling failed. It is turned into a null assembly, so
        // failures to compile and to load end in the same check.
        const std::string path = ManagedFixture::Compile("BenchCameraLoops", kLoopsSource);
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        MonoClass* cameraClass = runtime.FindClass("Camera");
        MonoClass* transformClass = runtime.FindClass("Transform");
        if (assembly == nullptr || cameraClass == nullptr || transformClass == nullptr)
        {
            error = "cannot compile or load the loop assembly";
            return;
        }
        image = mono_assembly_get_image(assembly);

        // The window size gives the screen coordinates used by the loops their meaning: x runs
        // over its full width of 1024 and y = 300 lies within its height of 768.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        // 99 tagged game objects without a camera, then the camera.
        for (int i = 0; i < 99; ++i)
            CreateGameObject("Tagged", "Transform", nullptr)->SetTag(kMainCameraTag);
        Tovak::GameObject* gameObject = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
        gameObject->SetTag(kMainCameraTag);
        gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 1.0f, -10.0f));
        camera = gameObject->QueryComponent<Camera>();
        // mono_object_new only allocates and runs no constructor. The wrapper has no native camera
        // until it is bound below.
        wrapper = mono_object_new(runtime.Domain(), cameraClass);
        // A plain pointer in native memory is not a reliable root for the garbage collector. The
        // pinned handle keeps the wrapper alive and at one address, and it is taken before the
        // next managed allocation. It is held until the process ends, like the fixture.
        mono_gchandle_new(wrapper, 1);
        BindScriptingWrapper(wrapper, *camera);
        transformWrapper = mono_object_new(runtime.Domain(), transformClass);
        mono_gchandle_new(transformWrapper, 1);
        BindScriptingWrapper(transformWrapper, *gameObject->QueryComponent<Transform>());
    }

    // Finds a loop by name and argument count, and returns null if the class or the method is
    // absent. The image must be loaded, so callers check error before calling.
    MonoMethod* Method(const char* name, int arguments) const
    {
        MonoClass* loops = mono_class_from_name(image, "Bench", "CameraLoops");
        return loops != nullptr ? mono_class_get_method_from_name(loops, name, arguments) : nullptr;
    }
};

// Built on the first call, so the runtime starts only when a benchmark needs it, and its set-up
// stays outside the timed loops.
LoopFixture& Loops()
{
    static LoopFixture fixture;
    return fixture;
}

// Runs one loop of kCallsPerLoop calls and returns false if it threw. A null self selects the
// argument list for a loop that takes only the count.
bool RunManaged(MonoMethod* method, MonoObject* self)
{
    int calls = kCallsPerLoop;
    // An object reference is passed as the pointer itself, while the integer is passed by its
    // address. The loops are static methods, so the invoke below gets a null target.
    void* withSelf[] = {self, &calls};
    void* withoutSelf[] = {&calls};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, self != nullptr ? withSelf : withoutSelf, &exception);
    benchmark::DoNotOptimize(result);
    return exception == nullptr;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The managed loop, the native loop and the empty call alternating in one run.
template <class Native>
void RunAgainstBaselines(benchmark::State& state, const char* managedName, Native native)
{
    // One pass of the timed loop takes four clock readings, each ending one section and starting
    // the next, so the three sections run back to back under the same conditions.
    LoopFixture& fixture = Loops();
    MonoMethod* managed = fixture.error.empty() ? fixture.Method(managedName, 2) : nullptr;
    MonoMethod* empty = fixture.error.empty() ? fixture.Method("EmptyLoop", 2) : nullptr;
    if (managed == nullptr || empty == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "loop methods missing" : fixture.error.c_str());
        return;
    }
    Clock::duration managedTime{}, nativeTime{}, emptyTime{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        if (!RunManaged(managed, fixture.wrapper))
        {
            state.SkipWithError("the loop threw");
            return;
        }
        const Clock::time_point afterManaged = Clock::now();
        float sum = 0.0f;
        // Nothing moves the camera here, so its matrices stay cached. The callable receives the
        // same index the managed loop uses and can build the same input from it.
        for (int i = 0; i < kCallsPerLoop; ++i)
            sum += native(*fixture.camera, i);
        benchmark::DoNotOptimize(sum);
        const Clock::time_point afterNative = Clock::now();
        RunManaged(empty, fixture.wrapper);
        const Clock::time_point end = Clock::now();
        managedTime += afterManaged - start;
        nativeTime += afterNative - afterManaged;
        emptyTime += end - afterNative;
    }
    const double calls = static_cast<double>(state.iterations()) * kCallsPerLoop;
    // Guards the divisions below; with no iterations or no measurable empty time, no counters are
    // written.
    if (calls > 0 && emptyTime.count() > 0)
    {
        state.counters["managed_ns"] = Seconds(managedTime) / calls * 1e9;
        state.counters["native_ns"] = Seconds(nativeTime) / calls * 1e9;
        state.counters["empty_ns"] = Seconds(emptyTime) / calls * 1e9;
        // All three totals cover the same number of calls, so the count cancels out. With 60 ns
        // managed, 40 ns native and 10 ns empty, the result is (60 - 40) / 10 = 2, exactly on the
        // target.
        state.counters["binding_over_empty"] = (Seconds(managedTime) - Seconds(nativeTime)) / Seconds(emptyTime);
    }
}

void BM_ScreenToWorldPoint(benchmark::State& state)
{
    // The native side repeats the managed loop's inputs exactly, so the difference between the two
    // times is the binding and not the arithmetic. Changing a point in one place means changing it
    // in the other.
    RunAgainstBaselines(state, "ScreenToWorld", [](Camera& camera, int i) {
        return camera.ScreenToWorldPoint(Vector3f(static_cast<float>(i & 1023), 300.0f, 10.0f)).x;
    });
}
BENCHMARK(BM_ScreenToWorldPoint);

void BM_WorldToScreenPoint(benchmark::State& state)
{
    RunAgainstBaselines(state, "WorldToScreen", [](Camera& camera, int i) {
        return camera.WorldToScreenPoint(Vector3f(static_cast<float>(i & 7), 1.0f, 10.0f)).x;
    });
}
BENCHMARK(BM_WorldToScreenPoint);

void BM_ScreenPointToRay(benchmark::State& state)
{
    RunAgainstBaselines(state, "Ray", [](Camera& camera, int i) {
        // The native call takes x and y separately, while the managed one takes a vector whose z
        // is 0. Both sides sum the x of the ray's direction.
        return camera.ScreenPointToRay(static_cast<float>(i & 1023), 300.0f).GetDirection().x;
    });
}
BENCHMARK(BM_ScreenPointToRay);

// Report only: every call follows a transform change.
void BM_ScreenToWorldPointDirty(benchmark::State& state)
{
    LoopFixture& fixture = Loops();
    MonoMethod* managed = fixture.error.empty() ? fixture.Method("DirtyScreenToWorld", 3) : nullptr;
    if (managed == nullptr)
    {
        state.SkipWithError("loop methods missing");
        return;
    }
    int calls = kCallsPerLoop;
    // This loop takes the camera, its transform and the count, one argument more than RunManaged
    // can pass, so it is invoked directly.
    void* arguments[] = {fixture.wrapper, fixture.transformWrapper, &calls};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(managed, nullptr, arguments, &exception));
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
    }
    // Counts conversions, so the reported rate is per conversion, with the transform assignment
    // before each one included.
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_ScreenToWorldPointDirty);

// Report only: the search runs on every call.
void BM_MainOver100Tagged(benchmark::State& state)
{
    LoopFixture& fixture = Loops();
    // Main takes only the count, hence one argument here and the null self passed to RunManaged
    // below.
    MonoMethod* managed = fixture.error.empty() ? fixture.Method("Main", 1) : nullptr;
    if (managed == nullptr)
    {
        state.SkipWithError("loop methods missing");
        return;
    }
    for (auto _ : state)
        if (!RunManaged(managed, nullptr))
        {
            state.SkipWithError("the loop threw");
            return;
        }
    // Each iteration makes 10000 lookups, and the item count turns the result into a rate per
    // lookup.
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_MainOver100Tagged);
} // namespace

BENCHMARK_MAIN();
