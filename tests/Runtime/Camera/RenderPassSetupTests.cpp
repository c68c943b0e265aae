/*
 * Checks what is set up around a pass: lightmap keywords and shader values, quality options that
 * decide whether a pass may run, the object matrix, and the warmup that draws shader variants
 * ahead of use. The fixture installs a recording device and a recording dynamic vertex buffer;
 * tests build shaders from text, call one setup function and read what reached the device's
 * built-in values, its call list or the buffer's calls. Keywords, graphics caps and the current
 * device are process-wide, so they are reset around each test. Warmup output goes to a console
 * writer that appends to one shared string.
 */
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/Camera/SceneTestSupport.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/ShaderLibraryFixture.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/LogCapture.h"

#include <string>
#include <vector>

namespace
{
// File scope because the console writer is a plain function with no context argument. It keeps its
// text between tests, so a test clears it before capturing.
std::string s_Console;

void CaptureConsole(const char* text, size_t length)
{
    // Appends, so a message written in several pieces ends up whole.
    s_Console.append(text, length);
}

// Shaders on a device that accepts every program text.
class RenderPassSetupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeSceneTestClasses(); }
    void SetUp() override
    {
        // Reset comes first, as it would wipe the two caps set after it.
        GetGraphicsCaps().Reset();
        GetGraphicsCaps().shaderLevel = 30;
        GetGraphicsCaps().hasVertexPrograms = true;
        GlobalShaderKeywords.Reset();
        // The device goes in before the shader scene begins and comes out after it ends, so
        // shaders are made and dropped with a device present.
        SetGfxDevice(&m_Device);
        m_Shaders.Begin();
        m_Mapper = m_Shaders.GetMapper();
        // The device hands out this buffer, so draws made through it are read from m_VBO and not
        // from the device's call list.
        m_Device.dynamicVBOAnswer = &m_VBO;
    }
    void TearDown() override
    {
        m_Shaders.End();
        GlobalShaderKeywords.Reset();
        SetGfxDevice(nullptr);
        GetGraphicsCaps().Reset();
    }

    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = NewTestObject<Shader>();
        // An expectation and not an assertion, since a fatal assertion needs a function returning
        // void. Text that fails to parse is reported and the shader is returned all the same.
        EXPECT_TRUE(shader->SetScript(text)) << text;
        return shader;
    }
    // Writes one subprogram per keyword, each with the same program text, so variants differ by
    // keyword alone. Program("vp", {"SPOT"}) gives: Program "vp" { SubProgram "gles " { Keywords {
    // "SPOT" } "!!GLES" } }
    static std::string Program(const char* kind, std::initializer_list<const char*> keywords)
    {
        std::string text = std::string("Program \"") + kind + "\" { ";
        for (const char* keyword : keywords)
            text += std::string("SubProgram \"gles \" { Keywords { \"") + keyword + "\" } \"!!GLES\" } ";
        return text + "} ";
    }
    bool IsEnabled(const char* keyword) { return GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex(keyword)); }

    LibraryGfxDevice m_Device;
    RecordingDynamicVBO m_VBO;
    ShaderScene m_Shaders;
    ScriptMapper* m_Mapper = nullptr;
};

TEST_F(RenderPassSetupTest, LightmapKeywordsTexturesAndMatrix)
{
    LightmapSettings* settings = NewTestObject<LightmapSettings>();
    Texture2D* lightmap = NewTestObject<Texture2D>();
    // A single entry makes index 0 the one valid lightmap; its second and third textures are left
    // empty.
    settings->SetLightmaps({LightmapData{lightmap, PPtr<Texture2D>(), PPtr<Texture2D>()}});
    // The first two numbers are the scale, the last two the offset.
    const Vector4f st(2.0f, 3.0f, 0.25f, 0.5f);
    struct Case
    {
        int mode;
        int index;
        bool result;
        bool on;
        bool directional;
    };
    EXPECT_FALSE(SetupLightmaps(nullptr, 0, st, true)) << "a scene without lightmap settings";
    EXPECT_TRUE(IsEnabled("LIGHTMAP_OFF"));
    // Indices 255 and 1 have no lightmap and switch everything off, even in mode 2. Index 0 is
    // then tried without and with directional lightmaps. The last case must be one that succeeds,
    // because the value checks after the loop read what it left on the device.
    for (const Case& test : {Case{2, 255, false, false, false}, Case{2, 1, false, false, false},
                             Case{0, 0, true, true, false}, Case{2, 0, true, true, true}})
    {
        settings->SetLightmapsMode(test.mode);
        EXPECT_EQ(SetupLightmaps(settings, test.index, st, true), test.result) << test.index;
        EXPECT_EQ(IsEnabled("LIGHTMAP_ON"), test.on);
        // Exactly one keyword of each on/off pair is enabled, whatever was enabled by the case
        // before.
        EXPECT_EQ(IsEnabled("LIGHTMAP_OFF"), !test.on);
        EXPECT_EQ(IsEnabled("DIRLIGHTMAP_ON"), test.directional);
        EXPECT_EQ(IsEnabled("DIRLIGHTMAP_OFF"), !test.directional);
    }
    BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
    int index = -1;
    ASSERT_TRUE(BuiltinShaderParamNames::FindTexEnv("tovak_Lightmap", index));
    EXPECT_EQ(values.texEnvs[index].GetTextureID(), lightmap->GetTextureID());
    ASSERT_TRUE(BuiltinShaderParamNames::FindTexEnv("tovak_LightmapInd", index));
    // An empty texture slot is bound to black and does not keep an earlier texture.
    EXPECT_EQ(values.texEnvs[index].GetTextureID(), GetBlackTextureID());
    ASSERT_TRUE(BuiltinShaderParamNames::FindTexEnv("tovak_LightmapThird", index));
    EXPECT_EQ(values.texEnvs[index].GetTextureID(), GetBlackTextureID()) << "no file sets the third lightmap";
    ASSERT_TRUE(BuiltinShaderParamNames::FindVector("tovak_LightmapST", index));
    EXPECT_EQ(values.vectors[index], st);
    ASSERT_TRUE(BuiltinShaderParamNames::FindMatrix("tovak_LightmapMatrix", index));
    // The matrix holds the same scale and offset: scale at 0 and 5, offset at 12 and 13, ones at
    // 10 and 15. A coordinate (1, 1) maps to (1 * 2 + 0.25, 1 * 3 + 0.5) = (2.25, 3.5).
    const Matrix4x4f& matrix = values.matrices[index];
    EXPECT_EQ(matrix[0], 2.0f);
    EXPECT_EQ(matrix[5], 3.0f);
    EXPECT_EQ(matrix[10], 1.0f);
    EXPECT_EQ(matrix[12], 0.25f);
    EXPECT_EQ(matrix[13], 0.5f);
    EXPECT_EQ(matrix[15], 1.0f);
}

TEST_F(RenderPassSetupTest, PassOptionsFollowTheQualityLevel)
{
    // Pass 0 asks for nothing and pass 1 requires soft vegetation, so just the second should react
    // to the setting.
    Shader* shader = MakeShader("Shader \"Veg\" { SubShader { Pass { } Pass { Tags { \"RequireOptions\" = "
                                "\"SoftVegetation\" } } } }");
    Tovak::Material* material = NewTestObject<Tovak::Material>();
    material->SetShader(shader);
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->ResetDefaults();
    GameManager* previous = GetManagerPtrFromContext(kQualitySettings);
    SetManagerInContext(kQualitySettings, quality);
    // A reference into the current level, so flipping the field below changes what the next query
    // sees with no further call.
    QualitySetting& current = quality->GetQualitySettings()[static_cast<size_t>(quality->GetCurrentIndex())];
    current.m_SoftVegetation = false;
    EXPECT_EQ(GetQualityPassOptions(), 0);
    EXPECT_TRUE(PassRequireOptionsSatisfied(0, *material));
    EXPECT_FALSE(PassRequireOptionsSatisfied(1, *material));
    current.m_SoftVegetation = true;
    EXPECT_EQ(GetQualityPassOptions(), kPassOptionSoftVegetation);
    EXPECT_TRUE(PassRequireOptionsSatisfied(1, *material));
    // The earlier manager goes back before this one is destroyed, so the context does not point at
    // a dead object.
    SetManagerInContext(kQualitySettings, previous);
    DestroySingleObject(quality);
}

TEST_F(RenderPassSetupTest, WarmupWalksEachPassAndProgramOnce)
{
    // Two shaders share one pass through UsePass; the fragment program has as many variants as
    // the vertex one, so it is the one walked.
    Shader* base = MakeShader("Shader \"A/Base\" { SubShader { Pass { Name \"BASE\" " + Program("vp", {"SPOT", "POINT", "DIRECTIONAL"}) +
               Program("fp", {"LIGHTMAP_ON", "LIGHTMAP_OFF", "VERTEXLIGHT_ON"}) + "} } }");
    // Registered under its name before B is made, because B's UsePass refers to the pass by that
    // name.
    m_Mapper->GetShaders().Add(base->GetInstanceID(), "A/Base");
    m_Mapper->GetShaders().Add(MakeShader("Shader \"B\" { SubShader { UsePass \"A/Base/BASE\" Pass { } } }")
                                   ->GetInstanceID(),
                               "B");
    // The warmup walks every loaded shader, and the built-in default one lives from its first use
    // to the end of the process: made here, it is walked whichever cases ran before.
    ASSERT_NE(Shader::GetDefault(), nullptr);
    // Gives the warmup a non-empty keyword set to restore, and gives the plain passes a mask that
    // can be told from the variants'.
    GlobalShaderKeywords.Enable(GetShaderKeywordIndex("SHADOWS_OFF"));
    const ShaderKeywordSet before = GlobalShaderKeywords;
    LogCapture log;
    m_Device.ClearCalls();
    s_Console.clear();
    SetConsoleWriter(&CaptureConsole);
    WarmupAllShaders();
    SetConsoleWriter(nullptr);
    // The three shaders are A/Base, B and the default. Combinations are 3 for the shared pass, 1
    // for B's own and 1 for the default's, 5 in all; walking the shared pass once per shader would
    // make 8. Searching back from position 0 is a prefix test, so the rest of the line is left
    // open.
    EXPECT_EQ(s_Console.rfind("Shader warmup: 3 shaders 5 combinations ", 0), 0u) << s_Console;
    EXPECT_EQ(s_Console.back(), '\n');
    EXPECT_EQ(GlobalShaderKeywords, before);
    // Three variants of the shared pass, in order, and one plain pass of "B" and of the default.
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 5);
    // A pass without variants is drawn with the keywords that were already enabled. A variant is
    // drawn with its own keyword alone, so SHADOWS_OFF is absent from those masks.
    const std::uint64_t plain = before.GetMask();
    std::vector<std::uint64_t> variants;
    int plainDraws = 0;
    for (const RecordingDynamicVBO::Call& call : m_VBO.calls)
    {
        if (call.kind != RecordingDynamicVBO::kDraw)
            continue;
        if (call.keywords == plain)
            ++plainDraws;
        else
            variants.push_back(call.keywords);
    }
    // One bit per keyword index; the 64-bit one keeps the shift valid for indices above 31.
    const auto mask = [](const char* keyword) { return std::uint64_t(1) << GetShaderKeywordIndex(keyword); };
    // The fragment program's keywords, in the order its text lists them; the vertex program's do
    // not show up.
    EXPECT_EQ(variants, (std::vector<std::uint64_t>{mask("LIGHTMAP_ON"), mask("LIGHTMAP_OFF"), mask("VERTEXLIGHT_ON")}));
    EXPECT_EQ(plainDraws, 2);
    ASSERT_GE(m_VBO.calls.size(), 2u);
    // 63 is the six lowest bits, so six channels are requested, for the three vertices of a single
    // triangle. The next call hands the filled chunk back.
    EXPECT_EQ(m_VBO.calls[0].channelMask, 63u);
    EXPECT_EQ(m_VBO.calls[0].vertices, 3u);
    EXPECT_EQ(m_VBO.calls[0].renderMode, DynamicVBO::kDrawTriangleStrip);
    EXPECT_EQ(m_VBO.calls[1].kind, RecordingDynamicVBO::kRelease);
    EXPECT_EQ(m_VBO.calls[1].data[0], 0.0f);
    bool printed = false;
    for (const LogCapture::Entry& entry : log.Entries())
        printed = printed || entry.message.rfind("Shader warmup: ", 0) == 0;
    EXPECT_FALSE(printed); // the console, not the log
}

TEST_F(RenderPassSetupTest, ObjectMatrixGoesToTheDeviceWithItsType)
{
    Tovak::GameObject* gameObject = CreateGameObject("M", "Transform", nullptr);
    Transform* transform = gameObject->QueryComponent<Transform>();
    transform->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    transform->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    Matrix4x4f expected;
    Matrix4x4f scale;
    float uniform = 0.0f;
    // The expected matrix and type come from the transform itself, so the test checks the
    // hand-over and not the matrix arithmetic.
    const int type = static_cast<int>(transform->CalculateTransformMatrixAndScale(expected, scale, uniform));
    m_Device.ClearCalls();
    SetObjectMatrixWithType(*transform);
    ASSERT_EQ(m_Device.CountSlot(GfxSlot::SetWorldMatrixAndType), 1);
    // The first recorded call has to be this one. Its values are the sixteen matrix elements
    // followed by the type.
    const RecordingGfxDevice::Call& call = m_Device.GetCalls().front();
    EXPECT_EQ(call.slot, GfxSlot::SetWorldMatrixAndType);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(call.values[i]), expected[i]) << i;
    EXPECT_EQ(call.values[16], type);
    // The scale of 2 yields a type other than zero, so a type that was dropped on the way would be
    // noticed.
    EXPECT_NE(type, 0);
    DestroyObjectImmediate(gameObject);
}

TEST_F(RenderPassSetupTest, RefusedChunkMeansNoWarmup)
{
    MakeShader("Shader \"A\" { SubShader { Pass { } } }");
    // The buffer now gives out no chunk. The warmup then has nothing to draw with and must leave
    // quietly: no console line, no draw and no change to the projection.
    m_VBO.refuse = true;
    m_Device.ClearCalls();
    s_Console.clear();
    SetConsoleWriter(&CaptureConsole);
    WarmupAllShaders();
    SetConsoleWriter(nullptr);
    EXPECT_EQ(s_Console, "");
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 0);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetProjectionMatrix), 0);
}
} // namespace
