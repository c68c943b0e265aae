// Fixed-function emulation on ES 2.0: generated texts against the pieces they are made of,
// the three caches, and a compile-and-link sweep over the key fields on a real context.
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Packs a two-source combiner word: source B in bits 0-1, operand B from bit 2, operation from bit
// 8, source A in bits 16-17, operand A from bit 18 and scale from bit 24. The parameters put A
// first although B sits lowest. The expected texts show the sources as 0 previous colour, 1
// texture, 2 environment colour and 3 vertex colour, and the operands as 0 colour, 1 alpha, 2 one
// minus colour and 3 one minus alpha.
std::uint32_t Word(int sourceA, int operandA, int sourceB, int operandB, int operation, int scale = 1)
{
    return static_cast<std::uint32_t>(sourceB) | static_cast<std::uint32_t>(operandB) << 2 |
           static_cast<std::uint32_t>(operation) << 8 | static_cast<std::uint32_t>(sourceA) << 16 |
           static_cast<std::uint32_t>(operandA) << 18 | static_cast<std::uint32_t>(scale) << 24;
}

// Packs a three-source word. Source C takes bits 8-9 and its operand starts at bit 10, where the
// two-source form keeps its operation; the function sits in bits 13-14, and bit 15 (0x8000) tells
// the two forms apart. Word3(1, 0, 0, 0, 2, 0, 0) gives 0x01018200.
std::uint32_t Word3(int sourceA, int operandA, int sourceB, int operandB, int sourceC, int operandC, int function,
                    int scale = 1)
{
    return static_cast<std::uint32_t>(sourceB) | static_cast<std::uint32_t>(operandB) << 2 |
           static_cast<std::uint32_t>(sourceC) << 8 | static_cast<std::uint32_t>(operandC) << 10 |
           static_cast<std::uint32_t>(function) << 13 | 0x8000u | static_cast<std::uint32_t>(sourceA) << 16 |
           static_cast<std::uint32_t>(operandA) << 18 | static_cast<std::uint32_t>(scale) << 24;
}

// Texture times previous colour at scale 1: 1 << 8 for the operation, 1 << 16 for source A and 1
// << 24 for the scale make 0x01010100.
const std::uint32_t kModulate = Word(1, 0, 0, 0, 1);

// Moves on by one character after a hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
int Count(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1))
        ++n;
    return n;
}

// Returns the text for a single combiner word. Part 0 writes the whole colour, 1 writes rgb and 2
// writes alpha; the unit number shows up in names such as _glesTextureEnvColor3.
std::string Statement(std::uint32_t word, int part, int unit = 0)
{
    std::string out;
    EmitCombinerStatementGLES20(out, unit, word, part);
    return out;
}

TEST(ShaderGeneratorGLES20Test, InitIsTheNeutralKey)
{
    FixedFunctionStateGLES20 s;
    // Fields are made non-neutral first, so the checks prove that Init resets a used key and does
    // not rely on fresh construction.
    s.texUnitCount = 3;
    s.lightingOn = 1;
    s.Init();
    EXPECT_EQ(s.colorCombiner[7], 0xFFFFFFFFu);
    EXPECT_EQ(s.alphaCombiner[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.specularOn, 1);
    EXPECT_EQ(s.texUnitCount, 0);
    EXPECT_EQ(s.lightingOn, 0);
}

TEST(ShaderGeneratorGLES20Test, EmptyKeyTexts)
{
    const FixedFunctionStateGLES20 s;
    // The whole text is compared, so declaration order and white space count as part of the
    // expected result. With no units, lights or fog, the vertex colour simply passes through.
    EXPECT_EQ(GenerateVertexShaderGLES20(s), "uniform highp mat4 glstate_matrix_mvp;\n"
                                             "attribute highp vec4 _glesVertex;\n"
                                             "attribute mediump vec3 _glesNormal;\n"
                                             "attribute lowp vec4 _glesColor;\n"
                                             "varying lowp vec4 v_color;\n"
                                             "\nvoid main()\n"
                                             "{\n"
                                             "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                             "    vec4 vertexColor = _glesColor;\n"
                                             "    v_color = vertexColor;\n"
                                             "}\n");
    EXPECT_EQ(GenerateFragmentShaderGLES20(s), "varying lowp vec4 v_color;\n"
                                               "\nvoid main()\n"
                                               "{\n"
                                               "    lowp vec4 color = v_color;\n"
                                               "    gl_FragColor = color;\n"
                                               "}\n");
}

TEST(ShaderGeneratorGLES20Test, TexturedUnitTexts)
{
    FixedFunctionStateGLES20 s;
    s.texUnitCount = 1;
    s.colorCombiner[0] = kModulate;
    // Equal colour and alpha words let the generator emit one rgba statement; different words
    // would give separate rgb and alpha statements.
    s.alphaCombiner[0] = kModulate;
    s.useConstantColor = 1;
    const std::string vertex = GenerateVertexShaderGLES20(s);
    EXPECT_NE(vertex.find("uniform lowp vec4 _glesFFColor;\n"), std::string::npos);
    EXPECT_NE(vertex.find("attribute highp vec4 _glesMultiTexCoord0;\nvarying highp vec2 v_texCoord0;\n"
                          "uniform highp mat4 glstate_matrix_texture0;\n"),
              std::string::npos);
    EXPECT_NE(vertex.find("    vec4 tmpTexCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;\n"
                          "    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;\n"),
              std::string::npos);
    // The constant colour changes the vertex text alone: the fragment side still starts from
    // v_color. The environment colour is declared for the unit even though this combiner does not
    // read it.
    EXPECT_EQ(GenerateFragmentShaderGLES20(s), "varying lowp vec4 v_color;\n"
                                               "varying highp vec2 v_texCoord0;\n"
                                               "uniform sampler2D u_sampler0;\n"
                                               "uniform mediump vec4 _glesTextureEnvColor0;\n"
                                               "\nvoid main()\n"
                                               "{\n"
                                               "    lowp vec4 color = v_color;\n"
                                               "    {\n        /* Combiner 0 */\n"
                                               "        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
                                               "        lowp vec4 prev = v_color;\n"
                                               "        color = (texture).rgba * (prev).rgba;\n"
                                               "    }\n"
                                               "    gl_FragColor = color;\n"
                                               "}\n");

    // Cube, object-linear and reflect units.
    s.texUnitCount = 3;
    s.isCube[0] = 1;
    // Mode 4 replaces the cube coordinate with the eye position reflected about it, which is why
    // the modelview matrix must now be declared.
    s.texGen[0] = 4;
    // Mode 2 sends the full four-component coordinate to the fragment shader and divides by w
    // there, whereas a plain 2D unit divides in the vertex shader.
    s.texGen[1] = 2;
    s.colorCombiner[1] = s.alphaCombiner[1] = s.colorCombiner[2] = s.alphaCombiner[2] = kModulate;
    const std::string cube = GenerateVertexShaderGLES20(s);
    EXPECT_NE(cube.find("uniform highp mat4 glstate_matrix_modelview0;\n"), std::string::npos);
    EXPECT_NE(cube.find("    v_texCoord0 = vec3(glstate_matrix_texture0 * _glesMultiTexCoord0);\n{\n"
                        "    vec3 n = v_texCoord0.xyz;\n"
                        "    v_texCoord0 = reflect(eyePosition.xyz * eyePosition.w, n);\n}\n"),
              std::string::npos);
    EXPECT_NE(cube.find("    v_texGenObjCoord1 = (glstate_matrix_texture1 * _glesMultiTexCoord1).xyzw;\n"),
              std::string::npos);
    const std::string fragment = GenerateFragmentShaderGLES20(s);
    EXPECT_NE(fragment.find("    lowp vec4 color = v_color;\n"
                            "\thighp vec2 v_texCoord1 = v_texGenObjCoord1.xy / v_texGenObjCoord1.w;\n"
                            "    {\n        /* Combiner 0 */\n"
                            "        lowp vec4 texture = textureCube(u_sampler0, v_texCoord0);\n"),
              std::string::npos);
    // From the second unit on, the previous colour is the running result. Unit 0 has no
    // predecessor and reads v_color.
    EXPECT_NE(fragment.find("        lowp vec4 prev = color;\n"), std::string::npos);
}

TEST(ShaderGeneratorGLES20Test, LightSlotsAndLightingFunctions)
{
    FixedFunctionStateGLES20 s;
    s.lightingOn = 1;
    s.lightCount = 4; // two point lights and a directional one, raised to four
    std::string vertex = GenerateVertexShaderGLES20(s);
    // The leading "color +=" limits the count to calls in main, leaving out the definition of the
    // function. All four slots use the spot form because onlyDirectionalLights is not set.
    EXPECT_EQ(Count(vertex, "    color += computeSpotLight(light"), 4);
    EXPECT_EQ(Count(vertex, "computeDirLight(light"), 0);
    EXPECT_NE(vertex.find("    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"),
              std::string::npos);
    EXPECT_NE(vertex.find("uniform vec4 tovak_LightColor3;\nuniform vec4 tovak_LightPosition3;\n"
                          "uniform vec4 glstate_light3_spotDirection;\nuniform vec4 tovak_LightAtten3;\n"),
              std::string::npos);
    EXPECT_NE(vertex.find("\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"), std::string::npos);
    EXPECT_NE(vertex.find("    light2.spotDirection = glstate_light2_spotDirection.xyz;\n"), std::string::npos);
    EXPECT_NE(vertex.find("    float alpha = _glesFrontMaterial.diffuse.a;\n    v_color = vec4(color, alpha);\n}\n"),
              std::string::npos);

    s.lightCount = 3;
    // With directional lights alone the cheaper function is called. As specular is off and there
    // is no fog, nothing needs the eye position, so its computation must disappear as well.
    s.onlyDirectionalLights = 1;
    s.specularOn = 0;
    s.colorMaterialAmbientDiffuse = 1;
    vertex = GenerateVertexShaderGLES20(s);
    EXPECT_EQ(Count(vertex, "    color += computeDirLight(light"), 3);
    EXPECT_EQ(Count(vertex, "    LightSourceParameters light"), 3);
    EXPECT_EQ(vertex.find("eyePosition  ="), std::string::npos);
    EXPECT_EQ(vertex.find("HdotN"), std::string::npos);
    // Uniforms are declared for all four slots although three lights are in use, so this count
    // differs from the three calls above.
    EXPECT_EQ(Count(vertex, "uniform vec4 tovak_LightColor"), 4);
    EXPECT_NE(vertex.find("    vec3 color        = _glesFrontMaterial.emission.rgb + vertexColor.rgb * "
                          "_glesLightModel.ambient.rgb;\n"),
              std::string::npos);
    EXPECT_NE(vertex.find("    vec3 color = NdotL * vertexColor.rgb * light.diffuse.rgb;\n"), std::string::npos);

    // A count beyond the four slots is capped: 6 lights still give four calls.
    s.lightCount = 6;
    s.onlyDirectionalLights = 0;
    EXPECT_EQ(Count(GenerateVertexShaderGLES20(s), "    color += computeSpotLight(light"), 4);
}

TEST(ShaderGeneratorGLES20Test, FogModes)
{
    FixedFunctionStateGLES20 s;
    // Indexed by fogMode - 1. Mode 1 is linear in distance, mode 2 uses exp2 of the negated
    // product and mode 3 squares the product first: a product of 2 gives 2^-2 = 0.25 in mode 2 and
    // 2^-4 = 0.0625 in mode 3.
    const char* const lastLines[] = {
        "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n",
        "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n",
        "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n"
        "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n",
    };
    for (int mode = 1; mode <= 3; ++mode)
    {
        s.fogMode = static_cast<std::int8_t>(mode);
        const std::string vertex = GenerateVertexShaderGLES20(s);
        EXPECT_NE(vertex.find(std::string("\tfloat fogFragCoord = length(eyePosition.xyz);\n") +
                              lastLines[mode - 1]),
                  std::string::npos)
            << mode;
        // The fragment side is the same in all three modes, as the mode only affects how the
        // vertex shader computes the factor. Alpha is left out of the mix.
        EXPECT_NE(GenerateFragmentShaderGLES20(s).find(
                      "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n"),
                  std::string::npos);
    }
}

TEST(ShaderGeneratorGLES20Test, AlphaTests)
{
    struct Case
    {
        int func;
        const char* tail; // null: no alpha test at all
    };
    // The emitted condition is the opposite of the comparison that lets a pixel pass. With alpha
    // and reference both 0.5, function 2 (less) discards and function 7 (greater or equal) keeps.
    // Function 1 discards without a condition, while 0 and 8 produce no test.
    const Case cases[] = {
        {0, nullptr},
        {8, nullptr},
        {1, "    gl_FragColor = color;\n        discard;\n}\n"},
        {2, "    if (color.a >=_glesAlphaTestReference)\n        discard;\n}\n"},
        {5, "    if (color.a <=_glesAlphaTestReference)\n        discard;\n}\n"},
        {7, "    if (color.a <_glesAlphaTestReference)\n        discard;\n}\n"},
    };
    for (const Case& c : cases)
    {
        FixedFunctionStateGLES20 s;
        s.alphaTestFunc = static_cast<std::int8_t>(c.func);
        const std::string fragment = GenerateFragmentShaderGLES20(s);
        if (!c.tail)
        {
            EXPECT_EQ(fragment.find("_glesAlphaTestReference"), std::string::npos) << c.func;
            EXPECT_EQ(fragment.find("discard"), std::string::npos) << c.func;
            continue;
        }
        EXPECT_NE(fragment.find("uniform lowp float _glesAlphaTestReference;\n"), std::string::npos);
        // Comparing the end of the text, and not merely searching it, proves that the discard
        // follows the final colour write and that nothing comes after it.
        EXPECT_EQ(fragment.substr(fragment.size() - std::string(c.tail).size()), c.tail) << c.func;
    }
}

TEST(ShaderGeneratorGLES20Test, CombinerStatements)
{
    LogCapture log;
    struct Case
    {
        std::uint32_t word;
        int part;
        const char* text;
    };
    // Scale 1 adds no factor, while scale 4 appends one. In three-source words, function 0 mixes
    // from B to A by C, function 1 gives A * C + B and function 3 gives A * C - B; C is read
    // through its alpha here, even in the rgb statement. Operation 6 puts the dot product in rgb
    // and takes alpha from source A in one statement, so its alpha part is empty. Operation 7
    // fills all four components.
    const Case cases[] = {
        {kModulate, 0, "        color = (texture).rgba * (prev).rgba;\n"},
        {Word(1, 0, 0, 0, 1, 4), 0, "        color = (texture).rgba * (prev).rgba * float(4.0);\n"},
        {Word(2, 1, 3, 0, 0), 1, "        color.rgb = (_glesTextureEnvColor3).aaa;\n"},
        {Word(1, 2, 0, 3, 2), 2, "        color.a = ((vec4(1.0) - texture).a + (vec4(1.0) - prev).a);\n"},
        {Word(1, 0, 3, 0, 3), 1, "        color.rgb = ((texture).rgb + (v_color).rgb - vec3(0.5));\n"},
        {Word(1, 1, 0, 0, 4), 0, "        color = ((texture).aaaa - (prev).rgba);\n"},
        {Word3(1, 0, 0, 0, 2, 0, 0), 0, "        color = mix((prev).rgba, (texture).rgba, (_glesTextureEnvColor3).a);\n"},
        {Word3(1, 0, 0, 0, 3, 2, 1), 1, "        color.rgb = ((texture).rgb * (vec4(1.0) - v_color).aaa + (prev).rgb);\n"},
        {Word3(1, 0, 0, 0, 1, 0, 3), 2, "        color.a = ((texture).a * (texture).a - (prev).a);\n"},
        {Word(1, 0, 0, 0, 6), 1,
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5))), (texture).a);\n"},
        {Word(1, 0, 0, 0, 7), 0,
         "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5)));\n"},
        {Word(1, 0, 0, 0, 6), 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Statement(c.word, c.part, 3), c.text) << std::hex << c.word;
    // Must come before the unsupported words below, because the capture covers the whole test and
    // they add entries to it.
    EXPECT_TRUE(log.Entries().empty());

    // Function 2 logs and becomes a lerp; operation 5 and other unknown bytes give T(1.0).
    EXPECT_EQ(Statement(Word3(1, 0, 0, 0, 1, 0, 2), 0), "        color = mix((prev).rgba, (texture).rgba, (texture).a);\n");
    EXPECT_TRUE(HasEntry(log, "Combiner function not supported by OpenGLES, defaulting to LERP!"));
    // The fallback constant takes the type of the part being written: vec3 for rgb, float for
    // alpha. The scale is still applied, as the next word with scale 2 shows.
    EXPECT_EQ(Statement(Word(1, 0, 0, 0, 5), 1), "        color.rgb = vec3(1.0);\n");
    EXPECT_TRUE(HasEntry(log, "Error: Unsupported combiner operation 5\n"));
    EXPECT_EQ(Statement(Word(1, 0, 0, 0, 9, 2), 2), "        color.a = float(1.0) * float(2.0);\n");

    // A dot3 colour word with a different alpha word: whole colour, then alpha only.
    FixedFunctionStateGLES20 s;
    s.texUnitCount = 1;
    s.colorCombiner[0] = Word(1, 0, 0, 0, 6);
    s.alphaCombiner[0] = Word(1, 0, 0, 0, 0);
    // The order is essential: the dot3 statement writes alpha as well, so the separate alpha
    // statement must come second to override it.
    EXPECT_NE(GenerateFragmentShaderGLES20(s).find(Statement(s.colorCombiner[0], 0) + "        color.a = (texture).a;\n"),
              std::string::npos);
}

TEST(ShaderGeneratorGLES20Test, OrdersIgnoreUnitsPastTheCount)
{
    FixedFunctionStateGLES20 a, b;
    a.texUnitCount = b.texUnitCount = 1;
    a.colorCombiner[0] = b.colorCombiner[0] = kModulate;
    // Unit 3 and unit 5 lie past the count of 1, so both keys must compare equal. Otherwise
    // leftover values in unused units would create duplicate cache entries.
    b.colorCombiner[3] = 7;
    b.texGen[5] = 3;
    EXPECT_FALSE(FixedFunctionStateGLES20::LessFull(a, b));
    EXPECT_FALSE(FixedFunctionStateGLES20::LessFull(b, a));
    b.alphaCombiner[0] = 1;
    EXPECT_TRUE(FixedFunctionStateGLES20::LessFull(b, a));
    // Combiner words do not influence the vertex text, so the vertex order sees equal keys while
    // the full and fragment orders tell them apart. That is what lets two programs share a vertex
    // shader.
    EXPECT_FALSE(FixedFunctionStateGLES20::LessVertex(a, b) || FixedFunctionStateGLES20::LessVertex(b, a));
    EXPECT_TRUE(FixedFunctionStateGLES20::LessFragment(b, a));
    // Signed fields compare as signed.
    FixedFunctionStateGLES20 c, d;
    // As a signed byte -1 sorts before 0; read as unsigned it would be 255 and sort after it.
    c.alphaTestFunc = -1;
    EXPECT_TRUE(FixedFunctionStateGLES20::LessFull(c, d));
    EXPECT_FALSE(FixedFunctionStateGLES20::LessFull(d, c));
}

// Gives the cache tests a suite name of their own on top of the shared ES 2.0 device fixture.
class FixedFunctionCacheTest : public GLES20DeviceFixture
{
};

TEST_F(FixedFunctionCacheTest, CachesShareShadersAndEmptyDeletesEverything)
{
    MakeDevice();
    // The caches are reached through free functions and are not owned by the device or the test,
    // so they are emptied to make the sizes below count this test's entries alone.
    EmptyFixedFunctionCaches();
    FixedFunctionStateGLES20 a;
    a.texUnitCount = 1;
    a.colorCombiner[0] = a.alphaCombiner[0] = kModulate;
    // The two variants probe the key from both sides: b changes an alpha word in use and needs its
    // own fragment shader, while same changes unit 4, past the count, and must find the entry of
    // a.
    FixedFunctionStateGLES20 b = a;
    b.alphaCombiner[0] = Word(1, 0, 0, 0, 0);
    FixedFunctionStateGLES20 same = a;
    same.colorCombiner[4] = 1;

    FixedFunctionProgramGLES20* pa = GetFixedFunctionProgramGLES20(a);
    FixedFunctionProgramGLES20* pb = GetFixedFunctionProgramGLES20(b);
    ASSERT_NE(pa, nullptr);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(GetFixedFunctionProgramGLES20(same), pa);
    EXPECT_NE(pa->GetGLProgram(), 0u);
    EXPECT_EQ(pa->GetVertexShader(), pb->GetVertexShader());
    EXPECT_NE(pa->GetFragmentShader(), pb->GetFragmentShader());
    // Three lookups leave two programs, one shared vertex shader and two fragment shaders.
    FixedFunctionCacheSizesGLES20 sizes = GetFixedFunctionCacheSizesGLES20();
    EXPECT_EQ(sizes.programs, 2u);
    EXPECT_EQ(sizes.vertexShaders, 1u);
    EXPECT_EQ(sizes.fragmentShaders, 2u);

    // The program recorded its uniforms and gave its sampler its unit.
    int mvp = -1;
    ASSERT_TRUE(BuiltinShaderParamNames::FindMatrixParam("glstate_matrix_mvp", mvp));
    // A location of -1 is GL's answer for a uniform that is not active, so any other value shows
    // the matrix was found in the linked program.
    EXPECT_NE(pa->GetParams().GetBuiltinMatrixParams()[mvp].location, -1);
    FastPropertyName envColor;
    envColor.Init("_glesTextureEnvColor0");
    EXPECT_EQ(pa->GetParams().FindVectorParam(envColor.index), nullptr); // not read by this key's text
    // Sampler uniforms are not listed as texture parameters here, since the unit number fixes
    // which texture each one reads.
    EXPECT_TRUE(pa->GetParams().GetTextureParams().empty());

    // Created after the lookups so that it sees the deletions: one vertex and two fragment shaders
    // make three, plus two programs. The shared vertex shader must be deleted once, not once per
    // program.
    GLCallRecorder recorder;
    EmptyFixedFunctionCaches();
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteShader), 3u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteProgram), 2u);
    sizes = GetFixedFunctionCacheSizesGLES20();
    EXPECT_EQ(sizes.programs + sizes.vertexShaders + sizes.fragmentShaders, 0u);
    // The caches stay usable after being emptied: the same key builds a new program.
    EXPECT_NE(GetFixedFunctionProgramGLES20(a)->GetGLProgram(), 0u);
}

TEST_F(FixedFunctionCacheTest, SamplersTakeTheirUnits)
{
    MakeDevice();
    FixedFunctionStateGLES20 s;
    s.texUnitCount = 2;
    s.colorCombiner[0] = s.alphaCombiner[0] = kModulate;
    s.colorCombiner[1] = s.alphaCombiner[1] = Word(1, 0, 0, 0, 1);
    FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(s);
    const GLuint gl = program->GetGLProgram();
    ASSERT_NE(gl, 0u);
    GLint unit = -1;
    // Sampler 1 is the one to ask about, because GL starts uniforms at 0 and sampler 0 would read
    // back correctly even if nothing had assigned it.
    GL().GetUniformiv(gl, GL().GetUniformLocation(gl, "u_sampler1"), &unit);
    EXPECT_EQ(unit, 1);
    GLint current = -1;
    GL().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Setting a sampler in ES 2.0 needs the program to be current, so this checks that building
    // one does not leave it bound.
    EXPECT_EQ(current, 0);
}

TEST_F(FixedFunctionCacheTest, FailedLinkIsCachedWithNoProgram)
{
    MakeDevice();
    LogCapture log;
    // A local object linked directly, outside the caches, so that the test can hand it shaders of
    // its own choosing.
    FixedFunctionProgramGLES20 program;
    const GLuint vertex = GL().CreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = GL().CreateShader(GL_FRAGMENT_SHADER); // never compiled
    GLCallRecorder recorder;
    // Linking fails because neither shader has been compiled. The program name created for the
    // attempt must be deleted again, hence the equal counts, and 0 is what callers see.
    program.Link(vertex, fragment);
    EXPECT_EQ(program.GetGLProgram(), 0u);
    EXPECT_EQ(recorder.GetCount(GLEntry::CreateProgram), recorder.GetCount(GLEntry::DeleteProgram));
    // The test created these shaders itself, so it also deletes them.
    GL().DeleteShader(vertex);
    GL().DeleteShader(fragment);
}

// Every value of every key field, in varied combinations: each generated pair must compile and
// link (golden text cannot show a GLSL error).
TEST_F(FixedFunctionCacheTest, EveryGeneratedProgramCompilesAndLinks)
{
    MakeDevice();
    // A fixed start value makes a given build draw the same keys on each run, so a failure can be
    // reproduced.
    std::uint32_t seed = 12345;
    // A linear congruential generator that wraps at 32 bits. The low 8 bits are dropped because
    // they repeat with short periods; the result lies in 0 to n - 1, and n must be positive.
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    // About a third of the words are three-source. Function 2 and operation 5 are left out because
    // they take the logging fallback, which the combiner test covers.
    const auto randomWord = [&]() {
        const int scales[] = {1, 2, 4};
        if (next(3) == 0)
        {
            const int functions[] = {0, 1, 3};
            return Word3(next(4), next(4), next(4), next(4), next(4), next(4), functions[next(3)], scales[next(3)]);
        }
        const int operations[] = {0, 1, 2, 3, 4, 6, 7};
        return Word(next(4), next(4), next(4), next(4), operations[next(7)], scales[next(3)]);
    };
    // Builds a key whose fields agree with one another: no lights without lighting, no
    // directional-only flag with four lights, and at most one of the two colour-material flags.
    const auto randomKey = [&]() {
        FixedFunctionStateGLES20 s;
        s.lightingOn = static_cast<std::uint8_t>(next(2));
        const int counts[] = {0, 1, 3, 4};
        s.lightCount = s.lightingOn ? static_cast<std::int8_t>(counts[next(4)]) : 0;
        s.onlyDirectionalLights = static_cast<std::uint8_t>(s.lightCount != 4 ? next(2) : 0);
        s.specularOn = static_cast<std::uint8_t>(next(2));
        const int colorMaterial = next(3);
        s.colorMaterialEmission = colorMaterial == 1;
        s.colorMaterialAmbientDiffuse = colorMaterial == 2;
        s.useConstantColor = static_cast<std::uint8_t>(next(2));
        s.fogMode = static_cast<std::int8_t>(next(4));
        const int unitCounts[] = {0, 1, 2, 8};
        s.texUnitCount = unitCounts[next(4)];
        // Units past the count keep their constructed values, which the key order ignores anyway.
        for (int u = 0; u < s.texUnitCount; ++u)
        {
            s.isCube[u] = static_cast<std::uint8_t>(next(3) == 0);
            s.texGen[u] = next(6);
            s.colorCombiner[u] = randomWord();
            // About half the units repeat the colour word, so both the single rgba statement and
            // the split rgb and alpha statements are reached.
            s.alphaCombiner[u] = next(2) ? s.colorCombiner[u] : randomWord();
        }
        s.alphaTestFunc = static_cast<std::int8_t>(next(9));
        return s;
    };

    std::vector<FixedFunctionStateGLES20> keys;
    for (int i = 0; i < 120; ++i)
        keys.push_back(randomKey());
    // Make sure each single value occurs, whatever the draws above gave.
    for (int mode = 0; mode < 6; ++mode)
        for (int cube = 0; cube < 2; ++cube)
        {
            FixedFunctionStateGLES20 s = randomKey();
            // The random key may have fewer than two units, so the count is forced and unit 1 gets
            // valid words of its own; otherwise the mode under test might never reach the text.
            s.texUnitCount = 2;
            s.texGen[1] = mode;
            s.isCube[1] = static_cast<std::uint8_t>(cube);
            s.colorCombiner[1] = s.alphaCombiner[1] = kModulate;
            keys.push_back(s);
        }
    for (int func = 0; func <= 8; ++func)
    {
        FixedFunctionStateGLES20 s = randomKey();
        s.alphaTestFunc = static_cast<std::int8_t>(func);
        keys.push_back(s);
    }
    for (int operand = 0; operand < 4; ++operand)
        for (int source = 0; source < 4; ++source)
        {
            // Puts one source and operand pair in all positions of both word forms. For source 0
            // and operand 0 the words are 0x0100A000 (multiply-add) and 0x02000300 (signed add,
            // scale 2); as they differ, rgb and alpha get separate statements.
            FixedFunctionStateGLES20 s;
            s.texUnitCount = 1;
            s.colorCombiner[0] = Word3(source, operand, source, operand, source, operand, 1);
            s.alphaCombiner[0] = Word(source, operand, source, operand, 3, 2);
            keys.push_back(s);
        }

    LogCapture log;
    for (const FixedFunctionStateGLES20& key : keys)
    {
        FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(key);
        // Stops at the first failing key and prints both shader texts with the captured log, since
        // the random key alone would say little.
        ASSERT_NE(program->GetGLProgram(), 0u) << GenerateVertexShaderGLES20(key) << GenerateFragmentShaderGLES20(key)
                                               << log.Console();
    }
    // Also catches a GLSL error that was logged although the program came out non-zero.
    EXPECT_EQ(log.Console().find("GLSL error"), std::string::npos);
}
} // namespace
