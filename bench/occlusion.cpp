// Scene culling with occlusion over 10,000 static renderers in a 10 x 10 cell grid against the
// same scene culled by planes only, timed in the same iterations: "occlusion_over_planes" with a
// viewer cell that sees 20 % of the statics (aimed at 0.8 or less) and "all_visible_over_planes"
// with one that sees everything (the kit's overhead, aimed at 1.3 or less). Also
// "lod_ns_per_group" for LODGroupManager::ComputeLODMasks over 1,000 groups.
#include "Platform/Occlusion/OcclusionDataWriter.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Runtime/Camera/RendererTestSupport.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kGrid = 10;
constexpr int kStatics = 10000;
constexpr float kCellSize = 10.0f;

// Both Cull calls get this same callback, and its constant answer adds next to nothing to either
// side of the ratio.
int KeepAll(void*, const SceneNode&, const AABB&)
{
    return 1;
}

// Called by both the culling fixture and the LOD benchmark, whichever runs first; later calls
// return at once. The test renderer classes have to be registered before InitializeAllClasses, and
// the message identifiers are set up before the class init functions run.
void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    RegisterRendererTestClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    CallClassInitFunctions();
    InitializeMessageHandlers();
}

// Statics spread over a 10 x 10 grid of cells on the xz plane; the viewer stands in cell 0.
struct OcclusionBench
{
    // Builds the live scene and its occlusion description side by side, then writes the
    // description to a blob and loads that. The scene goes into the manager context before the
    // first renderer is made.
    explicit OcclusionBench(bool seesEverything)
    {
        InitializeOnce();
        scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, scene);
        OcclusionDataDescription d;
        std::vector<PPtr<Renderer>> objects;
        for (int i = 0; i < kStatics; ++i)
        {
            // Deals the statics out round robin, 100 to a cell, all at the cell's centre. Static
            // 1234 falls in cell 34, which is column 4 and row 3, so it stands at x = 45, z = 35.
            const int cell = i % (kGrid * kGrid);
            const float x = (static_cast<float>(cell % kGrid) + 0.5f) * kCellSize;
            const float z = (static_cast<float>(cell / kGrid) + 0.5f) * kCellSize;
            Tovak::GameObject* gameObject = CreateGameObject("s", "Transform", "TestRenderer", nullptr);
            gameObjects.push_back(gameObject);
            gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(x, 0.0f, z));
            TestRenderer* renderer = gameObject->QueryComponent<TestRenderer>();
            renderer->localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.4f, 0.4f, 0.4f));
            objects.push_back(PPtr<Renderer>(renderer));
            // The same box in world space: the centre plus and minus 0.4, matching the local
            // bounds above. It has to follow if the position or the local bounds change.
            d.statics.push_back({i, {Vector3f(x - 0.4f, -0.4f, z - 0.4f), Vector3f(x + 0.4f, 0.4f, z + 0.4f)}});
        }
        // The cells tile the xz plane without gaps. Cell 34 covers x 40 to 50 and z 30 to 40, with
        // its statics in the middle.
        for (int c = 0; c < kGrid * kGrid; ++c)
        {
            OcclusionDataDescription::Cell cell;
            const float x = static_cast<float>(c % kGrid) * kCellSize;
            const float z = static_cast<float>(c / kGrid) * kCellSize;
            cell.box = {Vector3f(x, -50.0f, z), Vector3f(x + kCellSize, 50.0f, z + kCellSize)};
            // Statics are numbered round robin, so the remainder is the static's cell. The partial
            // case keeps cells 0 to 19, the two rows nearest z = 0: 20 cells of 100 statics make
            // 2,000 of 10,000. Each cell gets the same list, the viewer's included.
            for (int i = 0; i < kStatics; ++i)
                if (seesEverything || (i % (kGrid * kGrid)) < 20)
                    cell.visibleStatics.push_back(i);
            for (int other = 0; other < kGrid * kGrid; ++other)
                if (seesEverything || other < 20)
                    cell.visibleCells.push_back(other);
            d.cells.push_back(cell);
        }
        Renderer::UpdateAllPendingRenderers();
        // Static i in the description stands for entry i of this array. Both are filled in the
        // same loop pass, and must stay in step for a visible index to name the right renderer.
        scene->SetPVSObjectsArray(objects);
        const std::vector<std::uint8_t> blob = WriteOcclusionData(d);
        scene->LoadOcclusionData(blob.data(), blob.size());
        scene->RebuildOcclusion();
    }
    // The game objects go while their scene is still in the context. The context is then cleared
    // before the scene is destroyed, so it isn't left pointing at a dead object.
    ~OcclusionBench()
    {
        for (Tovak::GameObject* gameObject : gameObjects)
            DestroyObjectImmediate(gameObject);
        SetManagerInContext(kScene, nullptr);
        DestroyObjectImmediate(scene);
    }

    // A wide view from cell 0 over the whole grid: every static inside the planes.
    static CullingParameters Parameters(bool occlusion)
    {
        CullingParameters p;
        // With inward normals a point is inside when dot(normal, point) + distance is at least 0.
        // That gives x and z from -1 to 101 and, with the next two planes, y from -50 to 50. The
        // statics span 4.6 to 95.4, so the planes reject none of them.
        const Vector3f normals[4] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
        const float distances[4] = {1.0f, 101.0f, 1.0f, 101.0f};
        for (int i = 0; i < 4; ++i)
            p.planes[i] = Plane(normals[i], distances[i]);
        p.planes[4] = Plane(Vector3f(0, 1, 0), 50.0f);
        p.planes[5] = Plane(Vector3f(0, -1, 0), 50.0f);
        p.planeCount = 6;
        // Clip space = the grid box mapped to [-1, 1].
        Matrix4x4f& m = p.worldToClipMatrix;
        for (float& f : m.m_Data)
            f = 0.0f;
        // Maps the same box as the planes: x = -1 gives -2/102 - 1 + 2/102 = -1, and x = 101 gives
        // 202/102 - 1 + 2/102 = 1. Row 3 leaves w at 1, so there is no perspective. A change to
        // the plane distances needs a matching change here.
        m.Get(0, 0) = 2.0f / 102.0f;
        m.Get(0, 3) = -1.0f + 2.0f / 102.0f;
        m.Get(1, 1) = 1.0f / 50.0f;
        m.Get(2, 2) = 2.0f / 102.0f;
        m.Get(2, 3) = -1.0f + 2.0f / 102.0f;
        m.Get(3, 3) = 1.0f;
        // The centre of cell 0, whose box runs from 0 to 10 in x and z.
        p.viewPosition = Vector3f(5.0f, 0.0f, 5.0f);
        p.position = p.viewPosition;
        p.cullingMask = ~0u;
        p.useOcclusionCulling = occlusion;
        return p;
    }

    Tovak::Scene* scene = nullptr;
    std::vector<Tovak::GameObject*> gameObjects;
};

void RunOcclusionAgainstPlanes(benchmark::State& state, bool seesEverything, const char* counter)
{
    // Local, so each call builds and destroys its own 10,000 objects, and the two visibility cases
    // don't share a scene. Building happens before the loop and isn't timed.
    OcclusionBench bench(seesEverything);
    Clock::duration occlusion{};
    Clock::duration planes{};
    for (auto _ : state)
    {
        // Both sets are made afresh in each iteration and before the first clock reading, so
        // nothing carries over between rounds and their cost is in neither sum.
        CullingParameters withOcclusion = OcclusionBench::Parameters(true);
        CullingParameters planesOnly = OcclusionBench::Parameters(false);
        const Clock::time_point start = Clock::now();
        bench.scene->Cull(withOcclusion, &KeepAll, nullptr, nullptr);
        const Clock::time_point middle = Clock::now();
        bench.scene->Cull(planesOnly, &KeepAll, nullptr, nullptr);
        const Clock::time_point end = Clock::now();
        occlusion += middle - start;
        planes += end - middle;
        // Comes after the last clock reading, so it counts in the library's own time per iteration
        // but not in the ratio.
        bench.scene->ReportBecameInvisible();
    }
    // A ratio of summed times, so long iterations weigh more than short ones. For example, 20 ms
    // with occlusion over 25 ms by planes gives 0.8; below 1 the occlusion work pays for itself.
    state.counters[counter] =
        planes.count() > 0 ? static_cast<double>(occlusion.count()) / static_cast<double>(planes.count()) : 0.0;
}

void BM_OcclusionOverPlanes(benchmark::State& state)
{
    RunOcclusionAgainstPlanes(state, false, "occlusion_over_planes");
}
BENCHMARK(BM_OcclusionOverPlanes)->Unit(benchmark::kMicrosecond);

void BM_AllVisibleOverPlanes(benchmark::State& state)
{
    RunOcclusionAgainstPlanes(state, true, "all_visible_over_planes");
}
BENCHMARK(BM_AllVisibleOverPlanes)->Unit(benchmark::kMicrosecond);

void BM_ComputeLODMasks(benchmark::State& state)
{
    InitializeOnce();
    LODGroupManager* manager = GetLODGroupManager();
    std::vector<LODGroup*> groups;
    for (int i = 0; i < 1000; ++i)
    {
        LODGroup* group = NewTestObject<LODGroup>();
        group->ResetForOwner();
        group->SetScreenRelativeTransitionHeight(0.05f);
        // Spreads the groups over varied distances: x cycles through 0 to 36 while z runs from 0
        // to 999. Group 100 stands at (26, 0, 100). The height and the point are set before the
        // group registers.
        group->SetLocalReferencePoint(Vector3f(static_cast<float>(i % 37), 0.0f, static_cast<float>(i)));
        group->Register();
        groups.push_back(group);
    }
    CullingParameters p;
    p.fieldOfView = 60.0f;
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(manager->ComputeLODMasks(p));
        total += Clock::now() - start;
    }
    // The 1,000 is the number of groups made above and must change with it. A total of 5,000,000
    // ns over 100 iterations gives 50 ns per group.
    state.counters["lod_ns_per_group"] =
        state.iterations() > 0
            ? std::chrono::duration<double, std::nano>(total).count() / (1000.0 * static_cast<double>(state.iterations()))
            : 0.0;
    // The function may run several times in one process with the same manager, and the division by
    // 1,000 holds only if groups from earlier runs are gone.
    for (LODGroup* group : groups)
        DestroyObjectImmediate(group);
}
BENCHMARK(BM_ComputeLODMasks);
} // namespace

BENCHMARK_MAIN();
