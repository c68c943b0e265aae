// Texture stages of shader text as OpenGL ES 1.x combiners, on a real ES 1.1 context.
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"
#include "Runtime/GfxDevice/GLESDeviceFixture.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/Camera/TextureCombinerReuse.h"
#include "Runtime/GfxDevice/opengles/TextureCombinersGLES.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"

#include <GLES/gl.h>

#include <map>
#include <string>

namespace
{
class TextureCombinersGLESTest : public GLESDeviceFixture
{
protected:
    void SetUp() override { Start(""); }
    void TearDown() override
    {
        // Materials, shaders and textures are destroyed before the base teardown, while the device
        // they were made on still exists.
        EndShaderTestEnvironment({Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic(),
                                  Texture::GetClassIDStatic()},
                                 m_Mapper);
        // The switch is set through a free function and would outlast the fixture, so it is put
        // back for the next test.
        SetTextureCombinerReuse(false);
        GLESDeviceFixture::TearDown();
    }
    // The shader environment is begun before the device is made and started after it. The mapper
    // it returns is kept because TearDown needs it to end the environment.
    void Start(const std::string& profile)
    {
        BeginShaderTestEnvironment();
        MakeDevice(profile);
        m_Mapper = StartShaderTestEnvironment();
    }
    // Every material, shader and texture made so far is destroyed here, so earlier pointers must
    // not be used afterwards. The test's own TearDown later ends the second environment.
    void Restart(const std::string& profile)
    {
        TearDown();
        Start(profile);
    }

    // Writes one SetTexture block for each combine string, in order, all in a single pass. There
    // is only one subshader to choose, so IsSupported answers for exactly these stages.
    static std::string Stages(std::initializer_list<const char*> combines)
    {
        std::string text = "Shader \"S\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass {";
        for (const char* combine : combines)
            text += std::string(" SetTexture [_MainTex] { Combine ") + combine + " }";
        return text + " } } }";
    }
    // The capture ends with this call, so messages from parsing stay out of any capture the test
    // opens later. The material is left for TearDown to destroy.
    Tovak::Material* Make(const std::string& text)
    {
        LogCapture quiet;
        return Tovak::Material::CreateMaterialFromText(text.c_str(), 0);
    }

    // The last value each glTexEnv parameter received on unit 0 (floats as they are, ints too).
    static std::map<GLenum, double> EnvOfUnit0(const GLCallRecorder& recorder)
    {
        // A later call for the same parameter overwrites the earlier one, leaving the value GL
        // ends up with. Vector calls (glTexEnvfv) are not collected.
        std::map<GLenum, double> env;
        // Unit 0 is taken to be active when recording starts; after that the recorded
        // glActiveTexture calls decide. Parameters sent after a switch to GL_TEXTURE1 are skipped
        // until a switch back to GL_TEXTURE0.
        int unit = 0;
        for (const GLCall& call : recorder.GetCalls())
        {
            if (call.entry == GLEntry::ActiveTexture)
                unit = static_cast<int>(call.args[0].u - GL_TEXTURE0);
            else if (unit == 0 && call.entry == GLEntry::TexEnvi)
                env[static_cast<GLenum>(call.args[1].u)] = static_cast<double>(call.args[2].i);
            else if (unit == 0 && call.entry == GLEntry::TexEnvf)
                env[static_cast<GLenum>(call.args[1].u)] = call.args[2].f;
        }
        return env;
    }
    // Counts all three call forms on every unit, so zero means that no combiner parameter was sent
    // at all.
    static size_t TexEnvCount(const GLCallRecorder& recorder)
    {
        return recorder.GetCount(GLEntry::TexEnvi) + recorder.GetCount(GLEntry::TexEnvf) +
               recorder.GetCount(GLEntry::TexEnvfv);
    }

    ScriptMapper* m_Mapper = nullptr;
};

TEST_F(TextureCombinersGLESTest, StagesBecomeCombineEnvironments)
{
    struct Case
    {
        const char* combine;
        // Lists only the parameters worth checking; others that were sent do not fail the case.
        // Enum values and scales both fit a double exactly, so one map can hold them.
        std::map<GLenum, double> expected;
    };
    // In the lerp case GL computes source0 * source2 + source1 * (1 - source2). With the texture's
    // alpha as source 2, alpha 1 gives previous and alpha 0 gives the constant. In "one - texture
    // * primary" the inversion belongs to the texture alone, so it shows up as operand 0.
    const Case cases[] = {
        {"texture * primary",
         {{GL_TEXTURE_ENV_MODE, GL_COMBINE},
          {GL_COMBINE_RGB, GL_MODULATE},
          {GL_SRC0_RGB, GL_TEXTURE},
          {GL_OPERAND0_RGB, GL_SRC_COLOR},
          {GL_SRC1_RGB, GL_PRIMARY_COLOR},
          {GL_OPERAND1_RGB, GL_SRC_COLOR},
          {GL_RGB_SCALE, 1.0},
          {GL_COMBINE_ALPHA, GL_MODULATE},
          {GL_SRC0_ALPHA, GL_TEXTURE},
          {GL_OPERAND0_ALPHA, GL_SRC_ALPHA},
          {GL_SRC1_ALPHA, GL_PRIMARY_COLOR},
          {GL_OPERAND1_ALPHA, GL_SRC_ALPHA},
          {GL_ALPHA_SCALE, 1.0}}},
        {"texture * primary DOUBLE", {{GL_COMBINE_RGB, GL_MODULATE}, {GL_RGB_SCALE, 2.0}, {GL_ALPHA_SCALE, 2.0}}},
        {"previous lerp(texture) constant",
         {{GL_COMBINE_RGB, GL_INTERPOLATE},
          {GL_SRC0_RGB, GL_PREVIOUS},
          {GL_SRC1_RGB, GL_CONSTANT},
          {GL_SRC2_RGB, GL_TEXTURE},
          {GL_OPERAND2_RGB, GL_SRC_ALPHA},
          {GL_OPERAND2_ALPHA, GL_SRC_ALPHA}}},
        {"one - texture * primary, texture alpha",
         {{GL_OPERAND0_RGB, GL_ONE_MINUS_SRC_COLOR}, {GL_COMBINE_ALPHA, GL_REPLACE}, {GL_OPERAND0_ALPHA, GL_SRC_ALPHA}}},
        {"texture dot3 primary", {{GL_COMBINE_RGB, GL_DOT3_RGB}}},
    };
    for (const Case& c : cases)
    {
        Tovak::Material* material = Make(Stages({c.combine}));
        ASSERT_NE(material, nullptr) << c.combine;
        ASSERT_TRUE(material->GetShader()->IsSupported()) << c.combine;
        GLCallRecorder recorder;
        ASSERT_NE(material->SetPass(0, 0), nullptr) << c.combine;
        const std::map<GLenum, double> env = EnvOfUnit0(recorder);
        for (const auto& [pname, value] : c.expected)
        {
            // Checked first because at() throws when the parameter was never sent.
            ASSERT_EQ(env.count(pname), 1u) << c.combine << " 0x" << std::hex << pname;
            EXPECT_EQ(env.at(pname), value) << c.combine << " 0x" << std::hex << pname;
        }
        // A two-argument dot3 has no alpha part.
        if (std::string(c.combine).find("dot3") != std::string::npos)
        {
            EXPECT_EQ(env.count(GL_COMBINE_ALPHA), 0u);
        }
        EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.combine;

        // The same words again send nothing.
        recorder.Clear();
        ASSERT_NE(material->SetPass(0, 0), nullptr);
        EXPECT_EQ(TexEnvCount(recorder), 0u) << c.combine;
        // Makes the device forget what it has sent. Otherwise the next case would omit the values
        // it shares with this one, and the check that each parameter was sent would fail.
        Device().InvalidateState();
    }
}

TEST_F(TextureCombinersGLESTest, StagesES1CannotCombineGetNoSetup)
{
    // Multiply-add in the colour word, and in the alpha word alone.
    for (const char* combine : {"texture * primary + constant", "texture, texture * primary + constant",
                                "texture * primary - constant"})
    {
        Tovak::Material* material = Make(Stages({combine}));
        ASSERT_NE(material, nullptr) << combine;
        EXPECT_FALSE(material->GetShader()->IsSupported()) << combine;
    }
    // Three stages take three texture units, one each, so the same text that passes here fails
    // below once the limit is 2, while two stages still fit.
    EXPECT_TRUE(Make(Stages({"texture", "previous * texture", "previous + texture"}))->GetShader()->IsSupported());
    Restart("cap GL_MAX_TEXTURE_UNITS 2\n");
    EXPECT_FALSE(Make(Stages({"texture", "previous * texture", "previous + texture"}))->GetShader()->IsSupported());
    EXPECT_TRUE(Make(Stages({"texture", "previous * texture"}))->GetShader()->IsSupported());
}

TEST_F(TextureCombinersGLESTest, BlendFactorsWithoutAnES1FormFallBack)
{
    // The closing braces end the SetTexture block, the pass and the subshader, so the texts below
    // add only the shader's own brace.
    const std::string pass = " SetTexture [_MainTex] { Combine texture } } }";
    // A destination colour factor has no ES 1.x form: that subshader does not run, the next does.
    Tovak::Material* material = Make("Shader \"B\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } "
                                     "SubShader { Pass { Blend One DstColor" + pass +
                                     " SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha" + pass + " }");
    ASSERT_NE(material, nullptr);
    ASSERT_TRUE(material->GetShader()->IsSupported());
    LogCapture log;
    GLCallRecorder recorder;
    ASSERT_NE(material->SetPass(0, 0), nullptr);
    EXPECT_TRUE(log.Reports().empty());
    const std::vector<GLCall> blend = recorder.GetCalls(GLEntry::BlendFunc);
    ASSERT_EQ(blend.size(), 1u);
    // The source factor tells which subshader ran: the first one would have sent GL_ONE.
    EXPECT_EQ(blend[0].args[0].u, static_cast<unsigned>(GL_SRC_ALPHA));
    // A source colour as source factor has no ES 1.x form either. With no second subshader and the
    // fallback off, nothing is left to run.
    EXPECT_FALSE(Make("Shader \"C\" { SubShader { Pass { Blend SrcColor Zero" + pass + " Fallback Off }")
                     ->GetShader()
                     ->IsSupported());
}

TEST_F(TextureCombinersGLESTest, FewerStagesDisableTheUnitsAbove)
{
    // The three-stage material is applied first to switch unit 2 on; without that, the two-stage
    // one would have nothing to disable.
    Tovak::Material* three = Make(Stages({"texture", "previous * texture", "previous + texture"}));
    Tovak::Material* two = Make(Stages({"texture", "previous * texture"}));
    ASSERT_NE(three->SetPass(0, 0), nullptr);
    EXPECT_TRUE(Device().GetState().units[2].enabled);
    GLCallRecorder recorder;
    ASSERT_NE(two->SetPass(0, 0), nullptr);
    EXPECT_FALSE(Device().GetState().units[2].enabled);
    EXPECT_TRUE(Device().GetState().units[1].enabled);
    // glIsEnabled answers for the active unit, so unit 2 is selected directly in GL, behind the
    // device's cache. Unit 0 is selected again afterwards so that GL and the cached activeUnit
    // agree.
    GL().ActiveTexture(GL_TEXTURE2);
    EXPECT_FALSE(GL().IsEnabled(GL_TEXTURE_2D));
    GL().ActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(Device().GetState().activeUnit, 0);
}

TEST_F(TextureCombinersGLESTest, ReuseSwitchSkipsTheSameSetup)
{
    ShaderLang::TextureStage stages[2];
    // Stage 0 keeps its default words; stage 1 multiplies the previous result by its texture.
    stages[1].colorCombiner = MakeCombinerWord(1, kCombinerSourcePrevious, kCombinerModulate, kCombinerSourceTexture);
    TextureCombinersHandle setup = Device().CreateTextureCombiners(2, stages, nullptr, false, false);
    ASSERT_NE(setup, nullptr);
    Device().SetTextureCombiners(setup, nullptr);
    // Leaves unit 1 active, so even a skipped setup has one call to make: going back to unit 0.
    Device().SetTexture(1, 4, kTexDim2D);
    SetTextureCombinerReuse(true);
    {
        GLCallRecorder recorder;
        Device().SetTextureCombiners(setup, nullptr);
        ASSERT_EQ(recorder.GetTotalCount(), 1u);
        EXPECT_EQ(recorder.GetCalls()[0].entry, GLEntry::ActiveTexture);
        EXPECT_EQ(recorder.GetCalls()[0].args[0].u, static_cast<unsigned>(GL_TEXTURE0));
    }
    // Forgetting the pass state, or the switch off, applies the setup again.
    Device().ClearCachedPassState();
    {
        GLCallRecorder recorder;
        Device().SetTextureCombiners(setup, nullptr);
        EXPECT_GT(recorder.GetTotalCount(), 0u);
    }
    // Switched off, the stages' textures are bound again (the binding caches keep that free)
    // and the words, already in place, send nothing.
    SetTextureCombinerReuse(false);
    // Puts a different texture on unit 1, so applying the setup has to bind stage 1's texture
    // again. Stage 0's is still in place, which makes exactly one bind.
    Device().SetTexture(1, 5, kTexDim2D);
    {
        GLCallRecorder recorder;
        Device().SetTextureCombiners(setup, nullptr);
        EXPECT_EQ(recorder.GetCount(GLEntry::BindTexture), 1u);
        EXPECT_EQ(TexEnvCount(recorder), 0u);
        EXPECT_EQ(Device().GetState().activeUnit, 0);
    }
    Device().DeleteTextureCombiners(setup);
    // Deleting takes the handle by reference and clears it.
    EXPECT_EQ(setup, nullptr);
}
} // namespace
