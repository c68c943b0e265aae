/*
 * Checks the build settings object against bytes assembled by hand: its defaults, exact binary
 * size, level lookup, class hashes and type description. BuildBytes writes a BuildData in file
 * order, and the fixture's Load reads it into a new object and then calls AfterLoad, so most
 * getters are checked on the completed state. The empty-manager test takes these two steps apart
 * to look at the object between them. The last test puts the object into the global manager slot
 * and restores the slot afterwards.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// A default BuildData gives the smallest file: no levels, zeroed reserved bytes, empty strings and
// no hashes, with both flags on. Each test sets just the fields it looks at.
struct BuildData
{
    std::vector<std::string> levels;
    // Written without a count in front, so the vector has to keep exactly eight elements for the
    // later fields to stay in place.
    std::vector<uint8_t> reserved = {0, 0, 0, 0, 0, 0, 0, 0};
    bool dynamicBatching = true;
    bool debugBuild = true;
    std::string version;
    std::string reservedString;
    std::vector<std::pair<int, uint32_t>> hashes;
};

ByteVector BuildBytes(const BuildData& data)
{
    ByteBuilder bytes;
    bytes.Int(static_cast<int>(data.levels.size()));
    for (const std::string& level : data.levels)
        bytes.String(level);
    for (uint8_t byte : data.reserved)
        bytes.Byte(byte);
    // With no levels the second flag ends at byte 14, and Align adds two bytes so that the
    // version's length starts at 16.
    bytes.Bool(data.dynamicBatching).Bool(data.debugBuild).Align();
    bytes.String(data.version).String(data.reservedString);
    bytes.Int(static_cast<int>(data.hashes.size()));
    for (const auto& [classID, hash] : data.hashes)
        bytes.Int(classID).UInt32(hash);
    return bytes.Bytes();
}

class BuildSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelInitialized(); }
    void TearDown() override
    {
        for (BuildSettings* settings : m_Created)
            DestroySingleObject(settings);
    }

    BuildSettings* Make()
    {
        BuildSettings* settings = NewTestObject<BuildSettings>();
        m_Created.push_back(settings);
        return settings;
    }
    // Read from data and completed as the loader does.
    BuildSettings* Load(const BuildData& data)
    {
        BuildSettings* settings = Make();
        const ByteVector bytes = BuildBytes(data);
        // The whole input must be consumed before AfterLoad runs, since a short read would leave
        // it working on incomplete values.
        EXPECT_EQ(ReadObject(*settings, bytes), bytes.size());
        settings->AfterLoad(0);
        return settings;
    }

    std::vector<BuildSettings*> m_Created;
};
} // namespace

TEST_F(BuildSettingsTest, FreshManagerDefaults)
{
    BuildSettings* settings = Make();
    EXPECT_EQ(settings->GetVersion(), "1.6.0");
    // Compared with the converter's own result instead of a literal. The check against 0 below
    // rules out that both sides are equal only because the text gave no number.
    EXPECT_EQ(settings->GetVersionNumber(), static_cast<int>(VersionStringToNumber("1.6.0")));
    EXPECT_NE(settings->GetVersionNumber(), 0);
    EXPECT_TRUE(settings->GetEnableDynamicBatching());
    EXPECT_TRUE(settings->IsDebugBuild());

    const RTTI* rtti = Object::ClassIDToRTTI(141);
    ASSERT_NE(rtti, nullptr);
    EXPECT_EQ(rtti->className, "BuildSettings");
    EXPECT_EQ(Object::BaseClassIDOf(141), 6);
    EXPECT_FALSE(rtti->isAbstract);
}

// No levels, empty texts, no hashes: 4 + 10 + 2 + 4 + 4 + 4 bytes; what was read is written back
// unchanged, the reserved bytes included.
TEST_F(BuildSettingsTest, EmptyManagerIs28BytesAndKeepsWhatItRead)
{
    BuildData data;
    // The bytes are all different and none is 0, so a dropped, cleared or swapped byte would show
    // when the object is written back.
    data.reserved = {1, 2, 3, 4, 5, 6, 7, 8};
    data.debugBuild = false;
    const ByteVector bytes = BuildBytes(data);
    ASSERT_EQ(bytes.size(), 28u);

    BuildSettings* settings = Make();
    EXPECT_EQ(ReadObject(*settings, bytes), 28u);
    EXPECT_EQ(WriteObject(*settings), bytes);
    EXPECT_TRUE(settings->GetEnableDynamicBatching());
    EXPECT_FALSE(settings->IsDebugBuild());

    // An empty list becomes one level read from "mainData" with an empty scene path.
    settings->AfterLoad(0);
    ASSERT_EQ(settings->GetLevelCount(), 1);
    EXPECT_EQ(settings->GetLevels()[0], "");
    EXPECT_EQ(settings->GetLevelPathName(0), "mainData");
    EXPECT_EQ(settings->GetLevelName(0), "");
    // The empty version text from the file has replaced the fresh object's "1.6.0", and an empty
    // text gives the number 0.
    EXPECT_EQ(settings->GetVersionNumber(), 0);
}

TEST_F(BuildSettingsTest, LevelFilesNamesAndLookup)
{
    BuildData data;
    // Levels 1 and 3 have names that differ only in case, and level 2 has another extension, so
    // the lookup is tried on a tie and on both extensions.
    data.levels = {"Game/Scenes/Intro.scene", "Game/Scenes/Menu.scene", "Game/Fight/Battle.level",
                   "Game/Extra/MENU.scene"};
    data.version = "3.5.6f4";
    BuildSettings* settings = Load(data);

    EXPECT_EQ(settings->GetVersionNumber(), static_cast<int>(VersionStringToNumber("3.5.6f4")));
    // The number in the file name is one less than the level index, because level 0 lives in
    // "mainData": level 3 is read from "level2".
    const char* const files[] = {"mainData", "level0", "level1", "level2"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settings->GetLevelPathName(i), files[i]) << i;
    EXPECT_EQ(settings->GetLevelName(0), "Intro");
    EXPECT_EQ(settings->GetLevelName(2), "Battle");

    // One index below the range, the first one past the four levels and one far beyond: each gives
    // an empty string.
    for (int outside : {-1, 4, 100})
    {
        EXPECT_EQ(settings->GetLevelPathName(outside), "") << outside;
        EXPECT_EQ(settings->GetLevelName(outside), "") << outside;
    }

    // Two levels match "menu" ignoring case: the lower index wins.
    EXPECT_EQ(settings->GetLevelIndexByName("menu"), 1);
    EXPECT_EQ(settings->GetLevelIndexByName("BATTLE"), 2);
    // Names are compared without folder and extension, so a query that includes the extension
    // finds nothing.
    EXPECT_EQ(settings->GetLevelIndexByName("Battle.level"), -1);
    EXPECT_EQ(settings->GetLevelIndexByName("Outro"), -1);
}

// The file's hash order is not trusted: the lookup finds every stored class.
TEST_F(BuildSettingsTest, ClassHashesFromAnUnsortedFile)
{
    BuildData data;
    data.version = "1.6.0";
    // A binary search over this order would miss 114: the middle entry, 21, is smaller, so the
    // search would go on to the right, where 114 is not.
    data.hashes = {{114, 0xAAAA0001u}, {4, 0xBBBB0002u}, {21, 0xCCCC0003u}, {1, 0xDDDD0004u}};
    BuildSettings* settings = Load(data);

    EXPECT_EQ(settings->GetClassHash(114), 0xAAAA0001u);
    EXPECT_EQ(settings->GetClassHash(4), 0xBBBB0002u);
    EXPECT_EQ(settings->GetClassHash(21), 0xCCCC0003u);
    EXPECT_EQ(settings->GetClassHash(1), 0xDDDD0004u);
    // These are neighbours of the stored IDs and one value above them all, where a lookup that
    // returned the nearest entry without comparing would fail. A class without a hash gives 0.
    for (int absent : {0, 5, 20, 22, 113, 115, 200})
        EXPECT_EQ(settings->GetClassHash(absent), 0u) << absent;
}

TEST_F(BuildSettingsTest, TypeTree)
{
    BuildSettings* settings = Make();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ(tree.m_Type, "BuildSettings");
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Version, 2);

    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // One level list, eight reserved bytes, two flags, two strings and one map make 14 children.
    // The reserved bytes take indices 1 to 8, which puts the first flag at 9. ASSERT stops here on
    // another count, as the indexing below would run out of range.
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(names[0], "levels");
    EXPECT_EQ(names[9], "enableDynamicBatching");
    EXPECT_EQ(names[10], "isDebugBuild");
    EXPECT_EQ(names[11], "m_Version");
    EXPECT_EQ(names[13], "runtimeClassHashes");

    const TypeTree* debug = TypeTree::FindChildByPath(tree, "isDebugBuild");
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->m_Type, "bool");
    // The flag says that padding follows this field, which matches the Align that BuildBytes calls
    // after the second bool.
    EXPECT_NE(debug->m_MetaFlag & kAlignBytesFlag, 0);

    const TypeTree* hashes = TypeTree::FindChildByPath(tree, "runtimeClassHashes");
    ASSERT_NE(hashes, nullptr);
    EXPECT_EQ(hashes->m_Type, "map");
    // A map is described as an array with a size and a data child. The data child stands for one
    // element, here a pair whose int and UInt32 halves match what BuildBytes writes for each hash.
    const TypeTree* pair = TypeTree::FindChildByPath(tree, "runtimeClassHashes.Array.data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    const TypeTree* size = TypeTree::FindChildByPath(tree, "runtimeClassHashes.Array.size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->m_Type, "SInt32");
    const TypeTree* first = TypeTree::FindChildByPath(tree, "runtimeClassHashes.Array.data.first");
    const TypeTree* second = TypeTree::FindChildByPath(tree, "runtimeClassHashes.Array.data.second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_Type, "int");
    EXPECT_EQ(second->m_Type, "UInt32");
    const TypeTree* levels = TypeTree::FindChildByPath(tree, "levels");
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->m_Type, "vector");
}

TEST_F(BuildSettingsTest, ReachedThroughSlot11)
{
    BuildSettings* settings = Make();
    // The slot is global, so its old content is put back before TearDown destroys the settings;
    // otherwise it would point to a destroyed object. The checks in between are EXPECTs, so a
    // failure still reaches the restoring call.
    GameManager* previous = GetManagerFromContext(kBuildSettings);
    SetManagerInContext(kBuildSettings, settings);
    EXPECT_EQ(GetBuildSettingsPtr(), settings);
    EXPECT_EQ(&GetBuildSettings(), settings);
    SetManagerInContext(kBuildSettings, previous);
}
