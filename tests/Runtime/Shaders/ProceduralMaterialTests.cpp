// Procedural materials: defaults, the stored form of their inputs, copies made for renderers and
// the remap pass. Nothing generates textures here, so the inputs only have to survive.
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "TestSupport/SerializedFileBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Fixture for the material tests. MakeFull builds a populated material, Write turns it into bytes,
// and TearDown removes the helper objects that tests create along the way.
class ProceduralMaterialTest : public ShaderAssetTest
{
protected:
    // MakeFull hands out only the material and keeps no pointers to the archive and textures it
    // creates, so they are destroyed here by class. The base fixture's own tear-down comes after
    // that.
    void TearDown() override
    {
        DestroyAllOfClass(ProceduralTexture::GetClassIDStatic());
        DestroyAllOfClass(SubstanceArchive::GetClassIDStatic());
        DestroyAllOfClass(Texture2D::GetClassIDStatic());
        ShaderAssetTest::TearDown();
    }

    // Sets each scalar field to its own recognisable value, so that a field dropped or swapped in
    // transfer shows up in a comparison. Only name and flags vary between callers. The fractions
    // used (0.5, 0.25) are exact in binary, which lets ExpectSameInput compare floats with plain
    // equality.
    static SubstanceInput MakeInput(const char* name, unsigned int flags)
    {
        SubstanceInput input;
        input.name = name;
        input.group = "Group";
        input.type = 2;
        input.value.scalar[0] = 0.5f;
        input.value.scalar[3] = -1.0f;
        input.internalType = 3;
        input.internalIndex = 7;
        input.internalIdentifier = 0xABCDu;
        input.minimum = -2.0f;
        input.maximum = 2.0f;
        input.step = 0.25f;
        input.flags = flags;
        input.alteredTexturesUID = {3, 5};
        input.enumValues = {{1, "one"}, {2, "two"}};
        return input;
    }

    // A material with a package, a texture and two inputs, as an asset file holds it.
    ProceduralMaterial* MakeFull()
    {
        // The tests rely on these particular values. Width 11 and height 12 differ from each other
        // and from the default 9, so a swap or a skipped field is noticed. Flag 0x40 is a bit that
        // cloning neither sets nor clears, so it has to come through both a round trip and a copy.
        ProceduralMaterial* material = CreateProceduralMaterialFromCode(0, kMemBaseObject);
        material->SetName("Proc");
        material->SetSubstancePackage(NewTestObject<SubstanceArchive>());
        material->SetSize(11, 12);
        material->GetTextures().push_back(NewTestObject<ProceduralTexture>());
        material->GetInputs().push_back(MakeInput("first", 0));
        material->GetInputs().push_back(MakeInput("second", 0x01));
        // back() is the input "second", so only that one gets a texture. "first" keeps a null
        // reference, and the remap test depends on this when it expects an ID of 0 between two
        // real ones.
        material->GetInputs().back().value.texture = NewTestObject<Texture2D>();
        material->SetFlags(0x40);
        return material;
    }

    static std::vector<uint8_t> Write(Object& object) { return SerializedFileBuilder::ObjectBytes(object, 0); }
};

// Compares every field MakeInput fills except flags. Flags are left out because reading changes
// them: an input stored with 0 comes back as 0x08, so equality would fail on a correct round trip.
void ExpectSameInput(const SubstanceInput& expected, const SubstanceInput& actual)
{
    EXPECT_EQ(expected.name, actual.name);
    EXPECT_EQ(expected.group, actual.group);
    EXPECT_EQ(expected.type, actual.type);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected.value.scalar[i], actual.value.scalar[i]);
    EXPECT_EQ(expected.value.texture, actual.value.texture);
    EXPECT_EQ(expected.internalType, actual.internalType);
    EXPECT_EQ(expected.internalIndex, actual.internalIndex);
    EXPECT_EQ(expected.internalIdentifier, actual.internalIdentifier);
    EXPECT_EQ(expected.minimum, actual.minimum);
    EXPECT_EQ(expected.maximum, actual.maximum);
    EXPECT_EQ(expected.step, actual.step);
    EXPECT_EQ(expected.alteredTexturesUID, actual.alteredTexturesUID);
    // The sizes must match before the loop indexes both vectors. ASSERT_EQ returns from this
    // helper only, so the calling test carries on after a mismatch.
    ASSERT_EQ(expected.enumValues.size(), actual.enumValues.size());
    for (size_t i = 0; i < expected.enumValues.size(); ++i)
    {
        EXPECT_EQ(expected.enumValues[i].value, actual.enumValues[i].value);
        EXPECT_EQ(expected.enumValues[i].text, actual.enumValues[i].text);
    }
}

// Flattens one level of the tree into (name, type) pairs in stored order. Grandchildren are not
// included, so nested types need a call of their own on the child node.
std::vector<std::pair<std::string, std::string>> Children(const TypeTree& node)
{
    std::vector<std::pair<std::string, std::string>> children;
    for (const TypeTree& child : node.m_Children)
        children.emplace_back(child.m_Name, child.m_Type);
    return children;
}
} // namespace

TEST_F(ProceduralMaterialTest, DefaultsAndTypeTree)
{
    // The 4 passed here does not appear in GetFlags, which still starts at 0. Size and update rate
    // start at 9 by 9 and 42.
    ProceduralMaterial* material = CreateProceduralMaterialFromCode(4, kMemBaseObject);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(185, material->GetClassID());
    EXPECT_TRUE(material->IsDerivedFrom(Tovak::Material::GetClassIDStatic()));
    EXPECT_EQ(9, material->GetWidth());
    EXPECT_EQ(9, material->GetHeight());
    EXPECT_EQ(42, material->GetAnimationUpdateRate());
    EXPECT_EQ(0u, material->GetFlags());
    EXPECT_TRUE(material->GetSubstancePackage().IsNull());
    EXPECT_FALSE(ProceduralMaterial::IsProcessingSupported());
    EXPECT_LT(material->GetInstanceID(), 0) << "made by code: a run-time instance ID";

    TypeTree tree;
    // The transfer fills the tree while the material walks its fields, so the tree has to be
    // complete before any lookup below. Pointers returned by FindChildByPath are used while the
    // tree is alive.
    TypeTreeTransfer typeTree(tree, 0, material, static_cast<int>(sizeof(ProceduralMaterial)));
    material->TransferTypeTree(typeTree);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("ProceduralMaterial", tree.m_Type);
    const std::vector<std::pair<std::string, std::string>> fields = Children(tree);
    // The inherited fields precede these, so the procedural ones are taken from the back: seven
    // entries, matching the list below. Adding a field to the class means changing both the count
    // and the list, otherwise the window shifts and the comparison fails.
    const std::vector<std::pair<std::string, std::string>> own(fields.end() - 7, fields.end());
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"m_SubstancePackage", "PPtr<SubstanceArchive>"},
                  {"m_Width", "int"},
                  {"m_Height", "int"},
                  {"m_Textures", "vector"},
                  {"m_Inputs", "vector"},
                  {"m_Flags", "unsigned int"},
                  {"m_AnimationUpdateRate", "int"},
              }),
              own);
    EXPECT_EQ("m_Name", fields.front().first) << "the material's own fields come first";
    EXPECT_EQ("PPtr<ProceduralTexture>", TypeTree::FindChildByPath(tree, "m_Textures.Array.data")->m_Type);
    const TypeTree* input = TypeTree::FindChildByPath(tree, "m_Inputs.Array.data");
    ASSERT_NE(nullptr, input);
    EXPECT_EQ("SubstanceInput", input->m_Type);
    // Order matters as much as names and types, because the vectors are compared element by
    // element. Moving a field in the transfer function fails here even if each name is still
    // present.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"name", "string"},
                  {"group", "string"},
                  {"type", "int"},
                  {"value", "SubstanceValue"},
                  {"internalType", "int"},
                  {"internalIndex", "unsigned int"},
                  {"internalIdentifier", "unsigned int"},
                  {"minimum", "float"},
                  {"maximum", "float"},
                  {"step", "float"},
                  {"flags", "unsigned int"},
                  {"alteredTexturesUID", "set"},
                  {"enumValues", "vector"},
              }),
              Children(*input));
    // The four scalars are separate named children, not an array node, so there is no "Array.data"
    // level below value as there is for m_Inputs or enumValues.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"scalar[0]", "float"},
                  {"scalar[1]", "float"},
                  {"scalar[2]", "float"},
                  {"scalar[3]", "float"},
                  {"texture", "PPtr<Texture2D>"},
              }),
              Children(*TypeTree::FindChildByPath(tree, "m_Inputs.Array.data.value")));
    // A set has the same Array.data shape as a vector; only the type name of the outer node tells
    // them apart.
    EXPECT_EQ("unsigned int", TypeTree::FindChildByPath(tree, "m_Inputs.Array.data.alteredTexturesUID.Array.data")->m_Type);
    const TypeTree* item = TypeTree::FindChildByPath(tree, "m_Inputs.Array.data.enumValues.Array.data");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ("SubstanceEnumItem", item->m_Type);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"value", "int"}, {"text", "string"}}),
              Children(*item));
}

TEST_F(ProceduralMaterialTest, WrittenFileReadsBackEqualWithInputFlagsForced)
{
    ProceduralMaterial* material = MakeFull();
    const std::vector<uint8_t> bytes = Write(*material);

    ProceduralMaterial* loaded = NewTestObject<ProceduralMaterial>();
    // ReadObject's result must equal the full size: a smaller number would mean that trailing
    // fields were left unread, even if the values checked below happened to match.
    EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes));
    loaded->AfterLoad(0);
    EXPECT_STREQ("Proc", loaded->GetName());
    EXPECT_EQ(material->GetShaderInstanceID(), loaded->GetShaderInstanceID());
    EXPECT_EQ(material->GetSubstancePackage(), loaded->GetSubstancePackage());
    EXPECT_EQ(11, loaded->GetWidth());
    EXPECT_EQ(12, loaded->GetHeight());
    // References come back equal to the source's, so the loaded material refers to the same
    // textures and archive and not to duplicates.
    EXPECT_EQ(material->GetTextures(), loaded->GetTextures());
    EXPECT_EQ(0x40u, loaded->GetFlags());
    EXPECT_EQ(42, loaded->GetAnimationUpdateRate());
    // Stops the test here if the count is wrong, since the loop below indexes both inputs.
    ASSERT_EQ(2u, loaded->GetInputs().size());
    for (size_t i = 0; i < 2; ++i)
        ExpectSameInput(material->GetInputs()[i], loaded->GetInputs()[i]);

    // Every read sets 0x08 and clears 0x04 of an input's flags.
    const std::pair<unsigned int, unsigned int> flagCases[] = {{0x04, 0x08}, {0x01, 0x09}, {0x0C, 0x08}, {0, 0x08}};
    for (const auto& [stored, read] : flagCases)
    {
        // Only the first input changes, and the whole material is written and read again into the
        // same object. AfterLoad is not called, so the flag change has to be in place as soon as
        // the read ends. For example, 0x01 gains 0x08 and reads as 0x09, while 0x0C loses 0x04 and
        // reads as 0x08.
        material->GetInputs()[0].flags = stored;
        ReadObject(*loaded, Write(*material));
        EXPECT_EQ(read, loaded->GetInputs()[0].flags) << stored;
    }
}

TEST_F(ProceduralMaterialTest, AlteredTextureSetReadsEmptiedSortedAndUnique)
{
    // Count 3, then 5, 3, 5, into a set that held something before.
    std::set<unsigned int> set = {9};
    const ByteVector stream = BytesOf<uint32_t>({3, 5, 3, 5});
    // All 16 bytes are consumed, the count and three elements, although the duplicate 5 adds
    // nothing to the set. The earlier 9 must be gone, and writing back gives a count of 2 followed
    // by 3 and 5.
    EXPECT_EQ(stream.size(), ReadField(stream, set));
    EXPECT_EQ((std::set<unsigned int>{3, 5}), set);
    EXPECT_EQ(BytesOf<uint32_t>({2, 3, 5}), WriteField(set));

    std::set<unsigned int> empty = {1, 2};
    // A count of zero still has to clear the old contents.
    ReadField(BytesOf<uint32_t>({0}), empty);
    EXPECT_TRUE(empty.empty());
}

TEST_F(ProceduralMaterialTest, CloneFlagsAndCopiedFields)
{
    // Each pair is source flags and clone flags. Cloning clears 0x22 and sets 0x88: 0xFF without
    // 0x22 is 0xDD, which already holds 0x88, and 0x22 drops to 0 and becomes 0x88. Bits above the
    // low byte are kept, so 0x100 gives 0x188.
    const std::pair<unsigned int, unsigned int> cases[] = {{0x00, 0x88}, {0xFF, 0xDD}, {0x22, 0x88}, {0x100, 0x188}};
    ProceduralMaterial* source = MakeFull();
    for (const auto& [flags, cloned] : cases)
    {
        source->SetFlags(flags);
        ProceduralMaterial* copy = ProceduralMaterial::Clone(*source);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(cloned, copy->GetFlags()) << flags;
        EXPECT_EQ(source->GetSubstancePackage(), copy->GetSubstancePackage());
        EXPECT_EQ(11, copy->GetWidth());
        EXPECT_EQ(12, copy->GetHeight());
        EXPECT_EQ(source->GetTextures(), copy->GetTextures());
        EXPECT_EQ(2u, copy->GetInputs().size());
        EXPECT_EQ(42, copy->GetAnimationUpdateRate());
        DestroySingleObject(copy);
    }
}

TEST_F(ProceduralMaterialTest, RendererInstanceIsAProceduralCopyWithDeepCopiedInputs)
{
    ProceduralMaterial* shared = MakeFull();
    shared->SetShader(MakeShader("Shader \"Plain\" { SubShader { Pass { } } }"));
    Object* renderer = NewTestObject<TestConcreteThing>();

    Tovak::Material* instance = Tovak::Material::GetInstantiated(shared, renderer, true);
    ASSERT_NE(nullptr, instance);
    ASSERT_NE(shared, instance);
    // The class ID check guards the static_cast below; a plain material cast to ProceduralMaterial
    // would make each later access undefined.
    ASSERT_EQ(185, instance->GetClassID());
    auto* copy = static_cast<ProceduralMaterial*>(instance);
    EXPECT_STREQ("Proc (Instance)", copy->GetName());
    EXPECT_EQ(renderer->GetInstanceID(), copy->GetOwner());
    EXPECT_EQ(shared->GetShaderInstanceID(), copy->GetShaderInstanceID());
    // Follows the same flag rule as Clone: the 0x40 from MakeFull plus 0x88 is 0xC8.
    EXPECT_EQ(0xC8u, copy->GetFlags());
    EXPECT_EQ(shared->GetTextures(), copy->GetTextures());
    EXPECT_EQ(shared->GetSubstancePackage(), copy->GetSubstancePackage());

    // A reference into the copy, so the edits below land in the copy itself. They touch a string,
    // a set and a string inside a vector element; if any of these were shared, the original
    // checked afterwards would change too.
    SubstanceInput& copied = copy->GetInputs()[0];
    copied.name = "renamed";
    copied.alteredTexturesUID.insert(99);
    copied.enumValues[0].text = "changed";
    const SubstanceInput& original = shared->GetInputs()[0];
    EXPECT_EQ("first", original.name);
    EXPECT_EQ((std::set<unsigned int>{3, 5}), original.alteredTexturesUID);
    EXPECT_EQ("one", original.enumValues[0].text);
    DestroySingleObject(renderer);
}

TEST_F(ProceduralMaterialTest, RemapVisitsPackageTexturesAndInputTextures)
{
    ProceduralMaterial* material = MakeFull();
    const int package = material->GetSubstancePackage().GetInstanceID();
    const int texture = material->GetTextures()[0].GetInstanceID();
    const int image = material->GetInputs()[1].value.texture.GetInstanceID();

    // Records each ID it is asked about and answers with that ID plus 2, leaving 0 as 0 so that
    // null references stay null. A fresh instance is used for each pass, which keeps the recorded
    // lists apart.
    struct Shifting : GenerateIDFunctor
    {
        std::vector<int> seen;
        int GenerateInstanceID(int instanceID, int) override
        {
            seen.push_back(instanceID);
            return instanceID == 0 ? 0 : instanceID + 2;
        }
    };
    Shifting looking;
    // With false the functor is still asked about each reference, but its answers are dropped, so
    // the material keeps its IDs.
    RemapTransfer readOnly(looking, false);
    material->TransferRemap(readOnly);
    // The inherited part is visited first, so the last four entries are the procedural ones:
    // package, texture, then the texture of each input in order, with 0 for "first".
    const std::vector<int> own(looking.seen.end() - 4, looking.seen.end());
    EXPECT_EQ((std::vector<int>{package, texture, 0, image}), own) << "after the material's shader";
    EXPECT_EQ(package, material->GetSubstancePackage().GetInstanceID());

    Shifting writing;
    // With true the answers are stored. Only the IDs are compared afterwards, so nothing needs to
    // exist under the shifted ones.
    RemapTransfer writeBack(writing, true);
    material->TransferRemap(writeBack);
    EXPECT_EQ(package + 2, material->GetSubstancePackage().GetInstanceID());
    EXPECT_EQ(texture + 2, material->GetTextures()[0].GetInstanceID());
    EXPECT_EQ(0, material->GetInputs()[0].value.texture.GetInstanceID());
    EXPECT_EQ(image + 2, material->GetInputs()[1].value.texture.GetInstanceID());
}
