/*
 * Tests the tag and layer tables and the TagManager object that stores and loads them. Lookups and
 * registrations are free functions over shared tables, so the fixture registers the defaults
 * before and after a test to keep entries from leaking into the next one. Stored data is checked
 * from outside: StoredTags mirrors the layout, Load turns one into bytes for the manager to read,
 * and Save parses what the manager writes back into one.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "GameObjectTestSupport.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What a stored TagManager holds, in its file order.
struct StoredTags
{
    // The position in this list decides the tag number: entry i is loaded as 20000 + i.
    std::vector<std::string> tags;
    std::string layers[kNumLayers];

    static const char* GetTypeString() { return "StoredTags"; }
    // Serves reading and writing alike, so the order here must match the manager's: the tag list,
    // then the layers from 0 up. The single name "layer" is enough although the type tree names
    // each layer separately, because the binary transfers go by order.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tags, "tags");
        for (std::string& layer : layers)
            transfer.Transfer(layer, "layer");
    }
};

std::vector<uint8_t> Bytes(StoredTags stored)
{
    VectorCacheWriter writer(4096);
    BinaryWriteTransfer transfer;
    transfer.Init(&writer);
    transfer.Transfer(stored, "stored");
    transfer.CompleteWriting();
    return writer.Bytes();
}

StoredTags Parse(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> copy = bytes;
    // The spare byte is counted only in the last argument of the reader; the end of the data stays
    // at bytes.size().
    copy.push_back(0);
    uint8_t* block = copy.data();
    MemoryCacherReadBlocks reader(&block, bytes.size(), copy.size());
    BinaryReadTransfer transfer;
    transfer.Init(&reader, 0, bytes.size());
    StoredTags stored;
    transfer.Transfer(stored, "stored");
    // Ending exactly at the last byte shows that StoredTags covers the whole layout; a field too
    // few or too many would stop elsewhere.
    EXPECT_EQ(transfer.End(), bytes.size());
    return stored;
}

class Tags : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        RegisterDefaultTagsAndLayerMasks();
        m_Manager = static_cast<TagManager*>(CreateObjectOfClass(78, 0, kMemBaseObject, kCreateObjectDefault));
        Own(m_Manager);
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        RegisterDefaultTagsAndLayerMasks();
    }

    // Reads the stored data into the manager, as loading the main data file does.
    void Load(const StoredTags& stored) { EXPECT_EQ(ReadObject(Bytes(stored), *m_Manager), Bytes(stored).size()); }
    StoredTags Save() { return Parse(WriteObject(*m_Manager)); }

    TagManager* m_Manager = nullptr;
};
} // namespace

TEST_F(Tags, BuiltInTagsAndLayers)
{
    LogCapture log;
    // The numbers have a gap: 4 belongs to no tag, which is checked after the loop.
    const std::pair<const char*, int> tags[] = {{"Untagged", 0},   {"Respawn", 1},        {"Finish", 2},
                                                {"EditorOnly", 3}, {"MainCamera", 5},     {"GameController", 7},
                                                {"Player", 6}};
    for (const auto& [name, number] : tags)
    {
        EXPECT_EQ(StringToTag(name), number) << name;
        EXPECT_EQ(TagToString(static_cast<uint32_t>(number)), name);
    }
    // A number without a tag gives an empty name, and an unknown name gives -1. The empty name is
    // unknown too until a loaded list contains one.
    EXPECT_EQ(TagToString(4), "");
    EXPECT_EQ(StringToTag("NoSuchTag"), -1);
    EXPECT_EQ(StringToTag(""), -1);

    const std::pair<const char*, int> layers[] = {
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}};
    for (const auto& [name, number] : layers)
    {
        EXPECT_EQ(StringToLayer(name), number) << name;
        EXPECT_EQ(LayerToString(static_cast<uint32_t>(number)), name);
    }
    // Layers 3 and 31 are in range but unnamed, so they give an empty name without a log entry.
    EXPECT_EQ(LayerToString(3), "");
    EXPECT_EQ(LayerToString(31), "");
    EXPECT_EQ(StringToLayer(""), -1);
    EXPECT_EQ(GetDefaultLayer(), 0);
    EXPECT_EQ(log.Count(), 0u);

    // 32 is the first index past the last layer, and -1 becomes the largest uint32_t, so both are
    // above the range. The answer is still an empty name, but each call logs an error.
    EXPECT_EQ(LayerToString(32), "");
    EXPECT_EQ(LayerToString(static_cast<uint32_t>(-1)), "");
    EXPECT_EQ(log.Count("Layer index out of bounds"), 2u);
    EXPECT_EQ(log.CountInConsole("(Filename: Runtime/BaseClasses/Tags Line: 138)"), 2);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.mode, kLogModeError);
}

TEST_F(Tags, RegistrationKeepsTheFirstEntryAndLogs)
{
    LogCapture log;
    // Name to number and number to name are separate tables, and each keeps its first entry.
    // "Player" stays at 6 while the free number 20000 takes the name; in the next call the new
    // name "Enemy" gets 6 while 6 keeps "Player".
    RegisterDefaultTag(20000, "Player");
    RegisterDefaultTag(6, "Enemy");
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(20000), "Player");
    EXPECT_EQ(StringToTag("Enemy"), 6);
    EXPECT_EQ(TagToString(6), "Player");
    // Layers follow the same rule: "Water" still answers 4 although 9 now carries that name, and
    // "Ground" answers 0 while 0 stays "Default".
    RegisterDefaultLayer(9, "Water");
    RegisterDefaultLayer(0, "Ground");
    EXPECT_EQ(StringToLayer("Water"), 4);
    EXPECT_EQ(LayerToString(9), "Water");
    EXPECT_EQ(StringToLayer("Ground"), 0);
    EXPECT_EQ(LayerToString(0), "Default");

    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Each of the four calls clashes in one direction only, hence four entries. The wording with
    // "for name" means that the number was taken, the wording without it that the name was.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].message, "Default GameObject Tag: Player already registered");
    EXPECT_EQ(entries[1].message, "Default GameObject Tag for name: Enemy already registered");
    EXPECT_EQ(entries[2].message, "Default GameObject BitMask: Water already registered");
    EXPECT_EQ(entries[3].message, "Default GameObject BitMask for name: Ground already registered");
    for (const LogCapture::Entry& entry : entries)
        EXPECT_EQ(entry.mode, kLogModeLog);
    // The four messages are expected from four different source lines, one each, so the text is
    // matched including its line number.
    for (int line : {55, 58, 157, 162})
        EXPECT_EQ(log.CountInConsole("(Filename: Runtime/BaseClasses/Tags Line: " + std::to_string(line) + ")"), 1)
            << line;

    // Registering the defaults again forgets everything else.
    RegisterDefaultTagsAndLayerMasks();
    EXPECT_EQ(TagToString(20000), "");
    EXPECT_EQ(LayerToString(9), "");
    EXPECT_EQ(StringToTag("Enemy"), -1);
}

TEST_F(Tags, TagManagerClassAndTypeTree)
{
    const RTTI* record = Object::ClassIDToRTTI(78);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "TagManager");
    EXPECT_EQ(Object::BaseClassIDOf(78), 6);

    TypeTree tree;
    GenerateTypeTree(*m_Manager, tree);
    EXPECT_EQ(tree.m_Type, "TagManager");
    // One child for the tag list plus one for each of the 32 layers.
    ASSERT_EQ(tree.m_Children.size(), 33u);
    auto child = tree.m_Children.begin();
    EXPECT_EQ(child->m_Name, "tags");
    EXPECT_EQ(child->m_Type, "vector");
    // The alignment bits are masked out, so only the remaining flags are compared.
    EXPECT_EQ(child->m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), 2048);
    const TypeTree* element = TypeTree::FindChildByPath(tree, "tags.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "string");
    for (int layer = 0; layer < kNumLayers; ++layer)
    {
        // Advancing comes first because child still points at the tag list when the loop starts.
        ++child;
        // Layers 0 to 7 are built in and the rest belong to the user: layer 7 is "Builtin Layer 7"
        // with flag 16, layer 8 is "User Layer 8" with no flag.
        const bool builtin = layer < 8;
        EXPECT_EQ(child->m_Name, (builtin ? "Builtin Layer " : "User Layer ") + std::to_string(layer));
        EXPECT_EQ(child->m_Type, "string");
        EXPECT_EQ(child->m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), builtin ? 16 : 0) << layer;
    }
}

TEST_F(Tags, WritingCollectsUserTagsAndEndsWithAnEmptyName)
{
    // No user tags: one empty name.
    StoredTags saved = Save();
    EXPECT_EQ(saved.tags, (std::vector<std::string>{""}));
    // Built-in layers are written with their registered names, and one without a name as an empty
    // string.
    EXPECT_EQ(saved.layers[2], "Ignore Raycast");
    EXPECT_EQ(saved.layers[3], "");

    // A list that ends in a name gets an empty one appended; numbers outside 20000 to 30000 stay out.
    RegisterDefaultTag(20000, "Enemy");
    RegisterDefaultTag(20001, "Boss");
    // 30001 and 19999 lie just outside the two ends of the user range, so both limits are tested.
    RegisterDefaultTag(30001, "Beyond");
    RegisterDefaultTag(19999, "Before");
    saved = Save();
    EXPECT_EQ(saved.tags, (std::vector<std::string>{"Enemy", "Boss", ""}));
}

TEST_F(Tags, ReadingReplacesEveryEntry)
{
    LogCapture log;
    // Registered before loading, to show that loading drops it and does not merge.
    RegisterDefaultTag(20007, "Stale");
    StoredTags stored;
    stored.tags = {"Enemy", ""};
    stored.layers[0] = "Renamed default";
    stored.layers[3] = "Ignored builtin";
    stored.layers[8] = "Water";
    stored.layers[9] = "Ground";
    // Layers 10 to 31 unnamed.
    Load(stored);

    // Index 0 becomes 20000 and index 1 becomes 20001, so the closing empty name is a real entry
    // and StringToTag("") no longer answers -1.
    EXPECT_EQ(StringToTag("Enemy"), 20000);
    EXPECT_EQ(StringToTag(""), 20001);
    EXPECT_EQ(TagToString(20001), "");
    EXPECT_EQ(StringToTag("Stale"), -1);
    // The built-in tags are not part of the stored list, yet they are there again after loading.
    EXPECT_EQ(StringToTag("Player"), 6);
    // Stored names of the built-in layers are not used.
    EXPECT_EQ(LayerToString(0), "Default");
    EXPECT_EQ(LayerToString(3), "");
    EXPECT_EQ(StringToLayer("Ignored builtin"), -1);
    // A user layer named like a built-in one keeps the built-in answer but gets the name.
    EXPECT_EQ(StringToLayer("Water"), 4);
    EXPECT_EQ(LayerToString(8), "Water");
    EXPECT_EQ(StringToLayer("Ground"), 9);
    // The empty name maps to the lowest unnamed user layer, and only that is told.
    EXPECT_EQ(StringToLayer(""), 10);
    // Layers 11 to 31 repeat the empty name already given to 10, but log nothing; the clash of
    // "Water" on layer 8 is the single message.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Count("Default GameObject BitMask: Water already registered"), 1u);

    // Written back the same.
    const StoredTags saved = Save();
    // The stored list already ends in an empty name, so writing does not append a second one.
    EXPECT_EQ(saved.tags, stored.tags);
    EXPECT_EQ(saved.layers[8], "Water");
    // The stored "Renamed default" was ignored on reading, so the registered name is what gets
    // written.
    EXPECT_EQ(saved.layers[0], "Default");
    EXPECT_EQ(saved.layers[3], "");

    // An empty stored list reads as nothing and writes back as one empty name.
    Load(StoredTags());
    EXPECT_EQ(StringToTag("Enemy"), -1);
    EXPECT_EQ(Save().tags, (std::vector<std::string>{""}));
}

TEST_F(Tags, RegistrationMessagesNameTheManagerInItsSlot)
{
    LogCapture log;
    // Registration messages carry the instance ID of the manager in this slot, so it has to be
    // filled before loading.
    SetManagerInContext(kTagManager, m_Manager);
    StoredTags stored;
    stored.tags = {"Player"};
    Load(stored);
    // The built-in "Player" keeps 6.
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(20000), "Player");
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Default GameObject Tag: Player already registered");
    EXPECT_EQ(entries[0].objectInstanceID, m_Manager->GetInstanceID());
    // With the slot empty, the messages that follow carry the ID 0.
    SetManagerInContext(kTagManager, nullptr);
    log.Clear();
    RegisterDefaultTag(1, "Respawn");
    // Both the name "Respawn" and the number 1 are taken, so this one call clashes in both
    // directions and logs twice.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].objectInstanceID, 0);
}
