// MeshRenderer::RenderMultiple over 1,000 queued cube instances (each its own 24-vertex mesh)
// on the recording device, against a loop of GetMeshUsedForRendering and Mesh::GetVBO over the
// same instances, timed in the same iterations ("rendermultiple_over_lookup"). With the second
// argument 1 dynamic batching is on and the instances go into dynamic batches.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kInstances = 1000;

// Every mesh its own counting buffer.
class CountingDevice : public RecordingGfxDevice
{
public:
    // The device owns the buffers and callers get plain pointers. With recording off, a buffer
    // only counts its draws, which keeps logging out of the measured time.
    VBO* CreateVBO() override
    {
        RecordingVBO& buffer = buffers.emplace_back();
        buffer.recording = false;
        return &buffer;
    }
    // A deque, because adding at its end leaves earlier elements where they are; a vector would
    // move them and break the pointers already handed out.
    std::deque<RecordingVBO> buffers;
};

// Grants every chunk into one reused block.
class BlockDynamicVBO : public DynamicVBO
{
public:
    // Vertex storage is sized in bytes, from the channel mask's stride, and index storage in
    // 16-bit elements. Both only grow, so after the largest request no call allocates. The next
    // chunk reuses the same memory, so a caller must be done with one before asking for another.
    bool GetChunk(std::uint32_t mask, std::uint32_t maxVertices, std::uint32_t maxIndices, int, void** vertices,
                  void** indices) override
    {
        const size_t bytes = static_cast<size_t>(maxVertices) * StreamInfo::GetChannelsByteSize(mask);
        if (m_Vertices.size() < bytes)
            m_Vertices.resize(bytes);
        if (m_Indices.size() < maxIndices)
            m_Indices.resize(maxIndices);
        *vertices = m_Vertices.data();
        *indices = m_Indices.data();
        return true;
    }
    // Releasing and drawing do nothing, so with batching on the benchmark measures the work of
    // filling chunks, not of submitting them.
    void ReleaseChunk(std::uint32_t, std::uint32_t) override {}
    void DrawChunk(const ChannelAssigns&, int) override {}

private:
    std::vector<std::uint8_t> m_Vertices;
    std::vector<std::uint16_t> m_Indices;
};

struct Scene
{
    // Order matters: the object model and message handlers come before any object is made, and the
    // device and build settings are in place before the first RenderMultiple at the end.
    Scene()
    {
        EnsureObjectModelInitialized();
        GetMessageHandler().InitializeMessageIdentifiers();
        CallClassInitFunctions();
        InitializeMessageHandlers();
        SetGfxDevice(&device);
        device.dynamicVBOAnswer = &dynamic;
        settings = NewTestObject<BuildSettings>();
        SetManagerInContext(kBuildSettings, settings);
        // The channels bound are the three that each cube mesh supplies: positions, normals and
        // uvs.
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelNormal, 3);
        channels.Bind(kShaderChannelTexCoord0, 5);
        const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uvs;
        std::vector<std::uint16_t> indices;
        for (int face = 0; face < 6; ++face)
        {
            // Faces come in pairs per axis, even ones positive and odd ones negative: face 2 is +y
            // and face 3 is -y.
            const Vector3f n = axes[face / 2] * (face % 2 == 0 ? 1.0f : -1.0f);
            // The other two axes span the face. For face 2, u is z and v is x.
            const Vector3f u = axes[(face / 2 + 1) % 3], v = axes[(face / 2 + 2) % 3];
            // Taken before the face's corners are added, so it is the index of the first of them:
            // 0, 4, 8 and so on up to 20.
            const std::uint16_t first = static_cast<std::uint16_t>(positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                // Halving gives a unit cube centred on the origin: the first corner of face 0 is
                // (0.5, -0.5, -0.5).
                positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
                // Corners are not shared between faces, since each face needs its own normal; that
                // makes 24 vertices rather than 8.
                normals.push_back(n);
                uvs.emplace_back(c[0], c[1]);
            }
            // Two triangles that share the diagonal from corner 0 to corner 2. Face 1 gives 4, 5,
            // 6 and 4, 6, 7, and six faces give the 36 indices passed below.
            for (int i : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<std::uint16_t>(first + i));
        }
        for (int i = 0; i < kInstances; ++i)
        {
            Mesh* mesh = NewTestObject<Mesh>();
            mesh->ResetDefaults();
            mesh->AfterLoad(0);
            mesh->SetVertices(positions.data(), 24);
            mesh->SetNormals(normals.data(), 24);
            mesh->SetUV(0, uvs.data(), 24);
            mesh->SetTrianglesU16(indices.data(), 36, 0, false);
            meshes.push_back(mesh);
            Tovak::GameObject* gameObject = CreateGameObject("cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            // x repeats every 20 instances while y rises by 0.05 each time, so no two cubes share
            // a position: instance 45 is at (5, 2.25, 0).
            gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(static_cast<float>(i % 20), i / 20.0f, 0));
            gameObject->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
            MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
            // Must follow SetPosition, because the instance below takes its matrix and transform
            // type from this info.
            renderer->RefreshTransformInfo();
            BatchInstance instance;
            instance.xform = renderer->GetTransformInfo().worldMatrix;
            instance.renderer = renderer;
            instance.xformType = renderer->GetTransformInfo().transformType;
            instances.push_back(instance);
        }
        // First draws upload every buffer.
        MeshRenderer::RenderMultiple(instances.data(), instances.size(), channels);
        // Drops the calls of the warm-up draw, so the first timed pass starts with an empty log.
        device.ClearCalls();
    }

    CountingDevice device;
    BlockDynamicVBO dynamic;
    BuildSettings* settings = nullptr;
    ChannelAssigns channels;
    std::vector<Mesh*> meshes;
    std::vector<BatchInstance> instances;
};

Scene& GetScene()
{
    // Built on first use and shared by both batching cases, so they render the same instances and
    // setup stays out of the timed loop.
    static Scene scene;
    return scene;
}

// Kept out of line so that the sweep is compiled apart from the benchmark loop. The sum has no
// meaning of its own; it makes every lookup's result count, so none can be optimised away.
[[gnu::noinline]] std::uintptr_t Lookups(const std::vector<BatchInstance>& instances, std::uint32_t channels)
{
    std::uintptr_t sum = 0;
    for (const BatchInstance& instance : instances)
    {
        // The cast holds because Scene queues only MeshRenderers, and the mesh is used without a
        // null check because Scene gave each one a mesh.
        Mesh* mesh = static_cast<MeshRenderer*>(instance.renderer)->GetMeshUsedForRendering();
        std::uint32_t missing = 0;
        sum += reinterpret_cast<std::uintptr_t>(mesh->GetVBO(channels, missing)) + missing;
    }
    return sum;
}

void BM_RenderMultiple(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Set on every run, as the shared scene still carries the previous case's value.
    scene.settings->SetEnableDynamicBatching(state.range(0) != 0);
    Clock::duration render{};
    Clock::duration lookup{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        MeshRenderer::RenderMultiple(scene.instances.data(), scene.instances.size(), scene.channels);
        render += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(Lookups(scene.instances, scene.channels.GetSourceMap()));
        lookup += Clock::now() - start;
        // The two durations are already taken; pausing keeps the clearing out of the library's own
        // time as well. Clearing each pass stops recorded calls from piling up.
        state.PauseTiming();
        scene.device.ClearCalls();
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    // Time per pass over all 1,000 instances, so 250 us means 0.25 us for each.
    state.counters["render_us"] = std::chrono::duration<double, std::micro>(render).count() / iterations;
    state.counters["lookup_us"] = std::chrono::duration<double, std::micro>(lookup).count() / iterations;
    state.counters["rendermultiple_over_lookup"] =
        lookup.count() > 0 ? static_cast<double>(render.count()) / static_cast<double>(lookup.count()) : 0.0;
}
BENCHMARK(BM_RenderMultiple)->ArgName("dynamic_batching")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
