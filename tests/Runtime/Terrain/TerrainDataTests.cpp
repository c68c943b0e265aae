// The terrain data asset: its serialized layout in every pass (on the data builder's fixture),
// its users and how they hear of changes, and the order of its after-load steps.
#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Terrain/TerrainDataRecorder.h"
#include "TestSupport/LogCapture.h"
#include "tools/DataBuilder/BuilderTerrain.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Each test gets its own fixture, so tests may change m_Data freely. The pointer is borrowed from
// m_Fixture and is set only once CreateFixture has succeeded.
class TerrainDataAssetTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        std::string error;
        // A fatal failure here ends SetUp before m_Data is set, and the test framework then skips
        // the test body, so no test runs on the null pointer.
        ASSERT_TRUE(m_Fixture.CreateFixture(error)) << error;
        m_Data = m_Fixture.GetTerrainData();
    }
    // A blank asset to read into: whatever differs from the defaults afterwards came from the
    // bytes.
    TerrainData* Fresh() { return Make<TerrainData>(); }
    // A game object with a recording component that hears "OnTerrainChanged".
    TestComponent* MakeUser(const char* name)
    {
        GameObject* gameObject = MakeGameObject(name);
        return Attach<TestComponent>(*gameObject);
    }
    // The two lists on the component run in parallel, so one index gives a message and its data.
    // Other messages are filtered out and the order of arrival is kept.
    static std::vector<int> TerrainFlags(const TestComponent& user)
    {
        std::vector<int> flags;
        for (size_t i = 0; i < user.received.size(); ++i)
            if (user.received[i] == kOnTerrainChanged.messageID)
                flags.push_back(static_cast<int>(user.receivedData[i].value));
        return flags;
    }

    BuilderTerrainAsset m_Fixture;
    TerrainData* m_Data = nullptr;
};

// Lists only the direct children, in order, as name and type. A nested record needs a path of its
// own to be checked.
std::vector<std::pair<std::string, std::string>> Fields(const TypeTree& node)
{
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTree& child : node.m_Children)
        fields.emplace_back(child.m_Name, child.m_Type);
    return fields;
}

} // namespace

// Whole field lists are compared, so a field that is added, dropped, renamed, retyped or moved
// fails the row of its record.
TEST_F(TerrainDataAssetTest, TypeTreeHoldsEveryRecordFieldByFieldInOrder)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, m_Data, static_cast<int>(sizeof(TerrainData)));
    m_Data->TransferTypeTree(transfer);
    EXPECT_EQ(tree.m_Type, "TerrainData");
    using F = std::vector<std::pair<std::string, std::string>>;
    // Paths start at the root, and "Array.data" steps from a vector to its element. Trees are
    // listed under m_DetailDatabase although the code reaches them through GetTreeDatabase. The
    // type name ColorRGBA covers two layouts: one packed UInt32 in a tree, four floats in a detail
    // prototype, which is why both are opened up here.
    const struct
    {
        const char* path;
        F fields;
    } records[] = {
        {"", {{"m_Name", "string"}, {"m_SplatDatabase", "SplatDatabase"}, {"m_DetailDatabase", "DetailDatabase"},
              {"m_Heightmap", "Heightmap"}}},
        {"m_SplatDatabase",
         {{"m_Splats", "vector"}, {"m_AlphaTextures", "vector"}, {"m_AlphamapResolution", "int"},
          {"m_BaseMapResolution", "int"}}},
        {"m_SplatDatabase.m_Splats.Array.data",
         {{"texture", "PPtr<Texture2D>"}, {"tileSize", "Vector2f"}, {"tileOffset", "Vector2f"}}},
        {"m_DetailDatabase",
         {{"m_Patches", "vector"}, {"m_DetailPrototypes", "vector"}, {"m_PatchCount", "int"}, {"m_PatchSamples", "int"},
          {"m_RandomRotations", "vector"}, {"WavingGrassTint", "ColorRGBA"}, {"m_WavingGrassStrength", "float"},
          {"m_WavingGrassAmount", "float"}, {"m_WavingGrassSpeed", "float"}, {"m_TreeInstances", "vector"},
          {"m_TreePrototypes", "vector"}, {"m_PreloadTextureAtlasData", "vector"}}},
        {"m_DetailDatabase.m_Patches.Array.data",
         {{"bounds", "AABB"}, {"layerIndices", "vector"}, {"numberOfObjects", "vector"}}},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data",
         {{"prototype", "PPtr<GameObject>"}, {"prototypeTexture", "PPtr<Texture2D>"}, {"minWidth", "float"},
          {"maxWidth", "float"}, {"minHeight", "float"}, {"maxHeight", "float"}, {"noiseSpread", "float"},
          {"bendFactor", "float"}, {"healthyColor", "ColorRGBA"}, {"dryColor", "ColorRGBA"},
          {"lightmapFactor", "float"}, {"renderMode", "int"}, {"usePrototypeMesh", "int"}}},
        {"m_DetailDatabase.m_TreeInstances.Array.data",
         {{"position", "Vector3f"}, {"widthScale", "float"}, {"heightScale", "float"}, {"color", "ColorRGBA"},
          {"lightmapColor", "ColorRGBA"}, {"index", "int"}}},
        {"m_DetailDatabase.m_TreeInstances.Array.data.color", {{"rgba", "UInt32"}}},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data.healthyColor",
         {{"r", "float"}, {"g", "float"}, {"b", "float"}, {"a", "float"}}},
        {"m_DetailDatabase.m_TreePrototypes.Array.data", {{"prefab", "PPtr<GameObject>"}, {"bendFactor", "float"}}},
        {"m_Heightmap",
         {{"m_Heights", "vector"}, {"m_PrecomputedError", "vector"}, {"m_MinMaxPatchHeights", "vector"},
          {"m_DefaultPhysicMaterial", "PPtr<PhysicMaterial>"}, {"m_Width", "int"}, {"m_Height", "int"},
          {"m_Levels", "int"}, {"m_Scale", "Vector3f"}}},
    };
    for (const auto& record : records)
    {
        // The empty path stands for the root itself, so it skips the search.
        const TypeTree* node = *record.path ? TypeTree::FindChildByPath(tree, record.path) : &tree;
        // Stops before the next line would follow a null node.
        ASSERT_NE(node, nullptr) << record.path;
        EXPECT_EQ(Fields(*node), record.fields) << record.path;
    }
    EXPECT_EQ(TypeTree::FindChildByPath(tree, "m_DetailDatabase.m_DetailPrototypes.Array.data")->m_Version, 2);
    // Position 12, two scales 8, two packed colors 8 and the index 4 make 32 bytes.
    EXPECT_EQ(TypeTree::FindChildByPath(tree, "m_DetailDatabase.m_TreeInstances.Array.data")->m_ByteSize, 32);
    EXPECT_EQ(TypeTree::FindChildByPath(tree, "m_Heightmap.m_Heights.Array.data")->m_Type, "SInt16");
    // Byte vectors and the heights are followed by alignment.
    for (const char* aligned : {"m_Heightmap.m_Heights", "m_DetailDatabase.m_Patches.Array.data.layerIndices.Array",
                                "m_DetailDatabase.m_Patches.Array.data.numberOfObjects.Array"})
        EXPECT_NE(TypeTree::FindChildByPath(tree, aligned)->m_MetaFlag & kAlignBytesFlag, 0) << aligned;
    // In memory a tree has one float more than in the file, temporaryDistance: 32 + 4 = 36.
    EXPECT_EQ(sizeof(TreeInstance), 36u);
}

// Values are checked partly against the source asset and partly against literals, so the fixture's
// own numbers are pinned here too. Changing the fixture means changing these.
TEST_F(TerrainDataAssetTest, BinaryReadGivesBackEveryStoredField)
{
    const std::vector<uint8_t> bytes = WriteObject(*m_Data);
    TerrainData* read = Fresh();
    // Started after the write, so the count below covers the read alone.
    LogCapture log;
    // The heightmap holds 65 x 65 samples, an odd count: the fields after it read at the padding.
    ASSERT_EQ(m_Data->GetHeightmap().GetWidth() * m_Data->GetHeightmap().GetHeight() % 2, 1);
    // Equal sizes mean that the read neither stopped early nor left bytes over.
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_EQ(log.Count(), 0u);
    // Writing the copy again must give identical bytes, which also covers the stored fields that
    // have no check of their own below.
    EXPECT_EQ(WriteObject(*read), bytes);

    const Heightmap& map = read->GetHeightmap();
    EXPECT_EQ(map.GetWidth(), 65);
    EXPECT_EQ(map.GetLevels(), 2);
    EXPECT_EQ(map.GetScale(), m_Data->GetHeightmap().GetScale());
    EXPECT_EQ(map.GetRawHeight(32, 64), m_Data->GetHeightmap().GetRawHeight(32, 64));

    const SplatDatabase& splats = read->GetSplatDatabase();
    // Fatal, because the lines below index into the list; the other size checks marked ASSERT
    // serve the same end.
    ASSERT_EQ(splats.GetSplatPrototypes().size(), 2u);
    EXPECT_EQ(splats.GetSplatPrototypes()[1].tileSize, Vector2f(8.0f, 6.0f));
    EXPECT_EQ(splats.GetSplatPrototypes()[1].tileOffset, Vector2f(1.0f, 2.0f));
    EXPECT_EQ(splats.GetSplatPrototypes()[0].texture, m_Data->GetSplatDatabase().GetSplatPrototypes()[0].texture);
    EXPECT_EQ(splats.GetAlphaTextures(), m_Data->GetSplatDatabase().GetAlphaTextures());
    EXPECT_EQ(splats.GetAlphamapResolution(), 16);
    EXPECT_EQ(splats.GetBaseMapResolution(), 32);

    const DetailDatabase& details = read->GetDetailDatabase();
    EXPECT_EQ(details.GetPatchCount(), 4);
    EXPECT_EQ(details.GetPatchSamples(), 8);
    ASSERT_EQ(details.GetPatches().size(), 16u);
    // Patches lie in rows of GetPatchCount(): 4 x 4 = 16 in all, and 1 + 2 * 4 is index 9. It is
    // the patch with a detail layer, while patch 0 checks that empty lists come back empty.
    const DetailPatch& layered = details.GetPatches()[1 + 2 * 4];
    EXPECT_EQ(layered.layerIndices, std::vector<std::uint8_t>({0}));
    EXPECT_EQ(layered.numberOfObjects, m_Data->GetDetailDatabase().GetPatches()[1 + 2 * 4].numberOfObjects);
    EXPECT_TRUE(details.GetPatches()[0].layerIndices.empty());
    EXPECT_EQ(details.GetPreloadTextureAtlasData(), m_Data->GetDetailDatabase().GetPreloadTextureAtlasData());

    const TreeDatabase& trees = read->GetTreeDatabase();
    ASSERT_EQ(trees.GetInstances().size(), 3u);
    // The last of the three trees: reaching it with the right values needs the two before it to
    // have been read at the right size.
    const TreeInstance& tree = trees.GetInstances()[2];
    EXPECT_EQ(tree.position, Vector3f(0.75f, 0.0f, 0.5f));
    EXPECT_EQ(tree.widthScale, 1.5f);
    EXPECT_EQ(tree.heightScale, 1.0f);
    EXPECT_EQ(tree.color, ColorRGBA32(255, 202, 180, 255));
    EXPECT_EQ(tree.lightmapColor, ColorRGBA32(128, 128, 102, 255));
    // With a single tree prototype, 0 is the only index that points at one.
    EXPECT_EQ(tree.index, 0);
    ASSERT_EQ(trees.GetTreePrototypes().size(), 1u);
    EXPECT_EQ(trees.GetTreePrototypes()[0].bendFactor, 0.25f);
    EXPECT_EQ(trees.GetTreePrototypes()[0].prefab, m_Data->GetTreeDatabase().GetTreePrototypes()[0].prefab);

    // A tree takes 32 bytes of the file; its scratch float stays out.
    m_Data->GetTreeDatabase().GetInstances().back().temporaryDistance = 99.0f;
    // Going from three trees to four must add 32 bytes; 36 would mean that the scratch float is
    // written as well.
    m_Data->GetTreeDatabase().GetInstances().push_back(TreeInstance());
    EXPECT_EQ(WriteObject(*m_Data).size(), bytes.size() + 32);
}

// A file's splat layers are bounded before anything is sized by them: at most 32, and no more
// than the file's bytes could hold as alpha maps (resolution^2 bytes a layer). The cut logs one
// line naming the asset; the layers kept load, get their alpha maps and blend the base map.
TEST_F(TerrainDataAssetTest, AFileWithMoreSplatLayersThanItsBytesHoldKeepsTheLayersThatFit)
{
    struct Case
    {
        // Number of splat layers written to the file.
        int layers;
        int resolution;
        int kept; // -1: as many as the file's bytes hold
    };
    // At 16 a layer needs 256 bytes. The heights alone take 65 * 65 * 2 = 8450 bytes, enough for
    // 32 such layers (8192), so the fixed limit decides. At 2048 a layer needs 4194304 bytes, more
    // than the file has, so none is kept. At 64 the file size decides, and two layers at 16 pass
    // uncut.
    const Case cases[] = {{400, 16, 32}, {400, 2048, 0}, {40, 64, -1}, {2, 16, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.layers << " layers at " << c.resolution);
        SplatDatabase& stored = m_Data->GetSplatDatabase();
        stored.GetSplatPrototypes().assign(static_cast<size_t>(c.layers), stored.GetSplatPrototypes()[0]);
        stored.SetStoredResolutions(c.resolution, 32);
        const std::vector<uint8_t> bytes = WriteObject(*m_Data);
        // The division rounds down, as a layer that fits only in part is not kept. It is written
        // for resolution 64, so another row with -1 would need that resolution too.
        const int kept = c.kept >= 0 ? c.kept : static_cast<int>(bytes.size() / (64 * 64));
        // Checks the test's own expectation: if the file grew enough to hold all 40 layers, the
        // row would no longer test a cut.
        ASSERT_LE(kept, c.layers);

        TerrainData* read = Fresh();
        LogCapture log;
        // Cutting layers must not shift the read: the dropped entries are still consumed, so the
        // whole file is used up.
        EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
        SplatDatabase& splats = read->GetSplatDatabase();
        EXPECT_EQ(splats.GetSplatCount(), kept);
        // Nothing was cut, so nothing may be logged.
        if (kept == c.layers)
        {
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            const std::string line = log.Entries()[0].message;
            // Searches for the sentence inside the line, so text around it may vary, but the
            // asset's name and both counts must be right.
            EXPECT_NE(line.find("Terrain data '" + std::string(m_Data->GetName()) + "' has " +
                                std::to_string(c.layers) + " splat layers; the first " + std::to_string(kept) +
                                " are kept"),
                      std::string::npos)
                << line;
        }
        // Same order as in a real load: the loading-thread part first, then AfterLoad. Both must
        // cope with a shortened layer list, even an empty one.
        read->AfterLoadOnLoadingThread();
        read->AfterLoad(0);
        // Four layers share an alpha texture and the division rounds up: 32 layers need 8, 2
        // layers need 1, and 0 layers need none.
        EXPECT_GE(splats.GetAlphaTextureCount(), (kept + 3) / 4);
        // Even with no layers kept there must be a base map, at the resolution of 32 stored above.
        ASSERT_NE(splats.GetBaseMap(), nullptr);
        EXPECT_EQ(splats.GetBaseMap()->GetDataWidth(), 32);
        // The source asset is shared by all cases, so it goes back to two layers before the next
        // one.
        m_Data->GetSplatDatabase().GetSplatPrototypes().resize(2);
    }
}

TEST_F(TerrainDataAssetTest, NewDetailPrototypesHaveTheDefaultsAndReadOnesTheStoredValues)
{
    const DetailPrototype fresh;
    const DetailPrototype& stored = m_Data->GetDetailDatabase().GetDetailPrototypes()[0];
    TerrainData* read = Fresh();
    ReadObject(WriteObject(*m_Data), *read);
    const DetailPrototype& back = read->GetDetailDatabase().GetDetailPrototypes()[0];
    // Pointers to members let one loop compare the same field in three objects: a new one, the
    // fixture's and the one read back.
    const struct
    {
        const char* field;
        float DetailPrototype::*member;
        float defaultValue;
    } floats[] = {{"minWidth", &DetailPrototype::minWidth, 1.0f},       {"maxWidth", &DetailPrototype::maxWidth, 2.0f},
                  {"minHeight", &DetailPrototype::minHeight, 1.0f},     {"maxHeight", &DetailPrototype::maxHeight, 2.0f},
                  {"noiseSpread", &DetailPrototype::noiseSpread, 10.0f}, {"bendFactor", &DetailPrototype::bendFactor, 1.0f},
                  {"lightmapFactor", &DetailPrototype::lightmapFactor, 1.0f}};
    for (const auto& f : floats)
    {
        EXPECT_EQ(fresh.*f.member, f.defaultValue) << f.field;
        // The fixture has to differ from the default in each of these fields. If it didn't, a
        // field that the read skipped would still hold the right value and the next check would
        // prove nothing.
        EXPECT_NE(stored.*f.member, f.defaultValue) << f.field;
        EXPECT_EQ(back.*f.member, stored.*f.member) << f.field;
    }
    // Colors are given as 8-bit values over 255, so 67 is about 0.263.
    EXPECT_EQ(fresh.healthyColor, ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f));
    EXPECT_EQ(fresh.dryColor, ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f));
    EXPECT_EQ(fresh.renderMode, 2);
    EXPECT_EQ(fresh.usePrototypeMesh, 0);
    EXPECT_TRUE(fresh.prototype.IsNull() && fresh.prototypeTexture.IsNull());
    EXPECT_EQ(back.healthyColor, stored.healthyColor);
    EXPECT_EQ(back.dryColor, stored.dryColor);
    // The stored mode is 0 and the default is 2, so this value can only have come from the file.
    EXPECT_EQ(back.renderMode, 0);
    EXPECT_EQ(back.prototypeTexture, stored.prototypeTexture);

    // The other records' new entries.
    const TreePrototype tree;
    EXPECT_TRUE(tree.prefab.IsNull());
    EXPECT_EQ(tree.bendFactor, 1.0f);
    const SplatPrototype splat;
    EXPECT_EQ(splat.tileSize, Vector2f(15.0f, 15.0f));
    EXPECT_EQ(splat.tileOffset, Vector2f(0.0f, 0.0f));
    // Never read into, so it shows what an asset holds before any load: no heights, yet a usable
    // scale, and the base map and detail prototypes already marked dirty.
    const TerrainData* blank = Fresh();
    EXPECT_EQ(blank->GetSplatDatabase().GetAlphamapResolution(), 512);
    EXPECT_EQ(blank->GetSplatDatabase().GetBaseMapResolution(), 512);
    EXPECT_TRUE(blank->GetSplatDatabase().IsBaseMapDirty());
    EXPECT_EQ(blank->GetDetailDatabase().GetPatchSamples(), 8);
    EXPECT_EQ(blank->GetDetailDatabase().GetWavingGrassTint(), ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f));
    EXPECT_EQ(blank->GetDetailDatabase().GetWavingGrassStrength(), 0.5f);
    EXPECT_TRUE(blank->GetDetailDatabase().ArePrototypesDirty());
    EXPECT_EQ(blank->GetHeightmap().GetWidth(), 0);
    EXPECT_EQ(blank->GetHeightmap().GetScale(), Vector3f(1.0f, 1.0f, 1.0f));
    // Each database points back to the asset that holds it, even when nothing has been loaded.
    EXPECT_EQ(blank->GetDetailDatabase().GetOwner(), blank);
    EXPECT_EQ(blank->GetTreeDatabase().GetOwner(), blank);
    EXPECT_EQ(blank->GetSplatDatabase().GetOwner(), blank);
}

TEST_F(TerrainDataAssetTest, RemapVisitsThePointersInFieldOrder)
{
    PhysicMaterial* material = Make<PhysicMaterial>();
    // Set here so that the last pointer visited has an ID other than 0.
    m_Data->GetHeightmap().SetDefaultPhysicMaterial(material);
    RecordingIDFunctor functor;
    RemapTransfer transfer(functor, false);
    m_Data->TransferRemap(transfer);
    const SplatDatabase& splats = m_Data->GetSplatDatabase();
    const DetailDatabase& details = m_Data->GetDetailDatabase();
    // Empty pointers are visited too and show up as 0. Indices 0 and 1 are the splat textures, 2
    // the alpha texture, 3 and 4 the first detail's prototype and texture, 5 and 6 the second's, 7
    // the tree prefab, 8 the atlas texture and 9 the material.
    EXPECT_EQ(functor.seen,
              (std::vector<int>{splats.GetSplatPrototypes()[0].texture.GetInstanceID(),
                                splats.GetSplatPrototypes()[1].texture.GetInstanceID(),
                                splats.GetAlphaTextures()[0].GetInstanceID(), 0,
                                details.GetDetailPrototypes()[0].prototypeTexture.GetInstanceID(),
                                details.GetDetailPrototypes()[1].prototype.GetInstanceID(), 0,
                                m_Data->GetTreeDatabase().GetTreePrototypes()[0].prefab.GetInstanceID(),
                                details.GetPreloadTextureAtlasData()[0].GetInstanceID(), material->GetInstanceID()}));
    // Only the billboard's prototype and the mesh kind's texture are empty.
    for (size_t i = 0; i < functor.seen.size(); ++i)
        EXPECT_TRUE(functor.seen[i] != 0 || i == 3 || i == 6) << i;
}

TEST_F(TerrainDataAssetTest, UsersAreKeptByInstanceID)
{
    TestComponent* user = MakeUser("User");
    GameObject* gameObject = user->GetGameObject();
    m_Data->AddUser(gameObject);
    // Adding twice keeps one entry and no count, so the single removal below is enough.
    m_Data->AddUser(gameObject);
    EXPECT_TRUE(m_Data->HasUser(gameObject));
    m_Data->RemoveUser(gameObject);
    EXPECT_FALSE(m_Data->HasUser(gameObject));
    m_Data->RemoveUser(gameObject); // absent: ignored

    EXPECT_FALSE(m_Data->HasUser(nullptr));
    // Null is stored as ID 0 instead of being refused, and it counts as a user only once it has
    // been added.
    m_Data->AddUser(nullptr);
    EXPECT_TRUE(m_Data->HasUser(nullptr));
    EXPECT_EQ(m_Data->GetUsers(), std::set<int>({0}));
    // ID 0 resolves to nothing: skipped.
    m_Data->NotifyUsers(kTreesChanged);
}

TEST_F(TerrainDataAssetTest, UsersHearTheFlagsInAscendingIDOrderAndGoneOnesAreSkipped)
{
    TestComponent* first = MakeUser("First");
    TestComponent* second = MakeUser("Second");
    TestComponent* gone = MakeUser("Gone");
    std::vector<std::string> heard;
    for (TestComponent* user : {first, second, gone})
        user->onMessage = [&heard](RecordingComponent& self, int) { heard.push_back(self.GetGameObject()->GetName()); };
    // Inserted out of order; run-time IDs are negative and decrease, so the newest comes first.
    m_Data->AddUser(first->GetGameObject());
    m_Data->AddUser(gone->GetGameObject());
    m_Data->AddUser(second->GetGameObject());
    // Taken while the object still exists, as the check further down needs the ID after its
    // destruction.
    const int goneID = gone->GetGameObject()->GetInstanceID();
    GameObject* goneObject = gone->GetGameObject();
    Forget(gone);
    Forget(goneObject);
    DestroySingleObject(gone);
    DestroySingleObject(goneObject);

    // Created after the setup, so it holds only the notifications below.
    TerrainDataRecorder recorder;
    m_Data->NotifyUsers(kDetailLayersChanged);
    // Second was made after First, so its ID is lower and it is told first, although it was added
    // last.
    EXPECT_EQ(heard, (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(TerrainFlags(*first), std::vector<int>({16}));
    EXPECT_EQ(TerrainFlags(*second), std::vector<int>({16}));
    // The observer hears one entry for the whole notification, not one for each user.
    EXPECT_EQ(recorder.FlagsOf(*m_Data), std::vector<int>({16}));
    // A destroyed user is passed over but its ID stays in the set; nothing is pruned during the
    // walk.
    EXPECT_EQ(m_Data->GetUsers().count(goneID), 1u);
    m_Data->NotifyUsers(kHeightsChanged);
    // Each call sends its own message, so the flags arrive as 16 and then 1, not merged into 17.
    EXPECT_EQ(TerrainFlags(*first), std::vector<int>({16, 1}));
}

TEST_F(TerrainDataAssetTest, HandlersMayChangeTheUsersDuringTheWalk)
{
    TestComponent* first = MakeUser("First");
    TestComponent* second = MakeUser("Second");
    TestComponent* third = MakeUser("Third");
    TestComponent* late = MakeUser("Late");
    // IDs descend: third < second < first, so third is told first.
    third->onMessage = [&](RecordingComponent&, int) {
        m_Data->RemoveUser(second->GetGameObject());
        m_Data->RemoveUser(third->GetGameObject());
        m_Data->AddUser(late->GetGameObject());
    };
    for (TestComponent* user : {first, second, third})
        m_Data->AddUser(user->GetGameObject());
    m_Data->NotifyUsers(kPrototypesChanged);
    EXPECT_EQ(TerrainFlags(*third), std::vector<int>({8}));
    // Removed before its turn came, so it hears nothing, while first, further along, is still
    // reached.
    EXPECT_TRUE(TerrainFlags(*second).empty());
    EXPECT_EQ(TerrainFlags(*first), std::vector<int>({8}));
    // Added during the walk: told from the next notification on.
    EXPECT_TRUE(TerrainFlags(*late).empty());
    EXPECT_EQ(m_Data->GetUsers(), std::set<int>({late->GetGameObject()->GetInstanceID(),
                                                 first->GetGameObject()->GetInstanceID()}));
}

TEST_F(TerrainDataAssetTest, DestructionTellsEachUserOnceWhileTheDatabasesStand)
{
    TerrainData* data = Fresh();
    // Gives the asset a width of 65 and two trees, so that databases already emptied would show up
    // as different numbers in the handlers.
    FillBuilderHeightmap(data->GetHeightmap());
    data->GetTreeDatabase().GetInstances().resize(2);
    TestComponent* users[2] = {MakeUser("A"), MakeUser("B")};
    std::vector<std::pair<int, size_t>> seen;
    for (TestComponent* user : users)
    {
        data->AddUser(user->GetGameObject());
        // The handler reads through the asset while it is being destroyed. This holds only as long
        // as users are told before the databases are torn down.
        user->onMessage = [&seen, data](RecordingComponent&, int) {
            seen.emplace_back(data->GetHeightmap().GetWidth(), data->GetTreeDatabase().GetInstances().size());
        };
    }
    Forget(data);
    DestroySingleObject(data);
    // Exactly one message each, with flag 256 alone.
    for (TestComponent* user : users)
        EXPECT_EQ(TerrainFlags(*user), std::vector<int>({256}));
    // Both users see the same pair, so the check doesn't depend on which of them is told first.
    EXPECT_EQ(seen, (std::vector<std::pair<int, size_t>>{{65, 2u}, {65, 2u}}));
}

TEST_F(TerrainDataAssetTest, AfterLoadStepsRunInOrderForEachMode)
{
    TerrainDataRecorder recorder;
    using S = std::vector<TerrainDataStep>;
    // Called on the test's own thread; only the order of the steps is compared here, not the
    // threads the recorder noted.
    m_Data->AfterLoadOnLoadingThread();
    EXPECT_EQ(recorder.StepsOf(*m_Data), (S{kStepSplatRecalculateBasemapUnregistered, kStepDetailSetPrototypesDirty,
                                             kStepDetailSetupPreloadTextureAtlas}));
    // The loading-thread part tells no users; that is left to AfterLoad.
    EXPECT_TRUE(recorder.FlagsOf(*m_Data).empty());
    // Modes 0 and 1 run the same steps. Mode 3 also updates the detail prototypes right after
    // marking them dirty, and it ends by registering the base map where the others recalculate it
    // if dirty.
    const struct
    {
        int mode;
        S steps;
    } cases[] = {
        {1,
         {kStepSplatAfterLoad, kStepDetailSetPrototypesDirty, kStepTreeRefreshPrototypes,
          kStepHeightmapRebuildHeightField, kStepSplatRecalculateBasemapIfDirty}},
        {3,
         {kStepSplatAfterLoad, kStepDetailSetPrototypesDirty, kStepDetailUpdatePrototypesIfDirty,
          kStepTreeRefreshPrototypes, kStepHeightmapRebuildHeightField, kStepSplatRegisterBasemap}},
        {0,
         {kStepSplatAfterLoad, kStepDetailSetPrototypesDirty, kStepTreeRefreshPrototypes,
          kStepHeightmapRebuildHeightField, kStepSplatRecalculateBasemapIfDirty}},
    };
    for (const auto& c : cases)
    {
        // Drops the steps of the call before, or each list would also hold those of the earlier
        // cases.
        recorder.Clear();
        m_Data->AfterLoad(c.mode);
        EXPECT_EQ(recorder.StepsOf(*m_Data), c.steps) << c.mode;
        // One notification for each AfterLoad, whatever the mode; 8 is the value of
        // kPrototypesChanged.
        EXPECT_EQ(recorder.FlagsOf(*m_Data), std::vector<int>({8})) << c.mode;
    }
    // Users hear the same 8.
    TestComponent* user = MakeUser("User");
    // Added only after the loop, so the user hears a single call.
    m_Data->AddUser(user->GetGameObject());
    m_Data->AfterLoad(1);
    EXPECT_EQ(TerrainFlags(*user), std::vector<int>({8}));
}
