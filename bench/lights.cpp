// Per-object light selection: CalculateForwardLights for 1,000 objects with 8 active point and
// spot lights (pixel light count 2) against CollectLightsForObject alone for the same objects,
// timed in the same iterations ("forward_over_collect", aimed at 2 or less). Also the per-camera
// active-light search for 8 and 64 lights ("find_active_us").
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/MemoryBlock.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Runtime/Camera/RendererTestSupport.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// LightBench's constructor calls this each time it builds a scene, so the static flag limits the
// process-wide setup to the first call. Without it, the second benchmark, or a repeated run of the
// first, would register the object model's message handlers again.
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

// Owns one complete scene for the length of a benchmark run: settings, camera, lights and object
// nodes. Each node points at the renderer member, so an instance must stay where it was built; a
// copy or move would leave the nodes pointing at the old renderer.
struct LightBench
{
    explicit LightBench(int lightCount, int objectCount)
    {
        InitializeOnce();
        settings = NewTestObject<RenderSettings>();
        // The settings object becomes the current manager before the camera and lights exist, and
        // the destructor withdraws it only after they are gone.
        SetManagerInContext(kRenderSettings, settings);
        Tovak::GameObject* cameraObject = CreateGameObject("Cam", "Transform", "Camera", nullptr);
        objects.push_back(cameraObject);
        camera = cameraObject->QueryComponent<Camera>();
        cameraObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -30.0f));
        camera->SetFar(200.0f);
        for (int i = 0; i < lightCount; ++i)
        {
            Tovak::GameObject* gameObject = CreateGameObject("L", "Transform", "Light", nullptr);
            objects.push_back(gameObject);
            Light* light = gameObject->QueryComponent<Light>();
            // Even indices are point lights and odd ones spots, so 8 lights give four of each. The
            // spot angle is set on both kinds.
            light->SetType(i % 2 == 0 ? kLightPoint : kLightSpot);
            light->SetRange(15.0f);
            light->SetSpotAngle(60.0f);
            // Intensity climbs from 0.5 to 0.85 in steps of 0.05 and then repeats every eight
            // lights, so the first eight differ in brightness.
            light->SetIntensity(0.5f + 0.05f * static_cast<float>(i % 8));
            // Lights fill a grid of four columns and two rows: light 6 has column 2 and row 1,
            // giving x = 5 and y = 5. Light 8 is back at light 0's place, so with 64 lights each
            // of the eight positions holds eight.
            gameObject->QueryComponent<Transform>()->SetPosition(
                Vector3f(static_cast<float>((i % 4) * 10 - 15), static_cast<float>((i / 4) % 2 * 10 - 5), -5.0f));
            light->UpdateSpotConstants();
            light->TransformChanged();
        }
        renderer.layer = 0;
        for (int i = 0; i < objectCount; ++i)
        {
            VisibleNode node;
            node.renderer = &renderer;
            // Objects stand in rows of 40, one unit apart, with 25 rows before the pattern
            // repeats: object 41 lands at x = -19, y = -11. The 1,000 objects used here fill the
            // grid exactly once.
            const Vector3f center(static_cast<float>(i % 40) - 20.0f, static_cast<float>((i / 40) % 25) - 12.0f,
                                  0.0f);
            node.transformInfo.worldMatrix.SetTranslate(center);
            node.transformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            node.transformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            nodes.push_back(node);
        }
        // Comes last because it reads the camera, whose position and far distance must already be
        // set.
        SetupShadowCameraData(*camera, camera->GetPosition(), data);
    }
    ~LightBench()
    {
        // Culling ends while the lights still exist. The objects go next, and the manager slot is
        // cleared before the settings are destroyed, so it never refers to a deleted object.
        settings->GetLightManager().EndLightCulling();
        for (Tovak::GameObject* object : objects)
            DestroyObjectImmediate(object);
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(settings);
    }

    RenderSettings* settings = nullptr;
    Camera* camera = nullptr;
    std::vector<Tovak::GameObject*> objects;
    FakeRenderer renderer;
    std::vector<VisibleNode> nodes;
    ShadowCameraData data;
};

void BM_ForwardLightsOverCollect(benchmark::State& state)
{
    LightBench bench(8, 1000);
    LightManager& manager = bench.settings->GetLightManager();
    // Culling starts once, before the timed loop, so its cost is in neither side of the ratio.
    manager.StartLightCulling(bench.data, false);
    MemoryBlock output(8192);
    MemoryBlock scratch(8192);
    Clock::duration collect{};
    Clock::duration forward{};
    const ColorRGBAf ambient(0.2f, 0.2f, 0.2f, 1.0f);
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        int total = 0;
        for (const VisibleNode& node : bench.nodes)
        {
            // Scratch is emptied after each object, inside the timed span, so results don't pile
            // up over the 1,000 nodes. Summing the counts gives DoNotOptimize one value that
            // depends on each call.
            total += CollectLightsForObject(manager, node, 1u, false, scratch);
            scratch.Clear();
        }
        benchmark::DoNotOptimize(total);
        const Clock::time_point middle = Clock::now();
        for (const VisibleNode& node : bench.nodes)
            CalculateForwardLights(manager, node, false, false, false, 2, false, ambient, output, scratch);
        benchmark::DoNotOptimize(output.GetData());
        // The clock is read before output is cleared, which keeps the clearing out of the forward
        // time. Output gathers the results of all nodes and must be emptied here, or it would grow
        // with each iteration.
        forward += Clock::now() - middle;
        collect += middle - start;
        output.Clear();
    }
    state.counters["forward_over_collect"] =
        collect.count() > 0 ? static_cast<double>(forward.count()) / static_cast<double>(collect.count()) : 0.0;
}
BENCHMARK(BM_ForwardLightsOverCollect)->Unit(benchmark::kMicrosecond);

void BM_FindActiveLights(benchmark::State& state)
{
    // No object nodes are built, as the search takes only the camera data and the lights. The
    // argument is the light count, 8 or 64.
    LightBench bench(static_cast<int>(state.range(0)), 0);
    LightManager& manager = bench.settings->GetLightManager();
    std::vector<ActiveLight> active;
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        manager.FindActiveLights(bench.data, active);
        total += Clock::now() - start;
        benchmark::DoNotOptimize(active.data());
    }
    state.counters["find_active_us"] =
        state.iterations() > 0
            ? std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations())
            : 0.0;
}
BENCHMARK(BM_FindActiveLights)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
