/*
 * Exercises a Light from its defaults and stored layout to the values it hands the graphics
 * device. The fixture installs a fresh RenderSettings as the manager before any light is made, and
 * NewLight then builds a light on its own game object. Cases drive the setters and read back what
 * the light derives from them: keyword, matrix mode, light texture, vertex light data. Derived
 * values that leave the light are checked where they land, in the device's recorded parameters and
 * calls or in global shader state. The last case instead watches the settings' light manager
 * choose its main light.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
class LightTest : public SceneFixture
{
protected:
    // The settings must be in the manager slot before a case makes its first light, because the
    // main light case expects lights to turn up in this object's light manager without being added
    // by hand.
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
    }
    // The base goes first, so whatever it tears down still finds live settings in the manager
    // slot. The slot is then cleared because the settings object is gone, and the global keywords
    // are reset because they outlive the fixture and would leak into the next case.
    void TearDown() override
    {
        SceneFixture::TearDown();
        DestroySingleObject(m_Settings);
        SetManagerInContext(kRenderSettings, nullptr);
        GlobalShaderKeywords.Reset();
    }

    // Makes a light that has a transform, as the vertex light case needs; the trailing nullptr
    // ends the component name list. The owner's ID goes into m_Objects, not the light's, since the
    // light is a component of that object.
    Light* NewLight(const char* name, int type, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "Light", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Light* light = gameObject->QueryComponent<Light>();
        light->SetType(type);
        light->SetColor(color);
        return light;
    }
    template <class T>
    T* NewTexture(int width, int height)
    {
        T* texture = NewTestObject<T>();
        // The last argument is the image count: six faces for a cube map, one image for a 2D
        // texture.
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, std::is_same_v<T, Cubemap> ? 6 : 1);
        m_Objects.push_back(texture->GetInstanceID());
        return texture;
    }

    RenderSettings* m_Settings = nullptr;
};

// Compares element by element with a small tolerance, because the expected matrices are themselves
// products of float matrices and need not match bit for bit.
void ExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

// Pins three things in turn: the values Reset gives, the stored fields with their order and flags,
// and a write and read through a serialized file held in memory.
TEST_F(LightTest, LayoutDefaultsAndRoundTrip)
{
    Light* light = NewTestObject<Light>();
    m_Objects.push_back(light->GetInstanceID());
    light->Reset();
    EXPECT_EQ(light->GetType(), kLightPoint);
    EXPECT_FLOAT_EQ(light->GetRange(), 10.0f);
    EXPECT_FLOAT_EQ(light->GetSpotAngle(), 30.0f);
    EXPECT_EQ(light->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(light->GetLightmapping(), 1);
    // The type is already point while the keyword is still the directional one: Reset sets the
    // fields but does not derive the keyword from them here. The later cases get the point keyword
    // once the setters have run.
    EXPECT_EQ(light->GetKeywordIndex(), Light::kKeywordDirectional);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    // The untouched handles differ: 0 for the halo, -1 for the flare. Code testing for "none"
    // can't share one value between them.
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_FALSE(light->IsVertexLightValid());
    EXPECT_EQ(light->GetShadows().m_Resolution, -1);
    EXPECT_FLOAT_EQ(light->GetShadows().m_Bias, 0.05f);

    TypeTree tree;
    GenerateTypeTree(*light, tree);
    EXPECT_EQ(tree.m_Version, 3);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
    {
        // Joining name and type lets the single vector comparison below catch a renamed, retyped,
        // missing or reordered field.
        names.push_back(child.m_Name + ":" + child.m_Type);
        const bool setting = child.m_Name == "m_Type" || child.m_Name == "m_Color" || child.m_Name == "m_Range" ||
                             child.m_Name == "m_SpotAngle" || child.m_Name == "m_DrawHalo";
        // The two leading fields are left out of the flag check. For the others the masked flag
        // must equal the expectation exactly, so a flag too many fails just like a missing one.
        if (child.m_Name != "m_GameObject" && child.m_Name != "m_Enabled")
        {
            EXPECT_EQ(child.m_MetaFlag & kMetaFlagSetting, setting ? kMetaFlagSetting : 0) << child.m_Name;
        }
        if (child.m_Name == "m_ActuallyLightmapped")
        {
            // Two one-byte bools stand next to each other here, and the second carries the
            // alignment flag so that the m_Flare reference after them starts on an aligned offset.
            EXPECT_TRUE(child.m_MetaFlag & kAlignBytesFlag);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Type:int", "m_Color:ColorRGBA",
                         "m_Intensity:float", "m_Range:float", "m_SpotAngle:float", "m_CookieSize:float",
                         "m_Shadows:ShadowSettings", "m_Cookie:PPtr<Texture>", "m_DrawHalo:bool",
                         "m_ActuallyLightmapped:bool", "m_Flare:PPtr<Flare>", "m_RenderMode:int",
                         "m_CullingMask:BitField", "m_Lightmapping:int"}));

    // Range, spot angle, culling mask, lightmapping and type all differ from the defaults checked
    // above, so a field the read skipped would not pass by luck.
    light->SetType(kLightSpot);
    light->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    light->SetIntensity(2.0f);
    light->SetRange(7.0f);
    light->SetSpotAngle(45.0f);
    light->SetDrawHalo(true);
    light->SetActuallyLightmapped(true);
    light->SetRenderMode(2);
    light->SetCullingMask(0x0F0Fu);
    light->SetLightmapping(2);
    light->GetShadows().m_Softness = 3.0f;
    SerializedFileBuilder writer;
    writer.AddObject(1, *light);
    std::vector<uint8_t> bytes = writer.Build();
    SerializedFile file;
    // The file reads from an array of blocks, here a single one pointing straight into bytes. That
    // vector is declared before file and therefore outlives it.
    uint8_t* blocks[] = {bytes.data()};
    ASSERT_TRUE(file.InitializeReadFromMemory("light", blocks, bytes.size(), 0, 0));
    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, false, &object, nullptr);
    ASSERT_NE(object, nullptr);
    m_Objects.push_back(object->GetInstanceID());
    // The class ID is asserted first because the static_cast below has no check of its own.
    ASSERT_EQ(object->GetClassID(), 108);
    auto* read = static_cast<Light*>(object);
    EXPECT_EQ(read->GetType(), kLightSpot);
    EXPECT_EQ(read->GetColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(read->GetIntensity(), 2.0f);
    EXPECT_FLOAT_EQ(read->GetRange(), 7.0f);
    EXPECT_FLOAT_EQ(read->GetSpotAngle(), 45.0f);
    EXPECT_TRUE(read->GetDrawHalo());
    EXPECT_TRUE(read->GetActuallyLightmapped());
    EXPECT_EQ(read->GetRenderMode(), 2);
    EXPECT_EQ(read->GetCullingMask(), 0x0F0Fu);
    EXPECT_EQ(read->GetLightmapping(), 2);
    EXPECT_FLOAT_EQ(read->GetShadows().m_Softness, 3.0f);
}

// A cookie that doesn't suit the light's type is replaced by null as soon as it is set, and
// out-of-range angles and ranges are pulled back by CheckConsistency.
TEST_F(LightTest, ConsistencyDropsWrongCookiesAndClamps)
{
    Light* point = NewLight("P", kLightPoint);
    // A point light takes a cube map, so the 2D texture is dropped and the keyword stays the plain
    // point one. The cube map below is kept and switches the keyword to the cookie variant.
    point->SetCookie(NewTexture<Texture2D>(16, 16));
    EXPECT_EQ(point->GetCookie(), nullptr);
    EXPECT_EQ(point->GetKeywordIndex(), Light::kKeywordPoint);
    EXPECT_EQ(point->GetLightTextureInstanceID(), 0); // the attenuation texture, none yet
    Cubemap* cube = NewTexture<Cubemap>(16, 16);
    point->SetCookie(cube);
    EXPECT_EQ(point->GetCookie(), cube);
    EXPECT_EQ(point->GetKeywordIndex(), Light::kKeywordPointCookie);

    Light* directional = NewLight("D", kLightDirectional);
    // The reverse mismatch: the cube map the point light accepted is refused here, and a
    // directional light without a cookie needs no light matrix.
    directional->SetCookie(cube);
    EXPECT_EQ(directional->GetCookie(), nullptr);
    EXPECT_EQ(directional->GetLightMatrixMode(), kLightMatrixNone);

    Light* spot = NewLight("S", kLightSpot);
    LogCapture log;
    // 16 by 8 is a 2D texture, the right kind for a spot light, but not square. This refusal is
    // logged, unlike a mismatch of kind, and the message carries the light's instance ID.
    spot->SetCookie(NewTexture<Texture2D>(16, 8));
    EXPECT_EQ(spot->GetCookie(), nullptr);
    ASSERT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), 1u);
    EXPECT_EQ(log.Entries().back().objectInstanceID, spot->GetInstanceID());

    struct Case
    {
        float angle;
        float range;
        float clampedAngle;
        float clampedRange;
        bool valid;
    };
    // Angles are held to 1 to 179, so 0 becomes 1 and 200 becomes 179. A range of -1 becomes 0,
    // and a light with zero range is not valid to render.
    for (const Case& test : {Case{0.0f, 5.0f, 1.0f, 5.0f, true}, Case{200.0f, 5.0f, 179.0f, 5.0f, true},
                             Case{30.0f, -1.0f, 30.0f, 0.0f, false}})
    {
        spot->SetSpotAngle(test.angle);
        spot->SetRange(test.range);
        spot->CheckConsistency();
        EXPECT_FLOAT_EQ(spot->GetSpotAngle(), test.clampedAngle);
        EXPECT_FLOAT_EQ(spot->GetRange(), test.clampedRange);
        EXPECT_EQ(spot->IsValidToRender(), test.valid);
    }
}

TEST_F(LightTest, IntensityLightmappingAndAttenuation)
{
    Light* light = NewLight("L", kLightDirectional, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    light->SetIntensity(9.0f);
    EXPECT_FLOAT_EQ(light->GetIntensity(), 8.0f);
    // Intensity is capped at 8, so 9 gives 0.5 * 8 = 4. Alpha is scaled along with the colour
    // channels.
    EXPECT_FLOAT_EQ(light->GetFinalColor().a, 4.0f);
    EXPECT_FLOAT_EQ(light->GetFinalColor().r, 4.0f);

    struct Case
    {
        int type;
        bool lightmapped;
        int lightmapping;
        int expected;
    };
    // Type 3 gives 2 although its setting is 0. For the other types the setting passes through
    // when the light was actually lightmapped, and without that flag a setting of 2 gives 0.
    for (const Case& test : {Case{3, false, 0, 2}, Case{1, true, 1, 1}, Case{1, false, 2, 0}, Case{2, true, 2, 2}})
    {
        light->SetType(test.type);
        light->SetActuallyLightmapped(test.lightmapped);
        light->SetLightmapping(test.lightmapping);
        EXPECT_EQ(light->GetLightmappingForRender(), test.expected) << test.type;
    }

    // The curve is 1 / (1 + 25x), so 0.64 gives 1 / 17. Further out it is faded below that curve:
    // at 0.8 the plain formula would give 1 / 21, and the result must be smaller, reaching 0 at 1
    // and staying there beyond it.
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.64f), 1.0f / 17.0f);
    EXPECT_LT(LightAttenuateNormalized(0.8f), 1.0f / 21.0f);
    EXPECT_NEAR(LightAttenuateNormalized(1.0f), 0.0f, 1e-6f);
    EXPECT_EQ(LightAttenuateNormalized(1.5f), 0.0f);
    light->SetRange(5.0f);
    // The factor is 25 over the squared range, 25 / 25 = 1. AttenuationAt takes a squared
    // distance: 4 gives 1 / (1 + 4) = 0.2, whereas a plain distance of 4 would give 1 / 17.
    EXPECT_FLOAT_EQ(light->GetQuadAttenuation(), 1.0f);
    EXPECT_FLOAT_EQ(light->AttenuationAt(4.0f), 0.2f);
}

TEST_F(LightTest, PrecalcByTypeAndCookie)
{
    Texture2D* square = NewTexture<Texture2D>(8, 8);
    Cubemap* cube = NewTexture<Cubemap>(8, 8);
    struct Case
    {
        int type;
        Texture* cookie;
        int texture;
        int mode;
        int keyword;
    };
    // The rows run in this order on one light, and the order matters: the last two rows expect
    // state left by the spot rows. A spot light uses the same keyword with and without a cookie,
    // while the other two types switch.
    const Case cases[] = {
        {kLightDirectional, square, square->GetInstanceID(), kLightMatrixDirectionalCookie, Light::kKeywordDirectionalCookie},
        {kLightDirectional, nullptr, 0, kLightMatrixNone, Light::kKeywordDirectional},
        {kLightPoint, cube, cube->GetInstanceID(), kLightMatrixPoint, Light::kKeywordPointCookie},
        {kLightPoint, nullptr, 0, kLightMatrixPoint, Light::kKeywordPoint},
        {kLightSpot, square, square->GetInstanceID(), kLightMatrixSpot, Light::kKeywordSpot},
        {kLightSpot, nullptr, 0, kLightMatrixSpot, Light::kKeywordSpot},
        // Baked-only and unknown types keep what the spot light before them set.
        {kLightBakedArea, nullptr, 0, kLightMatrixSpot, Light::kKeywordSpot},
        {7, nullptr, 0, kLightMatrixSpot, Light::kKeywordSpot},
    };
    Light* light = NewLight("L", kLightPoint);
    for (const Case& test : cases)
    {
        // The type goes first because a cookie is checked against the current type; set the other
        // way round, a cookie meant for the new type could be dropped.
        light->SetType(test.type);
        light->SetCookie(test.cookie);
        EXPECT_EQ(light->GetLightTextureInstanceID(), test.texture) << test.type;
        EXPECT_EQ(light->GetLightMatrixMode(), test.mode) << test.type;
        EXPECT_EQ(light->GetKeywordIndex(), test.keyword) << test.type;
    }

    light->SetType(kLightPoint);
    light->SetLightKeyword();
    // A second light keyword is turned on by hand. Setting the point keyword again must turn it
    // off, leaving a single bit among the five light keywords; bits above them are masked out.
    GlobalShaderKeywords.Enable(Light::kKeywordSpot);
    light->SetLightKeyword();
    EXPECT_EQ(GlobalShaderKeywords.GetMask() & 0x1Fu, 1u << Light::kKeywordPoint);
}

// The forward pass's light values: the final colour scaled by the fade, and the light's texture
// bound when it resolves; a light without one leaves the binding as it was.
TEST_F(LightTest, ColorAndTextureForThePass)
{
    // Noted before the init call, after which the pointer is set either way. The case cleans up at
    // its end only if the library was not already running, so it doesn't pull the global
    // properties from under other users.
    const bool ownShaderLang = ShaderLang::GlobalShaderProperties == nullptr;
    ShaderLang::InitShaderLang();
    ASSERT_NE(ShaderLang::GlobalShaderProperties, nullptr);
    FastPropertyName textureName;
    textureName.Init("_LightTexture0");
    int colorIndex = -1;
    ASSERT_TRUE(BuiltinShaderParamNames::FindVector("_LightColor0", colorIndex));
    // Reads the device again on each call, so it shows the colour of the latest
    // SetLightColorAndTexture.
    const auto lightColor = [&] { return m_Device.GetBuiltinParamValues().vectors[colorIndex]; };

    Texture2D* cookie = NewTexture<Texture2D>(8, 8);
    Light* spot = NewLight("S", kLightSpot, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    spot->SetIntensity(2.0f);
    spot->SetCookie(cookie);
    spot->SetLightColorAndTexture(0.5f);
    const ColorRGBAf final = spot->GetFinalColor();
    EXPECT_EQ(lightColor(), Vector4f(final.r * 0.5f, final.g * 0.5f, final.b * 0.5f, final.a * 0.5f));
    const ShaderLang::TexEnv* bound = ShaderLang::GlobalShaderProperties->FindTexEnv(textureName);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetTextureID(), cookie->GetTextureID());

    Light* directional = NewLight("D", kLightDirectional, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // This light has no cookie and so no texture to bind. The colour must change to its own while
    // the lookup below still finds the spot light's cookie.
    directional->SetLightColorAndTexture(1.0f);
    const ColorRGBAf green = directional->GetFinalColor();
    EXPECT_EQ(lightColor(), Vector4f(green.r, green.g, green.b, green.a));
    bound = ShaderLang::GlobalShaderProperties->FindTexEnv(textureName);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetTextureID(), cookie->GetTextureID());
    if (ownShaderLang)
        ShaderLang::CleanupShaderLang();
}

// Checks the matrix per light type. In the expected products the rightmost matrix applies first:
// world, then the scale, then the offset or projection.
TEST_F(LightTest, LightMatrices)
{
    Light* light = NewLight("L", kLightPoint);
    light->SetRange(4.0f);
    light->SetCookieSize(2.0f);
    light->SetSpotAngle(90.0f);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));

    Matrix4x4f out;
    light->Precalc();
    light->ComputeLightMatrix(world, out);
    Matrix4x4f expected;
    // A range of 4 scales by 1 / 4, so a point at the edge of the range lands at distance 1.
    expected.SetScale(Vector3f(0.25f, 0.25f, 0.25f));
    ExpectMatrix(out, expected * world);
    int index = -1;
    // The same matrix also goes to the device as a built-in parameter, so the call has an effect
    // beyond its output argument.
    ASSERT_TRUE(BuiltinShaderParamNames::FindMatrix("_LightMatrix0", index));
    ExpectMatrix(m_Device.GetBuiltinParamValues().matrices[index], expected * world);

    light->SetType(kLightDirectional);
    light->SetCookie(NewTexture<Texture2D>(4, 4));
    light->ComputeLightMatrix(world, out);
    Matrix4x4f translate;
    // A cookie size of 2 scales x and y by 1 / 2 and the offset centres the result: x = -1 maps to
    // 0 and x = 1 maps to 1. Depth is flattened to 0, as a directional cookie doesn't vary along
    // the light.
    translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    expected.SetScale(Vector3f(0.5f, 0.5f, 0.0f));
    ExpectMatrix(out, translate * expected * world);

    light->SetType(kLightSpot);
    light->ComputeLightMatrix(world, out);
    Matrix4x4f projection;
    projection.SetIdentity();
    // This row makes w twice the scaled depth. With a 90 degree cone, a point on the edge has x
    // equal to z, so x / w is 0.5 and the cone spans -0.5 to 0.5 after the divide.
    projection.Get(3, 2) = 2.0f; // cot(45 degrees) = 1
    projection.Get(3, 3) = 0.0f;
    expected.SetScale(Vector3f(0.25f, 0.25f, 0.25f));
    ExpectMatrix(out, projection * expected * world);

    light->SetType(kLightDirectional);
    light->SetCookie(nullptr);
    Matrix4x4f untouched;
    untouched.SetTranslate(Vector3f(9.0f, 9.0f, 9.0f));
    // Without a cookie the matrix mode is none, and the call must return without writing; the odd
    // translation makes any write visible.
    out = untouched;
    light->ComputeLightMatrix(world, out);
    ExpectMatrix(out, untouched);
}

TEST_F(LightTest, VertexLightDataPerType)
{
    Light* light = NewLight("L", kLightSpot, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    light->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // The light is told of the move directly, so its world position is current before the vertex
    // data is computed.
    light->TransformChanged();
    light->SetRange(5.0f);
    GfxVertexLight data;
    light->ComputeVertexLightData(data);
    EXPECT_EQ(data.position, Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    // An unrotated light points along +z. Here w = 0 marks a direction, while the position above
    // has w = 1.
    EXPECT_EQ(data.spotDirection, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(data.quadAtten, 1.0f);
    EXPECT_FLOAT_EQ(data.spotAngle, 30.0f);
    EXPECT_EQ(data.color, light->GetFinalColor());
    EXPECT_FLOAT_EQ(data.range, 5.0f);

    light->SetType(kLightDirectional);
    light->ComputeVertexLightData(data);
    // A directional light puts its direction in the position field with w = 0. It has no falloff,
    // so the attenuation is 0, and a spot angle of -1 means no cone.
    EXPECT_EQ(data.position, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(data.spotDirection, Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(data.quadAtten, 0.0f);
    EXPECT_EQ(data.spotAngle, -1.0f);

    light->SetType(kLightPoint);
    light->ComputeVertexLightData(data);
    EXPECT_EQ(data.position, Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(data.spotAngle, -1.0f);

    light->SetType(7);
    light->SetRange(6.0f);
    LogCapture log;
    // An unknown type is logged but doesn't abort the fill: data is reused from the point light,
    // and the range moving from 5 to 6 shows that this call still wrote to it.
    light->ComputeVertexLightData(data);
    EXPECT_EQ(log.Count("Unsupported light type"), 1u);
    EXPECT_EQ(data.position, Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_FLOAT_EQ(data.range, 6.0f);

    light->SetType(kLightPoint);
    // Earlier device calls are dropped so the count of one belongs to SetupVertexLight. The first
    // recorded value is the light index passed in.
    m_Device.ClearCalls();
    light->SetupVertexLight(2);
    EXPECT_TRUE(light->IsVertexLightValid());
    ASSERT_EQ(m_Device.CountSlot(GfxSlot::SetLight), 1);
    EXPECT_EQ(m_Device.GetCalls().back().values[0], 2.0);
}

TEST_F(LightTest, MainLightIsTheBrightestDirectionalLight)
{
    LightManager& manager = m_Settings->GetLightManager();
    Light* dim = NewLight("Dim", kLightDirectional, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    Light* bright = NewLight("Bright", kLightDirectional, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // At intensity 8 this light outshines both others, yet it must not lead because it isn't
    // directional. It still counts among the three lights of the manager.
    NewLight("Point", kLightPoint, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f))->SetIntensity(8.0f);
    EXPECT_EQ(manager.GetAllLights().Count(), 3);
    EXPECT_EQ(manager.GetMainLight(), bright);
    EXPECT_FLOAT_EQ(manager.GetMainLightBrightness(), 1.0f);

    // Not important lights never lead; shadows weigh sixteen times.
    Light* unimportant = NewLight("Vertex", kLightDirectional);
    unimportant->SetRenderMode(kLightRenderModeNotImportant);
    unimportant->SetIntensity(8.0f);
    EXPECT_EQ(manager.GetMainLight(), bright);
    // With shadows the dim light weighs 0.5 * 16 = 8 against 1 for the bright one.
    dim->SetShadowType(1);
    EXPECT_EQ(manager.GetMainLight(), dim);
    EXPECT_FLOAT_EQ(manager.GetMainLightBrightness(), 8.0f);

    // Dimming the main light hands it to the next brightest.
    dim->SetIntensity(0.1f);
    // 0.5 * 0.1 * 16 = 0.8, now below 1.
    EXPECT_EQ(manager.GetMainLight(), bright);

    bright->SetEnabled(false);
    // With the bright light off, 0.8 is enough to lead, as the not important light stays out even
    // at intensity 8.
    EXPECT_EQ(manager.GetMainLight(), dim);

    // Equal brightness keeps the earlier light.
    bright->SetEnabled(true);
    dim->SetShadowType(0);
    // 0.5 * 2 without the shadow weight is 1, an exact tie with the bright light.
    dim->SetIntensity(2.0f);
    // A full pass over the lights settles the tie by their order, not by which one led before.
    manager.RecalculateMainLight();
    EXPECT_EQ(manager.GetMainLight(), dim);
}
} // namespace
