// A level of 10,000 scene objects and its shared assets loaded in the background while the main
// thread runs a 16 ms frame loop: frames until the load is done and the longest main-thread step,
// per loading priority (targets: each budgeted step within 2/4/10/50 ms plus one object's
// AfterLoad). The step that makes the level current integrates and wakes every scene object at
// once, outside the integration budget; it is reported on its own (activation_step_ms), beside
// the longest of the other, budgeted steps (budgeted_step_ms). Each figure has its main-thread
// CPU time beside it (_cpu_ms): wall time well above it is waiting or preemption, not work; the
// longest step of each kind also counts the main thread's preempted switches and page faults.
// Also the lookup of a loaded built-in resource (target: at most 200 ns).
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/Thread.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include "ThreadCpuTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kSceneObjectCount = 10000;
constexpr int kSharedAssetCount = 100;
constexpr double kFrameSeconds = 0.016;

class PreloadBenchAsset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(PreloadBenchAsset, EditorExtension, 253)
    DECLARE_OBJECT_SERIALIZE()
public:
    PreloadBenchAsset(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Number = 0;
    float m_Values[4] = {};
    PPtr<EditorExtension> m_Shared;
};

template <class TransferFunction>
void PreloadBenchAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Number, "m_Number");
    for (float& value : m_Values)
        transfer.Transfer(value, "value");
    transfer.Transfer(m_Shared, "m_Shared");
}
IMPLEMENT_OBJECT_SERIALIZE(PreloadBenchAsset)

void RegisterPreloadBenchAssetClass()
{
    RegisterClassAfterBase<PreloadBenchAsset>(&RegisterEditorExtensionClass, false);
}

template <class T>
std::vector<uint8_t> FreshBytes()
{
    Object* object = CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    std::vector<uint8_t> bytes = SerializedFileWriter::ObjectBytes(*object, 0);
    DestroySingleObject(object);
    return bytes;
}

struct Fixture
{
    std::string folder;
    std::string levelPath;
    std::string sharedPath;
    std::string defaultResourcesPath;
};

const Fixture& GetFixture()
{
    static const Fixture fixture = [] {
        RegisterAllClasses();
        RegisterClassCallbacks(PreloadBenchAsset::GetClassIDStatic(), &RegisterPreloadBenchAssetClass, nullptr,
                               nullptr);
        Object::InitializeAllClasses();

        Fixture made;
        made.folder = (std::filesystem::temp_directory_path() / "tovak-bench-preload").string();
        std::filesystem::create_directories(made.folder);
        made.levelPath = made.folder + "/level1";
        made.sharedPath = made.folder + "/sharedassets1.assets";
        made.defaultResourcesPath = made.folder + "/tovak default resources";

        // Shared assets: the preload list at local ID 1 names every other asset of the file.
        SerializedFileWriter shared;
        PreloadData* preload = static_cast<PreloadData*>(
            CreateObjectOfClass(PreloadData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        preload->GetAssets().resize(kSharedAssetCount);
        std::vector<uint8_t> preloadBytes = SerializedFileWriter::ObjectBytes(*preload, 0);
        DestroySingleObject(preload);
        size_t at = preloadBytes.size() - 8 * kSharedAssetCount;
        for (int i = 0; i < kSharedAssetCount; ++i, at += 8)
        {
            const int32_t fileID = 0;
            const int32_t pathID = i + 2;
            std::memcpy(&preloadBytes[at], &fileID, 4);
            std::memcpy(&preloadBytes[at + 4], &pathID, 4);
        }
        shared.AddObject(1, PreloadData::GetClassIDStatic(), preloadBytes);
        for (int i = 0; i < kSharedAssetCount; ++i)
            shared.AddObject(i + 2, PreloadBenchAsset::GetClassIDStatic(), FreshBytes<PreloadBenchAsset>());
        SerializedFileWriter level;
        for (int i = 1; i <= kSceneObjectCount; ++i)
            level.AddObject(i, PreloadBenchAsset::GetClassIDStatic(), FreshBytes<PreloadBenchAsset>());
        SerializedFileWriter defaults;
        defaults.AddObject(10100, Tovak::Material::GetClassIDStatic(), FreshBytes<Tovak::Material>());
        if (!SerializedFileWriter::WriteFile(made.sharedPath, shared.Build()) ||
            !SerializedFileWriter::WriteFile(made.levelPath, level.Build()) ||
            !SerializedFileWriter::WriteFile(made.defaultResourcesPath, defaults.Build()))
            std::abort();
        return made;
    }();
    return fixture;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Argument: the loading priority (0, 1, 2 or 4).
void BM_LoadLevelAsyncFrames(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    const int priority = static_cast<int>(state.range(0));
    double frames = 0.0;
    // Wall and CPU seconds of the longest step of each kind.
    struct Worst
    {
        double wall = 0.0;
        double cpu = 0.0;
        long preempted = 0;
        long faults = 0;
        void Take(double stepWall, double stepCpu, long stepPreempted, long stepFaults)
        {
            if (stepWall > wall)
            {
                wall = stepWall;
                cpu = stepCpu;
                preempted = stepPreempted;
                faults = stepFaults;
            }
        }
    };
    Worst worstStep;
    Worst worstBudgeted;
    Worst worstActivation;
    for (auto _ : state)
    {
        auto persistent = std::make_unique<PathNamePersistentManager>(2);
        {
            PreloadManager manager;
            PreloadManagerOperation* operation =
                manager.LoadLevelAsync(fixture.levelPath, fixture.sharedPath, 1, 0, false);
            int frame = 0;
            while (!operation->IsDone())
            {
                const double start = Now();
                const double startCpu = ThreadCpuSeconds();
                const long startPreempted = ThreadSwitchCounts().preempted;
                const long startFaults = ThreadMinorFaults();
                manager.UpdatePreloading();
                // The thread starts below normal on the first step; the priority applies from then on.
                if (frame == 0)
                    manager.SetPriority(priority);
                const double step = Now() - start;
                const double stepCpu = ThreadCpuSeconds() - startCpu;
                const long stepPreempted = ThreadSwitchCounts().preempted - startPreempted;
                const long stepFaults = ThreadMinorFaults() - startFaults;
                worstStep.Take(step, stepCpu, stepPreempted, stepFaults);
                // The level is done in the step that makes it current.
                (operation->IsDone() ? worstActivation : worstBudgeted).Take(step, stepCpu, stepPreempted, stepFaults);
                ++frame;
                if (step < kFrameSeconds)
                    Thread::SleepSeconds(kFrameSeconds - step);
            }
            frames += frame;
            state.PauseTiming();
            for (int id : static_cast<PreloadLevelOperation*>(operation)->GetSceneInstanceIDs())
                if (Object* object = FindObjectByInstanceId(id))
                    DestroySingleObject(object);
            for (int localID = 1; localID <= kSharedAssetCount + 1; ++localID)
            {
                const int id = persistent->GetInstanceIDFromPathAndLocalID(fixture.sharedPath, localID);
                if (Object* object = FindObjectByInstanceId(id))
                    DestroySingleObject(object);
            }
            operation->Release();
            manager.Stop();
            state.ResumeTiming();
        }
        persistent.reset();
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["worst_step_ms"] = worstStep.wall * 1000.0;
    state.counters["worst_step_cpu_ms"] = worstStep.cpu * 1000.0;
    state.counters["budgeted_step_ms"] = worstBudgeted.wall * 1000.0;
    state.counters["budgeted_step_cpu_ms"] = worstBudgeted.cpu * 1000.0;
    state.counters["activation_step_ms"] = worstActivation.wall * 1000.0;
    state.counters["activation_step_cpu_ms"] = worstActivation.cpu * 1000.0;
    state.counters["worst_step_preempted"] = static_cast<double>(worstStep.preempted);
    state.counters["worst_step_faults"] = static_cast<double>(worstStep.faults);
    state.counters["activation_step_faults"] = static_cast<double>(worstActivation.faults);
}
BENCHMARK(BM_LoadLevelAsyncFrames)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DefaultResourceOfLoadedObject(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    PathNamePersistentManager persistent(2);
    persistent.SetPathRedirect("library/tovak default resources", fixture.defaultResourcesPath);
    DefaultResourceManager table;
    table.InitBuiltinResources();
    Object* loaded = table.GetResource(Tovak::Material::GetClassIDStatic(), "Arial.ttf");
    if (loaded == nullptr)
        state.SkipWithError("the resource did not load");
    const std::string name = "Arial.ttf";
    for (auto _ : state)
        benchmark::DoNotOptimize(table.GetResource(Tovak::Material::GetClassIDStatic(), name));
    if (loaded != nullptr)
        DestroySingleObject(loaded);
}
BENCHMARK(BM_DefaultResourceOfLoadedObject);
} // namespace

BENCHMARK_MAIN();
