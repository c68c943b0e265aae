// ES 2.0 transforms, fixed-function state, the key fill and the draw preparation, checked on a
// real context through the recording table and read-back uniforms.
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"

#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ShaderErrors.h"
#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"

#include <cmath>
#include <memory>
#include <string>

namespace
{
// Reads a built-in vector from the device's own values by name, without asking GL. An unknown name
// fails the test but returns a default vector, so the index of -1 is never used on the array.
Vector4f Builtin(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(BuiltinShaderParamNames::FindVector(name, index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f();
}

void ExpectVector(const Vector4f& v, float x, float y, float z, float w, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
    EXPECT_NEAR(v.w, w, 1e-4f) << what;
}

FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// Adds one user program to the device fixture. Tests call MakeDevice first, since the helpers here
// reach the device or GL, and the program built last stays owned by the fixture until it is
// replaced or torn down.
class DrawPreparationTest : public GLES20DeviceFixture
{
protected:
    // A user program of this device, set as the current one.
    ShaderLang::SubProgram& UseProgram(const std::string& text)
    {
        // The new program is constructed before the assignment destroys the old one, so the two
        // exist together for a moment. A test that needs the old one gone first resets m_Program
        // itself.
        m_Program = std::make_unique<ShaderLang::SubProgram>("!!GLES" + text, m_Errors);
        EXPECT_NE(static_cast<GpuProgramGL*>(m_Program->GetGpuProgram())->GetGLProgram(0), 0u);
        Device().SetShaders(m_Program.get(), nullptr, nullptr);
        return *m_Program;
    }
    // The compare function is part of the blend state, while the reference value is passed when
    // that state is set.
    void SetAlphaTest(int func, float reference)
    {
        GfxBlendState blend;
        blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
        blend.alphaTest = func;
        Device().SetBlendState(Device().CreateBlendState(blend), reference);
    }
    void TearDown() override
    {
        // Released here because members otherwise live until the test object is destroyed, which
        // comes after the base fixture's teardown.
        m_Program.reset();
        GLES20DeviceFixture::TearDown();
    }
    // Asks GL rather than the device, so it shows what is really bound and not what the device
    // remembers.
    GLint CurrentProgram()
    {
        GLint program = 0;
        GL().GetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }

    // Declared before m_Program, so it is destroyed after the program that was constructed with
    // it.
    ShaderErrors m_Errors;
    std::unique_ptr<ShaderLang::SubProgram> m_Program;
};

TEST_F(DrawPreparationTest, ModelViewAndFrontFace)
{
    MakeDevice();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    Device().SetWorldMatrix(world);
    Device().SetViewMatrix(view);
    Matrix4x4f modelview;
    Device().GetModelViewMatrix(modelview);
    EXPECT_EQ(modelview[12], 1.0f);
    EXPECT_EQ(modelview[0], 1.0f); // the world went back to identity
    // The view was set after the world and reset it, so the world has to be set again. Callers
    // that need both must set the view first.
    Device().SetWorldMatrix(world);
    Device().GetModelViewMatrix(modelview);
    EXPECT_EQ(modelview[0], 2.0f);
    // The product is view x world: the view's y translation of 2 stays unscaled. The opposite
    // order would scale it to 4.
    EXPECT_EQ(modelview[13], 2.0f);

    // The two flags cancel each other: the front face turns counter-clockwise only when exactly
    // one of them is set.
    const struct
    {
        bool backface, invert;
        GLint front;
    } cases[] = {{false, false, GL_CW}, {true, false, GL_CCW}, {false, true, GL_CCW}, {true, true, GL_CW}};
    for (const auto& c : cases)
    {
        Device().SetNormalizationBackface(kNormalizationDisabled, c.backface);
        Device().SetInvertBackfaces(c.invert);
        GLint front = 0;
        GL().GetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(front, c.front) << c.backface << c.invert;
    }
}

TEST_F(DrawPreparationTest, MaterialLightsAndAmbient)
{
    MakeDevice();
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    const float diffuse[4] = {0.4f, 0.5f, 0.6f, 0.25f};
    // Shininess is limited to 0 to 1 and then multiplied by 128, so 0.5 gives 64, while -1 and 2
    // end at the limits 0 and 128.
    for (const auto& [shininess, stored] : {std::pair{-1.0f, 0.0f}, {0.5f, 64.0f}, {2.0f, 128.0f}})
    {
        Device().SetMaterial(ambient, diffuse, ambient, ambient, shininess);
        EXPECT_EQ(Device().GetFixedFunctionState().shininess, stored);
    }
    // Ambient and emissive were passed with a fourth component of 0.5 but are stored with 1;
    // diffuse keeps its own alpha. The scene ambient set below also keeps its 0.5.
    EXPECT_EQ(Device().GetFixedFunctionState().ambient.w, 1.0f);
    EXPECT_EQ(Device().GetFixedFunctionState().emissive.w, 1.0f);
    EXPECT_EQ(Device().GetFixedFunctionState().diffuse.w, 0.25f);
    Device().SetAmbient(ambient);
    ExpectVector(Builtin(Device(), "glstate_lightmodel_ambient"), 0.1f, 0.2f, 0.3f, 0.5f, "ambient");

    Matrix4x4f view;
    // Moves view space by -5 in z, which tells points from directions: a point shifts, a direction
    // does not.
    view.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    Device().SetViewMatrix(view);
    GfxVertexLight light;
    light.spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    light.position = Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
    light.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    light.quadAtten = 0.7f;

    light.type = 1; // directional: the record's position is its direction, the spot direction is unused
    light.position = Vector4f(0.0f, 0.6f, 0.8f, 0.0f);
    Device().SetLight(0, light);
    // The direction is negated and, with w = 0, not shifted by the view's translation.
    ExpectVector(Builtin(Device(), "tovak_LightPosition0"), 0.0f, -0.6f, -0.8f, 0.0f, "directional position");
    // Puts the position back for the point and spot lights below; the next two checks look only at
    // the attenuation and colour of light 0.
    light.position = Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
    // Lights without a cone get -1 and 1 in the first two components; the third carries the
    // quadratic attenuation.
    ExpectVector(Builtin(Device(), "tovak_LightAtten0"), -1.0f, 1.0f, 0.7f, 0.0f, "directional atten");
    ExpectVector(Builtin(Device(), "tovak_LightColor0"), 1.0f, 0.5f, 0.25f, 1.0f, "colour");

    light.type = 2; // point
    Device().SetLight(1, light);
    // The view shifts z from 3 to 3 - 5 = -2, and w stays 1 for a position.
    ExpectVector(Builtin(Device(), "tovak_LightPosition1"), 1.0f, 2.0f, -2.0f, 1.0f, "point position");
    ExpectVector(Builtin(Device(), "glstate_light1_spotDirection"), 0.0f, 0.0f, 1.0f, 0.0f, "not a spot");

    light.type = 0;
    light.spotAngle = 60.0f;
    Device().SetLight(2, light);
    // For a 60 degree cone the first value is cos 30 = 0.8660254. The second is 1 / (cos 15 - cos
    // 30) = 1 / 0.0999004 = 10.00997, the scale of the falloff between the two angles.
    ExpectVector(Builtin(Device(), "tovak_LightAtten2"), 0.8660254f, 10.00997f, 0.7f, 0.0f, "spot atten");
    ExpectVector(Builtin(Device(), "glstate_light2_spotDirection"), 0.0f, 0.0f, -1.0f, 0.0f, "spot direction");
    // A spot light with an angle of zero or less gets the same values as a light without a cone.
    for (float angle : {0.0f, -1.0f})
    {
        light.spotAngle = angle;
        Device().SetLight(3, light);
        ExpectVector(Builtin(Device(), "tovak_LightAtten3"), -1.0f, 1.0f, 0.7f, 0.0f, "no spot");
    }

    // A copy taken before setting light 4. The built-in values have light slots 0 to 3, so that
    // index must change nothing; the loop compares the x components.
    const BuiltinShaderParamValues before = Device().GetBuiltinParamValues();
    Device().SetLight(4, light);
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
        EXPECT_EQ(Device().GetBuiltinParamValues().vectors[i].x, before.vectors[i].x) << i;

    // Keeps the first light and resets the slots from 1 on to a default direction of (0, 0, 1, 0)
    // and a black colour, so a shader that still reads them adds no light.
    Device().DisableLights(1);
    EXPECT_EQ(Device().GetFixedFunctionState().lightCount, 1);
    ExpectVector(Builtin(Device(), "tovak_LightPosition0"), 0.0f, -0.6f, -0.8f, 0.0f, "kept");
    for (const char* name : {"tovak_LightPosition1", "tovak_LightPosition3"})
        ExpectVector(Builtin(Device(), name), 0.0f, 0.0f, 1.0f, 0.0f, name);
    ExpectVector(Builtin(Device(), "tovak_LightColor2"), 0.0f, 0.0f, 0.0f, 0.0f, "dark");
}

TEST_F(DrawPreparationTest, KeyFill)
{
    MakeDevice();
    GfxVertexLight light;
    // Sets lights 0 to count - 1 to one type, disables the rest, turns lighting and specular on,
    // and returns a freshly filled key.
    const auto keyWithLights = [&](int type, int count) {
        for (int i = 0; i < count; ++i)
        {
            light.type = type;
            Device().SetLight(i, light);
        }
        Device().DisableLights(count);
        Device().SetFFLighting(true, true, kColorMatDisabled);
        FixedFunctionStateGLES20 key;
        Device().FillFixedFunctionKey(key);
        return key;
    };
    // Three point lights give a key count of 4, while three directional ones below keep their
    // exact count. The device's light count and the key's may therefore differ.
    FixedFunctionStateGLES20 key = keyWithLights(2, 3);
    EXPECT_EQ(key.lightCount, 4);
    EXPECT_EQ(key.onlyDirectionalLights, 0);
    EXPECT_EQ(key.specularOn, 1);
    key = keyWithLights(1, 3);
    EXPECT_EQ(key.lightCount, 3);
    EXPECT_EQ(key.onlyDirectionalLights, 1);

    LogCapture log;
    // A mode outside the handled ones is reported when the key is filled, and both colour material
    // flags stay 0.
    Device().SetFFLighting(true, false, static_cast<ColorMaterialMode>(7));
    Device().FillFixedFunctionKey(key);
    EXPECT_TRUE(HasEntry(log, "Unsupported color material mode"));
    EXPECT_EQ(key.colorMaterialAmbientDiffuse + key.colorMaterialEmission, 0);
    Device().SetFFLighting(true, false, kColorMatAmbientAndDiffuse);
    Device().FillFixedFunctionKey(key);
    EXPECT_EQ(key.colorMaterialAmbientDiffuse, 1);
    // With lighting off, the three lights still set on the device and the emission mode must not
    // reach the key; otherwise equal unlit states would get different keys.
    Device().SetFFLighting(false, false, kColorMatEmission);
    Device().FillFixedFunctionKey(key);
    EXPECT_EQ(key.lightingOn, 0);
    EXPECT_EQ(key.lightCount, 0);
    EXPECT_EQ(key.colorMaterialEmission, 0);

    // Always and disabled share 0 because neither rejects a fragment; the other functions get
    // their own numbers. The key is reused between fills, so going from 1 back to 0 also shows
    // that each fill overwrites the old value.
    for (const auto& [func, expected] : {std::pair{kFuncNever, 1}, {kFuncAlways, 0}, {kFuncDisabled, 0}, {kFuncLess, 2}})
    {
        SetAlphaTest(func, 0.5f);
        Device().FillFixedFunctionKey(key);
        EXPECT_EQ(key.alphaTestFunc, expected) << func;
    }

    EXPECT_EQ(key.useConstantColor, 0);
    // Without vertex colours the fixed-function program has to take its colour from the constant
    // set on the device, and the key records this.
    Device().SetVertexColorPresent(false);
    Device().FillFixedFunctionKey(key);
    EXPECT_EQ(key.useConstantColor, 1);

    Device().EnableFog(GfxFogParams{kFogExp2, ColorRGBAf(), 0.0f, 1.0f, 1.0f});
    Device().FillFixedFunctionKey(key);
    EXPECT_EQ(key.fogMode, 3);
    Device().DisableFog();
    Device().FillFixedFunctionKey(key);
    EXPECT_EQ(key.fogMode, 0);
}

TEST_F(DrawPreparationTest, FixedFunctionDrawUploadsFogAndMakesItsProgramCurrent)
{
    MakeDevice();
    // The two equal distances of 7 make the range of the linear fog zero, the case where dividing
    // by it would fail.
    Device().EnableFog(GfxFogParams{kFogLinear, ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f), 7.0f, 7.0f, 0.5f});
    SetAlphaTest(kFuncGreater, 0.25f);
    const float color[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    Device().SetColor(color);
    Device().BeforeDrawCall(false);
    // The first two values come from the 0.5 given last: 0.5 / sqrt(ln 2) = 0.6005612 and 0.5 / ln
    // 2 = 0.7213475. The linear pair is 0 because the distances are equal.
    ExpectVector(Builtin(Device(), "_glesFogParams"), 0.6005612f, 0.7213475f, 0.0f, 0.0f, "fog params");
    ExpectVector(Builtin(Device(), "_glesFogColor"), 0.5f, 0.25f, 0.0f, 1.0f, "fog colour");
    ExpectVector(Builtin(Device(), "_glesAlphaTestReference"), 0.25f, 0.25f, 0.25f, 0.25f, "reference");
    ExpectVector(Builtin(Device(), "_glesFFColor"), 0.2f, 0.4f, 0.6f, 0.8f, "constant colour");

    // Filling a key from the unchanged state must lead to the same program that the draw picked,
    // which the comparison with GL's current program confirms.
    FixedFunctionStateGLES20 key;
    Device().FillFixedFunctionKey(key);
    FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(key);
    ASSERT_NE(program->GetGLProgram(), 0u);
    EXPECT_EQ(static_cast<GLuint>(CurrentProgram()), program->GetGLProgram());
    GLfloat reference = 0.0f;
    // Reads the value from the program object itself, so the reference is shown to have reached GL
    // and not just the device's values.
    GL().GetUniformfv(program->GetGLProgram(),
                      GL().GetUniformLocation(program->GetGLProgram(), "_glesAlphaTestReference"), &reference);
    EXPECT_FLOAT_EQ(reference, 0.25f);
    EXPECT_EQ(Device().GetBuiltinMatrixParamTable(0), program->GetParams().GetBuiltinMatrixParams());
    // Each component is scaled by 255 and packed with red in the lowest byte: 0.2 gives 0x33, 0.4
    // gives 0x66, 0.6 gives 0x99 and 0.8 gives 0xCC.
    EXPECT_EQ(Device().GetImmediateColor(), 0xCC996633u);

    // The cached program is current now: a second draw binds nothing.
    GLCallRecorder recorder;
    Device().BeforeDrawCall(false);
    EXPECT_EQ(recorder.GetCount(GLEntry::UseProgram), 0u);
}

TEST_F(DrawPreparationTest, BuiltinMatricesOnlyWhereBound)
{
    MakeDevice();
    UseProgram("#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
               "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    Matrix4x4f projection;
    projection.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    Device().SetProjectionMatrix(projection);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    Device().SetWorldMatrix(world);
    // Created after the program and matrices are set, so it counts the calls of the draw alone.
    GLCallRecorder recorder;
    Device().BeforeDrawCall(false);
    // The program declares just the combined matrix, so one upload is expected even though the
    // projection and the world both changed.
    EXPECT_EQ(recorder.GetCount(GLEntry::UniformMatrix4fv), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::UniformMatrix3fv), 0u);
    GLfloat mvp[16] = {};
    const GLuint gl = static_cast<GpuProgramGL*>(m_Program->GetGpuProgram())->GetGLProgram(0);
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "glstate_matrix_mvp"), mvp);
    // Projection x world puts 2 x 1 = 2 into the translation; the reverse order would leave it at
    // 1.
    EXPECT_FLOAT_EQ(mvp[0], 2.0f);
    EXPECT_FLOAT_EQ(mvp[12], 2.0f); // projection x world translation
}

// A uniform goes to GL only with a value its program does not hold; a value set behind the device
// (then its state forgotten) and a program made anew after the old one was deleted get the
// device's value again.
TEST_F(DrawPreparationTest, UniformsReachGLWithNewValuesAndAgainAfterChangesBehindTheDevice)
{
    MakeDevice();
    const std::string text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    // Looked up on each call because the test replaces m_Program later, and a stored name would
    // then refer to a deleted program.
    const auto glProgram = [&] { return static_cast<GpuProgramGL*>(m_Program->GetGpuProgram())->GetGLProgram(0); };
    const auto mvpScaleInGL = [&] {
        GLfloat mvp[16] = {};
        GL().GetUniformfv(glProgram(), GL().GetUniformLocation(glProgram(), "glstate_matrix_mvp"), mvp);
        return mvp[0];
    };
    UseProgram(text);
    Matrix4x4f projection;
    projection.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    Device().SetProjectionMatrix(projection);
    // This first draw does the initial upload outside the recorder, so the draws below count only
    // what changes after it.
    Device().BeforeDrawCall(false);
    {
        GLCallRecorder recorder;
        Device().BeforeDrawCall(false);
        EXPECT_EQ(recorder.GetCount(GLEntry::UniformMatrix4fv), 0u);
        projection.SetScale(Vector3f(5.0f, 3.0f, 4.0f));
        Device().SetProjectionMatrix(projection);
        Device().BeforeDrawCall(false);
        EXPECT_EQ(recorder.GetCount(GLEntry::UniformMatrix4fv), 1u);
    }
    EXPECT_FLOAT_EQ(mvpScaleInGL(), 5.0f);

    // Element 0 is 9 and the rest are 0, written straight to GL. The device can't notice this by
    // itself, which is why InvalidateState follows.
    const GLfloat stray[16] = {9.0f};
    GL().UseProgram(glProgram());
    GL().UniformMatrix4fv(GL().GetUniformLocation(glProgram(), "glstate_matrix_mvp"), 1, GL_FALSE, stray);
    Device().InvalidateState();
    // The forgotten state includes the current program and matrices as far as this test needs
    // them, so both are set again before the draw.
    Device().SetShaders(m_Program.get(), nullptr, nullptr);
    Device().SetProjectionMatrix(projection);
    Device().BeforeDrawCall(false);
    EXPECT_FLOAT_EQ(mvpScaleInGL(), 5.0f);

    // GL may give a new program the name of a deleted one. Values remembered under the old name
    // would then suppress the upload and leave the matrix at zero, so the delete and rebuild is
    // repeated.
    for (int round = 0; round < 3; ++round)
    {
        m_Program.reset();
        UseProgram(text);
        Device().SetProjectionMatrix(projection);
        Device().BeforeDrawCall(false);
        EXPECT_FLOAT_EQ(mvpScaleInGL(), 5.0f) << round;
    }
}

TEST_F(DrawPreparationTest, TextureMatricesForTexGenAndUnusedUnits)
{
    MakeDevice();
    // Both texture matrices take part in the position, so the linker can't drop either uniform as
    // unused.
    UseProgram("#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_texture0;\n"
               "uniform mat4 glstate_matrix_texture3;\n"
               "void main() { gl_Position = glstate_matrix_texture0 * glstate_matrix_texture3 * _glesVertex; }\n#endif\n"
               "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    const GLuint gl = static_cast<GpuProgramGL*>(m_Program->GetGpuProgram())->GetGLProgram(0);
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f)); // at the world origin, scaled
    Device().SetViewMatrix(Matrix4x4f());
    Device().SetWorldMatrix(world);
    Matrix4x4f skewed;
    skewed[12] = 5.0f;
    // Using unit 3 raises the unit count to 4, which keeps its matrix in use while unit 0 goes
    // through the generation modes.
    Device().SetTexture(3, 7, kTexDim2D);
    Device().SetTextureTransform(3, kTexDim2D, kTexGenNone, false, skewed);
    Device().SetTexture(0, 1, kTexDimCUBE);
    for (TexGenMode mode : {kTexGenCubeReflect, kTexGenCubeNormal, kTexGenSphereMap})
    {
        Device().SetTextureTransform(0, kTexDimCUBE, mode, true, Matrix4x4f());
        // SetShaders keeps the user program; the texture matrices still follow the units.
        Device().SetShaders(m_Program.get(), nullptr, nullptr);
        Device().BeforeDrawCall(false);
        GLfloat m[16] = {};
        GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "glstate_matrix_texture0"), m);
        for (float v : m)
            EXPECT_TRUE(std::isfinite(v)) << mode;
        // The length of the first column shows the scale. The world's factor of 2 must not remain
        // in it: the cube modes give 1, and the sphere map gives 0.5 because it maps -1 to 1 onto
        // a range of width 1.
        const float column = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        EXPECT_NEAR(column, mode == kTexGenSphereMap ? 0.5f : 1.0f, 1e-5f) << mode;
    }
    // Unit 3 is below the unit count here (4) and keeps its matrix; past the count it is identity.
    GLfloat m3[16] = {};
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "glstate_matrix_texture3"), m3);
    EXPECT_FLOAT_EQ(m3[12], 5.0f);
    // A single stage lowers the unit count, so unit 3 now lies past it and its earlier translation
    // of 5 must give way to identity.
    ShaderLang::TextureStage stage;
    TextureCombinersHandle one = Device().CreateTextureCombiners(1, &stage, nullptr, false, false);
    Device().SetTextureCombiners(one, nullptr);
    // Takes the handle by reference and clears it, as the next check shows.
    Device().DeleteTextureCombiners(one);
    EXPECT_EQ(one, nullptr);
    // Setting combiners switched the user program off, so it has to be set again before the draw.
    Device().SetShaders(m_Program.get(), nullptr, nullptr);
    Device().BeforeDrawCall(false);
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "glstate_matrix_texture3"), m3);
    EXPECT_FLOAT_EQ(m3[12], 0.0f);
    EXPECT_FLOAT_EQ(m3[0], 1.0f);
}

TEST_F(DrawPreparationTest, TextureCombinersSwitchTheUserProgramOffAndStopAtTheUnits)
{
    MakeDevice();
    UseProgram("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
               "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    EXPECT_TRUE(Device().IsShaderActive(GpuProgram::kKindGLSLES20));
    const int attributes = GetGraphicsCaps().maxVertexAttribs;
    ShaderLang::TextureStage stages[16];
    // A stage count is refused when it reaches the attribute limit less 3. With 16 attributes, 13
    // stages fail and the 12 created next are accepted.
    EXPECT_EQ(Device().CreateTextureCombiners(attributes - 3, stages, nullptr, false, false), nullptr);
    TextureCombinersHandle many = Device().CreateTextureCombiners(12, stages, nullptr, false, false);
    ASSERT_NE(many, nullptr);
    GLCallRecorder recorder;
    Device().SetTextureCombiners(many, nullptr);
    EXPECT_FALSE(Device().IsShaderActive(GpuProgram::kKindGLSLES20));
    // Twelve stages were accepted, but at most eight units may be used; the recorded calls must
    // not select GL_TEXTURE8 or above.
    EXPECT_LE(Device().GetUnitCount(), 8);
    for (const GLCall& call : recorder.GetCalls(GLEntry::ActiveTexture))
        EXPECT_LT(call.args[0].u, static_cast<std::uint64_t>(GL_TEXTURE8));
    GLint active = 0;
    // The device leaves unit 0 active after walking through the units.
    GL().GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    Device().DeleteTextureCombiners(many);
}

TEST_F(DrawPreparationTest, PropertyBlockUploadsWithinItsRecordsAndEmpties)
{
    MakeDevice();
    UseProgram("#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat3 _Rot;\n"
               "void main() { gl_Position = vec4(_Rot * _glesVertex.xyz, 1.0); }\n#endif\n"
               "#ifdef FRAGMENT\nuniform lowp vec4 _Tint;\nuniform lowp vec4 _Other;\n"
               "void main() { gl_FragColor = _Tint + _Other; }\n#endif\n");
    const GLuint gl = static_cast<GpuProgramGL*>(m_Program->GetGpuProgram())->GetGLProgram(0);
    MaterialPropertyBlock block;
    block.AddFloat(Name("_Tint"), 0.5f); // a float record for a vec4 uniform
    block.AddVector(Name("_Other"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    Matrix4x4f m;
    // Each element holds its own index, so the values read back tell exactly which elements were
    // uploaded.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    block.AddMatrix(Name("_Rot"), m);
    Device().SetMaterialProperties(block);
    Device().BeforeDrawCall(false);
    // Filled with 9 so that the zeros expected in the unused components must come from GL and not
    // from the array's initial value.
    GLfloat tint[4] = {9, 9, 9, 9}, other[4] = {}, rot[9] = {};
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "_Tint"), tint);
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "_Other"), other);
    GL().GetUniformfv(gl, GL().GetUniformLocation(gl, "_Rot"), rot);
    EXPECT_FLOAT_EQ(tint[0], 0.5f);
    // The record holds one float, so the other components become 0; reading four floats from it
    // would take in the data of the next record.
    EXPECT_FLOAT_EQ(tint[1], 0.0f);
    EXPECT_FLOAT_EQ(tint[3], 0.0f);
    EXPECT_FLOAT_EQ(other[3], 0.4f);
    // The 3x3 uniform takes the first three elements of the first three columns of the 4x4 matrix,
    // skipping 3, 7 and 11.
    const float upperLeft[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(rot[i], upperLeft[i]) << i;
    // The draw uses the block up, so a later draw doesn't inherit these properties unless they are
    // set again.
    EXPECT_TRUE(Device().GetMaterialPropertyBlock().IsEmpty());
}

TEST_F(DrawPreparationTest, TexGenQueriesFollowTheUnitsAndTheUserProgram)
{
    MakeDevice();
    Device().SetTexture(0, 3, kTexDim2D);
    Device().SetTextureTransform(0, kTexDim2D, kTexGenObject, true, Matrix4x4f());
    Device().SetTexture(1, 4, kTexDim2D);
    Device().SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, Matrix4x4f());
    // Object-space generation reads the position and not the normal, while the sphere map on unit
    // 1 needs the normal. Unit 2 has no texture set and asks for nothing.
    EXPECT_TRUE(Device().IsPositionRequiredForTexGen(0));
    EXPECT_FALSE(Device().IsNormalRequiredForTexGen(0));
    EXPECT_TRUE(Device().IsNormalRequiredForTexGen(1));
    EXPECT_FALSE(Device().IsPositionRequiredForTexGen(2));
    EXPECT_TRUE(Device().IsPositionRequiredForAnyTexGen());
    UseProgram("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
               "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    // The units keep their modes, but with a user program active the queries answer no, so the
    // vertex data needs no extra channels for generation.
    EXPECT_FALSE(Device().IsPositionRequiredForTexGen(0));
    EXPECT_FALSE(Device().IsNormalRequiredForAnyTexGen());
}
} // namespace
