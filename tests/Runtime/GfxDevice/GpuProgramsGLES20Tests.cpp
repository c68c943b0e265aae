// GLSL programs of the ES 2.0 device: splitting, compiling, attributes, uniforms, fog variants
// and applying, compiled and linked on real ES 2.0 contexts.
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GLESDeviceFixture.h"

#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ShaderErrors.h"
#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/Program.h"

#include <memory>
#include <string>

namespace
{
// One text holds both stages, each behind its own #ifdef. The matrix has a built-in name and is
// recorded in the fixed array, while _Color is an ordinary vector found by ID. The "!!GLES" prefix
// is missing because Build takes bare GLSL; tests that go through the device add it.
const char* const kBasicProgram = "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "uniform mat4 glstate_matrix_mvp;\n"
                                  "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "uniform lowp vec4 _Color;\n"
                                  "void main() { gl_FragColor = _Color; }\n"
                                  "#endif\n";

FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// Pairs an owner with a program built directly on it, which skips the prefix check and the device.
// The program fills in the parameter tables and channels of the owner, so tests read results from
// both.
class GlslProgramTest : public GLES20DeviceFixture
{
protected:
    // An owner whose own program text is empty, so tests can bind channels before building.
    std::unique_ptr<ShaderLang::SubProgram> MakeOwner()
    {
        // Nothing follows the prefix, so the owner gets a program object of its own but no GL
        // program.
        return std::make_unique<ShaderLang::SubProgram>("!!GLES", m_Errors);
    }
    std::unique_ptr<GlslGpuProgramGLES20> Build(ShaderLang::SubProgram& owner, const std::string& text)
    {
        return std::make_unique<GlslGpuProgramGLES20>(owner, text);
    }
    ShaderErrors m_Errors;
};

TEST(ExtractDefineBlockTest, SplitsBlocksAndSharesTheRest)
{
    struct Case
    {
        const char* text;
        const char* name;
        const char* block;
        const char* rest;
    };
    // A nested #if has to be counted: in the third case the first #endif closes the inner #if and
    // only the second ends the block. In the fourth the only #endif belongs to the inner #if, so
    // the block never ends and the text comes back whole. The newline after the closing #endif is
    // dropped, which turns the second case into "a\nb\n".
    const Case cases[] = {
        {"shared\n", "VERTEX", "", "shared\n"},
        {"a\n#ifdef VERTEX\nv\n#endif\nb\n", "VERTEX", "\nv\n", "a\nb\n"},
        {"#ifdef VERTEX\n#if X\nx\n#else\ny\n#endif\nv\n#endif\nrest", "VERTEX", "\n#if X\nx\n#else\ny\n#endif\nv\n",
         "rest"},
        {"#ifdef VERTEX\n#if X\nx\n#endif\nno end", "VERTEX", "", "#ifdef VERTEX\n#if X\nx\n#endif\nno end"},
        {"pre\n#ifdef VERTEX\nv\n#endif", "VERTEX", "\nv\n", "pre\n"},
    };
    for (const Case& c : cases)
    {
        // Starting with junk shows that the block is cleared when the name is not found, rather
        // than left as it was.
        std::string block = "junk", rest;
        ExtractDefineBlock(c.name, c.text, block, rest);
        EXPECT_EQ(block, c.block) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }

    // Code before, between and after the blocks is shared by both stages.
    const std::string source = "top\n#ifdef VERTEX\nV\n#endif\nmid\n#ifdef FRAGMENT\nF\n#endif\nend\n";
    std::string v, f, r1, r2;
    ExtractDefineBlock("VERTEX", source, v, r1);
    // Works on what the first call left over, so r2 ends up with neither block and holds only the
    // shared code.
    ExtractDefineBlock("FRAGMENT", r1, f, r2);
    // The shared code goes in front of the stage block, so the block can use declarations made
    // there, even those written after it in the source.
    EXPECT_EQ(r2 + v, "top\nmid\nend\n\nV\n");
    EXPECT_EQ(r2 + f, "top\nmid\nend\n\nF\n");
}

TEST(MoveGLSLDirectivesTest, MovesTopLevelDirectivesOnly)
{
    const std::string plain = "precision mediump float;\nvoid main() {}\n";
    EXPECT_EQ(MoveGLSLDirectivesToTop(plain), plain);
    // GLSL wants #version before anything but comments and white space, and #extension before
    // other code. Both lines move ahead of the precision statement, keeping their order and
    // indentation.
    EXPECT_EQ(MoveGLSLDirectivesToTop("precision mediump float;\n#version 100\n  #extension GL_X : enable\nbody"),
              "#version 100\n  #extension GL_X : enable\nprecision mediump float;\nbody");
    // A directive inside a conditional stays put, because moving it out would make it apply
    // without its condition.
    const std::string guarded = "a\n#ifdef GL_X\n#extension GL_X : enable\n#endif\nb\n";
    EXPECT_EQ(MoveGLSLDirectivesToTop(guarded), guarded);
    // The moved line had no newline at its end and gains one; otherwise it would run into the "x"
    // that follows.
    EXPECT_EQ(MoveGLSLDirectivesToTop("x\n#version 100"), "#version 100\nx\n");
}

TEST_F(GlslProgramTest, BuildsVariantZeroAndRecordsItsUniforms)
{
    MakeDevice();
    ShaderErrors errors;
    GpuProgram* made = Device().CreateGpuProgram(*MakeOwner(), std::string("!!GLES") + kBasicProgram, errors);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), GpuProgram::kKindGLSLES20);
    // The device hands over ownership, so the raw pointer has to be deleted here.
    delete made;

    // The second route: the sub-program asks the device itself and owns the result, which leaves
    // its tables available for inspection.
    ShaderLang::SubProgram owner(std::string("!!GLES") + kBasicProgram, errors);
    ASSERT_NE(owner.GetGpuProgram(), nullptr);
    auto& program = static_cast<GlslGpuProgramGLES20&>(*owner.GetGpuProgram());
    EXPECT_TRUE(program.IsSupported());
    EXPECT_NE(program.GetGLProgram(0), 0u);
    // Each fog variant is a separate GL program with its own uniform locations, so a GLSL program
    // switches its owner to one table per mode.
    EXPECT_EQ(owner.GetParamTableCount(), 4);
    EXPECT_EQ(program.GetVertexText().find("#ifdef"), std::string::npos);
    EXPECT_NE(program.GetFragmentText().find("gl_FragColor = _Color"), std::string::npos);
    EXPECT_EQ(owner.GetChannels().GetSourceForTarget(1), 0); // "Vertex" feeds target 1

    GpuProgramParamTable& table = owner.GetParams(0);
    const GpuProgramParameter* color = table.FindVectorParam(Name("_Color").index);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->columns, 4);
    int mvp = -1;
    // The index is looked up by name, so the check does not depend on the order of the built-in
    // matrices.
    ASSERT_TRUE(BuiltinShaderParamNames::FindMatrixParam("glstate_matrix_mvp", mvp));
    EXPECT_NE(table.GetBuiltinMatrixParams()[mvp].location, -1);
}

TEST_F(GlslProgramTest, EmptyTextMakesNoGLProgram)
{
    MakeDevice();
    std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
    auto& program = static_cast<GlslGpuProgramGLES20&>(*owner->GetGpuProgram());
    // GL never hands out 0 as a program name, so 0 stands for no program. Empty text still counts
    // as supported: having nothing to build is not a failure.
    EXPECT_EQ(program.GetGLProgram(0), 0u);
    EXPECT_TRUE(program.IsSupported());
    EXPECT_EQ(ApplyGlslProgram(program, nullptr, Device()), 0);
}

TEST_F(GlslProgramTest, CompileAndLinkFailuresPrintAndDeleteWhatWasMade)
{
    MakeDevice();
    struct Case
    {
        const char* text;
        const char* printed;
    };
    // The first two fail in one stage each. In the third both stages compile, but v is vec3 in one
    // and vec4 in the other, so the failure only appears at link time. The first expected text
    // starts with the precision line because that is put in front of the fragment source before
    // compiling.
    const Case cases[] = {
        {"#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() { oops }\n#endif\n",
         "GLES20: failed to compile fragment shader:\nprecision mediump float;\n"},
        {"#ifdef VERTEX\nvoid main() { oops }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         "GLES20: failed to compile vertex shader:\n"},
        {"#ifdef VERTEX\nvarying vec3 v;\nvoid main() { v = vec3(1.0); gl_Position = vec4(0.0); }\n#endif\n"
         "#ifdef FRAGMENT\nvarying vec4 v;\nvoid main() { gl_FragColor = v; }\n#endif\n",
         "Vertex Shader:\n"},
    };
    for (const Case& c : cases)
    {
        // The owner is made before the log and the recorder, so neither picks up anything from its
        // construction.
        std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
        LogCapture log;
        GLCallRecorder recorder;
        std::unique_ptr<GlslGpuProgramGLES20> program = Build(*owner, c.text);
        EXPECT_FALSE(program->IsSupported()) << c.text;
        EXPECT_EQ(program->GetGLProgram(0), 0u);
        const std::string console = log.Console();
        EXPECT_NE(console.find(c.printed), std::string::npos) << console;
        EXPECT_NE(console.find("-------- GLSL error: "), std::string::npos) << console;
        // Compares creations with deletions rather than with fixed numbers, since how many objects
        // exist at the point of failure depends on the stage that failed.
        EXPECT_EQ(recorder.GetCount(GLEntry::CreateShader), recorder.GetCount(GLEntry::DeleteShader)) << c.text;
        EXPECT_EQ(recorder.GetCount(GLEntry::CreateProgram), recorder.GetCount(GLEntry::DeleteProgram)) << c.text;
    }
}

TEST_F(GlslProgramTest, VersionAndExtensionDirectivesCompileAfterTheMove)
{
    MakeDevice();
    // The first text has #version in the shared code and the second has #extension inside the
    // fragment block. Once that block is cut out the directive is at top level, but it lies behind
    // the added precision line, so both compile only if directives are moved.
    const char* const texts[] = {
        "#version 100\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
        "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvarying lowp vec4 c;\n"
        "void main() { c = _glesVertex; gl_Position = _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\n#extension GL_OES_standard_derivatives : enable\n"
        "varying lowp vec4 c;\nvoid main() { gl_FragColor = vec4(dFdx(c.x)); }\n#endif\n",
    };
    for (const char* text : texts)
    {
        std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
        LogCapture log;
        std::unique_ptr<GlslGpuProgramGLES20> program = Build(*owner, text);
        EXPECT_NE(program->GetGLProgram(0), 0u) << log.Console();
        // The fog patch puts declarations in front as well.
        Device().EnableFog(GfxFogParams{kFogLinear, ColorRGBAf(), 0.0f, 1.0f, 0.0f});
        // A return of 1 means that the linear fog variant was built and used. A patched source
        // that did not compile would fall back to 0.
        EXPECT_EQ(ApplyGlslProgram(*program, nullptr, Device()), 1) << log.Console();
    }
}

TEST_F(GlslProgramTest, AttributeLimitsAndTangentBinding)
{
    // The limit is set before the device reads its caps, and the next line confirms that it
    // arrived.
    MakeDevice("cap GL_MAX_VERTEX_ATTRIBS 8\n");
    ASSERT_EQ(GetGraphicsCaps().maxVertexAttribs, 8);
    // Each text declares a single attribute, far below the limit of 8, so a mere count of
    // declarations would not refuse it.
    const char* const tooMany[] = {
        "#ifdef VERTEX\nattribute vec4 _glesMultiTexCoord7;\nvoid main() { gl_Position = _glesMultiTexCoord7; }\n"
        "#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
        "#ifdef VERTEX\nattribute vec4 _gles_unused__;\nvoid main() { gl_Position = _gles_unused__; }\n"
        "#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
    };
    for (const char* text : tooMany)
    {
        std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
        LogCapture log;
        std::unique_ptr<GlslGpuProgramGLES20> program = Build(*owner, text);
        EXPECT_FALSE(program->IsSupported());
        EXPECT_TRUE(HasEntry(log, "Shader uses too many vertex attributes for this platform")) << text;
    }

    std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
    // The channels are bound before Build, because the build reads them when it assigns the
    // tangent.
    owner->GetChannels().Bind(3, 7);
    owner->GetChannels().Bind(4, 8);
    std::unique_ptr<GlslGpuProgramGLES20> program =
        Build(*owner, "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesTANGENT;\n"
                      "void main() { gl_Position = _glesVertex + _glesTANGENT; }\n#endif\n"
                      "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    ASSERT_NE(program->GetGLProgram(0), 0u);
    EXPECT_EQ(owner->GetChannels().GetSourceForTarget(9), 5);
    // With a limit of 8 the valid locations are 0 to 7, so the tangent takes the last one.
    EXPECT_EQ(GL().GetAttribLocation(program->GetGLProgram(0), "_glesTANGENT"), 7);
}

TEST_F(GlslProgramTest, UniformArraysBuiltinNamesAndSamplerUnits)
{
    MakeDevice();
    std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
    // Another program is current while this one is made: its samplers must still get units.
    std::unique_ptr<ShaderLang::SubProgram> other = MakeOwner();
    std::unique_ptr<GlslGpuProgramGLES20> first = Build(*other, kBasicProgram);
    GL().UseProgram(first->GetGLProgram(0));

    LogCapture log;
    // The arrays are indexed with a run-time value, so the compiler cannot drop elements as
    // unused. big has 120 elements, more than the 99 that are recorded.
    std::unique_ptr<GlslGpuProgramGLES20> program = Build(
        *owner, "#ifdef VERTEX\nstruct LightSourceParameters { vec4 diffuse; };\n"
                "uniform LightSourceParameters _glesLightSource[4];\nattribute vec4 _glesVertex;\nuniform vec4 lights[3];\nuniform vec4 big[120];\n"
                "varying vec4 c;\n"
                "void main() { int i = int(_glesVertex.w); c = lights[i] + big[i] + _glesLightSource[1].diffuse;\n"
                "gl_Position = _glesVertex; }\n#endif\n"
                "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform sampler2D _Detail;\nvarying lowp vec4 c;\n"
                "void main() { gl_FragColor = c * texture2D(_MainTex, c.xy) * texture2D(_Detail, c.zw); }\n#endif\n");
    ASSERT_NE(program->GetGLProgram(0), 0u) << log.Console();
    EXPECT_TRUE(HasEntry(log, "GLSL: array sizes larger than 99 not supported"));

    GpuProgramParamTable& table = owner->GetParams(0);
    // Array elements are recorded one by one, with the index appended to the name: lights[2]
    // becomes "lights2". The diffuse member of light source 1 is recorded under the built-in name
    // tovak_LightColor1.
    for (const char* name : {"lights0", "lights1", "lights2", "big0", "big98", "tovak_LightColor1"})
        EXPECT_NE(table.FindVectorParam(Name(name).index), nullptr) << name;
    // With 99 elements kept, the indices run from 0 to 98, so big99 is the first one missing.
    EXPECT_EQ(table.FindVectorParam(Name("big99").index), nullptr);
    EXPECT_EQ(table.FindVectorParam(Name("lights").index), nullptr);
    int bigCount = 0;
    for (const GpuProgramParameter& param : table.GetParams())
    {
        FastPropertyName name;
        // Setting the index directly turns a stored ID back into its name without registering
        // anything.
        name.index = param.nameID;
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        bigCount += std::string(name.GetName()).rfind("big", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(bigCount, 99);
    // The stored location must be that of the element itself, not of the start of the array.
    EXPECT_EQ(table.FindVectorParam(Name("lights2").index)->location,
              GL().GetUniformLocation(program->GetGLProgram(0), "lights[2]"));

    ASSERT_EQ(table.GetTextureParams().size(), 2u);
    GLint current = 0;
    GL().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Sampler units are set with glUniform, which in ES 2.0 acts on the current program. The build
    // therefore has to make its own program current for a while and then restore this one.
    EXPECT_EQ(static_cast<GLuint>(current), first->GetGLProgram(0));
    for (int unit = 0; unit < 2; ++unit)
    {
        // Starts at -1, so a query that writes nothing cannot pass for unit 0.
        GLint value = -1;
        GL().GetUniformiv(program->GetGLProgram(0), table.GetTextureParams()[unit].location, &value);
        EXPECT_EQ(value, unit);
        EXPECT_EQ(table.GetTextureParams()[unit].dimension, kTexDim2D);
    }
}

TEST_F(GlslProgramTest, FogVariants)
{
    MakeDevice();
    {
        // Neither colour output: the patch fails and variant 0 draws.
        std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
        std::unique_ptr<GlslGpuProgramGLES20> program =
            Build(*owner, "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n"
                          "#endif\n#ifdef FRAGMENT\nvoid main() { discard; }\n#endif\n");
        ASSERT_NE(program->GetGLProgram(0), 0u);
        Device().EnableFog(GfxFogParams{kFogExp2, ColorRGBAf(), 0.0f, 1.0f, 1.0f});
        // Apply returns the variant that it really used, so a failed fog patch shows up as 0 and
        // not as the requested mode.
        EXPECT_EQ(ApplyGlslProgram(*program, nullptr, Device()), 0);
        // The failure is kept on the variant, while its GL program stays 0.
        EXPECT_EQ(program->GetVariant(kFogExp2).failed, 1);
        EXPECT_EQ(program->GetGLProgram(kFogExp2), 0u);
    }

    std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
    std::unique_ptr<GlslGpuProgramGLES20> program = Build(*owner, kBasicProgram);
    struct Case
    {
        float start, end, density;
        float expected[4];
    };
    // The expected values are density / sqrt(ln 2), density / ln 2, -1 / (end - start) and end /
    // (end - start). For 10, 20 and 0.5 that is 0.5 * 1.2011224, 0.5 * 1.442695, -1 / 10 and 20 /
    // 10. In the second case start equals end, and the last two are 0 instead of a division by
    // zero.
    const Case cases[] = {
        {10.0f, 20.0f, 0.5f, {0.6005612f, 0.7213475f, -0.1f, 2.0f}},
        {5.0f, 5.0f, 1.0f, {1.2011224f, 1.442695f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Device().EnableFog(GfxFogParams{kFogLinear, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), c.start, c.end, c.density});
        // The second pass uses the variant built by the first, so the new fog values have to be
        // uploaded on apply and not just when the variant is made.
        ASSERT_EQ(ApplyGlslProgram(*program, nullptr, Device()), 1);
        const GlslGpuProgramGLES20::Variant& variant = program->GetVariant(kFogLinear);
        ASSERT_NE(variant.fogParamsLocation, -1);
        ASSERT_NE(variant.fogColorLocation, -1);
        GLfloat params[4] = {}, color[4] = {};
        GL().GetUniformfv(program->GetGLProgram(1), variant.fogParamsLocation, params);
        GL().GetUniformfv(program->GetGLProgram(1), variant.fogColorLocation, color);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(params[i], c.expected[i]) << i;
        EXPECT_FLOAT_EQ(color[2], 0.75f);
    }
    // The variant has its own table, without the fog uniforms.
    EXPECT_NE(owner->GetParams(1).FindVectorParam(Name("_Color").index), nullptr);
    // The fog uniforms are reached through the locations kept in the variant, so they are left out
    // of the table that is filled from property sheets.
    EXPECT_EQ(owner->GetParams(1).FindVectorParam(Name("_tovak_FogParams").index), nullptr);
    // Attribute locations must match across variants, so the same vertex setup works whichever one
    // is drawn with.
    EXPECT_EQ(GL().GetAttribLocation(program->GetGLProgram(1), "_glesVertex"),
              GL().GetAttribLocation(program->GetGLProgram(0), "_glesVertex"));
}

TEST_F(GlslProgramTest, ApplyUploadsParametersFromTheSheet)
{
    MakeDevice();
    std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
    std::unique_ptr<GlslGpuProgramGLES20> program =
        Build(*owner, "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat3 _Rot;\nuniform float _Scale;\n"
                      "void main() { gl_Position = vec4(_Rot * _glesVertex.xyz * _Scale, 1.0); }\n#endif\n"
                      "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n#endif\n");
    ASSERT_NE(program->GetGLProgram(0), 0u);
    ShaderLang::PropertySheet sheet;
    sheet.SetVector(Name("_Color"), 0.1f, 0.2f, 0.3f, 0.4f);
    // A plain float uniform is covered too: it is uploaded as one component, unlike the four of
    // _Color.
    sheet.SetFloat(Name("_Scale"), 2.5f);
    // Sixteen different values make a wrong pick or a transposed upload visible.
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    sheet.SetMatrix(Name("_Rot"), m);
    // Without fog the apply uses variant 0, whose uniforms are read back below.
    Device().DisableFog();
    ASSERT_EQ(ApplyGlslProgram(*program, &sheet, Device()), 0);

    const GLuint gl = program->GetGLProgram(0);
    GLint current = 0;
    GL().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), gl);
    GLfloat color[4] = {}, scale = 0.0f, rot[9] = {};
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "_Color"), color);
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "_Scale"), &scale);
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "_Rot"), rot);
    EXPECT_FLOAT_EQ(color[3], 0.4f);
    EXPECT_FLOAT_EQ(scale, 2.5f);
    // A mat3 takes the first three values of each of the first three columns: 4, 8 and 12 are
    // skipped, and the last column, 13 to 16, is not used.
    const float upperLeft[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(rot[i], upperLeft[i]) << i;
}

TEST_F(GlslProgramTest, DestructorDeletesEveryVariant)
{
    MakeDevice();
    std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
    std::unique_ptr<GlslGpuProgramGLES20> program = Build(*owner, kBasicProgram);
    // The constructor built variant 0. Fog variants are built on first use, so these two applies
    // bring the program to three variants.
    for (int mode : {kFogLinear, kFogExp})
    {
        Device().EnableFog(GfxFogParams{mode, ColorRGBAf(), 0.0f, 1.0f, 1.0f});
        ASSERT_EQ(ApplyGlslProgram(*program, nullptr, Device()), mode);
    }
    // Starts only now, so that the counts hold nothing but what the destructor does.
    GLCallRecorder recorder;
    program.reset();
    // Three variants with a vertex and a fragment shader each make six shaders and three programs.
    // The shaders are kept after linking, or they would not be left for the destructor to delete.
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteShader), 6u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteProgram), 3u);
}
// The compiler's warm-up before the first level leaves nothing behind: no object, no state, no
// log line, and the programs built after it are as before. Other devices are not touched.
TEST_F(GlslProgramTest, CompilerWarmUpLeavesNothingBehind)
{
    MakeDevice();
    {
        LogCapture log;
        GLCallRecorder recorder;
        WarmUpGpuProgramCompiler();
        EXPECT_EQ(recorder.GetCount(GLEntry::CreateShader), 2u);
        EXPECT_EQ(recorder.GetCount(GLEntry::DeleteShader), 2u);
        // If these five kinds add up to the total, no other GL call was made: no program was
        // created and no binding or other state was changed.
        EXPECT_EQ(recorder.GetTotalCount(), recorder.GetCount(GLEntry::CreateShader) +
                                                recorder.GetCount(GLEntry::ShaderSource) +
                                                recorder.GetCount(GLEntry::CompileShader) +
                                                recorder.GetCount(GLEntry::GetShaderiv) +
                                                recorder.GetCount(GLEntry::DeleteShader));
        // Asked only after the counts have been compared, so that this query cannot add to the
        // recorded total.
        EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_TRUE(log.Console().empty()) << log.Console();
    }
    // An ordinary build afterwards shows that the warm-up did not disturb the compiler for real
    // programs.
    std::unique_ptr<ShaderLang::SubProgram> owner = MakeOwner();
    std::unique_ptr<GlslGpuProgramGLES20> program = Build(*owner, kBasicProgram);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_NE(program->GetGLProgram(0), 0u);
}

// Runs the warm-up on the other GL device, where there is no GLSL compiler to prepare.
class GlslWarmUpOnES1Test : public GLESDeviceFixture
{
};

TEST_F(GlslWarmUpOnES1Test, MakesNoCall)
{
    MakeDevice();
    GLCallRecorder recorder;
    WarmUpGpuProgramCompiler();
    // The total covers every recorded entry point, so the warm-up has to recognise the device
    // without asking GL.
    EXPECT_EQ(recorder.GetTotalCount(), 0u);
}
} // namespace
