// Loading 10,000 small objects from one serialized file: on the main thread object by object,
// on the loading thread as a whole file followed by integration, and as a floor the plain read
// of the same file with a copy of each object's bytes. Targets: main-thread loading within 10x
// of the floor; the threaded read plus integration within 1.2x of the main-thread loop; a file
// of 100,000 objects costs each object within 1.2x of the 10,000-object file. BM_LoadRatios
// measures all of them in one run and prints the ratios as counters.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include "ThreadCpuTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kObjectCount = 10000;

// A small asset: a few values, a name and a reference to its neighbour.
class BenchAsset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchAsset, EditorExtension, 252)
    DECLARE_OBJECT_SERIALIZE()
public:
    BenchAsset(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Number = 0;
    float m_Values[4] = {};
    std::string m_Label;
    PPtr<EditorExtension> m_Next;
};

template <class TransferFunction>
void BenchAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Number, "m_Number");
    for (float& value : m_Values)
        transfer.Transfer(value, "value");
    transfer.Transfer(m_Label, "m_Label");
    transfer.Transfer(m_Next, "m_Next");
}
IMPLEMENT_OBJECT_SERIALIZE(BenchAsset)

void RegisterBenchAssetClass()
{
    RegisterClassAfterBase<BenchAsset>(&RegisterEditorExtensionClass, false);
}

struct Fixture
{
    std::string path;
    // Where each object's bytes lie in the file.
    std::vector<std::pair<size_t, size_t>> objects;
};

// count assets, each referring to the next one of the file.
Fixture WriteFixture(int count, const char* name)
{
    SerializedFileWriter writer;
    for (int i = 1; i <= count; ++i)
    {
        auto* asset = static_cast<BenchAsset*>(CreateObjectOfClass(BenchAsset::GetClassIDStatic(), 0, kMemBaseObject,
                                                                    kCreateObjectDefault));
        asset->m_Number = i;
        asset->m_Label = "asset";
        std::vector<uint8_t> bytes = SerializedFileWriter::ObjectBytes(*asset, 0);
        const int32_t fileID = 0;
        const int32_t pathID = i < count ? i + 1 : 1;
        std::memcpy(&bytes[bytes.size() - 8], &fileID, 4);
        std::memcpy(&bytes[bytes.size() - 4], &pathID, 4);
        writer.AddObject(i, static_cast<int16_t>(asset->GetClassID()), std::move(bytes));
        DestroySingleObject(asset);
    }
    Fixture fixture;
    fixture.path = (std::filesystem::temp_directory_path() / name).string();
    if (!SerializedFileWriter::WriteFile(fixture.path, writer.Build()))
        std::abort();

    SerializedFile file;
    if (!file.InitializeRead(fixture.path, nullptr, SerializedFile::kFileBlockSize, 2, 0, 0))
        std::abort();
    for (const SerializedObjectInfo& info : file.GetObjects())
        fixture.objects.push_back({static_cast<size_t>(info.byteStart), static_cast<size_t>(info.byteSize)});
    return fixture;
}

void InitializeBenchClasses()
{
    static const bool initialized = [] {
        RegisterAllClasses();
        RegisterClassCallbacks(BenchAsset::GetClassIDStatic(), &RegisterBenchAssetClass, nullptr, nullptr);
        Object::InitializeAllClasses();
        return true;
    }();
    (void)initialized;
}

const Fixture& GetFixture()
{
    static const Fixture fixture = [] {
        InitializeBenchClasses();
        return WriteFixture(kObjectCount, "tovak-bench-serializedfile.assets");
    }();
    return fixture;
}

const Fixture& GetLargeFixture()
{
    static const Fixture fixture = [] {
        InitializeBenchClasses();
        return WriteFixture(10 * kObjectCount, "tovak-bench-serializedfile-large.assets");
    }();
    return fixture;
}

void DestroyAll(const std::vector<int>& ids)
{
    for (int id : ids)
        if (Object* object = FindObjectByInstanceId(id))
            DestroySingleObject(object);
}

void BM_FreadAndCopy(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    std::vector<uint8_t> file;
    std::vector<uint8_t> copy(256);
    for (auto _ : state)
    {
        FILE* in = std::fopen(fixture.path.c_str(), "rb");
        std::fseek(in, 0, SEEK_END);
        file.resize(static_cast<size_t>(std::ftell(in)));
        std::fseek(in, 0, SEEK_SET);
        if (std::fread(file.data(), 1, file.size(), in) != file.size())
            state.SkipWithError("short read");
        std::fclose(in);
        for (const auto& [at, size] : fixture.objects)
        {
            copy.resize(size);
            std::memcpy(copy.data(), file.data() + at, size);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_FreadAndCopy)->Unit(benchmark::kMillisecond);

void BM_LoadObjectMainThread(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto manager = std::make_unique<PathNamePersistentManager>(2);
        std::vector<int> ids;
        for (int i = 1; i <= kObjectCount; ++i)
            ids.push_back(manager->GetInstanceIDFromPathAndLocalID(fixture.path, i));
        state.ResumeTiming();
        for (int id : ids)
            benchmark::DoNotOptimize(manager->LoadObject(id));
        state.PauseTiming();
        DestroyAll(ids);
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_LoadObjectMainThread)->Unit(benchmark::kMillisecond);

void BM_LoadWholeFileThreadedAndIntegrateAll(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto manager = std::make_unique<PathNamePersistentManager>(2);
        std::vector<int> localIDs;
        std::vector<int> ids;
        state.ResumeTiming();
        manager->LoadWholeFileThreaded(fixture.path, localIDs, ids, -1, false, nullptr);
        manager->IntegrateAll();
        state.PauseTiming();
        DestroyAll(ids);
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_LoadWholeFileThreadedAndIntegrateAll)->Unit(benchmark::kMillisecond);

using BenchClock = std::chrono::steady_clock;

// Wall-clock and main-thread CPU seconds of one timed stretch.
struct Span
{
    double wall = 0.0;
    double cpu = 0.0;
};

// The CPU clock is read outside the wall-clock stretch, which so times the same work as before.
struct Stopwatch
{
    double cpuStart = ThreadCpuSeconds();
    BenchClock::time_point wallStart = BenchClock::now();

    Span Stop() const
    {
        const double wall = std::chrono::duration<double>(BenchClock::now() - wallStart).count();
        return {wall, ThreadCpuSeconds() - cpuStart};
    }
};

// The floor: one fread of the file and a copy of each object's bytes.
Span TimeFreadAndCopy(const Fixture& fixture)
{
    std::vector<uint8_t> file;
    std::vector<uint8_t> copy(256);
    const Stopwatch start;
    FILE* in = std::fopen(fixture.path.c_str(), "rb");
    std::fseek(in, 0, SEEK_END);
    file.resize(static_cast<size_t>(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(file.data(), 1, file.size(), in) != file.size())
        std::abort();
    std::fclose(in);
    for (const auto& [at, size] : fixture.objects)
    {
        copy.resize(size);
        std::memcpy(copy.data(), file.data() + at, size);
        benchmark::DoNotOptimize(copy.data());
    }
    return start.Stop();
}

// Every object of the file loaded one by one on the main thread (the IDs are asked for first,
// outside the time).
Span TimeMainThreadLoad(const Fixture& fixture)
{
    auto manager = std::make_unique<PathNamePersistentManager>(2);
    std::vector<int> ids;
    for (int i = 1; i <= static_cast<int>(fixture.objects.size()); ++i)
        ids.push_back(manager->GetInstanceIDFromPathAndLocalID(fixture.path, i));
    const Stopwatch start;
    for (int id : ids)
        benchmark::DoNotOptimize(manager->LoadObject(id));
    const Span span = start.Stop();
    DestroyAll(ids);
    return span;
}

Span TimeThreadedLoad(const Fixture& fixture)
{
    auto manager = std::make_unique<PathNamePersistentManager>(2);
    std::vector<int> localIDs;
    std::vector<int> ids;
    const Stopwatch start;
    manager->LoadWholeFileThreaded(fixture.path, localIDs, ids, -1, false, nullptr);
    manager->IntegrateAll();
    const Span span = start.Stop();
    DestroyAll(ids);
    return span;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The targets' ratios in one run, each the median of its per-iteration ratios:
// main_over_fread (main-thread load / floor), threaded_over_main (threaded load and integration /
// main-thread load), per_object_100k_over_10k (main-thread cost per object, 100,000-object file /
// 10,000-object file). The same ratios of main-thread CPU time end in _cpu: a wall-clock ratio well
// above its CPU ratio is preemption on a loaded host, not work.
void BM_LoadRatios(benchmark::State& state)
{
    const Fixture& small = GetFixture();
    const Fixture& large = GetLargeFixture();
    std::vector<double> mainOverFread, threadedOverMain, largeOverSmall;
    std::vector<double> mainOverFreadCpu, threadedOverMainCpu, largeOverSmallCpu;
    const double smallCount = static_cast<double>(small.objects.size());
    const double largeCount = static_cast<double>(large.objects.size());
    for (auto _ : state)
    {
        const Span floor = TimeFreadAndCopy(small);
        const Span main = TimeMainThreadLoad(small);
        const Span threaded = TimeThreadedLoad(small);
        const Span largeMain = TimeMainThreadLoad(large);
        mainOverFread.push_back(main.wall / floor.wall);
        threadedOverMain.push_back(threaded.wall / main.wall);
        largeOverSmall.push_back((largeMain.wall / largeCount) / (main.wall / smallCount));
        mainOverFreadCpu.push_back(main.cpu / floor.cpu);
        threadedOverMainCpu.push_back(threaded.cpu / main.cpu);
        largeOverSmallCpu.push_back((largeMain.cpu / largeCount) / (main.cpu / smallCount));
    }
    state.counters["main_over_fread"] = Median(mainOverFread);
    state.counters["threaded_over_main"] = Median(threadedOverMain);
    state.counters["per_object_100k_over_10k"] = Median(largeOverSmall);
    state.counters["main_over_fread_cpu"] = Median(mainOverFreadCpu);
    state.counters["threaded_over_main_cpu"] = Median(threadedOverMainCpu);
    state.counters["per_object_100k_over_10k_cpu"] = Median(largeOverSmallCpu);
}
BENCHMARK(BM_LoadRatios)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
