// A terrain data asset read by the loading thread: the loading-thread steps run there, the rest
// on the main thread when the object is integrated.
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Terrain/TerrainDataRecorder.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(TerrainDataThreadedLoad, LoadingThreadStepsRunThereAndTheRestOnIntegration)
{
    EnsureGameObjectTestsInitialized();
    TestTempFolder folder;
    std::string path;
    {
        BuilderTerrainAsset fixture;
        std::string error;
        ASSERT_TRUE(fixture.CreateFixture(error)) << error;
        path = folder.WriteFile("terrain.assets", BuildTerrainDataFile(fixture.GetObjects(), "terrain.assets"));
    }
    TerrainDataRecorder recorder;
    LogCapture log;
    PathNamePersistentManager manager(2);
    const int id = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    Object* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = GetObjectByInstanceIdThreadSafe(id); });
    worker.join();
    ASSERT_NE(fromWorker, nullptr);
    auto* data = static_cast<TerrainData*>(fromWorker);
    const std::thread::id main = std::this_thread::get_id();
    std::vector<TerrainDataRecorder::Step> steps = recorder.Steps();
    ASSERT_EQ(steps.size(), 3u);
    for (const TerrainDataRecorder::Step& step : steps)
        EXPECT_NE(step.thread, main);
    EXPECT_EQ(steps[0].step, kStepSplatRecalculateBasemapUnregistered);
    EXPECT_EQ(steps[2].step, kStepDetailSetupPreloadTextureAtlas);
    EXPECT_TRUE(recorder.FlagsOf(*data).empty());

    EXPECT_EQ(LoadObjectByInstanceId(id), fromWorker);
    steps = recorder.Steps();
    ASSERT_EQ(steps.size(), 9u);
    for (size_t i = 3; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].thread, main) << i;
    EXPECT_EQ(steps[5].step, kStepDetailUpdatePrototypesIfDirty);
    EXPECT_EQ(steps[8].step, kStepSplatRegisterBasemap);
    EXPECT_EQ(recorder.FlagsOf(*data), std::vector<int>({8}));
    EXPECT_EQ(data->GetHeightmap().GetWidth(), kBuilderHeightmapResolution);
    EXPECT_EQ(data->GetTreeDatabase().GetInstances().size(), 3u);
    EXPECT_EQ(log.Count(), 0u);
    DestroySingleObject(data);
}
