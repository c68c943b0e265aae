/*
 * Checks the scene's render settings and the skybox drawing that falls back on them. The fixture
 * registers a settings object as the scene's manager, so code such as the camera finds it without
 * being handed it, and tests read the results from the recording device, its built-in shader
 * vectors or the dynamic vertex buffer. Covered are defaults, clamping, the serialized layout and
 * a round trip, fog and ambient in both colour spaces, the spot cookie's fallback, and the
 * geometry and matrices of six-pass and one-pass skyboxes. Colour space and scene fog mode are
 * process-wide and are set back to 0 after each test.
 */
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/Camera/SceneTestSupport.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
class RenderSettingsTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the rest builds on what it sets up.
        SceneFixture::SetUp();
        m_Shaders.Begin();
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
        // Chunks for skybox faces come from this buffer, which records each get, release and draw
        // in order.
        m_Device.dynamicVBOAnswer = &m_VBO;
    }
    void TearDown() override
    {
        m_Shaders.End();
        DestroySingleObject(m_Settings);
        SetManagerInContext(kRenderSettings, nullptr);
        // Tests change these two globals, and a value left behind would alter the colours and fog
        // of whichever test runs next.
        SetActiveColorSpace(0);
        SetSceneFogMode(0);
        SceneFixture::TearDown();
    }

    Vector4f BuiltinVector(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParamNames::FindVector(name, index)) << name;
        // A name that is not found has already failed the expectation; the zero index check keeps
        // the array from being read at -1.
        return index >= 0 ? m_Device.GetBuiltinParamValues().vectors[index] : Vector4f();
    }

    // Builds a shader with the given number of passes. With emptyFirst the first becomes a grab
    // pass, so SkyboxMaterial(6, true) has one grab pass and five ordinary ones. The count is part
    // of the shader's name.
    Tovak::Material* SkyboxMaterial(int passes, bool emptyFirst = false)
    {
        std::string text = "Shader \"Sky" + std::to_string(passes) + "\" { SubShader { ";
        for (int i = 0; i < passes; ++i)
            text += (i == 0 && emptyFirst) ? "GrabPass { \"_G\" } " : "Pass { } ";
        text += "} }";
        Shader* shader = NewTestObject<Shader>();
        EXPECT_TRUE(shader->SetScript(text));
        Tovak::Material* material = NewTestObject<Tovak::Material>();
        material->SetShader(shader);
        return material;
    }

    ShaderScene m_Shaders;
    RenderSettings* m_Settings = nullptr;
    RecordingDynamicVBO m_VBO;
};

TEST_F(RenderSettingsTest, ResetConsistencyRenameAndLayout)
{
    m_Settings->Reset();
    EXPECT_EQ(m_Settings->GetAmbientLight(), ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_FLOAT_EQ(m_Settings->GetHaloStrength(), 0.5f);
    EXPECT_EQ(m_Settings->GetFogMode(), 3);
    EXPECT_FLOAT_EQ(m_Settings->GetLinearFogEnd(), 300.0f);
    EXPECT_FLOAT_EQ(m_Settings->GetFogDensity(), 0.01f);

    // Both values are outside their range on purpose: after the consistency check a density of -1
    // is 0 and a halo strength of 2 is 1.
    m_Settings->SetFogDensity(-1.0f);
    m_Settings->SetHaloStrength(2.0f);
    m_Settings->CheckConsistency();
    EXPECT_FLOAT_EQ(m_Settings->GetFogDensity(), 0.0f);
    EXPECT_FLOAT_EQ(m_Settings->GetHaloStrength(), 1.0f);

    // The field answers to the name m_Ambient as well, so data stored under that name still loads.
    const std::set<std::string>* renames = GetFieldRenames("RenderSettings", "m_AmbientLight");
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(renames->count("m_Ambient"), 1u);

    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    std::vector<std::string> names;
    // Each entry is name, type and the setting flag masked out of the meta flags, which leaves
    // 2048 or 0. The list also pins the order of the fields: moving, renaming or retyping one
    // changes the serialized layout and fails here.
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_MetaFlag & kMetaFlagSetting));
    EXPECT_EQ(names, (std::vector<std::string>{
                         "m_Fog:bool:2048", "m_FogColor:ColorRGBA:2048", "m_FogMode:int:2048",
                         "m_FogDensity:float:2048", "m_LinearFogStart:float:2048", "m_LinearFogEnd:float:2048",
                         "m_AmbientLight:ColorRGBA:2048", "m_SkyboxMaterial:PPtr<Material>:2048",
                         "m_HaloStrength:float:0", "m_FlareStrength:float:0", "m_HaloTexture:PPtr<Texture2D>:0",
                         "m_SpotCookie:PPtr<Texture2D>:0"}));
    // The first field is a one-byte bool, and the padding after it keeps the colour that follows
    // aligned.
    EXPECT_TRUE(tree.m_Children.front().m_MetaFlag & kAlignBytesFlag);

    // Values such as mode 1 and fog end 77 differ from the defaults of 3 and 300, so a field that
    // is not read back shows up as its default.
    m_Settings->SetUseFog(true);
    m_Settings->SetFogMode(1);
    m_Settings->SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    m_Settings->SetLinearFogEnd(77.0f);
    m_Settings->SetAmbientLight(ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f));
    m_Settings->SetFlareStrength(0.75f);
    SerializedFileBuilder writer;
    writer.AddObject(1, *m_Settings);
    std::vector<uint8_t> bytes = writer.Build();
    SerializedFile file;
    // The block points into bytes, which therefore has to stay alive and unchanged while the file
    // is read.
    uint8_t* blocks[] = {bytes.data()};
    ASSERT_TRUE(file.InitializeReadFromMemory("settings", blocks, bytes.size(), 0, 0));
    Object* object = nullptr;
    // Object 1 is the ID the settings were written under above.
    file.ReadObject(1, 0, kCreateObjectDefault, false, &object, nullptr);
    ASSERT_NE(object, nullptr);
    m_Objects.push_back(object->GetInstanceID());
    // Asserted before the cast below, which does no check of its own.
    ASSERT_EQ(object->GetClassID(), 104);
    auto* read = static_cast<RenderSettings*>(object);
    EXPECT_TRUE(read->GetUseFog());
    EXPECT_EQ(read->GetFogMode(), 1);
    EXPECT_EQ(read->GetFogColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(read->GetLinearFogEnd(), 77.0f);
    EXPECT_EQ(read->GetAmbientLight(), ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f));
    EXPECT_FLOAT_EQ(read->GetFlareStrength(), 0.75f);
}

TEST_F(RenderSettingsTest, FogAndAmbientReachTheDeviceInBothColourSpaces)
{
    // The settings object is reused, so the second round starts with fog still on from the first;
    // turning it off is part of the test in both rounds.
    for (int space : {0, 1})
    {
        SetActiveColorSpace(space);
        m_Settings->SetFogMode(2);
        m_Settings->SetUseFog(false);
        // With fog switched off the scene's mode is 0, although the settings hold mode 2. The
        // start, end, density and colour are then changed while fog is off, and must be on the
        // device once it is on.
        EXPECT_EQ(GetSceneFogMode(), 0);
        m_Settings->SetLinearFogStart(5.0f);
        m_Settings->SetLinearFogEnd(50.0f);
        m_Settings->SetFogDensity(0.25f);
        m_Settings->SetFogColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
        m_Settings->SetUseFog(true);
        EXPECT_EQ(GetSceneFogMode(), 2);
        // Single numbers are spread over all four components of their vector.
        EXPECT_EQ(BuiltinVector("tovak_FogStart"), Vector4f(5.0f, 5.0f, 5.0f, 5.0f));
        EXPECT_EQ(BuiltinVector("tovak_FogEnd"), Vector4f(50.0f, 50.0f, 50.0f, 50.0f));
        EXPECT_EQ(BuiltinVector("tovak_FogDensity"), Vector4f(0.25f, 0.25f, 0.25f, 0.25f));
        // The colour channels are converted to the active space, while alpha passes through as
        // 0.75.
        const ColorRGBAf fog = ConvertColorToActiveSpace(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
        EXPECT_EQ(BuiltinVector("tovak_FogColor"), Vector4f(fog.r, fog.g, fog.b, 0.75f));
        if (space == 1)
        {
            // In space 1 a channel of 0.5 becomes about 0.21. Without this check the test would
            // also pass if the conversion did nothing, since the expected colour comes from the
            // same function.
            EXPECT_LT(fog.r, 0.3f);
        }

        m_Settings->SetAmbientLight(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        m_Device.ClearCalls();
        m_Settings->ApplyAmbient();
        ASSERT_EQ(m_Device.CountSlot(GfxSlot::SetAmbient), 1);
        // Ambient is converted first and halved afterwards; halving first would give another
        // result in space 1, where the conversion is not linear. Alpha is halved too, from 1 to
        // 0.5.
        const float channel = ConvertColorToActiveSpace(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)).r * 0.5f;
        EXPECT_EQ(m_Device.GetCalls()[0].values, (std::vector<double>{channel, channel, channel, 0.5}));
    }
    // Mode 2 squares density times distance: 0.25 * 2 = 0.5, squared 0.25, so the strength is 1 -
    // exp(-0.25), about 0.22. The loop left the mode and density in place.
    EXPECT_FLOAT_EQ(m_Settings->CalculateFogStrength(2.0f), 1.0f - std::exp(-0.25f));
    m_Settings->SetUseFog(false);
    // With fog off the strength is exactly 0 at the same distance.
    EXPECT_EQ(m_Settings->CalculateFogStrength(2.0f), 0.0f);
}

TEST_F(RenderSettingsTest, AfterLoadTurnsTheDeviceLightsOffAndSpotCookieFallsBack)
{
    m_Settings->SetUseFog(true);
    // Clears the mode that SetUseFog has just applied, so the 3 found below can come from
    // AfterLoad alone.
    SetSceneFogMode(0);
    m_Device.ClearCalls();
    m_Settings->AfterLoad(0);
    EXPECT_EQ(GetSceneFogMode(), 3);
    ASSERT_EQ(m_Device.CountSlot(GfxSlot::DisableLights), 1);
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::DisableLights)
        {
            EXPECT_EQ(call.values[0], 0.0);
        }

    // Without built-in resources there is no fallback cookie; a cookie of its own wins.
    EXPECT_EQ(m_Settings->GetSpotCookie(), nullptr);
    Texture2D* cookie = NewTestObject<Texture2D>();
    m_Objects.push_back(cookie->GetInstanceID());
    // Set after the null answer above, so having looked for a fallback in vain does not get in the
    // way of a cookie set later.
    m_Settings->SetSpotCookie(cookie);
    EXPECT_EQ(m_Settings->GetSpotCookie(), cookie);
}

// Without a cookie of its own the settings use the built-in "Soft.psd", looked up once and then
// kept by instance ID: a resource table that no longer answers is not asked again.
TEST_F(RenderSettingsTest, BuiltinSpotCookieIsLookedUpOnceAndKeptByInstanceID)
{
    TestTempFolder folder;
    SerializedFileBuilder builder;
    // This texture just supplies bytes for the resource file. It is destroyed once they are taken,
    // so the cookie found later has to be loaded from the file.
    Texture2D* stored = NewTestObject<Texture2D>();
    builder.AddObject(10001, stored->GetClassID(), SerializedFileBuilder::ObjectBytes(*stored, 0));
    DestroySingleObject(stored);
    PathNamePersistentManager persistent(2);
    // The redirect must be in place before the built-in resources are initialised, as it leads
    // their path to the file in the temporary folder.
    persistent.SetPathRedirect("library/tovak default resources",
                               folder.WriteFile("tovak default resources", builder.Build()));
    DefaultResourceManager& resources = GetDefaultResourceManager();
    resources.InitBuiltinResources();
    const auto row = resources.Find("Soft.psd", Texture2D::GetClassIDStatic());
    ASSERT_NE(row, resources.GetRows().end());

    Texture2D* cookie = m_Settings->GetSpotCookie();
    ASSERT_NE(cookie, nullptr);
    // row points into the resource table, so it is read before the table is cleared.
    EXPECT_EQ(cookie->GetInstanceID(), row->instanceID);
    // From here the table has no answer to give; getting the same cookie again shows that the
    // settings remembered it.
    resources.Clear();
    EXPECT_EQ(m_Settings->GetSpotCookie(), cookie);
    // A cookie of its own still wins over the remembered one.
    Texture2D* own = NewTestObject<Texture2D>();
    m_Objects.push_back(own->GetInstanceID());
    m_Settings->SetSpotCookie(own);
    EXPECT_EQ(m_Settings->GetSpotCookie(), own);
    // Dropping its own cookie brings back the remembered one, so setting a cookie does not
    // overwrite that memory.
    m_Settings->SetSpotCookie(nullptr);
    EXPECT_EQ(m_Settings->GetSpotCookie(), cookie);
    // The settings loaded this texture, so it is not in the fixture's object list and is destroyed
    // by hand.
    DestroySingleObject(cookie);
}

TEST_F(RenderSettingsTest, CameraUsesTheSceneSkyboxWhenItsOwnHasNoMaterial)
{
    // The Skybox component is present from the start but has no material, which must count the
    // same as having no skybox.
    Tovak::GameObject* gameObject = CreateGameObject("S", "Transform", "Camera", "Skybox", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Camera* camera = gameObject->QueryComponent<Camera>();
    Tovak::Material* scene = SkyboxMaterial(1);
    m_Settings->SetSkyboxMaterial(scene);
    EXPECT_EQ(camera->GetSkyboxMaterial(), scene);
    Tovak::Material* own = SkyboxMaterial(6);
    gameObject->QueryComponent<Skybox>()->SetMaterial(own);
    EXPECT_EQ(camera->GetSkyboxMaterial(), own);
    // A disabled component falls back to the scene's material too, even though its own is still
    // set.
    gameObject->QueryComponent<Skybox>()->SetEnabled(false);
    EXPECT_EQ(camera->GetSkyboxMaterial(), scene);
}

TEST_F(RenderSettingsTest, SixPassSkyboxDrawsOneQuadChunkPerFace)
{
    Camera* camera = NewCamera("C");
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    Matrix4x4f before;
    // A recognisable world matrix, so the last check can tell that drawing the sky put it back.
    before.SetTranslate(Vector3f(7.0f, 0.0f, 0.0f));
    m_Device.SetWorldMatrix(before);
    m_Device.ClearCalls();
    Skybox::RenderSkyboxMaterial(SkyboxMaterial(6), *camera);

    // One chunk and one draw per face, as each face is drawn with its own pass of the material.
    ASSERT_EQ(m_VBO.Count(RecordingDynamicVBO::kGet), 6);
    ASSERT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 6);
    int face = 0;
    for (size_t i = 0; i < m_VBO.calls.size(); ++i)
    {
        const RecordingDynamicVBO::Call& call = m_VBO.calls[i];
        if (call.kind == RecordingDynamicVBO::kGet)
        {
            // 9 is bits 0 and 3, so two channels are asked for; four vertices make one quad.
            EXPECT_EQ(call.channelMask, 9u);
            EXPECT_EQ(call.vertices, 4u);
            EXPECT_EQ(call.renderMode, DynamicVBO::kDrawQuads);
        }
        if (call.kind == RecordingDynamicVBO::kRelease)
        {
            // A face is four vertices of five floats, 20 in all. v / 5 picks the vertex and v % 5
            // the value in it: for face 2 and v = 13 that is row 2 * 4 + 2 = 10, column 3.
            for (int v = 0; v < 20; ++v)
                EXPECT_EQ(call.data[v], SkyboxFaceTable[face * 4 + v / 5][v % 5]) << "face " << face;
            // The chunk has to be handed back before it is drawn, and its draw comes before the
            // next face asks for a chunk.
            EXPECT_EQ(m_VBO.calls[i + 1].kind, RecordingDynamicVBO::kDraw);
            ++face;
        }
    }
    // Far plane at infinity; the cube spans 10 x far around the camera.
    const std::vector<RecordingGfxDevice::Call>& calls = m_Device.GetCalls();
    // Just the first call of each kind is kept, because later ones include those that restore the
    // matrices.
    const RecordingGfxDevice::Call* projection = nullptr;
    const RecordingGfxDevice::Call* world = nullptr;
    for (const RecordingGfxDevice::Call& call : calls)
    {
        if (call.slot == GfxSlot::SetProjectionMatrix && projection == nullptr)
            projection = &call;
        if (call.slot == GfxSlot::SetWorldMatrix && world == nullptr)
            world = &call;
    }
    ASSERT_NE(projection, nullptr);
    ASSERT_NE(world, nullptr);
    // With the far plane at infinity, elements 10 and 14 are e - 1 and (e - 2) * near, here with e
    // = 0.000001. The near distance in the matrix is 0.003, a hundredth of the camera's 0.3.
    EXPECT_NEAR(projection->values[10], -0.999999, 1e-7);
    EXPECT_EQ(projection->values[11], -1.0);
    EXPECT_NEAR(projection->values[14], -1.999999 * 0.003, 1e-7);
    // Ten times the far distance of 1000 is 10000; the tolerance allows for float rounding at that
    // size.
    EXPECT_NEAR(world->values[0], 10000.0, 1e-2);
    EXPECT_NEAR(world->values[10], 10000.0, 1e-2);
    // The cube is centred on the camera's position, so moving the camera brings the viewer no
    // closer to the sky.
    EXPECT_EQ(world->values[12], 1.0);
    EXPECT_EQ(world->values[13], 2.0);
    EXPECT_EQ(world->values[14], 3.0);
    // Restored afterwards.
    EXPECT_EQ(std::vector<float>(m_Device.GetWorldMatrix().m_Data, m_Device.GetWorldMatrix().m_Data + 16),
              std::vector<float>(before.m_Data, before.m_Data + 16));
}

TEST_F(RenderSettingsTest, OrthographicAndOnePassSkyboxes)
{
    Camera* camera = NewCamera("C");
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    camera->SetOrthographic(true);
    m_Device.ClearCalls();
    Skybox::RenderSkyboxMaterial(SkyboxMaterial(1), *camera);
    // A one-pass sky does not use the dynamic buffer; its vertices arrive as immediate-mode calls
    // on the device.
    EXPECT_EQ(m_VBO.calls.size(), 0u);
    std::vector<std::vector<double>> vertices;
    std::vector<std::vector<double>> coords;
    const RecordingGfxDevice::Call* projection = nullptr;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
    {
        if (call.slot == GfxSlot::ImmediateVertex)
            vertices.push_back(call.values);
        if (call.slot == GfxSlot::ImmediateTexCoordAll)
            coords.push_back(call.values);
        if (call.slot == GfxSlot::SetProjectionMatrix && projection == nullptr)
            projection = &call;
        if (call.slot == GfxSlot::ImmediateBegin)
        {
            EXPECT_EQ(call.values[0], 2.0);
        }
    }
    // Six faces of four vertices, all in one pass.
    ASSERT_EQ(vertices.size(), 24u);
    // The texture coordinate sent with a vertex is its position, not the two extra values in the
    // face table.
    EXPECT_EQ(coords, vertices);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(vertices[i], (std::vector<double>{SkyboxFaceTable[i][0], SkyboxFaceTable[i][1],
                                                    SkyboxFaceTable[i][2]}));
    ASSERT_NE(projection, nullptr);
    // Elements 10, 11 and 14 match the perspective sky, but 0 and 5 are plain ones and 15 is 1.
    // Since 11 is -1, w comes out as 1 - z: a point at z = -1 is divided by 2, so the sky keeps a
    // perspective even under an orthographic camera.
    const std::vector<double> expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.999999, -1, 0, 0, -1.999999 * 0.003, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(projection->values[i], expected[i], 1e-6) << i;
}

TEST_F(RenderSettingsTest, AFaceWhosePassDrawsNothingIsSkipped)
{
    // A grab pass is supported but gives no channel bindings to draw with.
    // The switch is read with the capability on, so what is put back is the switch alone.
    GetGraphicsCaps().npot = 1;
    // The grab pass needs render textures, so the capability and then the switch are turned on
    // before the sky is drawn.
    GetGraphicsCaps().hasRenderToTexture = true;
    const bool renderTextures = RenderTexture::IsEnabled();
    RenderTexture::SetEnabled(true);
    Camera* camera = NewCamera("C");
    Skybox::RenderSkyboxMaterial(SkyboxMaterial(6, true), *camera);
    // Drawn outside a camera's render, so nothing else hands the grab texture back to the pool.
    ShaderLang::Pass::ReleaseGrabTextures();
    RenderTexture::SetEnabled(renderTextures);
    // All six faces fill a chunk and hand it back, the grab pass's included; the skip happens at
    // the draw, leaving 6 - 1 = 5.
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kRelease), 6);
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 5);
}
} // namespace
