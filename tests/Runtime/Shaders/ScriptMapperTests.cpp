// The shader name map: exact lookups, old built-in names, hide-flag preference, removal and the
// stored form.
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "TestSupport/SerializedFileBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Adds one helper to the shared fixture, so the tests work on the mapper that the fixture puts in
// the manager slot.
class ScriptMapperTest : public ShaderAssetTest
{
protected:
    // The name travels through the shader text: MakeShader parses it and enters the shader in
    // m_Mapper under the parsed name. The hide flags are set after that, so the preference tests
    // cannot rest on the flags a shader had when it was added.
    Shader* Named(const std::string& name, int hideFlags = 0)
    {
        Shader* shader = MakeShader("Shader \"" + name + "\" { SubShader { Pass { } } }");
        shader->SetHideFlags(hideFlags);
        return shader;
    }
};

void AppendInt(std::vector<uint8_t>& bytes, int32_t value)
{
    // The four bytes are copied in the machine's own byte order, and every integer keeps the
    // buffer on a four-byte boundary.
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

// Stores the length, the characters and then zeros up to a multiple of four. The length counts the
// text only: "Second" is stored as 6, its six characters and two zero bytes.
void AppendMapperString(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendInt(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Alignment is measured from the start of the buffer, which equals padding the string itself
    // because the fields before it end on a multiple of four.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}
} // namespace

TEST_F(ScriptMapperTest, ExactNamesAndOldBuiltinNames)
{
    Shader* diffuse = Named("Diffuse");
    Shader* vertexLit = Named("VertexLit");
    Shader* fast = Named("Legacy Shaders/Diffuse Fast");
    Shader* specular = Named("Legacy Shaders/Lightmapped/Specular");

    EXPECT_EQ(diffuse, m_Mapper->FindShader("Diffuse"));
    // Differs from the registered name only in case, so lookups are case-sensitive.
    EXPECT_EQ(nullptr, m_Mapper->FindShader("diffuse"));
    // An old name may begin with a space; here it leads to the entry "VertexLit".
    EXPECT_EQ(vertexLit, m_Mapper->FindShader(" VertexLit"));
    EXPECT_EQ(vertexLit, m_Mapper->FindShader("VertexLit"));
    EXPECT_EQ(fast, m_Mapper->FindShader("Diffuse Fast"));
    EXPECT_EQ(fast, m_Mapper->FindShader(" Diffuse (fast)"));
    // An old name can change more than its prefix: Glossy leads to "Legacy
    // Shaders/Lightmapped/Specular".
    EXPECT_EQ(specular, m_Mapper->FindShader("Lightmapped/Glossy"));
    EXPECT_EQ(specular, m_Mapper->FindShader("Lightmapped/Specular"));
    // An old name whose new name is missing, and names in neither column.
    EXPECT_EQ(nullptr, m_Mapper->FindShader(" Glossy"));
    // The specular shader is registered under a longer path, and the last part of that path alone
    // must not match.
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Specular"));
    EXPECT_EQ(nullptr, m_Mapper->FindShader(""));
}

TEST_F(ScriptMapperTest, HideFlagsPreference)
{
    struct Case
    {
        const char* what;
        int firstFlags;
        int secondFlags;
        int expected; // index of the shader found
    };
    // A shader with flags other than 13 beats one with 13. Between two plain ones the later wins,
    // between two with 13 the earlier. Flags 5 share bits with 13 (8 + 4 + 1) but still count as
    // plain, so the whole value decides.
    const Case cases[] = {
        {"built-in first", 13, 0, 1},
        {"built-in second", 0, 13, 0},
        {"two plain: the later", 0, 0, 1},
        {"two built-in: the earlier", 13, 13, 0},
        {"other flags count as plain", 13, 5, 1},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        // Each round uses a fresh name, Twin0 to Twin4, so shaders from earlier rounds are not
        // candidates.
        const std::string name = "Twin" + std::to_string(round++);
        // A braced list is evaluated from left to right, so shaders[0] is registered before
        // shaders[1]; "earlier" and "later" in the table rely on this.
        Shader* shaders[2] = {Named(name, c.firstFlags), Named(name, c.secondFlags)};
        EXPECT_EQ(shaders[c.expected], m_Mapper->FindShader(name)) << c.what;
    }
}

TEST_F(ScriptMapperTest, EntriesWhoseShaderIsGoneAreSkipped)
{
    Shader* kept = Named("Same");
    // With equal flags the later twin would win, so finding the first one below shows that this
    // one no longer counts.
    Shader* lost = Named("Same");
    DestroySingleObject(lost); // a runtime shader leaves the map itself
    EXPECT_EQ(kept, m_Mapper->FindShader("Same"));
    // An entry left behind for an ID that resolves to nothing.
    m_Mapper->GetShaders().Add(kept->GetInstanceID() - 1000, "Same");
    EXPECT_EQ(kept, m_Mapper->FindShader("Same"));
    // The old name leads to "VertexLit", whose only entry has no live shader, so the lookup ends
    // in null.
    m_Mapper->GetShaders().Add(kept->GetInstanceID() - 2000, "VertexLit");
    EXPECT_EQ(nullptr, m_Mapper->FindShader(" VertexLit"));
}

TEST_F(ScriptMapperTest, RemoveShader)
{
    Shader* a = Named("Pair");
    Shader* b = Named("Pair");
    Shader* outside = Named("Outside");
    m_Mapper->RemoveShader(outside);
    // The entry went with the first removal, so a second one has nothing to remove and reports
    // false.
    EXPECT_FALSE(m_Mapper->RemoveShader(outside));
    EXPECT_FALSE(m_Mapper->RemoveShader(nullptr));
    // Removing the preferred twin must leave the other one findable under the shared name.
    EXPECT_TRUE(m_Mapper->RemoveShader(b));
    EXPECT_EQ(a, m_Mapper->FindShader("Pair"));
    EXPECT_TRUE(m_Mapper->RemoveShader(a));
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Pair"));
    EXPECT_TRUE(m_Mapper->GetShaders().GetObjectToName().empty());
}

TEST_F(ScriptMapperTest, BinaryReadKeepsTheFirstPairOfAKey)
{
    Shader* a = Named("A");
    Shader* b = Named("B");
    std::vector<uint8_t> bytes;
    // The stream is a pair count followed by the pairs. A key takes two integers, here the
    // instance ID and a zero, and its name follows.
    AppendInt(bytes, 3);
    AppendInt(bytes, b->GetInstanceID());
    AppendInt(bytes, 0);
    AppendMapperString(bytes, "Second");
    AppendInt(bytes, a->GetInstanceID());
    AppendInt(bytes, 0);
    AppendMapperString(bytes, "First");
    // Repeats b's key under another name. The pair must be dropped, yet its bytes still have to be
    // read past.
    AppendInt(bytes, b->GetInstanceID());
    AppendInt(bytes, 0);
    AppendMapperString(bytes, "Ignored");

    // A second mapper outside the manager slot. The fixture's clean-up covers shaders, materials
    // and m_Mapper, so the test destroys this one itself.
    ScriptMapper* loaded = NewTestObject<ScriptMapper>();
    EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes));
    ASSERT_EQ(2u, loaded->GetShaders().GetObjectToName().size());
    EXPECT_EQ("Second", loaded->GetShaders().GetObjectToName().at(b->GetInstanceID()));
    EXPECT_EQ(b, loaded->FindShader("Second"));
    EXPECT_EQ(nullptr, loaded->FindShader("Ignored"));
    EXPECT_EQ(a, loaded->FindShader("First"));

    // Written back in signed key order with the same layout.
    const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
    const std::pair<int, std::string> entries[2] = {{a->GetInstanceID(), "First"}, {b->GetInstanceID(), "Second"}};
    std::vector<uint8_t> expected;
    AppendInt(expected, 2);
    for (int i = 0; i < 2; ++i)
    {
        const std::pair<int, std::string>& entry = entries[aFirst ? i : 1 - i];
        AppendInt(expected, entry.first);
        AppendInt(expected, 0);
        AppendMapperString(expected, entry.second);
    }
    EXPECT_EQ(expected, SerializedFileBuilder::ObjectBytes(*loaded, 0));
    DestroySingleObject(loaded);
}

TEST_F(ScriptMapperTest, CountBeyondTheDataFailsTheRead)
{
    std::vector<uint8_t> bytes;
    // Announces 2147483647 pairs while only four more bytes follow.
    AppendInt(bytes, 0x7FFFFFFF);
    AppendInt(bytes, 2);
    ScriptMapper* loaded = NewTestObject<ScriptMapper>();
    // An entry present before the read shows that a failed read leaves the map empty in both
    // directions, not with its old content.
    loaded->GetShaders().Add(2, "Old");
    ReadObject(*loaded, bytes);
    EXPECT_TRUE(loaded->GetShaders().GetObjectToName().empty());
    EXPECT_TRUE(loaded->GetShaders().GetNameToObject().empty());
    DestroySingleObject(loaded);
}

TEST_F(ScriptMapperTest, TypeTree)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, m_Mapper, static_cast<int>(sizeof(ScriptMapper)));
    m_Mapper->TransferTypeTree(transfer);
    EXPECT_EQ("ScriptMapper", tree.m_Type);
    const TypeTree* shaders = TypeTree::FindChildByPath(tree, "m_Shaders");
    ASSERT_NE(nullptr, shaders);
    EXPECT_EQ("NameToObjectMap", shaders->m_Type);
    const TypeTree* map = TypeTree::FindChildByPath(tree, "m_Shaders.m_ObjectToName");
    ASSERT_NE(nullptr, map);
    EXPECT_EQ("map", map->m_Type);
    // The path runs through the map's array to one element, whose first is the key and second the
    // name.
    const TypeTree* first = TypeTree::FindChildByPath(tree, "m_Shaders.m_ObjectToName.Array.data.first");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("PPtr<Shader>", first->m_Type);
    const TypeTree* second = TypeTree::FindChildByPath(tree, "m_Shaders.m_ObjectToName.Array.data.second");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("string", second->m_Type);
    EXPECT_TRUE(m_Mapper->IgnoreInUnusedAssetScan());
}
