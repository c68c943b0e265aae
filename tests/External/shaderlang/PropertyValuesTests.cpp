// Property lookups at draw time: built-in values, the sheet, the global sheet, defaults.
#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderLibraryFixture.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace ShaderLang;

namespace
{
using PropertyValuesTest = ShaderLibraryTest;

// Comparison is exact, with no tolerance, because the tests use values a float holds exactly, such
// as 0.25 and 2.5.
bool Equal(const Vector4f& v, float x, float y, float z, float w)
{
    return v.x == x && v.y == y && v.z == z && v.w == w;
}

// Builds a name straight from its bits, so a test can ask for an index that no string lookup would
// give. Taking it unsigned lets flag bits be written in hex before the cast to the signed index.
FastPropertyName Raw(std::uint32_t bits)
{
    return FastPropertyName{static_cast<int>(bits)};
}
} // namespace

TEST_F(PropertyValuesTest, VectorAndFloatSources)
{
    PropertySheet sheet;
    sheet.SetVector(Name("_Color"), 1, 2, 3, 4);
    sheet.SetFloat(Name("_Cutoff"), 0.5f);
    GlobalShaderProperties->SetVector(Name("_GlobalColor"), 5, 6, 7, 8);
    // "_Color" now exists in both sheets with different values, so the result shows which sheet
    // answered: 1,2,3,4 from the local one, 9,9,9,9 from the global one.
    GlobalShaderProperties->SetVector(Name("_Color"), 9, 9, 9, 9);
    GlobalShaderProperties->SetFloat(Name("_GlobalFloat"), 2.5f);
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    builtins.vectors[48] = Vector4f(0.25f, 1, 2, 3); // "_Time"
    // A sheet value under a built-in name is not what the lookup reads.
    sheet.SetVector(Name("_Time"), 7, 7, 7, 7);

    // Each lookup below overwrites this. A default of zeros looks the same as a stored zero, so
    // the source has to be checked along with the value.
    int source = -1;
    EXPECT_TRUE(Equal(GetVectorProperty(&sheet, Name("_Color"), &source), 1, 2, 3, 4));
    EXPECT_EQ(source, kPropertySourceSheet);
    EXPECT_TRUE(Equal(GetVectorProperty(&sheet, Name("_GlobalColor"), &source), 5, 6, 7, 8));
    EXPECT_EQ(source, kPropertySourceGlobal);
    EXPECT_TRUE(Equal(GetVectorProperty(&sheet, Name("_Unset"), &source), 0, 0, 0, 0));
    EXPECT_EQ(source, kPropertySourceDefault);
    // An empty name gives the same zeros as an unknown one but reports its own source, so a caller
    // can tell "not bound" from "bound but unset".
    EXPECT_TRUE(Equal(GetVectorProperty(&sheet, FastPropertyName(), &source), 0, 0, 0, 0));
    EXPECT_EQ(source, kPropertySourceNoName);
    EXPECT_TRUE(Equal(GetVectorProperty(&sheet, Name("_Time"), &source), 0.25f, 1, 2, 3));
    EXPECT_EQ(source, kPropertySourceBuiltin);
    // A null sheet is accepted and skips straight to the global sheet, which is why the 9s appear
    // here.
    EXPECT_TRUE(Equal(GetVectorProperty(nullptr, Name("_Color"), &source), 9, 9, 9, 9));
    EXPECT_EQ(source, kPropertySourceGlobal);

    EXPECT_FLOAT_EQ(GetFloatProperty(&sheet, Name("_Cutoff"), &source), 0.5f);
    EXPECT_EQ(source, kPropertySourceSheet);
    EXPECT_FLOAT_EQ(GetFloatProperty(&sheet, Name("_GlobalFloat"), &source), 2.5f);
    EXPECT_EQ(source, kPropertySourceGlobal);
    // A float lookup on a built-in vector returns its x component, 0.25 out of (0.25, 1, 2, 3).
    EXPECT_FLOAT_EQ(GetFloatProperty(&sheet, Name("_Time"), &source), 0.25f);
    EXPECT_EQ(source, kPropertySourceBuiltin);
    EXPECT_EQ(GetFloatProperty(&sheet, FastPropertyName(), &source), 0.0f);
    EXPECT_EQ(source, kPropertySourceNoName);
    // The source argument is optional.
    EXPECT_EQ(GetFloatProperty(&sheet, Name("_None")), 0.0f);

    // Indices past the device's tables read nothing.
    EXPECT_TRUE(Equal(GetVectorProperty(&sheet, Raw(0x40000000u | 500), &source), 0, 0, 0, 0));
    // The out-of-range index is reported as a default, not as a built-in, even though the name was
    // made to point at a device table.
    EXPECT_EQ(source, kPropertySourceDefault);
}

TEST_F(PropertyValuesTest, MatrixSources)
{
    PropertySheet sheet;
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    sheet.SetMatrix(Name("_Mine"), scale.m_Data);
    Matrix4x4f shadow;
    shadow.SetTranslate(Vector3f(1, 2, 3));
    m_Device.GetBuiltinParamValues().matrices[3] = shadow; // "_World2Shadow1"
    const FastPropertyName builtin = Name("_World2Shadow1");
    // A built-in matrix name is negative as a signed index, so lookup code must not take a
    // negative index to mean "no name".
    ASSERT_LT(builtin.index, 0);

    int source = -1;
    // Element 13 is the y translation, 2. The scale matrix has 0 there, so a mix-up of the two
    // sources would fail.
    EXPECT_EQ(GetMatrixProperty(&sheet, builtin, &source).m_Data[13], 2.0f);
    EXPECT_EQ(source, kPropertySourceBuiltin);
    EXPECT_EQ(GetMatrixProperty(&sheet, Name("_Mine"), &source).m_Data[0], 2.0f);
    EXPECT_EQ(source, kPropertySourceSheet);
    // The matrix default is identity, unlike the zeros that vectors and floats fall back to.
    const Matrix4x4f missing = GetMatrixProperty(&sheet, Name("_Missing"), &source);
    EXPECT_EQ(source, kPropertySourceDefault);
    EXPECT_TRUE(missing.IsIdentity(1e-6f));
    EXPECT_TRUE(GetMatrixProperty(&sheet, FastPropertyName(), &source).IsIdentity(1e-6f));
    EXPECT_EQ(source, kPropertySourceNoName);
}

TEST_F(PropertyValuesTest, TexEnvLookupFallsBackThroughTheDefaultName)
{
    TestTexture cube(20, 4, 8, 8);
    TestTexture flat(21, 2, 8, 8);
    TestTexture globalFlat(22, 2, 8, 8);
    PropertySheet sheet;
    sheet.SetTexture(Name("_Env"), &cube);
    // The environment belongs to the sheet. The checks below compare pointers, so they prove which
    // object was chosen and not just that its contents match.
    TexEnv* env = sheet.FindTexEnv(Name("_Env"));

    int source = -1;
    // No default name: the default 2D environment.
    EXPECT_EQ(GetTexEnvProperty(&sheet, Name("_Env"), 2, &source), GetDefaultTexEnv(2));
    EXPECT_EQ(source, kPropertySourceDefault);
    EXPECT_EQ(GetTexEnvProperty(&sheet, Name("_Env"), 4, &source), env);
    EXPECT_EQ(source, kPropertySourceSheet);
    // Dimension 5 accepts the environment that holds a texture of dimension 4, while the request
    // for 2 above turned it down.
    EXPECT_EQ(GetTexEnvProperty(&sheet, Name("_Env"), 5, &source), env);

    // A default name of the global sheet, then a built-in one.
    ParserTextureDefault parsed;
    parsed.defaultTextureName = "_Fallback";
    PropertySheet named;
    // The default name enters through the TexEnv constructor, so the entry is created before the
    // texture is set. Resetting it afterwards would throw away the environment holding the cube.
    // The cube has dimension 4, so a request for 2 cannot use it and moves on to "_Fallback".
    named.GetOrCreateTexEntry(Name("_Env")).texEnv.reset(new TexEnv(parsed));
    named.SetTexture(Name("_Env"), &cube);
    GlobalShaderProperties->SetTexture(Name("_Fallback"), &globalFlat);
    EXPECT_EQ(GetTexEnvProperty(&named, Name("_Env"), 2, &source), GlobalShaderProperties->FindTexEnv(Name("_Fallback")));
    EXPECT_EQ(source, kPropertySourceGlobal);

    parsed.defaultTextureName = "white";
    PropertySheet white;
    white.GetOrCreateTexEntry(Name("_Env")).texEnv.reset(new TexEnv(parsed));
    white.SetTexture(Name("_Env"), &cube);
    // Kept as a reference so that the texture set below lands in the device's own table and the
    // address can be compared.
    TexEnv& builtinWhite = m_Device.GetBuiltinParamValues().texEnvs[0];
    EXPECT_EQ(GetTexEnvProperty(&white, Name("_Env"), 2, &source), GetDefaultTexEnv(2)); // white has no texture yet
    builtinWhite.SetTexture(flat.GetTextureID(), 2, &flat, nullptr);
    EXPECT_EQ(GetTexEnvProperty(&white, Name("_Env"), 2, &source), &builtinWhite);
    EXPECT_EQ(source, kPropertySourceBuiltin);

    // Built-in names, negative as signed, go to the device first.
    const FastPropertyName whiteName = Name("white");
    ASSERT_LT(whiteName.index, 0);
    EXPECT_EQ(GetTexEnvProperty(nullptr, whiteName, 2, &source), &builtinWhite);
    EXPECT_EQ(source, kPropertySourceBuiltin);
    // The built-in environment holds a texture of dimension 2, so a request for 4 passes over it
    // and ends at the default for 4.
    EXPECT_EQ(GetTexEnvProperty(nullptr, whiteName, 4, &source), GetDefaultTexEnv(4));
    EXPECT_EQ(source, kPropertySourceDefault);

    // The global sheet under the property's own name.
    GlobalShaderProperties->SetTexture(Name("_OnlyGlobal"), &globalFlat);
    EXPECT_EQ(GetTexEnvProperty(&sheet, Name("_OnlyGlobal"), 2, &source),
              GlobalShaderProperties->FindTexEnv(Name("_OnlyGlobal")));
    EXPECT_EQ(source, kPropertySourceGlobal);
    // Texture lookups report an empty name as a default, where the vector, float and matrix
    // lookups have a separate "no name" source.
    EXPECT_EQ(GetTexEnvProperty(&sheet, FastPropertyName(), 3, &source), GetDefaultTexEnv(3));
    EXPECT_EQ(source, kPropertySourceDefault);
}

TEST_F(PropertyValuesTest, TexEnvInfo)
{
    PropertySheet sheet;
    TestTexture cube(30, 4, 8, 8);
    sheet.SetTexture(Name("_Cube"), &cube);
    sheet.FindTexEnv(Name("_Cube"))->SetTexGenMode(kTexGenCubeReflect);
    // This environment gets a texgen mode but no texture, which is why its expected dimension
    // below is 0.
    GlobalShaderProperties->GetOrCreateTexEntry(Name("_Global")).texEnv->SetTexGenMode(kTexGenSphereMap);
    m_Device.GetBuiltinParamValues().texEnvs[7].SetTexGenMode(kTexGenEyeLinear); // "bump"

    // Expected result for one name. Dimension 0 means an environment was found without a texture;
    // -1 in both fields means none was found.
    struct Case
    {
        FastPropertyName name;
        int dimension, texGen;
    };
    const Case cases[] = {
        {Name("_Cube"), 4, kTexGenCubeReflect},
        {Name("_Global"), 0, kTexGenSphereMap},
        {Name("bump"), 0, kTexGenEyeLinear},
        {Name("_Nothing"), -1, -1},
        {FastPropertyName(), -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.index);
        const TexEnvInfo info = GetTexEnvInfo(&sheet, c.name);
        EXPECT_EQ(info.dimension, c.dimension);
        EXPECT_EQ(info.texGenMode, c.texGen);
    }
}

TEST_F(PropertyValuesTest, EvaluateValues)
{
    PropertySheet sheet;
    sheet.SetFloat(Name("_F"), 3.0f);
    sheet.SetVector(Name("_V"), 1, 2, 3, 4);
    // A name of -1 marks a literal, so the sheet is not consulted.
    EXPECT_EQ(EvaluateFloatVal(FloatVal(1.5f, -1), &sheet), 1.5f);
    EXPECT_EQ(EvaluateFloatVal(FloatVal(0.0f, Name("_F").index), &sheet), 3.0f);

    VectorVal components(9, 0, 7, 0);
    // Components resolve one by one: only y is bound to "_F", so (9, 0, 7, 0) becomes (9, 3, 7,
    // 0).
    components.val[1] = FloatVal(0.0f, Name("_F").index);
    EXPECT_TRUE(Equal(EvaluateVectorVal(components, &sheet), 9, 3, 7, 0));
    VectorVal whole(9, 9, 9, 9);
    // A name on the whole vector replaces all four components, so none of the 9s survive.
    whole.name = Name("_V").index;
    EXPECT_TRUE(Equal(EvaluateVectorVal(whole, &sheet), 1, 2, 3, 4));

    MatrixVal literal;
    literal.val.SetScale(Vector3f(3, 3, 3));
    EXPECT_EQ(EvaluateMatrixVal(literal, &sheet).m_Data[0], 3.0f);
    // Once a name is set, the literal no longer counts, even as a fallback: the unknown name
    // yields identity and not the scale of 3.
    literal.name = Name("_NoMatrix").index;
    EXPECT_TRUE(EvaluateMatrixVal(literal, &sheet).IsIdentity(1e-6f));
}
