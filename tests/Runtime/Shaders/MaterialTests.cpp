// Materials: the sheet built from shader defaults and saved values, setters, colour space,
// queues, instancing, passes and the stored form.
#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using Tovak::Material;

namespace
{
// A texture object of fixed size and identity.
class TestTextureObject : public Texture
{
    // The class ID 290 lies under the 300 that SetUp registers as the maximum; a higher ID here
    // needs a higher maximum there.
    DECLARE_OBJECT_CLASS(TestTextureObject, Texture, 290)
public:
    // The fixed texture ID 7 lets a test recognise this texture in the sheet, where the binding is
    // known by ID and not by object.
    TestTextureObject(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) { SetTextureID(7); }
    int GetDimension() const override { return 2; }
    int GetDataWidth() const override { return 4; }
    int GetDataHeight() const override { return 4; }
    bool HasMipMap() const override { return false; }
    bool ExtractImage(ImageReference&) override { return false; }
    void ReloadToDevice() override {}
};

void RegisterTestTextureObjectClass()
{
    RegisterClassAfterBase<TestTextureObject>(&RegisterTextureClass, false);
}

// The expectations below depend on these values: "Geometry+10" gives queue 2010, two Pass blocks
// give a pass count of 2, and the first pass reads _MainTex and _Color. _Color is declared as
// Color and _Tint as Vector, which decides whether linear colour space converts them.
const char kMaterialTexturedText[] = "Shader \"Textured\" { Properties {\n"
                             " _Color (\"Main Color\", Color) = (0.5,0.5,0.5,1)\n"
                             " _Tint (\"Tint\", Vector) = (1,2,3,4)\n"
                             " _Shininess (\"Shininess\", Range(0.01, 1)) = 0.7\n"
                             " _MainTex (\"Base\", 2D) = \"white\" {}\n"
                             "} SubShader { Tags { \"Queue\" = \"Geometry+10\" \"RenderType\" = \"Opaque\" }"
                             " Pass { SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } }"
                             " Pass { } } }";

class MaterialTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        // Class registration outlasts a single test, so only the first test to run registers the
        // class; the later ones find it present.
        if (!Object::IsClassRegistered(TestTextureObject::GetClassIDStatic()))
        {
            RegisterMaximumClassID(300);
            RegisterClassCallbacks(TestTextureObject::GetClassIDStatic(), &RegisterTestTextureObjectClass, nullptr,
                                   nullptr);
            // Initialising the classes has to follow the callback registration, because only
            // registered callbacks can be run by it.
            Object::InitializeAllClasses();
        }
        // Pins the colour space in which the sheet holds colours as given. Tests that compare raw
        // sheet values rely on it, and the linear test switches to 1 itself.
        SetActiveColorSpace(0);
    }
    void TearDown() override
    {
        // The colour space is global, so it is put back here before another test can see it. The
        // textures of this fixture also go before the base class tears down what it set up.
        SetActiveColorSpace(-1);
        DestroyAllOfClass(TestTextureObject::GetClassIDStatic());
        ShaderAssetTest::TearDown();
    }
    // Each call parses the text into a new shader, so two materials made this way share no shader
    // object.
    Material* Textured()
    {
        Shader* shader = MakeShader(kMaterialTexturedText);
        return Material::CreateMaterialFromShader(shader, 0);
    }
    // Both helpers go through the object's stored form, so a test can change the bytes between
    // writing and reading.
    static std::vector<uint8_t> Write(Object& object) { return SerializedFileBuilder::ObjectBytes(object, 0); }
    static void Read(Object& object, const std::vector<uint8_t>& bytes) { ReadObject(object, bytes); }
};
} // namespace

TEST_F(MaterialTest, CreatedFromShaderDefaults)
{
    Material* material = Textured();
    EXPECT_STREQ("Textured", material->GetName());
    // The Geometry queue is 2000, and the "+10" of the tag makes 2010. It comes from the shader,
    // so it doesn't count as a custom queue.
    EXPECT_EQ(2010, material->GetActualRenderQueue());
    EXPECT_FALSE(material->HasCustomRenderQueue());
    EXPECT_EQ(2, material->GetPassCount());
    EXPECT_TRUE(material->HasProperty(Name("_Shininess")));
    EXPECT_FALSE(material->HasProperty(Name("_Missing")));
    EXPECT_FLOAT_EQ(0.7f, material->GetFloat(Name("_Shininess")));
    // Reading an unknown name is not an error: a float answers 0, a colour answers all zeros and a
    // matrix answers identity.
    EXPECT_EQ(0.0f, material->GetFloat(Name("_Missing")));
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), material->GetColor(Name("_Missing")));
    const Matrix4x4f missing = material->GetMatrix(Name("_Missing"));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Matrix4x4f::identity[i], missing[i]) << i;
    EXPECT_EQ("Opaque", material->GetTag("RenderType", false, "none"));
    // The third argument is the answer for a tag the shader doesn't have.
    EXPECT_EQ("none", material->GetTag("Unknown", false, "none"));

    // The saved maps hold the defaults, without the texture companions.
    const Tovak::SavedProperties& saved = material->GetSavedProperties();
    EXPECT_EQ(1u, saved.floats.count(Name("_Shininess")));
    EXPECT_EQ(1u, saved.colors.count(Name("_Color")));
    EXPECT_EQ(1u, saved.colors.count(Name("_Tint")));
    // The _ST and _TexelSize vectors go with a texture and are derived from it, so saving them as
    // colours would store the same facts twice.
    EXPECT_EQ(0u, saved.colors.count(Name("_MainTex_ST")));
    EXPECT_EQ(0u, saved.colors.count(Name("_MainTex_TexelSize")));
    ASSERT_EQ(1u, saved.texEnvs.count(Name("_MainTex")));
    const Tovak::SavedTexEnv& env = saved.texEnvs.at(Name("_MainTex"));
    EXPECT_EQ(Vector2f(1, 1), env.scale);
    EXPECT_EQ(Vector2f(0, 0), env.offset);
    // The default "white" is not saved as a texture reference. The entry exists with ID 0, which
    // means that no texture was assigned.
    EXPECT_EQ(0, env.texture.GetInstanceID());
    // The expected size is computed from the sheet and not written as a number, so the test holds
    // when the sheet's contents grow.
    EXPECT_EQ(Material::kBaseRuntimeMemorySize + material->GetProperties().GetMemorySize(),
              material->GetRuntimeMemorySize());
}

TEST_F(MaterialTest, NewShaderPropertiesFromAPlacedTextureDefault)
{
    Shader* shader = MakeShader(kMaterialTexturedText);
    // Works on a copy, because adding _Detail to the shader's own default sheet would change it
    // for every material of that shader.
    ShaderLang::PropertySheet defaults(*shader->GetShaderLangShader()->GetDefaultProperties());
    Matrix4x4f placed;
    // The matrix is stored by columns: elements 0 and 5 are the x and y scale on the diagonal, and
    // 12 and 13 are the x and y translation.
    placed[0] = 2.0f;
    placed[5] = 3.0f;
    placed[12] = 0.25f;
    placed[13] = 0.5f;
    defaults.GetOrCreateTexEntry(Name("_Detail")).texEnv->SetMatrix(placed.m_Data);
    Material* material = Material::CreateMaterialFromShader(shader, 0);
    // Writes past the setters into the saved map. The value 0.1 differs from the shader's default
    // of 0.7, so an overwrite by the call below would show.
    material->GetSavedProperties().floats[Name("_Shininess")] = 0.1f;
    material->AddNewShaderProperties(defaults);
    const Tovak::SavedTexEnv& detail = material->GetSavedProperties().texEnvs.at(Name("_Detail"));
    // The placement is taken back out of the matrix: scale (2, 3) from the diagonal and offset
    // (0.25, 0.5) from the translation.
    EXPECT_EQ(Vector2f(2, 3), detail.scale);
    EXPECT_EQ(Vector2f(0.25f, 0.5f), detail.offset);
    // Present names are never overwritten.
    EXPECT_EQ(0.1f, material->GetSavedProperties().floats.at(Name("_Shininess")));
}

TEST_F(MaterialTest, SettersUpdateSavedValuesOnlyForSavedNames)
{
    Material* material = Textured();
    material->SetFloat(Name("_Shininess"), 0.25f);
    // The sheet takes a value under any name, while the saved maps are only updated where the name
    // is already present. This value can therefore be read back, but it won't survive being
    // stored.
    material->SetFloat(Name("_Unsaved"), 5.0f);
    EXPECT_EQ(0.25f, material->GetSavedProperties().floats.at(Name("_Shininess")));
    EXPECT_EQ(0u, material->GetSavedProperties().floats.count(Name("_Unsaved")));
    EXPECT_EQ(5.0f, material->GetFloat(Name("_Unsaved")));

    // Component 1 is green. One component can be changed without the caller reading the colour
    // first, and both the saved colour and the sheet must follow.
    material->SetColorComponent(Name("_Color"), 1, 0.75f);
    EXPECT_EQ(0.75f, material->GetSavedProperties().colors.at(Name("_Color")).g);
    EXPECT_EQ(0.75f, material->GetColor(Name("_Color")).g);

    material->SetTextureScale(Name("_MainTex"), 2.0f, 4.0f);
    material->SetTextureOffset(Name("_MainTex"), 0.5f, 0.25f);
    // Components continue past scale and offset: index 4 is the x of the pivot, as the two pivot
    // checks below show.
    material->SetTexEnvComponent(Name("_MainTex"), 4, 0.125f);
    const Tovak::SavedTexEnv& env = material->GetSavedProperties().texEnvs.at(Name("_MainTex"));
    EXPECT_EQ(Vector2f(2, 4), env.scale);
    EXPECT_EQ(Vector2f(0.5f, 0.25f), env.offset);
    EXPECT_EQ(0.125f, env.pivot.x);
    EXPECT_EQ(Vector2f(2, 4), material->GetTextureScale(Name("_MainTex")));
    EXPECT_EQ(Vector2f(0.5f, 0.25f), material->GetTextureOffset(Name("_MainTex")));
    EXPECT_EQ(0.125f, material->GetTexturePivot(Name("_MainTex")).x);
    // A texture name that isn't known answers the neutral scale of one, so that coordinates
    // multiplied by it stay unchanged.
    EXPECT_EQ(Vector2f(1, 1), material->GetTextureScale(Name("_None")));

    Matrix4x4f matrix;
    matrix[3] = 9.0f;
    // Matrices have no saved map among those used here, so only the sheet can answer for _M.
    material->SetMatrix(Name("_M"), matrix);
    EXPECT_EQ(9.0f, material->GetMatrix(Name("_M"))[3]);
}

TEST_F(MaterialTest, TexturesFromTheSavedEnvironmentOnly)
{
    Material* material = Textured();
    TestTextureObject* texture = NewTestObject<TestTextureObject>();
    material->SetTexture(Name("_MainTex"), texture);
    EXPECT_EQ(texture, material->GetTexture(Name("_MainTex")));
    EXPECT_EQ(texture->GetInstanceID(), material->GetSavedProperties().texEnvs.at(Name("_MainTex")).texture.GetInstanceID());
    // The sheet binds by texture ID, so this checks for the 7 set by the test texture's
    // constructor, while the saved entry is checked by instance ID.
    EXPECT_EQ(7u, material->GetProperties().FindTexEnv(Name("_MainTex"))->GetBoundTextureID());

    material->SetTexture(Name("_SheetOnly"), texture);
    // _SheetOnly has no saved entry, since the shader doesn't declare it. GetTexture answers from
    // the saved entries and so gives null, although the sheet did get an entry for the name.
    EXPECT_EQ(nullptr, material->GetTexture(Name("_SheetOnly")));
    EXPECT_NE(nullptr, material->GetProperties().FindTexEnv(Name("_SheetOnly")));
}

TEST_F(MaterialTest, LinearColorSpaceConvertsTheSheetOnly)
{
    // Has to come before the material is made, so that its sheet is filled from the shader's
    // defaults under linear space.
    SetActiveColorSpace(1);
    Material* material = Textured();
    // The default from the text is taken as a gamma colour.
    EXPECT_NEAR(GammaToLinearSpace(0.5f), material->GetProperties().FindVector(Name("_Color"))->x, 1e-6f);
    // GetColor converts the sheet's linear value back, so callers see gamma values in both colour
    // spaces. The way there and back costs some precision, hence the tolerance.
    EXPECT_NEAR(0.5f, material->GetColor(Name("_Color")).r, 1e-5f);

    const ColorRGBAf given(0.2f, 0.4f, 0.8f, 0.3f);
    material->SetColor(Name("_Color"), given);
    // The saved colour is compared exactly: it is kept as given and is never the result of a
    // conversion. Saving the linear value would make a stored material depend on the active colour
    // space.
    EXPECT_EQ(given, material->GetSavedProperties().colors.at(Name("_Color")));
    const Vector4f* stored = material->GetProperties().FindVector(Name("_Color"));
    EXPECT_NEAR(GammaToLinearSpace(0.4f), stored->y, 1e-6f);
    // Alpha is not a light intensity and skips the conversion, so 0.3 must come through exactly,
    // here and when read back.
    EXPECT_EQ(0.3f, stored->w);
    const ColorRGBAf back = material->GetColor(Name("_Color"));
    EXPECT_NEAR(given.r, back.r, 1e-5f);
    EXPECT_NEAR(given.g, back.g, 1e-5f);
    EXPECT_NEAR(given.b, back.b, 1e-5f);
    EXPECT_EQ(given.a, back.a);

    // Vectors that are not colours stay as given.
    material->SetColor(Name("_Tint"), given);
    // The type declared in the shader decides, not the setter used: _Tint is a Vector, so 0.2 is
    // stored unconverted even through SetColor.
    EXPECT_EQ(0.2f, material->GetProperties().FindVector(Name("_Tint"))->x);
    // Setting one component follows the same rule as setting the whole colour: red is converted,
    // while component 3, the alpha, is stored as 0.5.
    material->SetColorComponent(Name("_Color"), 0, 0.5f);
    EXPECT_NEAR(GammaToLinearSpace(0.5f), material->GetProperties().FindVector(Name("_Color"))->x, 1e-6f);
    material->SetColorComponent(Name("_Color"), 3, 0.5f);
    EXPECT_EQ(0.5f, material->GetProperties().FindVector(Name("_Color"))->w);
}

TEST_F(MaterialTest, QueuesAcrossShaderChanges)
{
    Material* material = Textured();
    Shader* transparent = MakeShader("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }");
    // Without a custom queue the material follows its shader, so 2010 becomes the 3000 of
    // Transparent.
    material->SetShader(transparent);
    EXPECT_EQ(3000, material->GetActualRenderQueue());
    EXPECT_FALSE(material->HasCustomRenderQueue());

    // The value is the same as the shader's own queue. It must still count as custom, so comparing
    // the two numbers can't be how the material tells them apart.
    material->SetCustomRenderQueue(3000);
    Shader* overlay = MakeShader("Shader \"O\" { SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { } } }");
    material->SetShader(overlay);
    material->SetShader(transparent);
    EXPECT_EQ(3000, material->GetActualRenderQueue());
    // The queue would be 3000 here even if the custom value had been lost, since the transparent
    // shader is back. It is this flag that shows the setting lasted through both shader changes.
    EXPECT_TRUE(material->HasCustomRenderQueue());

    Material* fresh = NewTestObject<Material>();
    // A material that never had a shader assigned still needs a place in the draw order and
    // answers the Geometry queue.
    EXPECT_EQ(2000, fresh->GetActualRenderQueue());
}

// The render loop sorts a material into the opaque or the transparent pass by its queue before
// any pass of it was set: a loaded material must already answer its shader's queue then.
TEST_F(MaterialTest, ALoadedMaterialAnswersItsShadersQueueBeforeItsFirstPass)
{
    Material* material = Textured();
    // The queue of 3000 differs from the 2000 of a fresh material, so an answer that ignores the
    // loaded shader would fail.
    material->SetShader(MakeShader("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }"));
    const std::vector<uint8_t> bytes = Write(*material);
    Material* loaded = NewTestObject<Material>();
    Read(*loaded, bytes);
    loaded->AfterLoad(0);
    // Guards the point of the test: with a sheet already built, the queue below could have been
    // worked out along the way.
    ASSERT_FALSE(loaded->HasPropertySheet());
    EXPECT_EQ(3000, loaded->GetActualRenderQueue());
    EXPECT_FALSE(loaded->HasCustomRenderQueue());
}

TEST_F(MaterialTest, SetShaderNoneKeepsTheOldSheet)
{
    Material* material = Textured();
    material->SetFloat(Name("_Shininess"), 0.3f);
    // Keeps the address to prove that the sheet is the same object afterwards and not one rebuilt
    // with equal values.
    const ShaderLang::PropertySheet* sheet = &material->GetProperties();
    material->SetShader(nullptr);
    // GetShader falls back to the default shader, while the stored reference stays 0. Code that
    // must know whether a shader was assigned has to ask for the ID.
    EXPECT_EQ(Shader::GetDefault(), material->GetShader());
    EXPECT_EQ(0, material->GetShaderInstanceID());
    EXPECT_EQ(sheet, &material->GetProperties());
    EXPECT_EQ(0.3f, material->GetFloat(Name("_Shininess")));
    EXPECT_EQ(2000, material->GetActualRenderQueue());
    // With no shader assigned, the material is no longer counted among a shader's users; assigning
    // one makes it a user again, as the next test shows.
    EXPECT_FALSE(material->IsShaderUser());
}

TEST_F(MaterialTest, SetShaderAddsNewNamesAndKeepsSavedValues)
{
    Material* material = Textured();
    material->SetFloat(Name("_Shininess"), 0.3f);
    // _Shininess exists in both shaders with different defaults, and _Extra only in this one, so
    // kept and added values can be told apart.
    Shader* other = MakeShader("Shader \"Other\" { Properties { _Shininess (\"s\", Float) = 0.9 _Extra (\"e\", Float) = 2 "
                               "} SubShader { Pass { } } }");
    material->SetShader(other);
    // The saved 0.3 wins over the new default of 0.9, while _Extra had no saved value and takes
    // its default of 2.
    EXPECT_EQ(0.3f, material->GetFloat(Name("_Shininess")));
    EXPECT_EQ(2.0f, material->GetFloat(Name("_Extra")));
    // Names the new shader lacks stay saved but are not in the sheet.
    EXPECT_EQ(1u, material->GetSavedProperties().colors.count(Name("_Color")));
    // The saved colour stays for a later return to a shader that has it, but the sheet is rebuilt
    // from the names the current shader declares.
    EXPECT_FALSE(material->HasProperty(Name("_Color")));
    EXPECT_TRUE(material->IsShaderUser());
}

TEST_F(MaterialTest, RoundTripDropsUnsavedValues)
{
    Material* material = Textured();
    TestTextureObject* texture = NewTestObject<TestTextureObject>();
    material->SetFloat(Name("_Shininess"), 0.25f);
    // Reaches the sheet but not the saved maps, and only the saved maps are written, so it reads
    // as 0 after loading.
    material->SetFloat(Name("_Unsaved"), 5.0f);
    material->SetTexture(Name("_MainTex"), texture);
    material->SetTextureScale(Name("_MainTex"), 2.0f, 2.0f);
    // Rotation is held in the saved entry but is not part of the stored form, so it comes back as
    // 0 below.
    material->SetTextureRotation(Name("_MainTex"), 45.0f);
    material->SetName("Mat");
    const std::vector<uint8_t> bytes = Write(*material);

    Material* loaded = NewTestObject<Material>();
    Read(*loaded, bytes);
    loaded->AfterLoad(0);
    EXPECT_STREQ("Mat", loaded->GetName());
    EXPECT_EQ(material->GetShaderInstanceID(), loaded->GetShaderInstanceID());
    // Loading alone builds no sheet. This has to be checked before the reads that follow, which
    // may need one.
    EXPECT_FALSE(loaded->HasPropertySheet());
    EXPECT_EQ(0.25f, loaded->GetFloat(Name("_Shininess")));
    EXPECT_EQ(0.0f, loaded->GetFloat(Name("_Unsaved")));
    EXPECT_EQ(texture, loaded->GetTexture(Name("_MainTex")));
    const Tovak::SavedTexEnv& env = loaded->GetSavedProperties().texEnvs.at(Name("_MainTex"));
    EXPECT_EQ(Vector2f(2, 2), env.scale);
    EXPECT_EQ(0.0f, env.rotation);
    EXPECT_EQ(Vector2f(2, 2), loaded->GetTextureScale(Name("_MainTex")));
    // Writing the loaded material gives the same bytes, so what was dropped the first time leaves
    // no trace and nothing else is lost or reordered.
    EXPECT_EQ(bytes, Write(*loaded));
}

TEST_F(MaterialTest, RepeatedNameKeepsTheFirstPair)
{
    Material* material = Textured();
    Tovak::SavedProperties& saved = material->GetSavedProperties();
    // With every other saved value gone, the pattern searched for below can only match the float
    // name that is meant.
    saved.texEnvs.clear();
    saved.colors.clear();
    saved.floats.clear();
    saved.floats[Name("_A")] = 1.0f;
    saved.floats[Name("_B")] = 2.0f;
    std::vector<uint8_t> bytes = Write(*material);
    // Rename "_B" to "_A" in the stream: the same name twice.
    const std::string from = std::string("\x02\0\0\0_B", 6);
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(bytes.end(), at);
    // Index 5 is the last character, after the four length bytes and the underscore. The length
    // stays 2, so the rest of the stream still lines up.
    at[5] = 'A';
    Material* loaded = NewTestObject<Material>();
    Read(*loaded, bytes);
    ASSERT_EQ(1u, loaded->GetSavedProperties().floats.size());
    // The pair with 2.0 comes second under the same name and is dropped. Assigning each pair as it
    // is read would leave 2.0 here instead.
    EXPECT_EQ(1.0f, loaded->GetSavedProperties().floats.at(Name("_A")));
}

TEST_F(MaterialTest, TypeTreeAndRemap)
{
    Material* material = Textured();
    TestTextureObject* texture = NewTestObject<TestTextureObject>();
    material->SetTexture(Name("_MainTex"), texture);

    TypeTree tree;
    TypeTreeTransfer typeTree(tree, 0, material, static_cast<int>(sizeof(Material)));
    // Describes the stored layout without writing values, so names, types and versions here are
    // what readers of older data are matched against.
    material->TransferTypeTree(typeTree);
    EXPECT_EQ("Material", tree.m_Type);
    EXPECT_EQ(3, tree.m_Version);
    const TypeTree* saved = TypeTree::FindChildByPath(tree, "m_SavedProperties");
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ("TovakPropertySheet", saved->m_Type);
    EXPECT_EQ(2, saved->m_Version);
    // A map is laid out as an array of pairs: "Array.data" is one pair, "first" its key and
    // "second" its value.
    const TypeTree* env = TypeTree::FindChildByPath(tree, "m_SavedProperties.m_TexEnvs.Array.data.second");
    ASSERT_NE(nullptr, env);
    EXPECT_EQ("TovakTexEnv", env->m_Type);
    std::vector<std::string> names;
    for (const TypeTree& child : env->m_Children)
        names.push_back(child.m_Name);
    // The order of these children is the order of the stored bytes. Rotation and pivot are
    // missing, which is why the round trip loses them.
    EXPECT_EQ((std::vector<std::string>{"m_Texture", "m_Scale", "m_Offset"}), names);
    EXPECT_EQ("PPtr<Texture>", env->m_Children.front().m_Type);
    const TypeTree* key = TypeTree::FindChildByPath(tree, "m_SavedProperties.m_Colors.Array.data.first");
    ASSERT_NE(nullptr, key);
    EXPECT_EQ("FastPropertyName", key->m_Type);
    EXPECT_EQ("ColorRGBA", TypeTree::FindChildByPath(tree, "m_SavedProperties.m_Colors.Array.data.second")->m_Type);

    struct Replacing : GenerateIDFunctor
    {
        std::vector<int> seen;
        int GenerateInstanceID(int instanceID, int) override
        {
            // Records the ID before it is replaced, so the list shows which references were
            // visited and in which order.
            seen.push_back(instanceID);
            // An empty reference must stay empty; shifting 0 by 2 would turn it into a reference
            // to some object.
            return instanceID == 0 ? 0 : instanceID + 2;
        }
    } functor;
    // Taken before the remap, because the call below replaces the ID inside the material.
    const int shaderID = material->GetShaderInstanceID();
    RemapTransfer remap(functor, true);
    material->TransferRemap(remap);
    // The shader comes first and then the saved texture, and each is visited once. A second visit
    // would shift an ID by 4 instead of 2.
    EXPECT_EQ((std::vector<int>{shaderID, texture->GetInstanceID()}), functor.seen);
    EXPECT_EQ(shaderID + 2, material->GetShaderInstanceID());
    EXPECT_EQ(texture->GetInstanceID() + 2,
              material->GetSavedProperties().texEnvs.at(Name("_MainTex")).texture.GetInstanceID());
}

TEST_F(MaterialTest, InstantiatedOncePerOwner)
{
    Material* shared = Textured();
    shared->SetName("Shared");
    shared->SetCustomRenderQueue(2500);
    shared->SetFloat(Name("_Shininess"), 0.4f);
    // Any object can play the renderer here, since the instance records its owner by instance ID.
    Object* renderer = NewTestObject<TestConcreteThing>();

    Material* instance = Material::GetInstantiated(shared, renderer, false);
    ASSERT_NE(nullptr, instance);
    ASSERT_NE(shared, instance);
    EXPECT_STREQ("Shared (Instance)", instance->GetName());
    EXPECT_EQ(renderer->GetInstanceID(), instance->GetOwner());
    EXPECT_EQ(shared->GetRenderQueue(), instance->GetRenderQueue());
    EXPECT_EQ(0.4f, instance->GetFloat(Name("_Shininess")));
    // Sharing the sheet would let a change to the instance reach every user of the shared
    // material. The copied sheet must also name the instance as its owner, not the material it
    // came from.
    EXPECT_NE(&shared->GetProperties(), &instance->GetProperties());
    EXPECT_EQ(instance, instance->GetProperties().GetOwner());
    EXPECT_TRUE(instance->IsShaderUser());

    // Passing in what is already this renderer's instance gives it back. Otherwise each access
    // would make another copy and add one more " (Instance)" to the name.
    EXPECT_EQ(instance, Material::GetInstantiated(instance, renderer, false));
    EXPECT_STREQ("Shared (Instance)", instance->GetName());
    // A shared material with no owner is its own instance for no renderer.
    EXPECT_EQ(shared, Material::GetInstantiated(shared, nullptr, false));
    // Without a material and without the default resources there is nothing to copy.
    EXPECT_EQ(nullptr, Material::GetInstantiated(nullptr, renderer, false));
    DestroySingleObject(renderer);
}

TEST_F(MaterialTest, CopiesAndDefaults)
{
    Material* source = Textured();
    source->SetFloat(Name("_Shininess"), 0.2f);
    Material* copy = Material::CreateCopy(*source, 4);
    EXPECT_EQ(4, copy->GetHideFlags());
    EXPECT_STREQ(source->GetName(), copy->GetName());
    EXPECT_EQ(0.2f, copy->GetFloat(Name("_Shininess")));

    Material* other = Material::CreateMaterialFromText(
        "Shader \"Q\" { Properties { _Shininess (\"s\", Float) = 1 } SubShader { Tags { \"Queue\" = \"Overlay\" } "
        "Pass { } } }",
        0);
    ASSERT_NE(nullptr, other);
    EXPECT_STREQ("Q", other->GetName());
    EXPECT_EQ(4000, other->GetActualRenderQueue());
    // Takes over the values but not the source's shader or queue: 0.2 replaces the default of 1,
    // while the queue stays at 4000 and does not become 2010.
    other->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(0.2f, other->GetFloat(Name("_Shininess")));
    // The sheet's owner must not be copied along with its contents, or it would point to the
    // source material.
    EXPECT_EQ(other, other->GetProperties().GetOwner());
    EXPECT_EQ(4000, other->GetActualRenderQueue());

    Material* defaultMaterial = Material::GetDefaultMaterial();
    ASSERT_NE(nullptr, defaultMaterial);
    // The default material is made once and shared, so changing it in one place would show
    // everywhere.
    EXPECT_EQ(defaultMaterial, Material::GetDefaultMaterial());
    EXPECT_EQ(13, defaultMaterial->GetHideFlags());
    EXPECT_EQ(Shader::GetDefault(), defaultMaterial->GetShader());
}

TEST_F(MaterialTest, SetPassAppliesOnlyExistingPasses)
{
    Material* material = Textured();
    // Clears what making the material sent to the device, so that the counts below belong to
    // SetPass alone.
    m_Device.ClearCalls();
    EXPECT_NE(nullptr, material->SetPass(0, 0));
    EXPECT_GT(m_Device.CountSlot(GfxSlot::SetTextureCombiners), 0);

    m_Device.ClearCalls();
    // The shader has passes 0 and 1. An index past the end, a second index of 3 and a negative
    // index must each give null before anything reaches the device, as the empty call list proves.
    EXPECT_EQ(nullptr, material->SetPass(5, 0));
    EXPECT_EQ(nullptr, material->SetPass(0, 3));
    EXPECT_EQ(nullptr, material->SetPass(-1, 0));
    EXPECT_TRUE(m_Device.GetCalls().empty());

    // A shader whose parse is pending applies nothing either.
    Shader* pending = MakePendingShader("Pending", kMaterialTexturedText);
    material->SetShader(pending);
    m_Device.ClearCalls();
    EXPECT_EQ(nullptr, material->SetPass(0, 0));
    EXPECT_TRUE(m_Device.GetCalls().empty());

    // Another shader's pass with this material's sheet.
    Shader* other = MakeShader("Shader \"Other\" { SubShader { Pass { } } }");
    // Works although the material's own shader is still pending, because the pass comes from the
    // shader handed in.
    EXPECT_NE(nullptr, material->SetPassWithShader(0, other, 0));
    EXPECT_EQ(nullptr, material->SetPassWithShader(0, nullptr, 0));
}

TEST_F(MaterialTest, UnsupportedShaderDrawsMagenta)
{
    // Has to exist before the material is made, since the message counted at the end is logged
    // while the shader is set up or used.
    LogCapture log;
    Material* material = Material::CreateMaterialFromText(
        ("Shader \"Nope\" { SubShader { " + UnsupportedPass("") + " } }").c_str(), 0);
    ASSERT_NE(nullptr, material);
    Shader* shader = material->GetShader();
    ASSERT_NE(nullptr, shader);
    EXPECT_FALSE(shader->IsSupported());
    const ShaderLang::SubShader* subShader = shader->GetShaderLangShader()->GetSubShader(0);
    ASSERT_NE(nullptr, subShader);
    // With no usable subshader left, a replacement takes index 0. Its one stage draws the constant
    // colour (1, 0, 1, 1), which makes the failure visible on screen.
    const ShaderLang::TextureStage& stage = subShader->GetPass(0)->GetTextureStages().at(0);
    EXPECT_TRUE(stage.hasConstantColor);
    EXPECT_EQ(1.0f, stage.constantColor.val[0].val);
    EXPECT_EQ(0.0f, stage.constantColor.val[1].val);
    EXPECT_EQ(1.0f, stage.constantColor.val[2].val);
    EXPECT_EQ(1.0f, stage.constantColor.val[3].val);
    // IsSupported is false, yet the replacement pass can be applied, so objects with this shader
    // are drawn and not skipped.
    EXPECT_NE(nullptr, material->SetPass(0, 0));
    // Exactly once: applying the pass must not log the message again, or it would come back with
    // every draw.
    EXPECT_EQ(1, log.CountInConsole("Unsupported: Nope\n"));
}
