// A terrain data asset read by the loading thread: the loading-thread steps run there, the rest
// on the main thread when the object is integrated.
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Terrain/TerrainDataRecorder.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// The worker thread loads the object by its id and is joined before anything is checked, so the
// recorder is read with no other thread writing to it. Its list of steps only grows: entries 0 to
// 2 must carry the worker's thread id, and entries 3 to 8 the main thread's, once the second
// lookup has integrated the object.
TEST(TerrainDataThreadedLoad, LoadingThreadStepsRunThereAndTheRestOnIntegration)
{
    EnsureGameObjectTestsInitialized();
    TestTempFolder folder;
    std::string path;
    {
        // The builder goes out of scope once the file is written, so what is checked later comes
        // from reading the file back.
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
    // The lambda captures locals by reference. The join right after it keeps them alive for the
    // worker and makes its write to fromWorker visible here.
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

    // The lookup on the main thread has to finish the object the worker read, not create a second
    // one, hence the same pointer.
    EXPECT_EQ(LoadObjectByInstanceId(id), fromWorker);
    steps = recorder.Steps();
    // The three loading steps are still in the list, so six new ones make nine and the main
    // thread's part starts at index 3.
    ASSERT_EQ(steps.size(), 9u);
    for (size_t i = 3; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].thread, main) << i;
    EXPECT_EQ(steps[5].step, kStepDetailUpdatePrototypesIfDirty);
    EXPECT_EQ(steps[8].step, kStepSplatRegisterBasemap);
    EXPECT_EQ(recorder.FlagsOf(*data), std::vector<int>({8}));
    EXPECT_EQ(data->GetHeightmap().GetWidth(), kBuilderHeightmapResolution);
    EXPECT_EQ(data->GetTreeDatabase().GetInstances().size(), 3u);
    // The prototypes were refreshed on integration: the mesh kind holds its prefab's cube, and its
    // patches get meshes of it.
    DetailDatabase& details = data->GetDetailDatabase();
    ASSERT_EQ(details.GetDetailPrototypes().size(), 2u);
    const DetailPrototype& pebbles = details.GetDetailPrototypes()[1];
    EXPECT_EQ(pebbles.renderMode, kDetailVertexLitMesh);
    EXPECT_EQ(pebbles.vertices.size(), 24u);
    EXPECT_EQ(pebbles.triangles.size(), 36u);
    // One pebble in each of the 8 x 8 cells gives 64 copies of the 24-vertex cube, 1536 vertices
    // in all.
    const std::vector<int> ones(8 * 8, 1);
    details.SetLayers(0, 0, 8, 8, 1, ones.data());
    Mesh* rocks = details.BuildPatchMesh(0, 0, data->GetHeightmap().GetSize(), kDetailVertexLitMesh, 1.0f);
    ASSERT_NE(rocks, nullptr);
    ASSERT_EQ(rocks->GetVertexCount(), 64u * 24u);
    // Its geometry reads back: cubes standing on the terrain, spread over the patch.
    std::vector<Vector3f> positions(rocks->GetVertexCount());
    rocks->GetVertices(&positions[0].x);
    float lowestX = positions[0].x, highestX = positions[0].x;
    for (const Vector3f& p : positions)
    {
        lowestX = std::min(lowestX, p.x);
        highestX = std::max(highestX, p.x);
    }
    EXPECT_GT(highestX - lowestX, 1.0f);
    // The patch mesh belongs to the caller, so the test destroys it once its vertices are copied
    // out.
    DestroySingleObject(rocks);
    // Any message logged since the capture began fails the test, even when all the values were
    // right.
    for (const LogCapture::Entry& entry : log.Entries())
        ADD_FAILURE() << "logged: " << entry.message;
    DestroySingleObject(data);
}
