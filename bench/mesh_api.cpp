// Mesh scripting API costs, from managed code.
// 1. Mesh.vertices set and get, Mesh.triangles set, with about 1k, 16k and 65,535 elements,
//    against a baseline of memcpy of the same managed bytes plus one empty registered internal
//    call, in one run. Counter: ratio (call / baseline); target at most 3 for the setters at 16k.
//    The getters allocate their array each call; their ratio is reported with that cost in it.
//    Setting triangles recomputes the sub-mesh's bounds, which the setter must do (here from the
//    kept box of the vertex run, the positions being unchanged): ratio_without_bounds takes that
//    recomputation (RecalculateSubMeshBounds timed on its own on the same mesh, same run) out of
//    the setter's time.
// 2. StaticBatchingUtility.Combine of 100 objects of 600 vertices against a native loop copying
//    the same positions, uvs and indices. Counter: ratio; no target.
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kCallsPerLoop = 200;
constexpr int kBatchObjects = 100;
constexpr int kBatchVertices = 600;

const char* const kLoopsSource = R"(
using System.Runtime.CompilerServices;
using TovakEngine;
namespace Bench {
  public static class MeshLoops {
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Empty(object self);
    public static void EmptyLoop(Mesh m, int n) { for (int i = 0; i < n; ++i) Empty(m); }
    public static void SetVertices(Mesh m, Vector3[] v, int n) { for (int i = 0; i < n; ++i) m.vertices = v; }
    public static void GetVertices(Mesh m, int n) { for (int i = 0; i < n; ++i) { Vector3[] v = m.vertices; } }
    public static void SetTriangles(Mesh m, int[] t, int n) { for (int i = 0; i < n; ++i) m.triangles = t; }
    public static void Combine(GameObject[] gos) { StaticBatchingUtility.Combine(gos, null); }
    public static GameObject[] Collect() {
      Object[] found = Object.FindObjectsOfType(typeof(GameObject));
      GameObject[] gos = new GameObject[found.Length];
      for (int i = 0; i < found.Length; ++i) gos[i] = (GameObject)found[i];
      return gos;
    }
  }
}
)";

void EmptyCall(MonoObject*)
{
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Fixture
{
    ManagedFixture::PlayerScripting scripting;
    MonoClass* loops = nullptr;
    MonoObject* mesh = nullptr;
    Tovak::Material* material = nullptr;
    std::string error;

    Fixture()
    {
        mono_add_internal_call("Bench.MeshLoops::Empty", reinterpret_cast<const void*>(&EmptyCall));
        if (!scripting.LoadEngineAndScripts("BenchMeshLoops", kLoopsSource))
        {
            error = "cannot start the runtime or load the loop assembly";
            return;
        }
        GetMessageHandler().InitializeMessageIdentifiers();
        RegisterDefaultTagsAndLayerMasks();
        InitializeMessageHandlers();
        Transform::InitializeClass();
        loops = mono_class_from_name(scripting.Manager().GetImages()[2], "Bench", "MeshLoops");
        MonoImage* engine = scripting.Manager().GetEngineImage();
        mesh = mono_object_new(mono_domain_get(), mono_class_from_name(engine, "TovakEngine", "Mesh"));
        mono_gchandle_new(mesh, 1);
        mono_runtime_object_init(mesh);
        material = NewTestObject<Tovak::Material>();
    }

    MonoClass* EngineClass(const char* name)
    {
        return mono_class_from_name(scripting.Manager().GetEngineImage(), "TovakEngine", name);
    }
    MonoMethod* Method(const char* name, int arguments) { return mono_class_get_method_from_name(loops, name, arguments); }
    bool Invoke(MonoMethod* method, std::vector<void*> arguments, MonoObject** result = nullptr)
    {
        MonoObject* exception = nullptr;
        MonoObject* returned = mono_runtime_invoke(method, nullptr, arguments.data(), &exception);
        if (result != nullptr)
            *result = returned;
        return exception == nullptr;
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

template <class T>
MonoArray* PinnedArray(MonoClass* klass, size_t count)
{
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
    return array;
}

enum class Member
{
    kSetVertices,
    kGetVertices,
    kSetTriangles,
};

void BM_MeshArrayMember(benchmark::State& state, Member member)
{
    Fixture& f = Get();
    if (!f.error.empty())
    {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const size_t count = static_cast<size_t>(state.range(0));
    int calls = kCallsPerLoop;
    MonoArray* array = nullptr;
    size_t bytes = 0;
    MonoMethod* method = nullptr;
    std::vector<void*> arguments;
    // Each case starts from an empty mesh, so no earlier case's triangles refuse its vertices.
    Mesh& native = *ScriptingObjectToObject<Mesh>(f.mesh);
    native.Clear(true);
    switch (member)
    {
    case Member::kSetVertices:
        array = PinnedArray<Vector3f>(f.EngineClass("Vector3"), count);
        bytes = count * sizeof(Vector3f);
        method = f.Method("SetVertices", 3);
        arguments = {f.mesh, array, &calls};
        break;
    case Member::kGetVertices:
    {
        std::vector<Vector3f> positions(count);
        native.SetVertices(positions.data(), static_cast<std::uint32_t>(count));
        bytes = count * sizeof(Vector3f);
        method = f.Method("GetVertices", 2);
        arguments = {f.mesh, &calls};
        break;
    }
    case Member::kSetTriangles:
    {
        std::vector<Vector3f> positions(Mesh::kMaxVertexCount);
        native.SetVertices(positions.data(), Mesh::kMaxVertexCount);
        array = PinnedArray<int>(mono_get_int32_class(), count);
        for (size_t i = 0; i < count; ++i)
            mono_array_set(array, int, i, static_cast<int>(i % Mesh::kMaxVertexCount));
        bytes = count * sizeof(int);
        method = f.Method("SetTriangles", 3);
        arguments = {f.mesh, array, &calls};
        break;
    }
    }
    MonoMethod* empty = f.Method("EmptyLoop", 2);
    std::vector<void*> emptyArguments = {f.mesh, &calls};
    // Both halves of the copy in one page-aligned block, the target half a page off the source's
    // page offset: wherever two separate vectors landed, some hosts' block copy ran many times
    // slower when the target lay just past a 4 KiB multiple of the source (a 64 KiB copy took
    // 43 us instead of 2), which made the baseline depend on the heap.
    constexpr size_t kPage = 4096;
    const size_t span = (bytes + kPage - 1) / kPage * kPage + kPage;
    std::vector<char> block(2 * span + kPage, 1);
    char* const aligned = block.data() + (kPage - reinterpret_cast<std::uintptr_t>(block.data()) % kPage) % kPage;
    const char* const source = aligned;
    char* const target = aligned + span + kPage / 2;
    // Compiled before timing.
    if (!f.Invoke(method, arguments) || !f.Invoke(empty, emptyArguments))
    {
        state.SkipWithError("a managed loop raised");
        return;
    }
    Clock::duration measured{};
    Clock::duration baseline{};
    Clock::duration bounds{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        f.Invoke(method, arguments);
        const Clock::time_point middle = Clock::now();
        f.Invoke(empty, emptyArguments);
        for (int i = 0; i < calls; ++i)
        {
            std::memcpy(target, source, bytes);
            benchmark::ClobberMemory();
        }
        const Clock::time_point end = Clock::now();
        measured += middle - start;
        baseline += end - middle;
        if (member == Member::kSetTriangles)
        {
            for (int i = 0; i < calls; ++i)
                native.RecalculateSubMeshBounds(0);
            bounds += Clock::now() - end;
        }
    }
    state.counters["ratio"] = Seconds(baseline) > 0 ? Seconds(measured) / Seconds(baseline) : 0.0;
    if (member == Member::kSetTriangles)
        state.counters["ratio_without_bounds"] =
            Seconds(baseline) > 0 ? (Seconds(measured) - Seconds(bounds)) / Seconds(baseline) : 0.0;
    state.counters["ns_per_call"] =
        state.iterations() > 0 ? Seconds(measured) * 1e9 / (static_cast<double>(state.iterations()) * calls) : 0.0;
}
BENCHMARK_CAPTURE(BM_MeshArrayMember, SetVertices, Member::kSetVertices)->Arg(1000)->Arg(16384)->Arg(65535);
BENCHMARK_CAPTURE(BM_MeshArrayMember, GetVertices, Member::kGetVertices)->Arg(1000)->Arg(16384)->Arg(65535);
BENCHMARK_CAPTURE(BM_MeshArrayMember, SetTriangles, Member::kSetTriangles)->Arg(1002)->Arg(16383)->Arg(65535);

// One mesh of kBatchVertices vertices with uvs and a triangle list, shared by every object.
Mesh* BatchSourceMesh()
{
    static Mesh* mesh = nullptr;
    if (mesh != nullptr)
        return mesh;
    mesh = CreateMeshFromCode(0);
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;
    for (int i = 0; i < kBatchVertices; ++i)
    {
        positions.emplace_back(static_cast<float>(i % 30), static_cast<float>(i / 30), 0.0f);
        uvs.emplace_back(static_cast<float>(i % 30) / 30.0f, static_cast<float>(i / 30) / 20.0f);
    }
    mesh->SetVertices(positions.data(), kBatchVertices);
    mesh->SetUV(0, uvs.data(), kBatchVertices);
    std::vector<std::uint16_t> indices;
    for (int i = 0; i + 2 < kBatchVertices; i += 3)
        indices.insert(indices.end(), {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1),
                                       static_cast<std::uint16_t>(i + 2)});
    mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false);
    return mesh;
}

void BM_StaticBatchCombine(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.error.empty())
    {
        state.SkipWithError(f.error.c_str());
        return;
    }
    Mesh* source = BatchSourceMesh();
    MonoMethod* combine = f.Method("Combine", 1);
    MonoMethod* collect = f.Method("Collect", 0);
    std::vector<Vector3f> positions(static_cast<size_t>(kBatchObjects) * kBatchVertices);
    std::vector<Vector2f> uvs(positions.size());
    std::vector<std::uint16_t> indices;
    Clock::duration measured{};
    Clock::duration baseline{};
    Clock::duration bounds{};
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Tovak::GameObject*> objects;
        for (int i = 0; i < kBatchObjects; ++i)
        {
            Tovak::GameObject* go = CreateGameObject("Piece", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            GetTransformOf(*go)->SetLocalPosition(Vector3f(static_cast<float>(i), 0, 0));
            go->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(source);
            MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Tovak::Material>(f.material), 0);
            objects.push_back(go);
        }
        // The wrappers are made by managed code: the runtime may collect only while this thread
        // runs managed code or an internal call.
        MonoObject* gos = nullptr;
        if (!f.Invoke(collect, {}, &gos) || gos == nullptr ||
            mono_array_length(reinterpret_cast<MonoArray*>(gos)) != static_cast<uintptr_t>(kBatchObjects))
        {
            state.SkipWithError("the objects were not collected");
            return;
        }
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        f.Invoke(combine, {gos});
        const Clock::time_point middle = Clock::now();
        // The same data copied by hand: positions through the matrix, uvs, offset indices.
        const VertexData& data = source->GetVertexData();
        const StrideIterator<Vector3f> inPositions = data.GetVector3Channel(kShaderChannelVertex);
        const StrideIterator<Vector2f> inUVs = data.GetVector2Channel(kShaderChannelTexCoord0);
        const std::uint16_t* inIndices = source->GetSubMeshIndices(0);
        const std::uint32_t indexCount = source->GetSubMesh(0).indexCount;
        indices.clear();
        for (int i = 0; i < kBatchObjects; ++i)
        {
            Matrix4x4f matrix;
            matrix.SetTranslate(Vector3f(static_cast<float>(i), 0, 0));
            const size_t base = static_cast<size_t>(i) * kBatchVertices;
            for (int v = 0; v < kBatchVertices; ++v)
            {
                positions[base + static_cast<size_t>(v)] = matrix.MultiplyPoint3(inPositions[v]);
                uvs[base + static_cast<size_t>(v)] = inUVs[v];
            }
            for (std::uint32_t k = 0; k < indexCount; ++k)
                indices.push_back(static_cast<std::uint16_t>(inIndices[k] + base));
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(indices.data());
        const Clock::time_point end = Clock::now();
        measured += middle - start;
        baseline += end - middle;

        state.PauseTiming();
        Mesh* combined = PPtrToMesh(objects[0]->QueryComponent<MeshFilter>()->GetSharedMesh());
        for (Tovak::GameObject* go : objects)
            DestroyObjectImmediate(go);
        if (combined != source)
            DestroySingleObject(combined);
        state.ResumeTiming();
    }
    state.counters["ratio"] = Seconds(baseline) > 0 ? Seconds(measured) / Seconds(baseline) : 0.0;
    state.counters["ms_per_combine"] =
        state.iterations() > 0 ? Seconds(measured) * 1e3 / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(BM_StaticBatchCombine)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
