// The forward loop's sort moves small pass records and leaves the object records in place:
// sorting 10,000 RenderPassData with CompareForwardOpaque against sorting the same 10,000
// objects as full records by the same keys, timed in the same iterations ("small_over_full",
// aimed at 0.5 or less). Also Prepare plus PerformRendering of the forward loop for 1,000
// single-pass objects on the recording device ("forward_us").
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Camera/RendererTestSupport.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kSortCount = 10000;
// Fills the 40 by 25 grid of the draw benchmark exactly, so no two objects share a position.
constexpr int kDrawCount = 1000;

// The library may call a benchmark function several times while it settles the iteration count;
// the static flag lets the process-wide setup run on the first call only.
void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    EnsureObjectModelInitialized();
    GetMessageHandler().InitializeMessageIdentifiers();
    CallClassInitFunctions();
    InitializeMessageHandlers();
}

// An object record with its pass data beside it: what sorting without the small records moves.
struct FullRecord
{
    RenderObjectData object;
    RenderPassData pass;
};

// A strict ordering for std::sort: each key decides only when all keys before it are equal, and
// two equal records compare false both ways.
bool CompareFullOpaque(const FullRecord& ra, const FullRecord& rb)
{
    const RenderObjectData& a = ra.object;
    const RenderObjectData& b = rb.object;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    const bool firstA = (ra.pass.data & kForwardFirstPass) != 0;
    const bool firstB = (rb.pass.data & kForwardFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    // The higher index goes first, so records with a nonzero batch index come before those with 0.
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex;
    // Both batch indices are equal here, so testing one is enough. Two records of batch 2 with
    // material indices 0 and 2 are not separated by this key and go on to the next.
    if (a.staticBatchIndex == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex;
    // The pointer test comes first to spare the ID lookups when both share a shader. Different
    // pointers with equal IDs count as a tie.
    if (a.shader != b.shader && GetShaderID(a) != GetShaderID(b))
        return GetShaderID(a) < GetShaderID(b);
    if (a.material != b.material && GetMaterialID(a) != GetMaterialID(b))
        return GetMaterialID(a) < GetMaterialID(b);
    // The mask leaves out the first-pass flag, which has already been compared above.
    const std::uint32_t passA = ra.pass.data & kPassIndexMask;
    const std::uint32_t passB = rb.pass.data & kPassIndexMask;
    if (passA != passB)
        return passA < passB;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    // std::sort is not stable, so this last key fixes the order of ties. Each roIndex occurs once
    // in the benchmark's data, which leaves no two records equal.
    return ra.pass.roIndex < rb.pass.roIndex;
}

void BM_SortSmallRecordsOverFull(benchmark::State& state)
{
    // A fixed seed repeats the same sequence on every run. The small moduli below cause many ties,
    // so comparisons often reach the later keys.
    std::mt19937 random(7);
    VisibleNode node;
    RenderObjectList objects;
    RenderPassList passes;
    for (int i = 0; i < kSortCount; ++i)
    {
        // Shader and material are never set here, so they match in all records and the comparator
        // skips both ID lookups.
        RenderObjectData record{};
        record.queue = static_cast<std::int16_t>(2000 + random() % 3);
        // About a quarter of the records get 255; the others draw again and get 0 to 3.
        record.lightmapIndex = static_cast<std::uint16_t>(random() % 4 == 0 ? 255 : random() % 4);
        record.staticBatchIndex = static_cast<std::int32_t>(random() % 3);
        record.materialIndex = static_cast<std::int16_t>(random() % 3);
        record.sortDistance = -static_cast<float>(random() % 10000);
        record.node = &node;
        objects.push_back(record);
        // roIndex is the record's position in objects, and this pairing must hold because the
        // passes find their objects by it.
        passes.push_back({i, static_cast<std::uint32_t>(random() % 2) | (random() % 2 == 0 ? kForwardFirstPass : 0u)});
    }
    std::vector<FullRecord> full;
    for (const RenderPassData& pass : passes)
        full.push_back({objects[static_cast<size_t>(pass.roIndex)], pass});

    Clock::duration small{};
    Clock::duration heavy{};
    RenderPassList sortedPasses;
    // Scratch room for the sort keys, kept across iterations as the loops keep it across frames.
    RenderPassSortScratch scratch;
    std::vector<FullRecord> sortedFull;
    for (auto _ : state)
    {
        // Both lists go back to the unsorted order each time, since later iterations would
        // otherwise sort sorted input. The copies are made before the clock is read and stay out
        // of both sums.
        sortedPasses = passes;
        sortedFull = full;
        const Clock::time_point start = Clock::now();
        SortForwardPassesOpaque(sortedPasses, objects, scratch);
        const Clock::time_point middle = Clock::now();
        std::sort(sortedFull.begin(), sortedFull.end(), CompareFullOpaque);
        heavy += Clock::now() - middle;
        small += middle - start;
        benchmark::DoNotOptimize(sortedPasses.data());
        benchmark::DoNotOptimize(sortedFull.data());
    }
    // Both sums are in the same clock ticks, so the unit cancels: 400 over 1000 gives 0.4.
    state.counters["small_over_full"] =
        heavy.count() > 0 ? static_cast<double>(small.count()) / static_cast<double>(heavy.count()) : 0.0;
}
BENCHMARK(BM_SortSmallRecordsOverFull)->Unit(benchmark::kMicrosecond);

// Setup and teardown surround the timed loop and run on every call. The inner block ends the use
// of camera, nodes and materials before the managers they were built under are destroyed.
void BM_ForwardLoop1000Objects(benchmark::State& state)
{
    InitializeOnce();
    RecordingGfxDevice device;
    // The device's state still follows the calls; keeping a record of each would be most of the time.
    device.recording = false;
    // Reset comes first, as it would otherwise undo the values set on the next two lines.
    GetGraphicsCaps().Reset();
    GetGraphicsCaps().shaderLevel = 30;
    GetGraphicsCaps().hasVertexPrograms = true;
    SetGfxDevice(&device);
    ShaderLang::InitShaderLang();
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    SetManagerInContext(kScriptMapper, mapper);
    RenderSettings* settings = NewTestObject<RenderSettings>();
    SetManagerInContext(kRenderSettings, settings);
    {
        Tovak::GameObject* cameraObject = CreateGameObject("Cam", "Transform", "Camera", nullptr);
        Camera* camera = cameraObject->QueryComponent<Camera>();
        cameraObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -30.0f));
        std::vector<Tovak::Material*> materials;
        for (int i = 0; i < 4; ++i)
            materials.push_back(Tovak::Material::CreateMaterialFromText(
                ("Shader \"Bench" + std::to_string(i) + "\" { SubShader { Pass { Tags { \"LightMode\" = "
                                                        "\"ForwardBase\" } } } }")
                    .c_str(),
                0));
        FakeRenderer renderer;
        // Sized once and never grown: objects keeps pointers to these elements, which a
        // reallocation would leave dangling.
        std::vector<VisibleNode> nodes(kDrawCount);
        RenderObjectList objects;
        for (int i = 0; i < kDrawCount; ++i)
        {
            // x runs from -20 to 19 and y from -12 to 12. For i = 85 the column is 5 and the row
            // 2, giving (-15, -10, 0).
            const Vector3f center(static_cast<float>(i % 40) - 20.0f, static_cast<float>((i / 40) % 25) - 12.0f, 0.0f);
            nodes[static_cast<size_t>(i)].renderer = &renderer;
            nodes[static_cast<size_t>(i)].transformInfo.worldMatrix.SetTranslate(center);
            nodes[static_cast<size_t>(i)].transformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            // Neighbouring objects take different materials in turn, so the input is not grouped
            // by material.
            Tovak::Material* material = materials[static_cast<size_t>(i % 4)];
            objects.push_back({material, 2000, 0, 0, 255, 0, -static_cast<float>(i), static_cast<float>(i),
                               &nodes[static_cast<size_t>(i)], material->GetShader()});
        }
        RenderLoop& loop = camera->GetRenderLoop();
        loop.Setup(true);
        LightManager& lights = settings->GetLightManager();
        // Culling is started once before the timed loop and ended after it, so its cost is not in
        // the counter.
        lights.StartLightCulling(*loop.shadowCameraData, false);
        loop.BeginQueueRange(0, 2501);
        Clock::duration total{};
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            loop.forwardLoop->Prepare(loop, objects, true, false);
            total += Clock::now() - start;
            // Cleared after the clock is read, so the clearing is not counted.
            device.ClearCalls();
        }
        lights.EndLightCulling();
        // The mean per iteration: 0.2 s over 500 iterations is 400 microseconds.
        state.counters["forward_us"] =
            state.iterations() > 0
                ? std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations())
                : 0.0;
        // The loop reference came from this object's camera and must not be used from here on.
        DestroyObjectImmediate(cameraObject);
        for (Tovak::Material* material : materials)
        {
            // The shader is fetched while the material still exists, because the material is the
            // only way to it here.
            Shader* shader = material->GetShader();
            DestroySingleObject(material);
            DestroySingleObject(shader);
        }
    }
    // The context entry is cleared before the object is destroyed, so the context never holds a
    // pointer to a dead manager.
    SetManagerInContext(kRenderSettings, nullptr);
    DestroySingleObject(settings);
    SetManagerInContext(kScriptMapper, nullptr);
    DestroySingleObject(mapper);
    Shader::Cleanup();
    ShaderLang::CleanupShaderLang();
    // The device is a local of this function, so the global pointer must be dropped before it goes
    // out of scope.
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_ForwardLoop1000Objects)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
