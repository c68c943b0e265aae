#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <chrono>
#include <deque>
#include <vector>

// BuildLineStrip of 10,000 points into a plain buffer against TransformPoints3x4 of the same
// points into the same buffer, in the same run (target: at most 4 times the transform alone).
// And TrailRenderer::UpdateRenderer of a 1,000-point trail that records one point and expires
// one per update, against the same push and pop on a bare pair of queues.
namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kPointCount = 10000;

void BM_BuildLineStrip(benchmark::State& state)
{
    std::vector<Vector3f> points(kPointCount);
    for (int i = 0; i < kPointCount; ++i)
        points[static_cast<size_t>(i)] = Vector3f(0.01f * i, (i % 7) * 0.1f, 5.0f + (i % 3) * 0.2f);
    std::vector<LineVertex> vertices(2 * kPointCount);
    Matrix4x4f worldToCamera;
    worldToCamera.SetTranslate(Vector3f(0.5f, -0.25f, 2.0f));
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 128, 0, 255),
                                 ColorRGBA32(255, 255, 0, 255), ColorRGBA32(128, 255, 0, 128),
                                 ColorRGBA32(0, 255, 0, 0)};
    MinMaxAABB bounds;
    LineParameters parameters;
    parameters.outVertices = vertices.data();
    parameters.bounds = &bounds;
    parameters.colorGradient = keys;
    parameters.worldToCamera = worldToCamera;
    parameters.startWidth = 0.2f;
    parameters.endWidth = 0.05f;
    Clock::duration strip{};
    Clock::duration transform{};
    for (auto _ : state)
    {
        bounds.Init();
        Clock::time_point start = Clock::now();
        BuildLineStrip(parameters, points.data(), kPointCount);
        benchmark::DoNotOptimize(vertices.data());
        strip += Clock::now() - start;
        start = Clock::now();
        TransformPoints3x4(worldToCamera, points.data(), reinterpret_cast<Vector3f*>(vertices.data()),
                           static_cast<size_t>(kPointCount));
        benchmark::DoNotOptimize(vertices.data());
        transform += Clock::now() - start;
        benchmark::ClobberMemory();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["strip_us"] = std::chrono::duration<double, std::micro>(strip).count() / iterations;
    state.counters["transform_us"] = std::chrono::duration<double, std::micro>(transform).count() / iterations;
    state.counters["strip_over_transform"] =
        transform.count() > 0 ? static_cast<double>(strip.count()) / static_cast<double>(transform.count()) : 0.0;
}
BENCHMARK(BM_BuildLineStrip)->Unit(benchmark::kMicrosecond);

constexpr int kTrailPoints = 1000;

// The object model and a time manager, made once for every run of the benchmark.
struct TrailWorld
{
    TrailWorld()
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GetMessageHandler().InitializeMessageIdentifiers();
        CallClassInitFunctions();
        InitializeMessageHandlers();
        time = static_cast<TimeManager*>(
            CreateObjectOfClass(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kTimeManager, time);
    }
    TimeManager* time = nullptr;
};

// Each run has its own trail and its own clock from zero: carried over, millions of steps would
// leave the trail's float times without the precision to expire one point a step.
struct TrailRun
{
    TrailRun() : gameObject(CreateGameObject("Trail", "Transform", "TrailRenderer", nullptr)) { }
    ~TrailRun() { DestroyGameObjectHierarchy(*gameObject); }
    TrailRun(const TrailRun&) = delete;
    TrailRun& operator=(const TrailRun&) = delete;
    Tovak::GameObject* gameObject;
};

void BM_TrailUpdate(benchmark::State& state)
{
    static TrailWorld world;
    TimeManager* time = world.time;
    TrailRun run;
    Tovak::GameObject* gameObject = run.gameObject;
    Transform& transform = *gameObject->QueryComponent<Transform>();
    TrailRenderer& trail = *gameObject->QueryComponent<TrailRenderer>();
    // One time unit and one metre a step; a point lives for just under the length of the trail.
    trail.SetTime(static_cast<float>(kTrailPoints) - 0.5f);
    int step = 0;
    time->SetTime(0.0);
    auto advance = [&] {
        ++step;
        time->SetTime(static_cast<double>(step));
        transform.SetPosition(Vector3f(static_cast<float>(step % 64), static_cast<float>(step / 64 % 64), 0.0f));
        trail.TransformMoved();
        trail.UpdateRenderer();
    };
    while (trail.GetPoints().size() < kTrailPoints)
        advance();

    std::deque<Vector3f> points(trail.GetPoints().begin(), trail.GetPoints().end());
    std::deque<float> times(kTrailPoints, 0.0f);
    Clock::duration update{};
    Clock::duration queues{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        advance();
        update += Clock::now() - start;
        start = Clock::now();
        points.pop_back();
        times.pop_back();
        points.push_front(Vector3f(static_cast<float>(step), 0.0f, 0.0f));
        times.push_front(static_cast<float>(step));
        benchmark::DoNotOptimize(points.front());
        queues += Clock::now() - start;
    }
    if (trail.GetPoints().size() != kTrailPoints)
        state.SkipWithError("the trail does not hold its 1,000 points");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["update_ns"] = std::chrono::duration<double, std::nano>(update).count() / iterations;
    state.counters["queues_ns"] = std::chrono::duration<double, std::nano>(queues).count() / iterations;
    state.counters["update_over_queues"] =
        queues.count() > 0 ? static_cast<double>(update.count()) / static_cast<double>(queues.count()) : 0.0;
}
BENCHMARK(BM_TrailUpdate);
} // namespace

BENCHMARK_MAIN();
