// Transform binding costs, read from managed code through the real internal calls.
// 1. transform.position of a transform at depth 1 against an empty registered internal call
//    taking the receiver, in the same run. Target: at most 1.5x the empty call.
// 2. transform.position at depths 8 and 32, counted per level of the hierarchy (items are
//    levels), against a native loop doing one scale, rotate and add per level. Target: the cost
//    per level, (time at 32 - time at 8) / 24, at most 1.5x the native loop's.
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// One invoke from native code runs this many calls in managed code, which spreads the cost of the
// invoke itself thinly over them.
constexpr int kReadsPerLoop = 10000;

// Compiled when the fixture is built. The fixture looks up both loops by name and parameter count,
// so a rename here must be repeated there. PositionLoop returns its sum so that the reads have a
// used result.
const char* const kLoopsSource = R"(
using System.Runtime.CompilerServices;
using TovakEngine;
namespace Bench {
  public static class TransformLoops {
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Empty(object self);
    public static void EmptyLoop(Transform self, int n) { for (int i = 0; i < n; ++i) Empty(self); }
    public static float PositionLoop(Transform self, int n) {
      float sum = 0f;
      for (int i = 0; i < n; ++i) sum += self.position.x;
      return sum;
    }
  }
}
)";

// The single parameter matches the managed declaration, which is static and takes one object. The
// empty body leaves only the cost of the call.
void EmptyCall(MonoObject*)
{
}

// The string has to match the namespace, class and method in kLoopsSource. As a global it is
// constructed before main, and so before the fixture loads the assembly.
MonoTestRuntime::InternalCall s_Empty("Bench.TransformLoops::Empty", reinterpret_cast<const void*>(&EmptyCall));

// A chain of game objects with only a Transform each, nobody listening; kept for the run.
Transform* MakeTransform(Transform* parent)
{
    auto* gameObject = static_cast<GameObject*>(
        CreateObjectOfClass(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetDefaults();
    auto* transform = static_cast<Transform*>(
        CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->AddComponentInternal(*transform);
    transform->ResetDefaults();
    // These local values are the same ones BM_NativeScaleRotateAddPerLevel uses. Change them in
    // both places, or the two no longer compute the same steps.
    transform->SetLocalPosition(Vector3f(0.5f, 1.0f, -0.25f));
    transform->SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.3f));
    transform->SetLocalScale(Vector3f(1.01f, 0.99f, 1.0f));
    if (parent != nullptr)
        transform->SetParent(parent, kKeepLocalValues);
    return transform;
}

// Holds what the managed benchmarks share: the two loop methods and a chain of 32 bound
// transforms. Construction stops at the first failure and leaves a text in error, so the other
// members may be used only while error is empty.
struct LoopFixture
{
    MonoMethod* emptyLoop = nullptr;
    MonoMethod* positionLoop = nullptr;
    // leaves[d] is a transform at depth d (a root has depth 1), bound to a wrapper.
    std::vector<MonoObject*> leaves;
    std::string error;

    LoopFixture()
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        // Classes are registered and initialised, then message identifiers and handlers, all
        // before the first MakeTransform below.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GetMessageHandler().InitializeMessageIdentifiers();
        InitializeMessageHandlers();

        const std::string path = ManagedFixture::Compile("BenchTransformLoops", kLoopsSource);
        // An empty path means compilation failed. It becomes a null assembly, so one check covers
        // both compile and load errors.
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        if (assembly == nullptr)
        {
            error = "cannot compile or load the loop assembly";
            return;
        }
        MonoClass* loops = mono_class_from_name(mono_assembly_get_image(assembly), "Bench", "TransformLoops");
        // The 2 is the parameter count. Mono returns null when no method matches, which is checked
        // below.
        emptyLoop = mono_class_get_method_from_name(loops, "EmptyLoop", 2);
        positionLoop = mono_class_get_method_from_name(loops, "PositionLoop", 2);
        MonoClass* transformClass = runtime.FindClass("Transform");
        if (emptyLoop == nullptr || positionLoop == nullptr || transformClass == nullptr)
        {
            error = "loop methods or the Transform class missing";
            return;
        }

        // Fills index 0 so that leaves can be indexed by depth directly, with the root at 1.
        leaves.push_back(nullptr);
        Transform* parent = nullptr;
        // Each transform becomes the parent of the next. The limit must be at least the largest
        // depth passed to a benchmark, now 32.
        for (int depth = 1; depth <= 32; ++depth)
        {
            Transform* transform = MakeTransform(parent);
            MonoObject* wrapper = mono_object_new(runtime.Domain(), transformClass);
            // The collector does not look into the leaves vector, so a handle has to keep the
            // wrapper alive. The 1 asks for a pinned handle, which also keeps its address fixed.
            // The handle is never freed, so the wrapper lasts for the whole run.
            mono_gchandle_new(wrapper, 1);
            leaves.push_back(BindScriptingWrapper(wrapper, *transform));
            parent = transform;
        }
    }
};

// Built on first use, once for the process, so all managed benchmarks see the same chain and the
// same error.
LoopFixture& Loops()
{
    static LoopFixture fixture;
    return fixture;
}

// Invokes one managed loop per iteration on the transform at the given depth, from 1 to 32. A
// fixture error or a managed exception skips the benchmark with a message.
void RunLoop(benchmark::State& state, MonoMethod* method, int depth)
{
    LoopFixture& fixture = Loops();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    int reads = kReadsPerLoop;
    // Mono takes reference arguments as the object pointer itself and value types by address,
    // hence the plain leaf but &reads. The null passed to the invoke stands for the missing
    // instance of a static method.
    void* arguments[] = {fixture.leaves[depth], &reads};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
}

void BM_EmptyInternalCallWithReceiver(benchmark::State& state)
{
    // If the fixture failed, the method is null here, but RunLoop returns before using it.
    RunLoop(state, Loops().emptyLoop, 1);
    state.SetItemsProcessed(state.iterations() * kReadsPerLoop);
}
BENCHMARK(BM_EmptyInternalCallWithReceiver);

void BM_ManagedPositionDepth1(benchmark::State& state)
{
    RunLoop(state, Loops().positionLoop, 1);
    state.SetItemsProcessed(state.iterations() * kReadsPerLoop);
}
BENCHMARK(BM_ManagedPositionDepth1);

// Items are hierarchy levels walked.
void BM_ManagedPositionPerLevel(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    RunLoop(state, Loops().positionLoop, depth);
    // At depth 8 one iteration counts 10000 * 8 = 80000 items, and at depth 32 it counts 320000.
    state.SetItemsProcessed(state.iterations() * kReadsPerLoop * depth);
}
BENCHMARK(BM_ManagedPositionPerLevel)->Arg(8)->Arg(32);

// What one level of the walk computes: scale, rotate, add.
void BM_NativeScaleRotateAddPerLevel(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const Vector3f scale(1.01f, 0.99f, 1.0f);
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f::yAxis, 0.3f);
    const Vector3f offset(0.5f, 1.0f, -0.25f);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int read = 0; read < kReadsPerLoop; ++read)
        {
            Vector3f p(0.5f, 1.0f, -0.25f);
            // Hides the known starting value from the compiler, which could otherwise work out the
            // walk once and reuse the result for each read.
            benchmark::DoNotOptimize(p);
            // Starts at 1 because p already holds the deepest level's own position. A depth of 8
            // therefore takes seven steps, one for each ancestor.
            for (int level = 1; level < depth; ++level)
                p = RotateVectorByQuaternion(rotation, Scale(p, scale)) + offset;
            sum += p.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReadsPerLoop * depth);
}
BENCHMARK(BM_NativeScaleRotateAddPerLevel)->Arg(8)->Arg(32);
} // namespace

BENCHMARK_MAIN();
