/*
 * Exercises TextAsset as a registered object type, as a holder of script text and as serialized
 * data. Tests create assets through the fixture, which remembers them and destroys them in
 * TearDown. The binary test compares the written bytes with a layout built by hand in
 * ByteBuilderBytes, then reads them into a second asset that already holds other text. The type
 * tree test expects the same three strings in the same order as that layout: name, script, path
 * name.
 */
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
class TextAssetTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelInitialized(); }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
    }
    TextAsset* Make()
    {
        TextAsset* asset = NewTestObject<TextAsset>();
        // Recorded straight away, so the asset is destroyed even when a failed ASSERT leaves the
        // test early.
        m_Made.push_back(asset);
        return asset;
    }
    std::vector<Object*> m_Made;
};

// Each string as the binary passes lay it out: length, bytes, zero padding to 4.
std::vector<uint8_t> ByteBuilderBytes(const std::vector<std::string>& strings)
{
    std::vector<uint8_t> bytes;
    for (const std::string& text : strings)
    {
        const int32_t length = static_cast<int32_t>(text.size());
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&length);
        bytes.insert(bytes.end(), raw, raw + 4);
        bytes.insert(bytes.end(), text.begin(), text.end());
        // Padding is counted from the start of the buffer, which equals padding per string because
        // each one begins on a multiple of 4. For "notes" that is 4 + 5 = 9 bytes, filled up to
        // 12.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    return bytes;
}

std::string AsString(const LabelledString& text)
{
    // Built from pointer and size, so embedded NUL bytes survive into the comparison.
    return std::string(text.data(), text.size());
}
} // namespace

TEST_F(TextAssetTest, RegisteredAsClass49UnderNamedObject)
{
    const RTTI* rtti = Object::ClassIDToRTTI(49);
    ASSERT_NE(rtti, nullptr);
    EXPECT_EQ(rtti->className, "TextAsset");
    // Fatal, because the next line reads through the base pointer.
    ASSERT_NE(rtti->base, nullptr);
    EXPECT_EQ(rtti->base->classID, 130);
    EXPECT_FALSE(rtti->isAbstract);
    TextAsset* asset = Make();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetClassID(), 49);
    EXPECT_TRUE(asset->GetScript().empty());
    EXPECT_TRUE(asset->GetPathName().empty());
}

TEST_F(TextAssetTest, SetScriptKeepsOrFiltersText)
{
    struct Case
    {
        // Label for failure messages, since the text itself may hold NULs or malformed bytes.
        const char* what;
        std::string text;
        bool keepAsIs;
        std::string expected;
    };
    // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
    // and "c" is one; "d" is added separately for the same reason. The length 7 covers a, C3, (,
    // b, 7F, c and FF.
    const std::string invalid = std::string("a\xC3(b\x7F" "c\xFF", 7) + "d";
    // Filtering depends on the text as a whole: well-formed multi-byte characters pass untouched,
    // while one malformed sequence triggers the removal of high bytes. Strings with a NUL are
    // given an explicit length, as the literal would otherwise end there.
    const Case cases[] = {
        {"empty", "", false, ""},
        {"ascii", "Shader \"X\" {}", false, "Shader \"X\" {}"},
        {"multi-byte UTF-8", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", false,
         "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Bytes 0x7F..0xFF vanish and the rest close up in order.
        {"invalid UTF-8", invalid, false, "a(bcd"},
        {"invalid kept as is", invalid, true, invalid},
        {"cut-off sequence", "ab\xE2\x82", false, "ab"},
        // Only the text before the first NUL decides; the NUL itself stays.
        {"invalid after NUL", std::string("ok\0\xFFz", 5), false, std::string("ok\0\xFFz", 5)},
        {"invalid before NUL", std::string("\xFF\0z", 3), false, std::string("\0z", 2)},
    };
    // One asset serves all rows, so each call must also replace the text left by the row before.
    TextAsset* asset = Make();
    for (const Case& c : cases)
    {
        EXPECT_TRUE(asset->SetScript(c.text, c.keepAsIs)) << c.what;
        EXPECT_EQ(AsString(asset->GetScript()), c.expected) << c.what;
    }
    // SetScriptText filters just as SetScript does when keepAsIs is false.
    EXPECT_TRUE(asset->SetScriptText(invalid));
    EXPECT_EQ(AsString(asset->GetScript()), "a(bcd");
}

TEST_F(TextAssetTest, ScriptClassNameIsOneSharedEmptyString)
{
    TextAsset* a = Make();
    TextAsset* b = Make();
    a->SetScriptText("class Foo {}");
    EXPECT_TRUE(a->GetScriptClassName().empty());
    // Compares addresses, not contents: both assets, and repeated calls on one, must return a
    // reference to the same string object.
    EXPECT_EQ(&a->GetScriptClassName(), &b->GetScriptClassName());
    EXPECT_EQ(&a->GetScriptClassName(), &a->GetScriptClassName());
}

TEST_F(TextAssetTest, BinaryRoundTripWithPadding)
{
    TextAsset* source = Make();
    source->SetName("notes");
    // Kept as is, so that a NUL and an invalid byte reach the stream and show that the length, not
    // a terminator, bounds the string.
    source->SetScript(std::string("a\0\xFF", 3), true);
    source->SetPathName("Assets/notes.txt");
    const std::vector<uint8_t> bytes = SerializedFileBuilder::ObjectBytes(*source, 0);

    // name (5 bytes + 3 padding), script (3 + 1 padding), path (16, no padding)
    const std::vector<uint8_t> expected = ByteBuilderBytes({"notes", std::string("a\0\xFF", 3), "Assets/notes.txt"});
    // The three strings take 12, 8 and 20 bytes, 40 in total.
    EXPECT_EQ(bytes, expected);

    TextAsset* copy = Make();
    // Existing text shows that reading replaces the script instead of adding to it.
    copy->SetScriptText("old");
    // The count read must match the full size, so the padding has to be consumed as well.
    EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes));
    EXPECT_STREQ(copy->GetName(), "notes");
    EXPECT_EQ(AsString(copy->GetScript()), std::string("a\0\xFF", 3));
    EXPECT_EQ(AsString(copy->GetPathName()), "Assets/notes.txt");
}

TEST_F(TextAssetTest, TypeTreeListsTheThreeStrings)
{
    TextAsset* asset = Make();
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, asset, static_cast<int>(sizeof(TextAsset)));
    asset->TransferTypeTree(transfer);
    EXPECT_EQ(tree.m_Type, "TextAsset");
    // Fatal on a mismatch, because the loop below indexes names, which has three entries, once per
    // child.
    ASSERT_EQ(tree.m_Children.size(), 3u);
    const char* names[] = {"m_Name", "m_Script", "m_PathName"};
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i]);
        EXPECT_EQ(child.m_Type, "string");
        EXPECT_EQ(child.m_MetaFlag & 1, 1);
        ++i;
    }
}
