// Material.SetColor and SetFloat by name from managed code, for a 6-character ASCII name, a
// 300-character ASCII name and a non-ASCII name, against FastPropertyName::Init on bytes converted
// beforehand plus an empty registered internal call, in the same run. Target: the short ASCII
// case at most 1.5x that sum (counter vs_baseline) and allocation-free (counter allocs, by a
// counting malloc).
// Renderer.material on a renderer that owns its copy against Renderer.sharedMaterial: at most
// 1.5x (counter vs_shared); the first get (the copy) and materials with 4 slots are reported.
#include <benchmark/benchmark.h>

#include "bench/CountingMalloc.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <span>
#include <string>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ExportGenerated/MaterialBindings.h"
#include "Runtime/ExportGenerated/RendererBindings.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
// One managed invocation makes this many calls, which spreads the cost of entering the runtime and
// reading the clock over 200 operations.
constexpr int kCallsPerLoop = 200;

// Compiled when the fixture is built. The namespace, class and method names are matched as strings
// by Fixture::Method and s_Empty, and the parameter counts by Method's callers, so a rename or a
// new parameter here must be repeated there. EmptyLoop takes the same arguments as the two setter
// loops, which lets one argument array serve all three.
const char* const kLoopsSource = R"(
using System.Runtime.CompilerServices;
using TovakEngine;
namespace Bench {
  public static class MaterialLoops {
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Empty(object self, string name);
    public static void EmptyLoop(Material m, string name, int n) { for (int i = 0; i < n; ++i) Empty(m, name); }
    public static void ColorLoop(Material m, string name, int n) { Color c = Color.red; for (int i = 0; i < n; ++i) m.SetColor(name, c); }
    public static void FloatLoop(Material m, string name, int n) { for (int i = 0; i < n; ++i) m.SetFloat(name, 0.5f); }
    public static void MaterialLoop(Renderer r, int n) { for (int i = 0; i < n; ++i) { Material m = r.material; } }
    public static void SharedLoop(Renderer r, int n) { for (int i = 0; i < n; ++i) { Material m = r.sharedMaterial; } }
    public static void MaterialsLoop(Renderer r, int n) { for (int i = 0; i < n; ++i) { Material[] m = r.materials; } }
  }
}
)";

// Of the names NameOf returns, just "_Color" is a property of this shader; the long and the
// non-ASCII name are not declared by it.
const char kShaderText[] = "Shader \"Bench\" { Properties { _Color (\"Color\", Color) = (1,1,1,1)"
                           " _Amount (\"Amount\", Float) = 1 } SubShader { Pass { } } }";

void EmptyCall(MonoObject*, MonoString*)
{
}
// A namespace-scope object, so the call is registered during static initialisation, ahead of the
// runtime's start in Fixture. Its string must match the namespace, class and method in
// kLoopsSource.
MonoTestRuntime::InternalCall s_Empty("Bench.MaterialLoops::Empty", reinterpret_cast<const void*>(&EmptyCall));

// Shared by both benchmarks and built once by Get(). A setup step that fails stores a message in
// error and returns, leaving the later pointers null, so callers must see an empty error before
// they use any other member.
struct Fixture
{
    MonoImage* image = nullptr;
    MonoObject* material = nullptr;
    MonoObject* renderer = nullptr;
    MonoObject* fourSlots = nullptr;
    Renderer* nativeRenderer = nullptr;
    // SetGfxDevice receives this member's address, so the fixture has to outlive the use of the
    // device. Being a function-local static in Get(), it stays in place until the program exits.
    RecordingGfxDevice device;
    std::string error;

    Fixture()
    {
        // The material and renderer calls join the test runtime's tables before it starts.
        for (std::span<const ScriptingInternalCall> table : {GetMaterialInternalCalls(), GetRendererInternalCalls()})
            for (const ScriptingInternalCall& call : table)
                MonoTestRuntime::InternalCall(call.name, call.function);
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        EnsureObjectModelInitialized();
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        ShaderLang::InitShaderLang();
        // An empty path means the compile failed. It is turned into a null assembly so that
        // compile and load failures share one exit.
        const std::string path = ManagedFixture::Compile("BenchMaterialLoops", kLoopsSource);
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        if (assembly == nullptr)
        {
            error = "cannot compile or load the loop assembly";
            return;
        }
        image = mono_assembly_get_image(assembly);

        // This one native material backs the managed wrapper and all five renderer slots, so the
        // setter loops and the renderer loops start from the same object.
        Tovak::Material* native = Tovak::Material::CreateMaterialFromText(kShaderText, 0);
        if (native == nullptr)
        {
            error = "cannot create the material";
            return;
        }
        material = Bind(runtime, "Material", *native);

        // A renderer whose slot 0 already holds its own copy; another with four shared slots.
        Tovak::GameObject* gameObject = CreateGameObject("Bench", "Transform", "MeshRenderer", nullptr);
        Tovak::GameObject* other = CreateGameObject("Bench4", "Transform", "MeshRenderer", nullptr);
        if (gameObject == nullptr || other == nullptr)
        {
            error = "cannot create the renderers";
            return;
        }
        nativeRenderer = gameObject->QueryComponent<Renderer>();
        nativeRenderer->SetMaterialCount(1);
        // The slot receives the common material here. It is the first get in
        // BM_RendererMaterialGet that gives this renderer a copy of its own.
        nativeRenderer->SetMaterial(PPtr<Tovak::Material>(native), 0);
        Renderer* four = other->QueryComponent<Renderer>();
        four->SetMaterialCount(4);
        for (int i = 0; i < 4; ++i)
            four->SetMaterial(PPtr<Tovak::Material>(native), i);
        renderer = Bind(runtime, "Renderer", *nativeRenderer);
        fourSlots = Bind(runtime, "Renderer", *four);
    }

    // A pinned wrapper of that managed class bound to the native object.
    static MonoObject* Bind(MonoTestRuntime& runtime, const char* className, Object& native)
    {
        MonoObject* wrapper = mono_object_new(runtime.Domain(), runtime.FindClass(className));
        // The handle value is dropped on purpose of lifetime: it is never freed, so the wrapper
        // lives as long as the runtime. Fixture keeps plain pointers that the collector doesn't
        // know about, and without a pinned handle the object could be collected or moved under
        // them.
        mono_gchandle_new(wrapper, 1);
        return BindScriptingWrapper(wrapper, native);
    }

    // Finds a loop by name and parameter count, and gives null when there is no match. It needs a
    // loaded image, which is why the benchmarks call it only when error is empty.
    MonoMethod* Method(const char* name, int arguments) const
    {
        MonoClass* loops = mono_class_from_name(image, "Bench", "MaterialLoops");
        return loops != nullptr ? mono_class_get_method_from_name(loops, name, arguments) : nullptr;
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

// Times one whole invocation, entry into the runtime included. An exception raised by the loop is
// caught in the local and not passed on, so a caller that must know about it has to invoke the
// loop itself, as the warm-up in BM_MaterialSetByName does.
double SecondsOf(MonoMethod* loop, void** arguments)
{
    const auto start = std::chrono::steady_clock::now();
    MonoObject* exception = nullptr;
    mono_runtime_invoke(loop, nullptr, arguments, &exception);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string NameOf(int kind)
{
    switch (kind)
    {
    case 0:
        return "_Color";
    case 1:
        // The underscore and 299 letters make the 300 characters.
        return "_" + std::string(299, 'c');
    default:
        // The last letter takes two bytes in UTF-8, so the name has 7 characters in 8 bytes, and
        // byte length and character count differ.
        return "_Farbe\xC3\xA4";
    }
}

// range(0): 0 SetColor, 1 SetFloat; range(1): 0 short ASCII, 1 300 ASCII, 2 non-ASCII.
void BM_MaterialSetByName(benchmark::State& state)
{
    Fixture& fixture = Get();
    MonoMethod* loop = fixture.error.empty() ? fixture.Method(state.range(0) == 0 ? "ColorLoop" : "FloatLoop", 3) : nullptr;
    MonoMethod* empty = fixture.error.empty() ? fixture.Method("EmptyLoop", 3) : nullptr;
    if (loop == nullptr || empty == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "loop method missing" : fixture.error.c_str());
        return;
    }
    const std::string name = NameOf(static_cast<int>(state.range(1)));
    // The managed string is made once, before timing, so the loops measure passing and converting
    // it but not creating it.
    MonoString* managed = mono_string_new(mono_domain_get(), name.c_str());
    mono_gchandle_new(reinterpret_cast<MonoObject*>(managed), 1);
    int calls = kCallsPerLoop;
    // The order follows the loops' parameters. The runtime takes objects as they are and value
    // types by address, hence the pointer to calls.
    void* arguments[] = {fixture.material, managed, &calls};

    // Warm once (the name joins the table), then count one loop's allocations.
    MonoObject* exception = nullptr;
    // Besides entering the name, this run gets the loop compiled, so neither the allocation count
    // nor the timings include that work.
    mono_runtime_invoke(loop, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        // Static, so the text behind c_str() is still there after the function returns.
        static std::string raised;
        raised = std::string("the loop raised ") + mono_class_get_name(mono_object_get_class(exception));
        state.SkipWithError(raised.c_str());
        return;
    }
    // Counts the mallocs of one full loop, those of the invocation itself included, and shares
    // them among the 200 calls: 200 mallocs would report 1 per call.
    const double allocations =
        CountingMalloc::CountedMallocs([&] { SecondsOf(loop, arguments); }) / kCallsPerLoop;

    double managedSeconds = 0.0;
    double baseline = 0.0;
    for (auto _ : state)
    {
        managedSeconds += SecondsOf(loop, arguments);
        // The baseline has two parts added together: the managed loop over the empty internal
        // call, and the native lookups below. Running them beside the measured loop in each
        // iteration exposes both sides to the same machine load.
        baseline += SecondsOf(empty, arguments);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCallsPerLoop; ++i)
        {
            // A new object for each pass, so Init starts from the same state each time, as it
            // takes bytes that need no conversion from a managed string.
            FastPropertyName property;
            property.Init(name.c_str());
            benchmark::DoNotOptimize(property.index);
        }
        baseline += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // With 30 microseconds for the managed loop, 4 for the empty one and 16 for the native
    // lookups, this is 30 / 20 = 1.5, just within the target.
    state.counters["vs_baseline"] = baseline > 0.0 ? managedSeconds / baseline : 0.0;
    state.counters["allocs"] = allocations;
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
// Two setters times three names gives six runs.
BENCHMARK(BM_MaterialSetByName)->ArgsProduct({{0, 1}, {0, 1, 2}});

void BM_RendererMaterialGet(benchmark::State& state)
{
    Fixture& fixture = Get();
    MonoMethod* material = fixture.error.empty() ? fixture.Method("MaterialLoop", 2) : nullptr;
    MonoMethod* shared = fixture.error.empty() ? fixture.Method("SharedLoop", 2) : nullptr;
    MonoMethod* materials = fixture.error.empty() ? fixture.Method("MaterialsLoop", 2) : nullptr;
    if (material == nullptr || shared == nullptr || materials == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "loop method missing" : fixture.error.c_str());
        return;
    }
    // A count of one makes the loop do a single get, so the time below belongs to that get and the
    // invocation around it.
    int one = 1;
    void* first[] = {fixture.renderer, &one};
    // The first get makes the copy.
    const double firstSeconds = SecondsOf(material, first);
    int calls = kCallsPerLoop;
    void* arguments[] = {fixture.renderer, &calls};
    void* fourArguments[] = {fixture.fourSlots, &calls};
    // An untimed run first, so that one-time work on the four-slot renderer stays out of the
    // average.
    SecondsOf(materials, fourArguments);

    double owned = 0.0;
    double plain = 0.0;
    double four = 0.0;
    for (auto _ : state)
    {
        owned += SecondsOf(material, arguments);
        plain += SecondsOf(shared, arguments);
        four += SecondsOf(materials, fourArguments);
    }
    // The number of gets, not of invocations: 10 iterations make 2,000. If the four-slot loops
    // took 0.002 seconds in total, materials4_ns would be 1,000, the time for one whole array and
    // not for one slot.
    const double loops = static_cast<double>(state.iterations()) * kCallsPerLoop;
    state.counters["vs_shared"] = plain > 0.0 ? owned / plain : 0.0;
    state.counters["first_get_us"] = firstSeconds * 1e6;
    state.counters["materials4_ns"] = loops > 0.0 ? four / loops * 1e9 : 0.0;
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_RendererMaterialGet);
} // namespace

BENCHMARK_MAIN();
