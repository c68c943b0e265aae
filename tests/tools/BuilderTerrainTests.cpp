// The data builder's terrain-data fixture, read back through the persistent manager into the
// terrain tests' stand-in for the terrain data.
#include "tools/DataBuilder/BuilderTerrain.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/Heightmap/TerrainTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The engine starts in a forked child: the player start-up cases of this program fork theirs
// from a parent that never started it.
class BuilderTerrainTest : public GameObjectTest
{
protected:
    void SetUp() override {}
    TestTempFolder m_Folder;
};
} // namespace

TEST_F(BuilderTerrainTest, TerrainDataLoadsWithItsWholeHeightmap)
{
    EXPECT_IN_FORKED_CHILD({
        EnsureGameObjectTestsInitialized();
        EnsureTestTerrainDataRegistered();
        TestTerrainData* written = Make<TestTerrainData>();
        written->SetName("Hills");
        FillBuilderHeightmap(written->GetHeightmap());
        TestTerrainData* second = Make<TestTerrainData>();
        second->SetName("Flat");
        second->GetHeightmap().SetResolution(33);
        const std::string path = m_Folder.WriteFile("terrain.assets", BuildTerrainDataFile({written, second}));

        LogCapture log;
        PathNamePersistentManager manager(2);
        auto* read = PPtrToObject<TestTerrainData>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        auto* flat = PPtrToObject<TestTerrainData>(manager.GetInstanceIDFromPathAndLocalID(path, 2));
        ASSERT_NE(read, nullptr);
        ASSERT_NE(flat, nullptr);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_STREQ(read->GetName(), "Hills");
        EXPECT_EQ(flat->GetHeightmap().GetWidth(), 33);

        const Heightmap& map = read->GetHeightmap();
        ASSERT_EQ(map.GetWidth(), kBuilderHeightmapResolution);
        ASSERT_EQ(map.GetHeight(), kBuilderHeightmapResolution);
        EXPECT_EQ(map.GetLevels(), 2);
        EXPECT_EQ(map.GetSize(), Vector3f(64.0f, 10.0f, 64.0f));
        for (int x = 0; x < kBuilderHeightmapResolution; x += 8)
            for (int y = 0; y < kBuilderHeightmapResolution; y += 8)
                EXPECT_EQ(map.GetRawHeight(x, y), Heightmap::QuantizeHeight(BuilderHeightmapHeight(x, y))) << x << "," << y;
        // The ridge runs along the second axis at the middle of the first and rises along it.
        EXPECT_NEAR(map.GetHeight(32, 64), 10.0f, 1e-3f);
        EXPECT_NEAR(map.GetHeight(32, 0), 2.5f, 1e-3f);
        EXPECT_FLOAT_EQ(map.GetHeight(0, 64), 0.0f);
        EXPECT_NEAR(map.GetInterpolatedHeight(0.5f, 1.0f), 10.0f, 1e-3f);

        // Every patch error and bound was stored computed, and as the builder computed them.
        EXPECT_EQ(map.GetPrecomputedErrors(), written->GetHeightmap().GetPrecomputedErrors());
        EXPECT_EQ(map.GetMinMaxPatchHeights(), written->GetHeightmap().GetMinMaxPatchHeights());
        for (float error : map.GetPrecomputedErrors())
            EXPECT_TRUE(std::isfinite(error));
        EXPECT_GT(map.GetPatchError(0, 0, 2), 0.0f);
        EXPECT_NEAR(map.GetPatchBounds(0, 0, 2).GetMax().y, 10.0f, 1e-3f);
        DestroySingleObject(read);
        DestroySingleObject(flat);
    });
}
