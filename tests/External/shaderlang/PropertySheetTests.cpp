// Property sheets, texture environments and their companions.
#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/ThreadSharedObject.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderLibraryFixture.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

using namespace ShaderLang;

namespace
{
// One mismatch is reported twice: by the texture environment, without a property name, and then by
// the sheet, which adds the name.
const char* const kCubeMismatchTexEnv = "Error assigning 2D texture to cubemap texture property: Dimensions must match";
const char* const kCubeMismatchSheet =
    "Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match";

// A failed ASSERT in a helper returns from the helper alone. A null pointer is therefore reported
// and never read, but the calling test carries on.
void ExpectVector(const Vector4f* actual, float x, float y, float z, float w)
{
    ASSERT_NE(actual, nullptr);
    EXPECT_FLOAT_EQ(actual->x, x);
    EXPECT_FLOAT_EQ(actual->y, y);
    EXPECT_FLOAT_EQ(actual->z, z);
    EXPECT_FLOAT_EQ(actual->w, w);
}

// Treats the texture coordinate as a point with z = 0, so the translation of the matrix takes part
// in the result.
Vector3f Transform(const Matrix4x4f& m, float u, float v)
{
    return m.MultiplyPoint3(Vector3f(u, v, 0.0f));
}

// Counts by walking the texture's list of environments, so it shows whether binding, copying and
// destruction keep that list in step.
int UsersOf(Texture& texture)
{
    int count = 0;
    for (TexEnv* texEnv : texture.GetTexEnvUsers())
    {
        (void)texEnv;
        ++count;
    }
    return count;
}

using PropertySheetTest = ShaderLibraryTest;
} // namespace

TEST_F(PropertySheetTest, NewTextureEntryGetsItsCompanions)
{
    PropertySheet sheet;
    // Set before the texture entry exists, to show that a companion already present keeps its
    // values instead of being reset to 1, 1, 0, 0.
    sheet.SetVector(Name("_BumpMap_ST"), 2.0f, 3.0f, 0.5f, 0.25f);
    sheet.GetOrCreateTexEntry(Name("_MainTex"));
    sheet.GetOrCreateTexEntry(Name("_BumpMap"));
    const PropertySheet::TexEntry& white = sheet.GetOrCreateTexEntry(Name("white"));

    ExpectVector(sheet.FindVector(Name("_MainTex_ST")), 1, 1, 0, 0);
    ExpectVector(sheet.FindVector(Name("_MainTex_TexelSize")), 1, 1, 1, 1);
    // The entry points straight at the vector stored in the sheet. Two more entries were added
    // after this one, so the link has to hold while the sheet grows.
    EXPECT_EQ(sheet.FindTexEntry(Name("_MainTex"))->scaleOffset, sheet.FindVector(Name("_MainTex_ST")));
    ExpectVector(sheet.FindVector(Name("_BumpMap_ST")), 2, 3, 0.5f, 0.25f);

    // white_TexelSize is a built-in parameter name, so its value lives in the device's parameter
    // block and the sheet has no vector for it. white_ST is not built in and stays in the sheet.
    int builtin = -1;
    ASSERT_TRUE(BuiltinShaderParamNames::FindVector("white_TexelSize", builtin));
    EXPECT_EQ(white.texelSizeBuiltin, builtin);
    EXPECT_EQ(PropertySheet::TexelSizeSlot(white), &m_Device.GetBuiltinParamValues().vectors[builtin]);
    EXPECT_EQ(sheet.FindVector(Name("white_TexelSize")), nullptr);
    ExpectVector(sheet.FindVector(Name("white_ST")), 1, 1, 0, 0);

    EXPECT_EQ(sheet.FindTexEnv(Name("_MainTex"))->GetOwner(), &sheet);
    // 132 + 3 vectors of _ST, 2 of _TexelSize = 5 x 20, 3 texture entries x 16.
    EXPECT_EQ(sheet.GetMemorySize(), 132 + 5 * 20 + 3 * 16);
}

TEST_F(PropertySheetTest, SetTextureFillsCompanionsAndFollowsTheTexture)
{
    PropertySheet sheet;
    TestTexture texture(7, 2, 256, 64);
    texture.SetUVScale(0.5f, 0.25f);
    texture.SetMipMapBias(-1.0f);
    // Scale and offset are set before there is a texture, so the entry must be made here and its
    // placement must survive the later SetTexture.
    sheet.SetTextureScale(Name("_MainTex"), 2.0f, 4.0f);
    sheet.SetTextureOffset(Name("_MainTex"), 0.1f, 0.2f);
    sheet.SetTexture(Name("_MainTex"), &texture);

    const TexEnv* texEnv = sheet.FindTexEnv(Name("_MainTex"));
    EXPECT_EQ(texEnv->GetBoundTextureID(), 7u);
    EXPECT_EQ(texEnv->GetTextureID(), 7u);
    EXPECT_EQ(texEnv->GetBoundDimension(), 2);
    EXPECT_FLOAT_EQ(texEnv->GetMipBias(), -1.0f);
    // The scale is multiplied by the texture's UV scale, 2 x 0.5 = 1 and 4 x 0.25 = 1, while the
    // offset passes through unchanged.
    ExpectVector(sheet.FindVector(Name("_MainTex_ST")), 1.0f, 1.0f, 0.1f, 0.2f);
    // The layout is one over width, one over height, width, height.
    ExpectVector(sheet.FindVector(Name("_MainTex_TexelSize")), 1.0f / 256, 1.0f / 64, 256, 64);

    // No sheet call follows these changes: the texture reaches its bound environments through its
    // user list. The property's own scale is kept apart from the product, which is why 2 and 4
    // come back once the UV scale is 1.
    texture.SetUVScale(1.0f, 1.0f);
    texture.SetMipMapBias(0.5f);
    ExpectVector(sheet.FindVector(Name("_MainTex_ST")), 2.0f, 4.0f, 0.1f, 0.2f);
    EXPECT_FLOAT_EQ(texEnv->GetMipBias(), 0.5f);
}

// The global sheet lives for the process while devices come and go under it: a built-in texel
// size is written to the device current at the time, never to the one the entry was made under.
TEST_F(PropertySheetTest, ABuiltinTexelSizeGoesToTheCurrentDevice)
{
    PropertySheet sheet;
    sheet.GetOrCreateTexEntry(Name("white"));
    int builtin = -1;
    ASSERT_TRUE(BuiltinShaderParamNames::FindVector("white_TexelSize", builtin));
    // Copied by value so that later writes to the device's block would show up as a difference.
    const Vector4f before = m_Device.GetBuiltinParamValues().vectors[builtin];

    LibraryGfxDevice replacement;
    SetGfxDevice(&replacement);
    TestTexture texture(5, 2, 32, 8);
    sheet.SetTexture(Name("white"), &texture);
    // The entry was made under the first device, yet 1/32, 1/8, 32, 8 land in the block of the
    // device that is current now.
    ExpectVector(&replacement.GetBuiltinParamValues().vectors[builtin], 1.0f / 32, 1.0f / 8, 32, 8);
    const Vector4f& first = m_Device.GetBuiltinParamValues().vectors[builtin];
    EXPECT_EQ(first.x, before.x);
    EXPECT_EQ(first.z, before.z);

    // Without a device there is nowhere to write, and nothing breaks.
    SetGfxDevice(nullptr);
    sheet.SetTexture(Name("white"), nullptr);
    // The fixture's own device is made current again before its teardown runs.
    SetGfxDevice(&m_Device);
}

TEST_F(PropertySheetTest, SettingNoTextureLeavesTheOldTexturesList)
{
    PropertySheet sheet;
    TestTexture texture(3, 2, 16, 16);
    sheet.SetTexture(Name("_MainTex"), &texture);
    EXPECT_EQ(UsersOf(texture), 1);

    // Binding null takes the environment out of the old texture's list and puts back the neutral
    // values: texture ID 0, dimension 0, scale 1 and a texel size of all ones.
    sheet.SetTexture(Name("_MainTex"), nullptr);
    const TexEnv* texEnv = sheet.FindTexEnv(Name("_MainTex"));
    EXPECT_FALSE(texEnv->IsInTextureList());
    EXPECT_EQ(UsersOf(texture), 0);
    EXPECT_EQ(texEnv->GetTextureID(), 0u);
    EXPECT_EQ(texEnv->GetBoundDimension(), 0);
    ExpectVector(sheet.FindVector(Name("_MainTex_ST")), 1, 1, 0, 0);
    ExpectVector(sheet.FindVector(Name("_MainTex_TexelSize")), 1, 1, 1, 1);

    // The texture no longer reaches the property.
    texture.SetUVScale(0.5f, 0.5f);
    ExpectVector(sheet.FindVector(Name("_MainTex_ST")), 1, 1, 0, 0);
    // The UV scale is cached in the environment, so it too must have gone back to 1 and must not
    // follow the old texture.
    EXPECT_FLOAT_EQ(texEnv->GetUVScaleX(), 1.0f);

    // Moving to another texture leaves the first one's list as well.
    TestTexture other(4, 2, 16, 16);
    sheet.SetTexture(Name("_MainTex"), &texture);
    sheet.SetTexture(Name("_MainTex"), &other);
    EXPECT_EQ(UsersOf(texture), 0);
    EXPECT_EQ(UsersOf(other), 1);
}

TEST_F(PropertySheetTest, DimensionMismatchLogsBothMessagesAndStillBinds)
{
    PropertySheet sheet;
    TestTexture texture(5, 2, 8, 8);
    // The texture is 2D, dimension 2. Declared dimension 4 is a cube map and clashes with it, 5
    // accepts any texture, and 2 matches.
    sheet.GetOrCreateTexEntry(Name("_Cube")).texEnv->SetDeclaredDimension(4);
    sheet.GetOrCreateTexEntry(Name("_Any")).texEnv->SetDeclaredDimension(5);
    sheet.GetOrCreateTexEntry(Name("_Flat")).texEnv->SetDeclaredDimension(2);

    LogCapture log;
    sheet.SetTexture(Name("_Cube"), &texture);
    std::vector<LogCapture::Entry> entries = log.Entries();
    // The order matters too: the environment reports first, while it takes the texture, and the
    // sheet follows.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, kCubeMismatchTexEnv);
    EXPECT_EQ(entries[1].message, kCubeMismatchSheet);
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(log.CountInConsole("(Filename: texenv Line:"), 1);
    EXPECT_EQ(log.CountInConsole("(Filename: properties Line:"), 1);
    // The errors do not stop the assignment; the mismatched texture is bound all the same.
    EXPECT_EQ(sheet.FindTexEnv(Name("_Cube"))->GetTextureID(), 5u);

    log.Clear();
    sheet.SetTexture(Name("_Any"), &texture);
    sheet.SetTexture(Name("_Flat"), &texture);
    // Setting a texture together with its placement goes through the same check. The two messages
    // counted below come from this call, since _Any and _Flat add none.
    sheet.SetTextureWithPlacement(Name("_Cube"), &texture, 1, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Count(kCubeMismatchSheet), 1u);
    // A number outside the known dimensions still gives a printable name.
    EXPECT_STREQ(GetTextureDimensionName(9), "NONE");
}

TEST_F(PropertySheetTest, CopyOwnsItsEnvironmentsAndCompanions)
{
    TestTexture texture(9, 2, 32, 32);
    // Sheets are reference counted and start at one, so this one is created with new and ended by
    // Release below, never by delete.
    auto* source = new PropertySheet();
    source->SetFloat(Name("_Shininess"), 0.5f);
    source->SetVector(Name("_Color"), 1, 0, 0, 1);
    source->MarkAsColor(Name("_Color"));
    source->SetTexture(Name("_MainTex"), &texture);
    source->SetTextureOffset(Name("_MainTex"), 0.25f, 0.5f);

    PropertySheet copy(*source);
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_TRUE(copy.IsColor(Name("_Color")));
    const PropertySheet::TexEntry* entry = copy.FindTexEntry(Name("_MainTex"));
    ASSERT_NE(entry, nullptr);
    // The copy has an environment of its own, with its owner and companion pointers aimed at the
    // copy. Pointers still aimed at the source's vectors would dangle once the source is released.
    EXPECT_NE(entry->texEnv.get(), source->FindTexEnv(Name("_MainTex")));
    EXPECT_EQ(entry->texEnv->GetOwner(), &copy);
    EXPECT_EQ(entry->scaleOffset, copy.FindVector(Name("_MainTex_ST")));
    EXPECT_EQ(entry->texelSize, copy.FindVector(Name("_MainTex_TexelSize")));
    ExpectVector(entry->scaleOffset, 1, 1, 0.25f, 0.5f);
    // Both environments are in the texture's list, so a change to the texture reaches source and
    // copy alike.
    EXPECT_EQ(UsersOf(texture), 2);

    // Changing the source leaves the copy alone.
    source->SetTextureOffset(Name("_MainTex"), 0.75f, 0.75f);
    source->SetVector(Name("_Color"), 0, 1, 0, 1);
    ExpectVector(copy.FindVector(Name("_MainTex_ST")), 1, 1, 0.25f, 0.5f);
    ExpectVector(copy.FindVector(Name("_Color")), 1, 0, 0, 1);

    // The copy outlives the source and still follows the texture.
    source->Release();
    // Releasing the last reference destroys the source, and its environment leaves the list.
    EXPECT_EQ(UsersOf(texture), 1);
    texture.SetUVScale(0.5f, 2.0f);
    ExpectVector(copy.FindVector(Name("_MainTex_ST")), 0.5f, 2.0f, 0.25f, 0.5f);
    copy.SetTextureScale(Name("_MainTex"), 2.0f, 2.0f);
    // The new scale is combined with the UV scale received after the source was gone: 2 x 0.5 = 1
    // and 2 x 2 = 4.
    ExpectVector(copy.FindVector(Name("_MainTex_ST")), 1.0f, 4.0f, 0.25f, 0.5f);
}

TEST_F(PropertySheetTest, TextureAndSheetMayDieInEitherOrder)
{
    {
        auto texture = std::make_unique<TestTexture>(1, 2, 4, 4);
        PropertySheet sheet;
        sheet.SetTexture(Name("_A"), texture.get());
        PropertySheet copy(sheet);
        // A dying texture must unlink every environment still in its list, here one in the sheet
        // and one in the copy, or they would later unlink themselves from freed memory.
        texture.reset();
        EXPECT_FALSE(sheet.FindTexEnv(Name("_A"))->IsInTextureList());
        EXPECT_FALSE(copy.FindTexEnv(Name("_A"))->IsInTextureList());
    }
    {
        TestTexture texture(2, 2, 4, 4);
        {
            PropertySheet sheet;
            sheet.SetTexture(Name("_A"), &texture);
            sheet.SetTexture(Name("_B"), &texture);
            // Two properties of one sheet count as two users, since each has its own environment.
            EXPECT_EQ(UsersOf(texture), 2);
        }
        EXPECT_TRUE(texture.GetTexEnvUsers().IsEmpty());
        texture.SetUVScale(2.0f, 2.0f); // must not touch freed environments
    }
}

TEST_F(PropertySheetTest, PlacementMatrix)
{
    TexEnv rotated;
    rotated.SetPivot(0.5f, 0.5f);
    rotated.SetRotation(90.0f);
    EXPECT_FALSE(rotated.IsIdentityMatrix());
    // Rotation turns about the pivot, so the pivot maps to itself. The point half a unit to its
    // right ends up half a unit below it, at (0.5, 0).
    const Vector3f centre = Transform(rotated.GetMatrix(), 0.5f, 0.5f);
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
    const Vector3f corner = Transform(rotated.GetMatrix(), 1.0f, 0.5f);
    EXPECT_NEAR(corner.x, 0.5f, 1e-6f);
    EXPECT_NEAR(corner.y, 0.0f, 1e-6f);

    TexEnv placed;
    placed.SetScale(2.0f, 1.0f);
    placed.SetOffset(0.25f, 0.0f);
    // Scale is applied before the offset: 0.5 x 2 + 0.25 = 1.25. The other order would give 1.5.
    const Vector3f p = Transform(placed.GetMatrix(), 0.5f, 0.75f);
    EXPECT_FLOAT_EQ(p.x, 1.25f);
    EXPECT_FLOAT_EQ(p.y, 0.75f);

    struct Case
    {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to a plain function pointer.
        void (*change)(TexEnv&);
        bool identity;
        float scaleX;
    };
    // Values within 1e-6 of neutral are snapped, so the matrix can still count as the identity. A
    // pivot without scale or rotation moves nothing and keeps that state too. SetComponent with a
    // valid index gives it up, even for a pivot of 0, while index 7 changes nothing.
    const Case cases[] = {
        {"scale within 1e-6 of one snaps", [](TexEnv& t) { t.SetScale(1.0000005f, 1.0f); }, true, 1.0f},
        {"offset within 1e-6 of zero snaps", [](TexEnv& t) { t.SetOffset(5e-7f, -5e-7f); }, true, 1.0f},
        {"tiny rotation", [](TexEnv& t) { t.SetRotation(1e-7f); }, true, 1.0f},
        {"pivot alone", [](TexEnv& t) { t.SetPivot(3.0f, 3.0f); }, true, 1.0f},
        {"scale", [](TexEnv& t) { t.SetScale(1.5f, 1.0f); }, false, 1.5f},
        {"component", [](TexEnv& t) { t.SetComponent(TexEnv::kPivotX, 0.0f); }, false, 1.0f},
        {"component out of range", [](TexEnv& t) { t.SetComponent(7, 2.0f); }, true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TexEnv texEnv;
        c.change(texEnv);
        EXPECT_EQ(texEnv.IsIdentityMatrix(), c.identity);
        // Compared exactly on purpose: after snapping, a scale of 1.0000005 must read back as 1
        // and not merely close to it.
        EXPECT_EQ(texEnv.GetComponent(TexEnv::kScaleX), c.scaleX);
        EXPECT_EQ(texEnv.GetMatrix().m_Data[0], c.scaleX);
    }

    TexEnv own;
    float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Named first to show that setting an explicit matrix drops the name, so the given values are
    // used instead of a property lookup.
    own.SetMatrixName(Name("_Other").index);
    own.SetMatrix(m);
    EXPECT_EQ(own.GetMatrixName(), -1);
    EXPECT_FALSE(own.IsIdentityMatrix());
    EXPECT_EQ(own.GetMatrix().m_Data[5], 2.0f);
}

TEST_F(PropertySheetTest, SheetSettersUpdateScaleOffset)
{
    PropertySheet sheet;
    TestTexture texture(1, 2, 4, 4);
    texture.SetUVScale(0.5f, 0.25f);
    sheet.SetTexture(Name("_T"), &texture);
    sheet.SetTexEnvComponent(Name("_T"), TexEnv::kScaleX, 4.0f);
    sheet.SetTexEnvComponent(Name("_T"), TexEnv::kScaleY, 4.0f);
    sheet.SetTexEnvComponent(Name("_T"), TexEnv::kOffsetX, 0.5f);
    sheet.SetTexEnvComponent(Name("_T"), TexEnv::kOffsetY, 0.75f);
    sheet.SetTexEnvComponent(Name("_T"), TexEnv::kRotation, 45.0f);
    // 4 x 0.5 = 2 and 4 x 0.25 = 1, with the offsets as given. The rotation has no place in _T_ST
    // and leaves it untouched.
    ExpectVector(sheet.FindVector(Name("_T_ST")), 2.0f, 1.0f, 0.5f, 0.75f);
    sheet.SetTextureRotation(Name("_T"), 10.0f);
    EXPECT_FLOAT_EQ(sheet.FindTexEnv(Name("_T"))->GetComponent(TexEnv::kRotation), 10.0f);

    sheet.SetTextureWithPlacement(Name("_P"), &texture, 2, 2, 0.1f, 0.2f, 0.5f, 0.5f, 30);
    const TexEnv* placed = sheet.FindTexEnv(Name("_P"));
    EXPECT_FLOAT_EQ(placed->GetComponent(TexEnv::kPivotY), 0.5f);
    EXPECT_FLOAT_EQ(placed->GetComponent(TexEnv::kRotation), 30.0f);
    // Setting everything in one call still applies the UV scale: 2 x 0.5 = 1 and 2 x 0.25 = 0.5.
    ExpectVector(sheet.FindVector(Name("_P_ST")), 1.0f, 0.5f, 0.1f, 0.2f);

    // Setting one component of a vector that does not exist creates it with zeros elsewhere. Index
    // 4 is past the last component and is ignored, which leaves 1, 0, 5, 0.
    sheet.SetVectorComponent(Name("_V"), 2, 5.0f);
    sheet.SetVectorComponent(Name("_V"), 0, 1.0f);
    sheet.SetVectorComponent(Name("_V"), 4, 9.0f);
    ExpectVector(sheet.FindVector(Name("_V")), 1, 0, 5, 0);
    // The setters return true when they create the property and false when they only overwrite it.
    EXPECT_TRUE(sheet.SetVector(Name("_W"), 1, 1, 1, 1));
    EXPECT_FALSE(sheet.SetVector(Name("_W"), 2, 2, 2, 2));
    const float m[16] = {};
    EXPECT_TRUE(sheet.SetMatrix(Name("_M"), m));
    EXPECT_FALSE(sheet.SetMatrix(Name("_M"), m));
    EXPECT_TRUE(sheet.HasProperty(Name("_M")));
    EXPECT_TRUE(sheet.HasProperty(Name("_P")));
    EXPECT_FALSE(sheet.HasProperty(Name("_Nothing")));
    GlobalShaderProperties->SetFloat(Name("_GlobalOnly"), 1.0f);
    // HasProperty looks in the sheet itself and does not fall through to the global sheet.
    EXPECT_FALSE(sheet.HasProperty(Name("_GlobalOnly")));
}

// The result takes its floats and vectors from the names in a. A name missing from b is blended
// towards zero, and one found only in b is left out, as is b's matrix.
TEST_F(PropertySheetTest, LerpTakesTheNamesOfA)
{
    PropertySheet a;
    PropertySheet b;
    a.SetFloat(Name("_F"), 2.0f);
    a.SetFloat(Name("_OnlyA"), 4.0f);
    a.SetVector(Name("_V"), 1, 2, 3, 4);
    a.SetVector(Name("_OnlyAV"), 4, 4, 4, 4);
    b.SetFloat(Name("_F"), 6.0f);
    b.SetFloat(Name("_OnlyB"), 1.0f);
    b.SetVector(Name("_V"), 3, 2, 1, 0);
    const float m[16] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    b.SetMatrix(Name("_M"), m);

    struct Case
    {
        float t;
        float f, onlyA;
        Vector4f v, onlyAV;
    };
    // At 0.5, _F is halfway between 2 and 6, which is 4, and _OnlyA is halfway between 4 and zero,
    // which is 2. At 1 the names found only in a are still present, with the value zero.
    const Case cases[] = {
        {0.0f, 2.0f, 4.0f, {1, 2, 3, 4}, {4, 4, 4, 4}},
        {0.5f, 4.0f, 2.0f, {2, 2, 2, 2}, {2, 2, 2, 2}},
        {1.0f, 6.0f, 0.0f, {3, 2, 1, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        PropertySheet destination;
        PropertySheet::Lerp(destination, a, b, c.t);
        EXPECT_FLOAT_EQ(*destination.FindFloat(Name("_F")), c.f);
        EXPECT_FLOAT_EQ(*destination.FindFloat(Name("_OnlyA")), c.onlyA);
        EXPECT_EQ(destination.FindFloat(Name("_OnlyB")), nullptr);
        ExpectVector(destination.FindVector(Name("_V")), c.v.x, c.v.y, c.v.z, c.v.w);
        ExpectVector(destination.FindVector(Name("_OnlyAV")), c.onlyAV.x, c.onlyAV.y, c.onlyAV.z, c.onlyAV.w);
        EXPECT_EQ(destination.FindMatrix(Name("_M")), nullptr);
    }

    // The destination may be one of the inputs, so each value has to be read before it is
    // overwritten: 2 and 6 again give 4.
    PropertySheet::Lerp(a, a, b, 0.5f);
    EXPECT_FLOAT_EQ(*a.FindFloat(Name("_F")), 4.0f);
}

TEST_F(PropertySheetTest, TexEnvDefaultTextureNameGivesTheIDInUse)
{
    TestTexture globalTexture(40, 2, 4, 4);
    // A default name can resolve to a built-in texture environment of the device or to a texture
    // in the global sheet; one of each is set up here.
    GlobalShaderProperties->SetTexture(Name("_GlobalTex"), &globalTexture);
    m_Device.GetBuiltinParamValues().texEnvs[7].SetTexture(77, 2, nullptr, nullptr); // "bump"

    struct Case
    {
        const char* defaultName;
        TextureID expected;
    };
    // A name that leads to no texture gives ID 0. That includes _Time, which names no texture.
    const Case cases[] = {{"bump", 77}, {"_GlobalTex", 40}, {"_Unknown", 0}, {"", 0}, {"_Time", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.defaultName);
        ParserTextureDefault parsed;
        parsed.defaultTextureName = c.defaultName;
        TexEnv texEnv(parsed);
        // With nothing bound, the bound ID stays 0 while GetTextureID answers with the default's
        // ID. Once texture 12 is bound it wins over the default.
        texEnv.SetTexture(0, 0, nullptr, nullptr);
        EXPECT_EQ(texEnv.GetBoundTextureID(), 0u);
        EXPECT_EQ(texEnv.GetTextureID(), c.expected);
        texEnv.SetTexture(12, 2, nullptr, nullptr);
        EXPECT_EQ(texEnv.GetTextureID(), 12u);
    }
}

TEST_F(PropertySheetTest, TexEnvFromParsedDefault)
{
    ParserTextureDefault parsed;
    parsed.defaultTextureName = "white";
    parsed.dimension = 4;
    parsed.texGenMode = 4;
    TexEnv plain(parsed);
    // The cast is needed because the literal does not fit a signed int, the type in which name
    // indices are returned.
    EXPECT_EQ(plain.GetDefaultTextureName(), static_cast<int>(0xC0000000u));
    EXPECT_EQ(plain.GetMatrixName(), -1);
    EXPECT_TRUE(plain.IsIdentityMatrix());
    // The parsed dimension fills both the declared and the bound dimension, although no texture
    // has been set.
    EXPECT_EQ(plain.GetBoundDimension(), 4);
    EXPECT_EQ(plain.GetDeclaredDimension(), 4);
    EXPECT_EQ(plain.GetTexGenMode(), 4);

    parsed.defaultTextureName.clear();
    parsed.matrixName = "_MyMatrix";
    TexEnv withMatrix(parsed);
    EXPECT_EQ(withMatrix.GetDefaultTextureName(), -1);
    EXPECT_EQ(withMatrix.GetMatrixName(), Name("_MyMatrix").index);
    // The contents of a named matrix are read from a sheet only when a binding is prepared, so the
    // environment cannot count as the identity beforehand.
    EXPECT_FALSE(withMatrix.IsIdentityMatrix());

    TexEnv reset;
    // A default environment is declared to accept any dimension, 5, and has none bound, 0.
    EXPECT_EQ(reset.GetDeclaredDimension(), 5);
    EXPECT_EQ(reset.GetBoundDimension(), 0);
    EXPECT_TRUE(reset.IsIdentityMatrix());
    EXPECT_EQ(reset.GetOwner(), nullptr);
    EXPECT_FLOAT_EQ(reset.GetUVScaleX(), 1.0f);
}

TEST_F(PropertySheetTest, TexEnvCopyJoinsTheTexturesListNextToItsSource)
{
    TestTexture texture(2, 2, 4, 4);
    PropertySheet owner;
    // Declared before the environments, so it outlives them; first keeps a pointer to it and
    // writes its scale and offset there.
    Vector4f st(1, 1, 0, 0);
    TexEnv first;
    TexEnv second;
    first.SetTexture(2, 2, &texture, &st);
    second.SetTexture(2, 2, &texture, nullptr);
    first.SetOwner(&owner);

    TexEnv copy(first);
    // The copy joins the texture's list but takes neither the owner nor the scale and offset
    // pointer; with that pointer it would write into a vector belonging to its source.
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_EQ(copy.GetScaleOffsetValue(), nullptr);
    EXPECT_EQ(copy.GetTextureID(), 2u);
    std::vector<TexEnv*> order;
    for (TexEnv* texEnv : texture.GetTexEnvUsers())
        order.push_back(texEnv);
    // Binding appends to the list, so first comes before second, and a copy is inserted directly
    // in front of its source.
    EXPECT_EQ(order, (std::vector<TexEnv*>{&copy, &first, &second}));

    TexEnv unlinked;
    TexEnv unlinkedCopy(unlinked);
    EXPECT_FALSE(unlinkedCopy.IsInTextureList());
}

TEST_F(PropertySheetTest, PrepareAndApplyBinding)
{
    // An environment without a texture or default name falls back to the default texture of its
    // declared dimension, here ID 90 for dimension 4.
    Texture::SetDefaultTextureID(4, 90);
    TexEnv empty;
    empty.SetDeclaredDimension(4);
    empty.SetTexGenMode(3);
    TexEnvBinding record;
    // Filled with ones to prove that PrepareBinding overwrites the whole field; the 1 expected
    // below marks an identity matrix.
    record.flags = 0xFF;
    empty.PrepareBinding(2, nullptr, record);
    EXPECT_EQ(record.textureID, 90u);
    EXPECT_EQ(record.unit, 2u);
    EXPECT_EQ(record.GetDimension(), 2); // a bound dimension of none becomes 2D
    EXPECT_EQ(record.GetTexGenMode(), 3);
    EXPECT_EQ(record.flags, 1);
    EXPECT_EQ(record.padding[0], 0);
    EXPECT_EQ(empty.GetTextureID(), 90u);

    // UV scale scales the first two rows; a matrix property is read from the sheet.
    TestTexture texture(5, 2, 4, 4);
    texture.SetUVScale(0.5f, 0.25f);
    texture.SetMipMapBias(1.5f);
    PropertySheet sheet;
    Matrix4x4f stored;
    // The translation sits in elements 12 to 14. The UV scale multiplies the whole first and
    // second rows, so it becomes 1 x 0.5 = 0.5 and 2 x 0.25 = 0.5, and the third stays 3.
    stored.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    sheet.SetMatrix(Name("_TexMatrix"), stored.m_Data);
    TexEnv scaled;
    scaled.SetTexture(5, 2, &texture, nullptr);
    scaled.SetMatrixName(Name("_TexMatrix").index);
    // The record is used again, so the identity flag from the first call must be cleared, not
    // merely left unset.
    scaled.PrepareBinding(9, &sheet, record);
    EXPECT_EQ(record.textureID, 5u);
    EXPECT_FLOAT_EQ(record.mipBias, 1.5f);
    EXPECT_EQ(record.flags, 0);
    EXPECT_FLOAT_EQ(record.matrix.m_Data[0], 0.5f);
    EXPECT_FLOAT_EQ(record.matrix.m_Data[5], 0.25f);
    EXPECT_FLOAT_EQ(record.matrix.m_Data[12], 0.5f);
    EXPECT_FLOAT_EQ(record.matrix.m_Data[13], 0.5f);
    EXPECT_FLOAT_EQ(record.matrix.m_Data[14], 3.0f);

    m_Device.ClearCalls();
    TexEnv::ApplyBinding(7, record);
    // Unit 8 gets its texture and bias but no texture transform, unlike unit 7, hence five calls
    // and not six.
    TexEnv::ApplyBinding(8, record);
    EXPECT_EQ(m_Device.GetSlots(), (std::vector<int>{GfxSlot::SetTexture, GfxSlot::SetTextureTransform,
                                                     GfxSlot::SetTextureBias, GfxSlot::SetTexture,
                                                     GfxSlot::SetTextureBias}));
    const RecordingGfxDevice::Call& transform = m_Device.GetCalls()[1];
    // The unit comes from the argument, 7, and not from the 9 stored in the record.
    EXPECT_EQ(transform.values[0], 7);
    EXPECT_EQ(transform.values[1], 2);
    EXPECT_EQ(transform.values[3], 0); // not the identity
    EXPECT_FLOAT_EQ(static_cast<float>(transform.values[4]), 0.5f);
    EXPECT_EQ(m_Device.GetCalls()[2].values[1], 1.5);
}

// A texture's dimension comes from its file and a texgen mode from a script: numbers the
// enumerations do not name reach the device as none, named ones as they are.
TEST_F(PropertySheetTest, ABindingOfAnUnnamedDimensionOrTexGenModeGivesTheDeviceNone)
{
    struct Case
    {
        int dimension;
        int texGen;
        int expectedDimension;
        int expectedTexGen;
    };
    // 18 is 0x12, whose low four bits are 2, so cutting it down to a nibble without a range check
    // would pass it off as 2D. Likewise -1 must not come out as 15. The last two rows show that
    // named values pass unchanged.
    const Case cases[] = {{9, 3, 0, 3}, {15, 15, 0, 0}, {18, 6, 0, 0}, {-1, 2, 0, 2}, {4, 5, 4, 5}, {1, 0, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dimension " << c.dimension << ", texgen " << c.texGen);
        TestTexture texture(6, c.dimension, 4, 4);
        TexEnv env;
        env.SetTexture(6, c.dimension, &texture, nullptr);
        env.SetTexGenMode(c.texGen);
        TexEnvBinding record;
        env.PrepareBinding(1, nullptr, record);
        m_Device.ClearCalls();
        TexEnv::ApplyBinding(1, record);
        ASSERT_EQ(m_Device.GetCalls().size(), 3u);
        // The dimension is sent with both the texture and the transform, and the two must agree.
        EXPECT_EQ(m_Device.GetCalls()[0].values[2], c.expectedDimension);
        EXPECT_EQ(m_Device.GetCalls()[1].values[1], c.expectedDimension);
        EXPECT_EQ(m_Device.GetCalls()[1].values[2], c.expectedTexGen);
    }
    // A record whose nibbles were filled by hand.
    TexEnvBinding record;
    // The nibbles are 12 and 15, both outside the named values, so ApplyBinding has to check them
    // itself and cannot rely on PrepareBinding having done so.
    record.dimensionAndTexGen = 0xFC;
    m_Device.ClearCalls();
    TexEnv::ApplyBinding(1, record);
    EXPECT_EQ(m_Device.GetCalls()[0].values[2], 0);
    EXPECT_EQ(m_Device.GetCalls()[1].values[1], 0);
    EXPECT_EQ(m_Device.GetCalls()[1].values[2], 0);
}

TEST_F(PropertySheetTest, DimensionSupport)
{
    GfxCapabilities& caps = GetGraphicsCaps();
    // Cube maps, dimension 4, count as supported only while the device reports a size for them.
    // Dimension 3 is refused even then.
    caps.maxCubeMapSize = 0;
    EXPECT_FALSE(TexEnv::IsDimensionSupported(4));
    caps.maxCubeMapSize = 2048;
    EXPECT_TRUE(TexEnv::IsDimensionSupported(4));
    EXPECT_FALSE(TexEnv::IsDimensionSupported(3));
    for (int dimension : {0, 1, 2, 5})
        EXPECT_TRUE(TexEnv::IsDimensionSupported(dimension));
}

TEST_F(PropertySheetTest, LibraryStartAndCleanup)
{
    ShaderLang::InitShaderLang(); // a second call keeps what the first made
    PropertySheet* global = GlobalShaderProperties;
    ASSERT_NE(global, nullptr);
    ShaderLang::InitShaderLang();
    EXPECT_EQ(GlobalShaderProperties, global);
    EXPECT_EQ(GetGlobalMaximumLOD(), INT_MAX);
    // There is one default environment for each dimension from 0 to 5, each bound and declared as
    // its own dimension with no texture. Index 6 is past the end and gives null.
    for (int dimension = 0; dimension < 6; ++dimension)
    {
        const TexEnv* texEnv = GetDefaultTexEnv(dimension);
        ASSERT_NE(texEnv, nullptr);
        EXPECT_EQ(texEnv->GetBoundDimension(), dimension);
        EXPECT_EQ(texEnv->GetDeclaredDimension(), dimension);
        EXPECT_EQ(texEnv->GetTextureID(), 0u);
    }
    EXPECT_EQ(GetDefaultTexEnv(6), nullptr);

    // The limit, a name and a keyword are changed here so that cleanup and the next start have
    // something to undo.
    SetGlobalMaximumLOD(200);
    const int first = Name("_SomeName").index;
    GetShaderKeywordIndex("MY_KEYWORD");
    // This destroys the global sheet, so the pointer saved in global must not be used from here
    // on.
    ShaderLang::CleanupShaderLang();
    EXPECT_EQ(GlobalShaderProperties, nullptr);
    EXPECT_EQ(GetDefaultTexEnv(2), nullptr);
    EXPECT_EQ(Name("_Another").index, first); // the name registry starts over
    // The keyword registered before the cleanup is forgotten too; had it kept its place, this one
    // would get a later index.
    EXPECT_EQ(GetShaderKeywordIndex("OTHER_KEYWORD"), 19);
    // Starting again leaves the library running, as the test found it, and sets the maximum LOD
    // back to INT_MAX.
    ShaderLang::InitShaderLang();
    EXPECT_EQ(GetGlobalMaximumLOD(), INT_MAX);
}

TEST(ThreadSharedObject, LastReleaseOnAnyThreadDestroys)
{
    // The destructor records itself in a counter outside the object, which can still be read after
    // the object is gone.
    struct Counted : ThreadSharedObject
    {
        explicit Counted(std::atomic<int>& destroyed) : m_Destroyed(destroyed) {}
        ~Counted() override { m_Destroyed.fetch_add(1); }
        std::atomic<int>& m_Destroyed;
    };
    std::atomic<int> destroyed{0};
    auto* object = new Counted(destroyed);
    EXPECT_EQ(object->GetRefCount(), 1);
    constexpr int kThreads = 8;
    constexpr int kPerThread = 1000;
    // All 8000 references are taken before any thread starts, so the threads' 8000 releases bring
    // the count back to 1 and no interleaving can reach zero early.
    for (int i = 0; i < kThreads * kPerThread; ++i)
        object->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < kPerThread; ++i)
                object->Release();
        });
    // Both checks below need every release to have finished, so the threads are joined first.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    // Drops the reference the object was created with. This destroys it, so only the counter is
    // read afterwards.
    object->Release();
    EXPECT_EQ(destroyed.load(), 1);
}
