// The detail database's grid: layer writes and reads over rectangles of samples, the patches a
// rectangle touches, the detail resolution and the checks of loaded grids.
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Notes, while the data tells its users of layer changes, which patches are dirty then.
class DirtyDuringNotification : public TerrainData::Observer
{
public:
    explicit DirtyDuringNotification(const DetailDatabase& details) : m_Details(details)
    {
        m_Previous = TerrainData::SetObserver(this);
    }
    ~DirtyDuringNotification() override { TerrainData::SetObserver(m_Previous); }
    void OnStep(TerrainData&, TerrainDataStep) override {}
    void OnNotifyUsers(TerrainData&, int flags) override
    {
        flagsSeen.push_back(flags);
        std::vector<bool> dirty;
        for (int y = 0; y < m_Details.GetPatchCount(); ++y)
            for (int x = 0; x < m_Details.GetPatchCount(); ++x)
                dirty.push_back(m_Details.IsPatchDirty(x, y));
        dirtySeen.push_back(dirty);
    }

    std::vector<int> flagsSeen;
    std::vector<std::vector<bool>> dirtySeen;

private:
    const DetailDatabase& m_Details;
    TerrainData::Observer* m_Previous = nullptr;
};

class DetailDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGameObjectTestsInitialized();
        m_Data = NewTestObject<TerrainData>();
        // 2 x 2 patches of 8 x 8 samples: 16 x 16 samples in all.
        Details().SetDetailResolution(16, 8);
        Details().GetDetailPrototypes().resize(3);
    }
    void TearDown() override { DestroySingleObject(m_Data); }
    DetailDatabase& Details() { return m_Data->GetDetailDatabase(); }
    std::vector<int> Read(int x, int y, int w, int h, int layer)
    {
        std::vector<int> out(static_cast<size_t>(w) * h, 0);
        Details().GetLayer(x, y, w, h, layer, out.data());
        return out;
    }

    TerrainData* m_Data = nullptr;
};

TEST_F(DetailDatabaseTest, LayerWritesClampAndUsersSeeDirtyPatchesOnlyWhileTold)
{
    DirtyDuringNotification observer(Details());
    // Samples (7..8, 7..8): one in each of the four patches.
    const std::vector<int> values = {300, -5, 7, 1};
    Details().SetLayers(7, 7, 2, 2, 1, values.data());
    EXPECT_EQ(Read(7, 7, 2, 2, 1), (std::vector<int>{255, 0, 7, 1}));
    ASSERT_EQ(observer.flagsSeen, (std::vector<int>{kDetailLayersChanged}));
    // Patch (1, 0) was written only with a clamped 0: unchanged, so clean, and its all-zero
    // layer is removed again.
    EXPECT_EQ(observer.dirtySeen[0], (std::vector<bool>{true, false, true, true}));
    EXPECT_TRUE(Details().IsPatchEmpty(1, 0));
    EXPECT_FALSE(Details().IsPatchEmpty(0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_FALSE(Details().IsPatchDirty(x, y));

    // The same values again: nothing changes, yet the users are told.
    Details().SetLayers(7, 7, 2, 2, 1, values.data());
    ASSERT_EQ(observer.flagsSeen.size(), 2u);
    EXPECT_EQ(observer.dirtySeen[1], (std::vector<bool>{false, false, false, false}));

    // Zeros over the only layer empty the patches.
    const std::vector<int> zeros(4, 0);
    Details().SetLayers(7, 7, 2, 2, 1, zeros.data());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_TRUE(Details().IsPatchEmpty(x, y));
}

TEST_F(DetailDatabaseTest, RectanglesAreClippedToTheGridAndStopAtPatchBorders)
{
    // From negative coordinates only the part inside is written, in the caller's layout.
    std::vector<int> block(25);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int>(i) + 1;
    Details().SetLayers(-3, -3, 5, 5, 0, block.data());
    EXPECT_EQ(Read(0, 0, 2, 2, 0), (std::vector<int>{19, 20, 24, 25}));
    EXPECT_EQ(Read(2, 0, 1, 1, 0), (std::vector<int>{0}));

    // A rectangle ending exactly on the border between patches leaves the next one alone.
    const std::vector<int> ones(8, 1);
    Details().SetLayers(0, 8, 8, 1, 2, ones.data());
    EXPECT_FALSE(Details().IsPatchEmpty(0, 1));
    EXPECT_TRUE(Details().IsPatchEmpty(1, 1));

    // Past the last patch nothing is touched: neither written nor read from the values.
    const std::vector<int> far = {9, 9, 9, 9};
    Details().SetLayers(21, 21, 2, 2, 2, far.data());
    EXPECT_TRUE(Details().IsPatchEmpty(1, 1));
    std::vector<int> out(4, -1);
    Details().GetLayer(21, 21, 2, 2, 2, out.data());
    EXPECT_EQ(out, (std::vector<int>{-1, -1, -1, -1}));

    // Layers read back only where they lie; other layers leave the array as the caller zeroed it.
    EXPECT_EQ(Read(0, 8, 2, 1, 2), (std::vector<int>{1, 1}));
    EXPECT_EQ(Read(0, 8, 2, 1, 1), (std::vector<int>{0, 0}));
}

TEST_F(DetailDatabaseTest, SupportedLayersAreAscendingAndOnlyKnownPrototypes)
{
    EXPECT_EQ(Details().GetSupportedLayers(0, 0, 16, 16, nullptr), 0);
    const std::vector<int> one = {1};
    Details().SetLayers(3, 3, 1, 1, 2, one.data());
    Details().SetLayers(4, 3, 1, 1, 0, one.data());
    Details().SetLayers(12, 12, 1, 1, 1, one.data());
    std::vector<int> out(3, -1);
    ASSERT_EQ(Details().GetSupportedLayers(0, 0, 8, 8, nullptr), 2);
    EXPECT_EQ(Details().GetSupportedLayers(0, 0, 8, 8, out.data()), 2);
    EXPECT_EQ(out, (std::vector<int>{0, 2, -1}));
    // A shrunk prototype list: the patch still carries layer 2, which is no longer listed.
    Details().GetDetailPrototypes().resize(2);
    EXPECT_EQ(Details().GetSupportedLayers(0, 0, 16, 16, out.data()), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
}

TEST_F(DetailDatabaseTest, BadLayersAndAnEmptyGridAreRefusedUnchanged)
{
    // More prototypes than a layer byte can name: 300 would be stored as 44.
    Details().GetDetailPrototypes().resize(301);
    DirtyDuringNotification observer(Details());
    const std::vector<int> one = {1};
    for (int layer : {-1, 301, 300, 256})
    {
        LogCapture log;
        Details().SetLayers(0, 0, 1, 1, layer, one.data());
        ASSERT_EQ(log.Entries().size(), 1u) << layer;
        EXPECT_EQ(log.Entries()[0].message, "Detail index out of bounds in DetailDatabase.SetLayers") << layer;
    }
    EXPECT_TRUE(observer.flagsSeen.empty());
    EXPECT_TRUE(Details().IsPatchEmpty(0, 0));
    EXPECT_EQ(Read(0, 0, 1, 1, 44), (std::vector<int>{0}));

    Details().SetDetailResolution(0, 8);
    LogCapture log;
    Details().SetLayers(0, 0, 1, 1, 0, one.data());
    std::vector<int> out(1, 0);
    Details().GetLayer(0, 0, 1, 1, 0, out.data());
    EXPECT_EQ(Details().GetSupportedLayers(0, 0, 1, 1, nullptr), 0);
    ASSERT_EQ(log.Entries().size(), 3u);
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_EQ(entry.message, "Terrain has zero detail resolution");
        EXPECT_EQ(entry.objectInstanceID, m_Data->GetInstanceID());
    }
    EXPECT_TRUE(observer.flagsSeen.empty());

    LogCapture editorOnly;
    Details().RemoveDetailPrototype(0);
    ASSERT_EQ(editorOnly.Entries().size(), 1u);
    EXPECT_EQ(editorOnly.Entries()[0].message, "only implemented in editor");
    EXPECT_EQ(Details().GetDetailPrototypes().size(), 301u);
}

TEST_F(DetailDatabaseTest, DetailResolutionDividesBeforeClampingTheSamples)
{
    const struct
    {
        int resolution, perPatch, count, samples;
    } cases[] = {{1024, 8, 128, 8}, {1024, 4, 256, 8}, {1024, 2000, 0, 1000}, {1024, 0, 0, 8}, {1024, -3, 0, 8},
                 {-64, 8, 0, 8}, {16, 16, 1, 16}};
    for (const auto& c : cases)
    {
        Details().SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(Details().GetPatchCount(), c.count) << c.resolution << "/" << c.perPatch;
        EXPECT_EQ(Details().GetPatchSamples(), c.samples) << c.resolution << "/" << c.perPatch;
        EXPECT_EQ(Details().GetPatches().size(), static_cast<size_t>(c.count) * c.count);
    }
}

TEST_F(DetailDatabaseTest, LoadedGridsThatDisagreeAreDroppedBeforeUse)
{
    const std::vector<int> one = {1};
    Details().SetLayers(0, 0, 1, 1, 0, one.data());
    Details().SetLayers(9, 9, 1, 1, 0, one.data());
    // A patch whose blocks are short of its layers loses them; the others keep theirs.
    Details().GetPatches()[0].numberOfObjects.resize(10);
    Details().ValidateLoadedPatches();
    EXPECT_TRUE(Details().IsPatchEmpty(0, 0));
    EXPECT_FALSE(Details().IsPatchEmpty(1, 1));

    // A patch list that is not patch count² long empties the grid, naming the asset.
    m_Data->SetName("Broken Hills");
    Details().GetPatches().resize(3);
    LogCapture log;
    Details().ValidateLoadedPatches();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Broken Hills"), std::string::npos) << log.Entries()[0].message;
    EXPECT_EQ(Details().GetPatchCount(), 0);
    EXPECT_TRUE(Details().GetPatches().empty());
}
} // namespace

