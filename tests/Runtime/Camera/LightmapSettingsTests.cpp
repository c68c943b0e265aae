/*
 * Checks the scene's lightmap list: its stored form, its size limit and how an additive level load
 * merges two lists. Entries hold texture references, while GetLightmapData answers with texture
 * IDs, so the cases look at the list and at those IDs separately. After a read, AfterLoad must run
 * before the IDs are asked for. Most cases make their objects through Make, which destroys them at
 * the end; the merge case changes process-wide state and runs in a process of its own.
 */
#include "Runtime/Camera/LightmapSettings.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/LightProbeGroup.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightingAssetTestSupport.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Lists the direct children in stored order as "name:type", so one comparison covers names, types
// and order. Grandchildren are not included.
std::vector<std::string> ChildrenOf(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    return names;
}

class LightmapSettingsTest : public LightingAssetTest
{
protected:
    // count entries, each naming a texture of its own as its lightmap.
    std::vector<LightmapData> Entries(int count)
    {
        // The entries start with empty references and the loop fills in the lightmap alone, so the
        // indirect one stays empty unless a case sets it. A negative count would turn into a huge
        // size in the cast.
        std::vector<LightmapData> entries(static_cast<size_t>(count));
        for (LightmapData& entry : entries)
            entry.m_Lightmap = Make<Texture2D>();
        return entries;
    }
};

TEST_F(LightmapSettingsTest, DefaultsAndTypeTree)
{
    LightmapSettings* settings = Make<LightmapSettings>();
    settings->ResetDefaults();
    EXPECT_EQ(settings->GetClassID(), 157);
    EXPECT_EQ(std::string(Object::ClassIDToString(157)), "LightmapSettings");
    EXPECT_EQ(settings->GetLightmapsMode(), 1);
    EXPECT_EQ(settings->GetBakedColorSpace(), 0);
    EXPECT_FALSE(settings->GetUseDualLightmapsInForward());
    EXPECT_EQ(settings->GetLightProbes(), nullptr);
    EXPECT_TRUE(settings->GetLightmaps().empty());

    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ(ChildrenOf(tree), (std::vector<std::string>{"m_LightProbes:PPtr<LightProbes>", "m_Lightmaps:vector",
                                                          "m_LightmapsMode:int", "m_BakedColorSpace:int",
                                                          "m_UseDualLightmapsInForward:bool"}));
    // The path goes through the vector's inner array to its element, which describes the layout of
    // one entry even though the list is empty.
    const TypeTree* entry = TypeTree::FindChildByPath(tree, "m_Lightmaps.Array.data");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_Type, "LightmapData");
    // Two references are stored per entry, although GetLightmapData returns three IDs; the third
    // has no stored field behind it.
    EXPECT_EQ(ChildrenOf(*entry),
              (std::vector<std::string>{"m_Lightmap:PPtr<Texture2D>", "m_IndirectLightmap:PPtr<Texture2D>"}));

    // The probe group is a bare component of its own type name.
    LightProbeGroup* group = Make<LightProbeGroup>();
    EXPECT_EQ(group->GetClassID(), 220);
    TypeTree groupTree;
    GenerateTypeTree(*group, groupTree);
    EXPECT_EQ(groupTree.m_Type, "LightProbeGroup");
    EXPECT_EQ(ChildrenOf(groupTree), (std::vector<std::string>{"m_GameObject:PPtr<GameObject>"}));
}

TEST_F(LightmapSettingsTest, BinaryFormRoundTripsAndRebuildsTheIDTable)
{
    LightmapSettings* settings = Make<LightmapSettings>();
    LightProbes* probes = Make<LightProbes>();
    settings->SetLightProbes(probes);
    std::vector<LightmapData> entries = Entries(2);
    // Only the second entry has an indirect lightmap, so the read shows both a filled and an empty
    // reference in that place.
    entries[1].m_IndirectLightmap = Make<Texture2D>();
    settings->SetLightmaps(entries);
    settings->SetLightmapsMode(2);

    const std::vector<uint8_t> bytes = WriteObject(*settings);
    // Probes (8), the count and two entries of two references (4 + 32), mode, colour space, the
    // flag padded to four.
    ASSERT_EQ(bytes.size(), 56u);
    // The count follows the 8 bytes of the probes reference. It is copied out because the byte
    // buffer can't simply be read as an integer.
    std::int32_t count = 0;
    std::memcpy(&count, bytes.data() + 8, 4);
    EXPECT_EQ(count, 2);

    LightmapSettings* read = Make<LightmapSettings>();
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    // The read restores the references, and AfterLoad then rebuilds the texture IDs from them. The
    // original textures are still alive, so the references resolve to the same objects and the IDs
    // can be compared directly.
    read->AfterLoad(0);
    EXPECT_EQ(read->GetLightProbes(), probes);
    EXPECT_EQ(read->GetLightmapsMode(), 2);
    ASSERT_EQ(read->GetLightmaps().size(), 2u);
    EXPECT_EQ(read->GetLightmapData(0).m_Lightmap, entries[0].m_Lightmap->GetTextureID());
    EXPECT_EQ(read->GetLightmapData(0).m_IndirectLightmap, 0u);
    EXPECT_EQ(read->GetLightmapData(1).m_IndirectLightmap, entries[1].m_IndirectLightmap->GetTextureID());
    EXPECT_EQ(read->GetLightmapData(1).m_ThirdLightmap, 0u);
}

TEST_F(LightmapSettingsTest, LightmapDataOutsideTheListAndMissingTexturesAreZero)
{
    LightmapSettings* settings = Make<LightmapSettings>();
    std::vector<LightmapData> entries = Entries(2);
    entries[1].m_Lightmap = PPtr<Texture2D>::FromInstanceID(-12345); // resolves to nothing
    settings->SetLightmaps(entries);
    // A valid entry gives a non-zero ID, so the zeros below can't come from a table that was never
    // filled.
    EXPECT_NE(settings->GetLightmapData(0).m_Lightmap, 0u);
    // Index 1 is in the list but its texture is missing, 2 is just past the end, and 255 and -1
    // are far outside. They must all give zeros instead of reading out of bounds.
    for (int index : {1, 2, 255, -1})
    {
        const LightmapTextureIDs ids = settings->GetLightmapData(index);
        EXPECT_EQ(ids.m_Lightmap, 0u) << index;
        EXPECT_EQ(ids.m_IndirectLightmap, 0u) << index;
        EXPECT_EQ(ids.m_ThirdLightmap, 0u) << index;
    }
}

TEST_F(LightmapSettingsTest, AppendStopsAtTheLimit)
{
    LightmapSettings* settings = Make<LightmapSettings>();
    // 250 empty entries leave room for 254 - 250 = 4 of the ten.
    settings->SetLightmaps(std::vector<LightmapData>(250));
    const std::vector<LightmapData> more = Entries(10);
    {
        // The capture lives in its own block so that its count covers this append alone.
        LogCapture log;
        settings->AppendLightmaps(more);
        EXPECT_EQ(log.Count("Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending "
                            "only 4 lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps."),
                  1u);
    }
    ASSERT_EQ(settings->GetLightmaps().size(), 254u);
    // The last slot, 253, is 250 + 3 and so holds the fourth new entry: the front of the new list
    // is kept and its tail dropped.
    EXPECT_EQ(settings->GetLightmapData(253).m_Lightmap, more[3].m_Lightmap->GetTextureID());

    // A list already past the limit (a script's list is not capped) takes nothing.
    settings->SetLightmaps(std::vector<LightmapData>(300));
    {
        LogCapture log;
        settings->AppendLightmaps(more);
        // 254 - 300 is negative, so the room has to be held at 0. The existing 300 entries are not
        // cut back either.
        EXPECT_EQ(log.Count("Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending "
                            "only 0 lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps."),
                  1u);
    }
    EXPECT_EQ(settings->GetLightmaps().size(), 300u);

    // Within the limit: appended, silently.
    settings->SetLightmaps({});
    LogCapture log;
    settings->AppendLightmaps(more);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(settings->GetLightmapData(9).m_Lightmap, more[9].m_Lightmap->GetTextureID());
}

TEST_F(LightmapSettingsTest, ListInAResourceImageIsNotReadAndSaysSo)
{
    LightmapSettings* settings = Make<LightmapSettings>();
    settings->SetLightmaps(Entries(1));
    // Differs from the default of 1, so finding 0 after the read proves that the field behind the
    // replaced list was really read.
    settings->SetLightmapsMode(0);
    std::vector<uint8_t> bytes = WriteObject(*settings);
    // Replace the list (count 1, one entry) by a resource-image record: size 7, offset 64.
    const std::uint32_t record[2] = {7, 64};
    // Removes the 4-byte count and the 16 bytes of one entry, which start right after the 8-byte
    // probes reference. The two 4-byte numbers put in their place are what a reader expects once a
    // resource image is active.
    bytes.erase(bytes.begin() + 8, bytes.begin() + 8 + 4 + 16);
    bytes.insert(bytes.begin() + 8, reinterpret_cast<const uint8_t*>(record),
                 reinterpret_cast<const uint8_t*>(record) + 8);

    LightmapSettings* read = Make<LightmapSettings>();
    // Two entries, unlike the single one written, so an untouched list can be told from a list
    // that was read or emptied.
    read->SetLightmaps(Entries(2));
    const size_t size = bytes.size();
    // The block is one byte longer than the data, so the data ends inside the block and not at its
    // edge. The size is taken before the resize and the pointer after it, since growing the vector
    // may move its storage.
    bytes.resize(size + 1);
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, size, size + 1);
    BinaryReadTransfer transfer;
    transfer.Init(&reader, 0, size);
    transfer.SetActiveResourceImage(0);
    LogCapture log;
    read->TransferBinaryRead(transfer);
    // Ending exactly at the size shows that the 8-byte record was consumed even though its list
    // was not loaded; otherwise the mode after it would be read from the wrong offset.
    EXPECT_EQ(transfer.End(), size);
    // The transfer also drops its active resource image.
    EXPECT_FALSE(transfer.HasActiveResourceImage());
    EXPECT_EQ(read->GetLightmaps().size(), 2u) << "the list is left as it was";
    EXPECT_EQ(read->GetLightmapsMode(), 0) << "the fields after it still read";
    // Asserted before the entry is indexed. The message has to name the settings object in its
    // text as well as in its instance ID.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].objectInstanceID, read->GetInstanceID());
    EXPECT_NE(log.Entries()[0].message.find(std::to_string(read->GetInstanceID())), std::string::npos);
}

// The scene has 5 lightmaps and the loaded level brings 2. A loaded renderer with index 3 moves to
// 3 + 5 = 8, while 254 is left alone as the unlit renderer's index. The merged list has 7 entries,
// and the loaded entry 1 is found at 5 + 1 = 6. The loaded settings object is gone afterwards, so
// its texture is looked up through the local copy of the entries.
TEST(LightmapSettingsMerge, AdditiveLoadShiftsRenderersAndAppends)
{
    // The level loading hooks, the persistent manager and the manager slot are shared by the whole
    // process; a separate one keeps them from affecting the other cases.
    EXPECT_IN_FRESH_PROCESS({
        InitializeSceneTestClasses();
        PathNamePersistentManager persistent(2);
        LightmapSettings::InstallLevelLoadingHooks();
        LightmapSettings* scene = NewTestObject<LightmapSettings>();
        std::vector<LightmapData> sceneEntries(5);
        scene->SetLightmaps(sceneEntries);
        SetManagerInContext(kLightmapSettings, scene);

        LightmapSettings* loaded = NewTestObject<LightmapSettings>();
        std::vector<LightmapData> loadedEntries(2);
        loadedEntries[1].m_Lightmap = NewTestObject<Texture2D>();
        loaded->SetLightmaps(loadedEntries);
        TestRenderer* lit = NewTestObject<TestRenderer>();
        lit->SetLightmapIndexInt(3);
        TestRenderer* unlit = NewTestObject<TestRenderer>();
        unlit->SetLightmapIndexInt(254);
        const int loadedID = loaded->GetInstanceID();
        PlayerLoadLevelAdditiveFromThread("extra", {lit->GetInstanceID(), unlit->GetInstanceID(), loadedID});

        EXPECT_EQ(lit->GetLightmapIndexInt(), 8);
        EXPECT_EQ(unlit->GetLightmapIndexInt(), 254);
        ASSERT_EQ(scene->GetLightmaps().size(), 7u);
        EXPECT_EQ(scene->GetLightmapData(6).m_Lightmap, loadedEntries[1].m_Lightmap->GetTextureID());
        EXPECT_EQ(FindObjectByInstanceId(loadedID), nullptr);
        SetManagerInContext(kLightmapSettings, nullptr);
    });
}
} // namespace
