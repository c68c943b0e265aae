/*
 * Feeds small shader texts to ParseShaderText and compares the resulting tree of subshaders,
 * passes, states and programs, along with the recorded messages, against expected values. Most
 * cases wrap a fragment in a one-pass shader, parse it through a shared helper and then pick the
 * pass out of the tree by position. Tag names, property names and keywords become numbers in
 * registries outside the tree, so expectations look up the same text there instead of fixing the
 * numbers. The renderer given to the parser decides which subprograms stay in the tree. The last
 * tests cover very deep nesting, the global shader name and damaged input.
 */
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderParser.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ShaderLang;

namespace
{
// Holds both outcomes of one parse, because they are independent: a syntax error leaves the shader
// null, while #error or a bad program block records an error and still yields a shader. Tests
// therefore check the pointer and the messages separately.
struct Parsed
{
    std::unique_ptr<ParserShader> shader;
    ShaderErrors errors;
};

// The renderer matters only to texts with named subprograms, since it selects which of them are
// kept. Each call also overwrites the global CurrentShaderName.
Parsed Parse(const std::string& text, int renderer = kGfxRendererOpenGLES20)
{
    Parsed parsed;
    parsed.shader = ParseShaderText(text.data(), text.size(), renderer, parsed.errors);
    return parsed;
}

std::vector<std::string> Messages(const ShaderErrors& errors)
{
    std::vector<std::string> messages;
    for (const ShaderError& error : errors.GetErrors())
        messages.push_back(std::to_string(error.line) + (error.warning ? " warning " : " error ") + error.message);
    return messages;
}

// Gives the number the parser stores for a property reference such as [_Cutoff]. Equal texts share
// one index, so this can be called after the parse; a stored -1 means that no property is
// referenced.
int ID(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

// The cast is valid only for a normal pass, so the index must point at one; grab and use passes
// count as positions too. An index out of range throws from at(). The reference lives only as long
// as the shader that owns the pass.
const ParserPass& PassAt(const ParserShader& shader, size_t subShader, size_t pass)
{
    const ParserBasePass& base = *shader.subShaders.at(subShader)->passes.at(pass);
    EXPECT_EQ(ParserBasePass::kNormalPass, base.kind);
    return static_cast<const ParserPass&>(base);
}

std::string InPass(const std::string& body) { return "Shader \"t\" { SubShader { Pass { " + body + " } } }"; }

// Names and values both go through GetTagID, which ignores letter case: {"queue", "transparent"}
// equals a parsed "Queue" = Transparent. A repeated name keeps its last value, as in the parser.
std::map<int, int> Tags(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::map<int, int> tags;
    for (const auto& pair : pairs)
        tags[GetTagID(pair.first)] = GetTagID(pair.second);
    return tags;
}

// The tabs, the line break near the end and the missing space in "Pass{" and "SetTexture[" are
// part of the test: white space between these tokens is optional.
const char kDefaultShaderText[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] { "
    "constantColor (1,0,1,1) combine constant }}}\t \n}";
} // namespace

TEST(ShaderParser, DefaultShaderText)
{
    Parsed parsed = Parse(kDefaultShaderText);
    ASSERT_NE(nullptr, parsed.shader);
    EXPECT_TRUE(parsed.errors.IsEmpty());
    const ParserShader& shader = *parsed.shader;
    EXPECT_EQ("Default", shader.name);
    EXPECT_EQ("Default", CurrentShaderName);
    ASSERT_EQ(1u, shader.subShaders.size());
    ASSERT_EQ(1u, shader.subShaders[0]->passes.size());
    EXPECT_EQ(Tags({{"ForceSupported", "True"}}), shader.subShaders[0]->tags);

    const ParserPass& pass = PassAt(shader, 0, 0);
    EXPECT_EQ(0, pass.state.cull);
    // The tag was written on the subshader only. The pass starts from the state around it, so it
    // carries the same tag.
    EXPECT_EQ(Tags({{"ForceSupported", "True"}}), pass.state.tags);
    ASSERT_EQ(1u, pass.textureStages.size());
    const ParserTextureStage& stage = pass.textureStages[0];
    EXPECT_EQ(ID("_Dummy"), stage.textureName);
    // No Matrix command was given, and -1 marks the missing name.
    EXPECT_EQ(-1, stage.matrixName);
    EXPECT_TRUE(stage.hasConstantColor);
    const float expected[4] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        // A literal component keeps its number in val and -1 in name. A property reference would
        // put the property's index in name instead.
        EXPECT_EQ(expected[i], stage.constantColor.val[i].val);
        EXPECT_EQ(-1, stage.constantColor.val[i].name);
    }
    // "combine constant" has no comma, so one expression fills both words. CombinerWords shows how
    // the bytes are built.
    EXPECT_EQ(0x01020000u, stage.colorCombiner);
    EXPECT_EQ(0x01020000u, stage.alphaCombiner);
    for (const auto& program : pass.programs)
        EXPECT_EQ(nullptr, program);
}

// Each case is parsed on its own in a fresh pass, so what a command does not set still has the
// default listed in the first case.
TEST(ShaderParser, StateCommands)
{
    struct Case
    {
        const char* commands;
        // Receives the state of the only pass, after the parse is known to have succeeded without
        // messages.
        std::function<void(const ParserShaderState&)> check;
    };
    // The commands cover three general rules: a later command overrides an earlier one, keywords
    // match in any letter case, and integer settings drop the fraction, so "LOD 200.9" gives 200.
    const Case cases[] = {
        {"", [](const ParserShaderState& s) {
             // The default equals what "ZTest True" gives, so that case alone could not show that
             // the command had any effect. "ZTest False" and "ZTest Off" give 0.
             EXPECT_EQ(4, s.zTest);
             EXPECT_EQ(0, s.alphaTest);
             EXPECT_EQ(2, s.cull);
             EXPECT_TRUE(s.zWrite);
             EXPECT_FALSE(s.lighting);
             // 15 is the full mask: "rgb" gives 14 and "A" gives 1, so alpha is the lowest bit and
             // the three colours are the bits above it.
             EXPECT_EQ(15, s.colorMask);
             EXPECT_EQ(-1, s.fogMode);
             EXPECT_EQ(1.0f, s.color.val[3].val);
             EXPECT_EQ(-1, s.color.name);
             // Unless a pass sets them, the fog values refer to built-in parameters by name index,
             // so they are looked up when the state is used and are not constants.
             EXPECT_EQ(0x40000039, s.fogStart.name); // tovak_FogStart
             EXPECT_EQ(0x4000003A, s.fogEnd.name);
             EXPECT_EQ(0x4000003B, s.fogDensity.name);
             EXPECT_EQ(0x4000003C, s.fogColor.name);
             EXPECT_EQ(0u, s.channels.targetMask);
             EXPECT_TRUE(s.tags.empty());
         }},
        {"ZTest True", [](const ParserShaderState& s) { EXPECT_EQ(4, s.zTest); }},
        {"ZTest False", [](const ParserShaderState& s) { EXPECT_EQ(0, s.zTest); }},
        {"ZTest Off", [](const ParserShaderState& s) { EXPECT_EQ(0, s.zTest); }},
        {"ztest greater", [](const ParserShaderState& s) { EXPECT_EQ(5, s.zTest); }},
        {"AlphaTest Greater 0.5 AlphaTest Off", [](const ParserShaderState& s) { EXPECT_EQ(0, s.alphaTest); }},
        {"AlphaTest GEqual [_Cutoff]", [](const ParserShaderState& s) {
             EXPECT_EQ(7, s.alphaTest);
             // The reference value is a property here, so the index is what counts and not a
             // number in val.
             EXPECT_EQ(ID("_Cutoff"), s.alphaTestRef.name);
         }},
        {"Blend ConstantColor OneMinusConstantAlpha", [](const ParserShaderState& s) {
             // The two constant-colour factors do not get codes of their own. The state ends with
             // 1 and 0 for colour and alpha alike, as with Blend Off.
             EXPECT_EQ(1, s.srcBlend);
             EXPECT_EQ(0, s.dstBlend);
             EXPECT_EQ(1, s.srcBlendAlpha);
             EXPECT_EQ(0, s.dstBlendAlpha);
         }},
        {"Blend SrcAlpha OneMinusSrcAlpha, DstColor SrcAlphaSaturate", [](const ParserShaderState& s) {
             // The pair before the comma sets the colour factors and the pair after it the alpha
             // factors. Without a comma one pair is used for both.
             EXPECT_EQ(5, s.srcBlend);
             EXPECT_EQ(10, s.dstBlend);
             EXPECT_EQ(2, s.srcBlendAlpha);
             EXPECT_EQ(9, s.dstBlendAlpha);
         }},
        {"Blend DstColor Zero Blend Off", [](const ParserShaderState& s) {
             // Blend Off undoes the earlier Blend in the same pass, for the alpha factors as well.
             EXPECT_EQ(1, s.srcBlend);
             EXPECT_EQ(0, s.dstBlendAlpha);
         }},
        {"BlendOp RevSub", [](const ParserShaderState& s) {
             // A single operation applies to colour and alpha; the next case separates them with a
             // comma.
             EXPECT_EQ(2, s.blendOp);
             EXPECT_EQ(2, s.blendOpAlpha);
         }},
        {"BlendOp Min, Max", [](const ParserShaderState& s) {
             EXPECT_EQ(3, s.blendOp);
             EXPECT_EQ(4, s.blendOpAlpha);
         }},
        {"ColorMask 0", [](const ParserShaderState& s) { EXPECT_EQ(0, s.colorMask); }},
        {"ColorMask Off", [](const ParserShaderState& s) { EXPECT_EQ(0, s.colorMask); }},
        {"ColorMask rgb", [](const ParserShaderState& s) { EXPECT_EQ(14, s.colorMask); }},
        {"ColorMask A", [](const ParserShaderState& s) { EXPECT_EQ(1, s.colorMask); }},
        {"Cull Front", [](const ParserShaderState& s) { EXPECT_EQ(1, s.cull); }},
        {"Cull Back", [](const ParserShaderState& s) { EXPECT_EQ(2, s.cull); }},
        {"ZWrite Off Lighting On SeparateSpecular True AlphaToMask On", [](const ParserShaderState& s) {
             // Commands need no separator between them; each one ends where its argument ends.
             EXPECT_FALSE(s.zWrite);
             EXPECT_TRUE(s.lighting);
             EXPECT_TRUE(s.separateSpecular);
             EXPECT_TRUE(s.alphaToMask);
         }},
        {"Offset -1, 2.5", [](const ParserShaderState& s) {
             EXPECT_EQ(-1.0f, s.offsetFactor);
             EXPECT_EQ(2.5f, s.offsetUnits);
         }},
        {"LOD 200.9", [](const ParserShaderState& s) { EXPECT_EQ(200, s.lod); }},
        // Out of the integer range saturates instead of overflowing.
        {"LOD 99999999999", [](const ParserShaderState& s) { EXPECT_EQ(INT_MAX, s.lod); }},
        {"LOD -99999999999", [](const ParserShaderState& s) { EXPECT_EQ(INT_MIN, s.lod); }},
        {"Name \"base\"", [](const ParserShaderState& s) { EXPECT_EQ("BASE", s.name); }},
        {"Color (1, [_X], 0.5)", [](const ParserShaderState& s) {
             // Each component may be a number or a property of its own. Only three are given, so
             // the fourth becomes 1, and the name of the whole colour stays -1 because no single
             // property supplies it.
             EXPECT_EQ(1.0f, s.color.val[0].val);
             EXPECT_EQ(ID("_X"), s.color.val[1].name);
             EXPECT_EQ(0.5f, s.color.val[2].val);
             EXPECT_EQ(1.0f, s.color.val[3].val);
             EXPECT_EQ(-1, s.color.val[3].name);
             EXPECT_EQ(-1, s.color.name);
         }},
        {"Color [_Tint]", [](const ParserShaderState& s) {
             // One property supplies the whole colour, so its index goes in the colour's own name.
             // The components are cleared to 0 and -1, which replaces the default alpha of 1.
             EXPECT_EQ(ID("_Tint"), s.color.name);
             EXPECT_EQ(0.0f, s.color.val[3].val);
             EXPECT_EQ(-1, s.color.val[3].name);
         }},
        {"ColorMaterial AmbientAndDiffuse", [](const ParserShaderState& s) { EXPECT_EQ(2, s.colorMaterial); }},
        {"ColorMaterial\n Emission", [](const ParserShaderState& s) { EXPECT_EQ(1, s.colorMaterial); }},
        {"Material { Diffuse (1,0,0,1) Emission [_E] Shininess [_Shininess] }", [](const ParserShaderState& s) {
             EXPECT_EQ(1.0f, s.diffuse.val[0].val);
             EXPECT_EQ(ID("_E"), s.emission.name);
             EXPECT_EQ(ID("_Shininess"), s.shininess.name);
             // Material values that the block does not mention keep their default of 0.
             EXPECT_EQ(0.0f, s.ambient.val[0].val);
         }},
        {"Fog { Mode Linear Range 1, [_End] Density 0.5 Color (1,1,1,1) }", [](const ParserShaderState& s) {
             EXPECT_EQ(1, s.fogMode);
             EXPECT_EQ(1.0f, s.fogStart.val);
             // A literal must also reset the name to -1. Otherwise the built-in fog parameter set
             // by default would still be referenced and the 1 ignored.
             EXPECT_EQ(-1, s.fogStart.name);
             EXPECT_EQ(ID("_End"), s.fogEnd.name);
             EXPECT_EQ(0.5f, s.fogDensity.val);
             EXPECT_EQ(-1, s.fogColor.name);
         }},
        {"Fog { Mode Off } Fog { Mode Exp2 }", [](const ParserShaderState& s) { EXPECT_EQ(3, s.fogMode); }},
        {"BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord0 Bind \"Normal\", ATTR2 }",
         [](const ParserShaderState& s) {
             // sources is indexed by target and holds the source: target 1 (vertex) reads source
             // 0, target 5 (texcoord0) reads source 3 and target 15 (ATTR2) reads source 1, the
             // normal.
             EXPECT_EQ(0, s.channels.sources[1]);
             EXPECT_EQ(3, s.channels.sources[5]);
             EXPECT_EQ(1, s.channels.sources[15]);
             // Each mask has one bit per channel in use: targets 1, 5 and 15 give 0x8022, and
             // sources 0, 1 and 3 give 11.
             EXPECT_EQ((1u << 1) | (1u << 5) | (1u << 15), s.channels.targetMask);
             EXPECT_EQ((1u << 0) | (1u << 1) | (1u << 3), s.channels.sourceMask);
         }},
        {"Tags { \"Queue\" = \"Geometry\" Queue = Transparent }",
         [](const ParserShaderState& s) { EXPECT_EQ(Tags({{"queue", "transparent"}}), s.tags); }},
    };
    for (const Case& c : cases)
    {
        Parsed parsed = Parse(InPass(c.commands));
        // Stops the test on a failed parse, because PassAt below dereferences the shader.
        ASSERT_NE(nullptr, parsed.shader) << c.commands;
        EXPECT_TRUE(parsed.errors.IsEmpty()) << c.commands;
        c.check(PassAt(*parsed.shader, 0, 0).state);
    }
}

// Pins the grammar by pairs of near-identical texts. A subshader needs at least one pass, tags
// come before passes, state commands come before SetTexture stages, and a category takes its state
// before its subshaders. Keywords used as bare tag or property names are refused, while the same
// word in quotes is accepted as a tag.
TEST(ShaderParser, AcceptedAndRejectedTexts)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> errors; // empty: parses cleanly
    };
    // Starts with a space so that a line number can be put in front, giving exactly the form that
    // Messages builds.
    const std::string kSyntax = " error Parse error: syntax error";
    // "previous alpha" is accepted with one space and refused with two, so the space belongs to
    // the word and is not ordinary white space between two words.
    const Case cases[] = {
        {"Shader \"x\" { }", {}},
        {"shader \"x\" { subshader { PASS { cull OFF } } }", {}},
        {"Shader \"x\" { } // trailing\n/* comment */ ", {}},
        {"Shader \"x\" { SubShader { } }", {"1" + kSyntax}},
        {"Shader \"x\" { SubShader { Pass { } Tags { \"A\" = \"B\" } } }", {"1" + kSyntax}},
        {"Shader \"x\" { SubShader { Pass { SetTexture [_A] { combine texture } Cull Off } } }", {"1" + kSyntax}},
        {"Shader \"x\" { SubShader { Pass { SetTexture [_A] SetTexture [_B] { combine previous } } } }", {}},
        {"Shader \"x\" { SubShader { Pass { Blend One Zero, One } } }", {"1" + kSyntax}},
        {"Shader \"x\" { SubShader { Pass { ZTest On } } }", {"1" + kSyntax}},
        {"Shader \"x\" { SubShader { Pass { SetTexture [_A] { combine previous alpha } } } }", {}},
        {"Shader \"x\" { SubShader { Pass { SetTexture [_A] { combine previous  alpha } } } }", {"1" + kSyntax}},
        // A texture property without braces leaves the texture context open to the next "}".
        {"Shader \"x\" { Properties { _A (\"a\", 2D) = \"white\" _C (\"c\", Color) = (1,1,1,1) } }", {"1" + kSyntax}},
        {"Shader \"x\" { Properties { _A (\"a\", 2D) = \"white\" _R (\"r\", Range(0,1)) = 1 } }", {"1" + kSyntax}},
        {"Shader \"x\" { Properties { _A (\"a\", 2D) = \"white\" _F (\"f\", Float) = 1 } }", {}},
        {"Shader \"x\" { Properties { _A (\"a\", 2D) = \"white\" {} _C (\"c\", Color) = (1,1,1,1) } }", {}},
        {"Shader \"x\" { Properties { _C (\"c\", Color) = (1,[_X],1,1) } }", {"1" + kSyntax}},
        {"Shader \"x\" { Properties { Color (\"c\", Color) = (1,1,1,1) } }", {"1" + kSyntax}},
        {"Shader \"x\" { SubShader { Tags { Name = A } Pass { } } }", {"1" + kSyntax}},
        {"Shader \"x\" { SubShader { Tags { \"Name\" = \"A\" } Pass { } } }", {}},
        {"Shader \"x\" { SubShader { Tags { Queue = \"A\" } Pass { } } }", {"1" + kSyntax}},
        {"Shader \"x\" { Fallback \"y\", 3 }", {}},
        {"Shader \"x\" { } x", {"1" + kSyntax}},
        {"Shader \"x\" { ; }", {"1" + kSyntax}},
        {"Shader \"x\" { Cull Off }", {"1" + kSyntax}},
        {"Shader \"x\" { Category { Cull Off SubShader { Pass { } } Fallback \"y\" } }", {}},
        {"Shader \"x\" { Category { SubShader { Pass { } } Cull Off } }", {"1" + kSyntax}},
        {"Shader \"x\" { Category { Category { } } }", {}},
        {"Shader \"x\" { Category { }", {"1" + kSyntax}},
        {"", {"1" + kSyntax}},
        {"Pass { }", {"1" + kSyntax}},
        // The missing last brace is reported at the last line.
        {"Shader \"x\" {\nSubShader {\nPass { } }", {"3" + kSyntax}},
        // Only the first error is recorded.
        {"Shader \"x\" {\n Foo\n Bar }", {"2" + kSyntax}},
        // The line break that ends #line is not counted.
        {"#line 40\nShader \"x\" {\nFoo }", {"41" + kSyntax}},
        {"#line 40\nFoo", {"40" + kSyntax}},
        {"#line 99999999999999999999\n\nFoo", {"2147483647" + kSyntax}},
        // #error and #warning leave the parse standing.
        {"Shader \"x\" {\n#error stop\n#warning careful\n}", {"2 warning careful", "2 error stop"}},
        {"Shader \"x\" { #warning\n}", {"1 error Parse error: #warning not terminated", "1" + kSyntax}},
        {"Shader \"x\" { /* open", {"1 error Parse error: Block comment not closed (EOF in comment)", "1" + kSyntax}},
    };
    for (const Case& c : cases)
    {
        Parsed parsed = Parse(c.text);
        EXPECT_EQ(c.errors, Messages(parsed.errors)) << c.text;
        // Looking at the last message is enough. In the unterminated #warning and open comment
        // cases the general syntax error sorts last, since '#' and 'B' come before 's'. In the
        // #error case the last message is "stop", so a shader is expected.
        const bool syntaxError = !c.errors.empty() && c.errors.back().find("Parse error") != std::string::npos;
        EXPECT_EQ(syntaxError, parsed.shader == nullptr) << c.text;
    }
}

// One text declares properties of each kind, and the checks go by position because the list keeps
// source order.
TEST(ShaderParser, Properties)
{
    Parsed parsed = Parse("Shader \"p\" { Properties {\n"
                          " _Color (\"Main Color\", Color) = (1,0.5,0.25)\n"
                          " _V (\"V\", Vector) = (1,2,3,4)\n"
                          " _F (\"F\", Float) = 2.5\n"
                          " _FV (\"FV\", Float) = (1,2,3)\n"
                          " _R (\"R\", Range(0.01, 1)) = 0.078125\n"
                          " _MainTex (\"Base (RGB)\", 2D) = \"white\" { TexGen CubeReflect Matrix [_M] LightmapMode Cube }\n"
                          " _Cube (\"Cube\", CUBE) = \"\" {}\n"
                          " _B (\"B\", rect) = \"bump\"\n"
                          " _X (\"X\", Float) = 1\n"
                          "} }");
    ASSERT_NE(nullptr, parsed.shader);
    const std::vector<ParserProperty>& p = parsed.shader->properties;
    // Checked with ASSERT since the checks below index up to p[8].
    ASSERT_EQ(9u, p.size());

    EXPECT_EQ("_Color", p[0].name);
    EXPECT_EQ("Main Color", p[0].description);
    EXPECT_EQ(ParserProperty::kColor, p[0].kind);
    EXPECT_EQ(0.25f, p[0].values[2]);
    // Only three components were written; the fourth is filled with 1, as it is for a Color
    // command in a pass.
    EXPECT_EQ(1.0f, p[0].values[3]);
    EXPECT_EQ(ParserProperty::kVector, p[1].kind);
    EXPECT_EQ(4.0f, p[1].values[3]);
    EXPECT_EQ(ParserProperty::kFloat, p[2].kind);
    EXPECT_EQ(2.5f, p[2].values[0]);
    // Declared as Float, but a value in parentheses makes it a vector, so the form of the default
    // decides the kind here.
    EXPECT_EQ(ParserProperty::kVector, p[3].kind);
    EXPECT_EQ(1.0f, p[3].values[3]);
    EXPECT_EQ(ParserProperty::kRange, p[4].kind);
    // A range stores its default first and the two limits after it: Range(0.01, 1) = 0.078125
    // becomes {0.078125, 0.01, 1}. The default is 5/64, which a float holds exactly, so it can be
    // compared with EXPECT_EQ, while 0.01 cannot be held exactly.
    EXPECT_EQ(0.078125f, p[4].values[0]);
    EXPECT_FLOAT_EQ(0.01f, p[4].values[1]);
    EXPECT_EQ(1.0f, p[4].values[2]);

    EXPECT_EQ(ParserProperty::kTexture, p[5].kind);
    EXPECT_EQ("white", p[5].textureDefault.defaultTextureName);
    EXPECT_EQ(2, p[5].textureDefault.dimension); // the option word does not change it
    EXPECT_EQ(4, p[5].textureDefault.texGenMode);
    // The matrix name is kept as text here, unlike in a texture stage, which stores the index of
    // the name.
    EXPECT_EQ("_M", p[5].textureDefault.matrixName);
    EXPECT_EQ(4, p[6].textureDefault.dimension);
    EXPECT_EQ("", p[6].textureDefault.defaultTextureName);
    // An empty option block leaves the mode at 0.
    EXPECT_EQ(0, p[6].textureDefault.texGenMode);
    // A rect texture gets the same dimension as a 2D one.
    EXPECT_EQ(2, p[7].textureDefault.dimension);
    // _X follows a texture without braces. A Float may stand there, while a Color or Range in that
    // place is a syntax error, as AcceptedAndRejectedTexts shows.
    EXPECT_EQ(ParserProperty::kFloat, p[8].kind);

    // A property that is not a texture keeps the "any" dimension.
    EXPECT_EQ(5, p[0].textureDefault.dimension);
}

TEST(ShaderParser, FallbackAndDependencies)
{
    Parsed parsed = Parse("Shader \"s\" { Fallback \"A\" Fallback \"B\", 2 Fallback Off "
                          "Dependency \"BaseMap\" = \"Diffuse\" Dependency \"X\" = \"Y\" }");
    ASSERT_NE(nullptr, parsed.shader);
    // The last named fallback wins. "Fallback Off" comes later but only sets the flag, so code
    // that reads the name has to look at fallbackOff as well.
    EXPECT_EQ("B", parsed.shader->fallbackName);
    EXPECT_TRUE(parsed.shader->fallbackOff);
    // Dependencies add up in source order, whereas a fallback is replaced.
    const std::vector<std::pair<std::string, std::string>> expected = {{"BaseMap", "Diffuse"}, {"X", "Y"}};
    EXPECT_EQ(expected, parsed.shader->dependencies);
}

// A combiner word is read byte by byte: the top byte is the scale (1, 2 or 4), the next is the
// first argument, then the operation, then the last argument. Arguments are previous 0, texture 1,
// constant 2 and primary 3, plus 4 for alpha and 8 for "one -". So "texture alpha * previous quad"
// gives 04, 05, 01, 00.
TEST(ShaderParser, CombinerWords)
{
    struct Case
    {
        const char* combine;
        // Serves for alpha too unless a second expression follows a comma.
        CombinerWord color;
        CombinerWord alpha;
    };
    // With three arguments the operation byte also holds the middle one: 0x80 for lerp, 0xA0 for
    // "* +", 0xC0 for "* +-" and 0xE0 for "* -", plus the argument code. In "texture * one -
    // primary alpha + constant" the middle argument is 8 + 4 + 3 = 0x0F, which makes 0xAF.
    const Case cases[] = {
        {"constant", 0x01020000, 0x01020000},
        {"texture * primary double", 0x02010103, 0x02010103},
        {"previous lerp(texture) constant", 0x01008102, 0x01008102},
        {"texture alpha * previous quad", 0x04050100, 0x04050100},
        {"texture * primary + constant", 0x0101A302, 0x0101A302},
        {"one - texture", 0x01090000, 0x01090000},
        {"texture + previous", 0x01010200, 0x01010200},
        {"texture +- previous", 0x01010300, 0x01010300},
        {"texture - one - previous", 0x01010408, 0x01010408},
        {"texture dot3 primary", 0x01010603, 0x01010603},
        {"texture dot3rgba primary", 0x01010703, 0x01010703},
        {"texture * primary +- constant", 0x0101C302, 0x0101C302},
        {"texture * primary - constant", 0x0101E302, 0x0101E302},
        {"texture * one - primary alpha + constant", 0x0101AF02, 0x0101AF02},
        // The second expression reads the alpha of both arguments.
        {"texture * primary, texture", 0x01010103, 0x01050004},
        {"previous, constant * primary double", 0x01000000, 0x02060107},
    };
    for (const Case& c : cases)
    {
        Parsed parsed = Parse(InPass(std::string("SetTexture [_A] { Combine ") + c.combine + " }"));
        ASSERT_NE(nullptr, parsed.shader) << c.combine;
        const ParserTextureStage& stage = PassAt(*parsed.shader, 0, 0).textureStages.at(0);
        EXPECT_EQ(c.color, stage.colorCombiner) << c.combine;
        EXPECT_EQ(c.alpha, stage.alphaCombiner) << c.combine;
    }

    Parsed parsed = Parse(InPass("SetTexture [_A] SetTexture [_B] { Matrix [_TexMatrix] ConstantColor [_C] }"));
    ASSERT_NE(nullptr, parsed.shader);
    const ParserPass& pass = PassAt(*parsed.shader, 0, 0);
    ASSERT_EQ(2u, pass.textureStages.size());
    // A stage without a block still gets a combiner, the plain texture. The alpha word reads the
    // texture's alpha, 1 + 4 = 5, and its unused last argument is previous with the alpha bit,
    // hence the 4.
    EXPECT_EQ(0x01010000u, pass.textureStages[0].colorCombiner);
    EXPECT_EQ(0x01050004u, pass.textureStages[0].alphaCombiner);
    EXPECT_FALSE(pass.textureStages[0].hasConstantColor);
    EXPECT_EQ(ID("_B"), pass.textureStages[1].textureName);
    // Matrix, constant colour and texture belong to the stage they are written in; the first stage
    // above has no constant colour.
    EXPECT_EQ(ID("_TexMatrix"), pass.textureStages[1].matrixName);
    EXPECT_EQ(ID("_C"), pass.textureStages[1].constantColor.name);
    EXPECT_TRUE(pass.textureStages[1].hasConstantColor);
}

// A nested block starts from a copy of the state around it at that point, and its changes do not
// flow back out. The text places settings before, between and inside passes to show how far each
// one reaches.
TEST(ShaderParser, StateInheritance)
{
    Parsed parsed = Parse("Shader \"i\" {\n"
                          " Category {\n"
                          "  Cull Front\n"
                          "  SubShader { Tags { \"Queue\" = \"Geometry\" } LOD 100\n"
                          "   Pass { Tags { \"LightMode\" = \"Always\" } Name \"one\" }\n"
                          "   ZWrite Off\n"
                          "   Pass { }\n"
                          "  }\n"
                          "  SubShader { Pass { Material { Diffuse (1,0,0,1) } Color (0,1,0,1) } Pass { } }\n"
                          " }\n"
                          " SubShader { Pass { } }\n"
                          "}");
    ASSERT_NE(nullptr, parsed.shader);
    const ParserShader& shader = *parsed.shader;
    ASSERT_EQ(3u, shader.subShaders.size());

    // Cull Front is set on the category and reaches passes two levels down in both of its
    // subshaders. The third subshader stands outside the category and has the default of 2.
    EXPECT_EQ(1, PassAt(shader, 0, 0).state.cull);
    EXPECT_EQ(1, PassAt(shader, 1, 1).state.cull);
    EXPECT_EQ(2, PassAt(shader, 2, 0).state.cull);

    // The subshader keeps its own tags and LOD; pass-level tags stay with the pass.
    EXPECT_EQ(Tags({{"Queue", "Geometry"}}), shader.subShaders[0]->tags);
    EXPECT_EQ(100, shader.subShaders[0]->lod);
    // The pass adds its tag to the inherited one instead of replacing the set.
    EXPECT_EQ(Tags({{"Queue", "Geometry"}, {"LightMode", "Always"}}), PassAt(shader, 0, 0).state.tags);
    EXPECT_EQ("ONE", PassAt(shader, 0, 0).state.name);
    // ZWrite Off comes after this pass in the text, so only the second pass sees it.
    EXPECT_TRUE(PassAt(shader, 0, 0).state.zWrite);
    EXPECT_EQ(Tags({{"Queue", "Geometry"}}), PassAt(shader, 0, 1).state.tags);
    // A name is not handed on: the first pass was named, the second stays empty.
    EXPECT_EQ("", PassAt(shader, 0, 1).state.name);
    EXPECT_FALSE(PassAt(shader, 0, 1).state.zWrite);
    EXPECT_EQ(100, PassAt(shader, 0, 1).state.lod);

    // A material block changes only its own pass.
    EXPECT_EQ(1.0f, PassAt(shader, 1, 0).state.diffuse.val[0].val);
    EXPECT_EQ(1.0f, PassAt(shader, 1, 0).state.color.val[1].val);
    EXPECT_EQ(0.0f, PassAt(shader, 1, 1).state.diffuse.val[0].val);
    EXPECT_EQ(0.0f, PassAt(shader, 1, 1).state.color.val[1].val);
    // The first subshader's tags do not leak into its sibling, although both start from the same
    // category.
    EXPECT_TRUE(shader.subShaders[1]->tags.empty());
}

TEST(ShaderParser, GrabAndUsePasses)
{
    Parsed parsed = Parse("Shader \"g\" { SubShader { Cull Front GrabPass { \"_Grab\" Name \"grab\" Tags { \"A\" = \"B\" } } "
                          "UsePass \"Other/BASE\" GrabPass { } Pass { } } }");
    ASSERT_NE(nullptr, parsed.shader);
    const std::vector<std::unique_ptr<ParserBasePass>>& passes = parsed.shader->subShaders.at(0)->passes;
    // All kinds of pass share one list in source order, so the kind has to be checked before each
    // cast.
    ASSERT_EQ(4u, passes.size());
    ASSERT_EQ(ParserBasePass::kGrabPass, passes[0]->kind);
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*passes[0]);
    // Pass names are turned to upper case, but the texture name below is kept as written.
    EXPECT_EQ("GRAB", grab.name);
    EXPECT_EQ("_Grab", grab.textureName);
    EXPECT_EQ(Tags({{"A", "B"}}), grab.tags);
    ASSERT_EQ(ParserBasePass::kUsePass, passes[1]->kind);
    // The reference stays one string with shader and pass name together; it is not split or
    // changed in case.
    EXPECT_EQ("Other/BASE", static_cast<const ParserUsePass&>(*passes[1]).reference);
    ASSERT_EQ(ParserBasePass::kGrabPass, passes[2]->kind);
    // An empty GrabPass is valid, and the empty name is how it is told apart from one that names
    // its texture.
    EXPECT_EQ("", static_cast<const ParserGrabPass&>(*passes[2]).textureName);
    // The passes in between do not disturb the state; Cull Front still reaches the fourth pass.
    EXPECT_EQ(1, PassAt(*parsed.shader, 0, 3).state.cull);
    // Grab pass tags are the grab pass's own.
    EXPECT_TRUE(parsed.shader->subShaders[0]->tags.empty());
}

// One text with two named variants of a vertex program is parsed for three renderers, so that the
// parameters and the filtering are tested on the same input.
TEST(ShaderParser, ProgramsAndSubPrograms)
{
    const std::string text = "Shader \"p\" { SubShader { Pass {\n"
                             " Program \"vp\" {\n"
                             "  SubProgram \"opengl \" { \"gl-text\" }\n"
                             "  SubProgram \"gles \" {\n"
                             "   Keywords { \"SPOT\" \"DIRECTIONAL_COOKIE\" \"PARSER_TEST_KEYWORD\" }\n"
                             "   Bind \"vertex\" Vertex\n"
                             "   Bind \"normal\" TexCoord0\n"
                             "   Bind \"bogus\" ATTR0\n"
                             "   Matrix 0 [glstate_matrix_mvp]\n"
                             "   Matrix 4 [_Object2World] 3\n"
                             "   Vector 8 [_Color]\n"
                             "   Float 9 [_Shininess]\n"
                             "   ConstBuffer \"$Globals\" 64\n"
                             "   Vector 0 [_InBuffer]\n"
                             "   Matrix 16 [_InBufferMatrix]\n"
                             "   BindCB \"$Globals\" 1\n"
                             "   SetTexture 3 [_MainTex] 2D\n"
                             "   SetTexture [_BumpMap] CUBE\n"
                             "   \"first\" \"!!GLES text\"\n"
                             "  }\n"
                             " }\n"
                             " Program \"fp\" { SubProgram { \"fp text\" } }\n"
                             "} } }";

    Parsed gles20 = Parse(text, kGfxRendererOpenGLES20);
    ASSERT_NE(nullptr, gles20.shader);
    EXPECT_TRUE(gles20.errors.IsEmpty());
    const ParserPass& pass = PassAt(*gles20.shader, 0, 0);
    // "vp" goes to slot 1 and "fp" to slot 2; slot 0 stays null.
    EXPECT_EQ(nullptr, pass.programs[0]);
    ASSERT_NE(nullptr, pass.programs[1]);
    ASSERT_NE(nullptr, pass.programs[2]);
    ASSERT_EQ(1u, pass.programs[1]->subPrograms.size());
    // A subprogram without a platform name is kept on this renderer.
    ASSERT_EQ(1u, pass.programs[2]->subPrograms.size());
    EXPECT_EQ("fp text", pass.programs[2]->subPrograms[0]->source);

    const ParserSubProgram& sub = *pass.programs[1]->subPrograms[0];
    // Two strings end the block, and the last is taken as the source.
    EXPECT_EQ("!!GLES text", sub.source);
    // Looked up after the parse, so it finds the index the parser used. That index depends on
    // which keywords were registered earlier in the process and so cannot be a fixed number.
    const int custom = GetShaderKeywordIndex("PARSER_TEST_KEYWORD");
    // The mask is two words of 32 bits. A keyword of index 40 would be bit 8 of word 1; one at or
    // past kMaxShaderKeywords has no bit, hence the test below.
    uint32_t expectedMask[2] = {(1u << 0) | (1u << 2), 0};
    if (custom < kMaxShaderKeywords)
        expectedMask[custom / 32] |= 1u << (custom % 32);
    EXPECT_EQ(expectedMask[0], sub.keywordMask[0]);
    EXPECT_EQ(expectedMask[1], sub.keywordMask[1]);

    // Program bindings are stored unchecked, unknown sources included.
    EXPECT_EQ(0, sub.channels.sources[1]);
    EXPECT_EQ(1, sub.channels.sources[5]);
    // The unknown source is stored as -1 and its target bit is still set. It adds nothing to the
    // source mask, which is 3 for sources 0 and 1.
    EXPECT_EQ(-1, sub.channels.sources[13]);
    EXPECT_EQ((1u << 1) | (1u << 5) | (1u << 13), sub.channels.targetMask);
    EXPECT_EQ(3u, sub.channels.sourceMask);

    ASSERT_EQ(2u, sub.matrixParams.size());
    EXPECT_EQ("glstate_matrix_mvp", sub.matrixParams[0].name);
    // Without a number at the end, a matrix has 4 rows.
    EXPECT_EQ(4, sub.matrixParams[0].rows);
    EXPECT_EQ(4, sub.matrixParams[1].index);
    EXPECT_EQ(3, sub.matrixParams[1].rows);
    // Only the parameters written before ConstBuffer are listed here. Those after it belong to the
    // buffer, so the order of lines in the block matters.
    ASSERT_EQ(2u, sub.valueParams.size());
    EXPECT_EQ("_Color", sub.valueParams[0].name);
    EXPECT_EQ(8, sub.valueParams[0].index);
    EXPECT_EQ(4, sub.valueParams[0].components);
    // Vector and Float share this list and differ only in the count of components, 4 and 1.
    EXPECT_EQ(1, sub.valueParams[1].components);
    ASSERT_EQ(1u, sub.constantBuffers.size());
    EXPECT_EQ("$Globals", sub.constantBuffers[0].name);
    EXPECT_EQ(64, sub.constantBuffers[0].size);
    ASSERT_EQ(1u, sub.constantBuffers[0].valueParams.size());
    EXPECT_EQ("_InBuffer", sub.constantBuffers[0].valueParams[0].name);
    ASSERT_EQ(1u, sub.constantBuffers[0].matrixParams.size());
    EXPECT_EQ(16, sub.constantBuffers[0].matrixParams[0].index);
    ASSERT_EQ(1u, sub.bufferBindings.size());
    EXPECT_EQ(1, sub.bufferBindings[0].second);
    // Textures stay with the subprogram even though they follow a ConstBuffer line.
    ASSERT_EQ(2u, sub.textureParams.size());
    EXPECT_EQ(3, sub.textureParams[0].index);
    EXPECT_EQ(2, sub.textureParams[0].dimension);
    EXPECT_EQ("_BumpMap", sub.textureParams[1].name);
    EXPECT_EQ(1, sub.textureParams[1].index); // the number of texture parameters before it
    EXPECT_EQ(4, sub.textureParams[1].dimension);

    // The ES 1.x device keeps every subprogram; an "opengl" renderer drops the "gles " one.
    Parsed gles = Parse(text, kGfxRendererOpenGLES);
    ASSERT_NE(nullptr, gles.shader);
    EXPECT_EQ(2u, PassAt(*gles.shader, 0, 0).programs[1]->subPrograms.size());
    Parsed opengl = Parse(text, 0);
    ASSERT_NE(nullptr, opengl.shader);
    ASSERT_EQ(1u, PassAt(*opengl.shader, 0, 0).programs[1]->subPrograms.size());
    EXPECT_EQ("gl-text", PassAt(*opengl.shader, 0, 0).programs[1]->subPrograms[0]->source);

    // A dropped subprogram must still be well-formed.
    Parsed broken = Parse(InPass("Program \"vp\" { SubProgram \"d3d9 \" { Vector [_X] } }"));
    // Vector lacks its index here, so the whole shader is refused even though this renderer would
    // have skipped the block.
    EXPECT_EQ(nullptr, broken.shader);
}

TEST(ShaderParser, OnlyPlatformSubProgramIsKept)
{
    Parsed parsed = Parse(InPass("Program \"vp\" { SubProgram \"opengl \" { \"a\" } }"), kGfxRendererOpenGLES20);
    ASSERT_NE(nullptr, parsed.shader);
    ASSERT_NE(nullptr, PassAt(*parsed.shader, 0, 0).programs[1]);
    // The program exists but is empty when no variant fits, so a non-null pointer does not mean
    // that there is something to run.
    EXPECT_TRUE(PassAt(*parsed.shader, 0, 0).programs[1]->subPrograms.empty());

    parsed = Parse(InPass("Program \"vp\" { SubProgram \"opengl \" { \"a\" } }"), kGfxRendererOpenGLES);
    ASSERT_NE(nullptr, parsed.shader);
    EXPECT_EQ(1u, PassAt(*parsed.shader, 0, 0).programs[1]->subPrograms.size());
}

TEST(ShaderParser, ProgramBlockDiagnostics)
{
    Parsed parsed = Parse("Shader \"p\" { SubShader { Program \"vp\" { SubProgram { \"outside\" } } Pass {\n"
                          " Program \"xx\" { SubProgram { \"bad\" } }\n"
                          " Program \"vp\" { SubProgram { \"first\" } }\n"
                          " Program \"vp\" { SubProgram { \"second\" } }\n"
                          "} Pass { } } }");
    // The text parses, but the diagnostics keep the shader from being built.
    ASSERT_NE(nullptr, parsed.shader);
    EXPECT_TRUE(parsed.errors.HasErrors());
    const std::vector<std::string> expected = {"2 error Shader program had errors",
                                               "4 error Shader program of type 'vp' already exists"};
    EXPECT_EQ(expected, Messages(parsed.errors));
    const ParserPass& pass = PassAt(*parsed.shader, 0, 0);
    ASSERT_NE(nullptr, pass.programs[1]);
    // The later block replaces the earlier one even though it is reported as a duplicate.
    EXPECT_EQ("second", pass.programs[1]->subPrograms.at(0)->source);
    EXPECT_EQ(nullptr, pass.programs[2]);
    // A program block outside a pass is dropped.
    for (const auto& program : PassAt(*parsed.shader, 0, 1).programs)
        EXPECT_EQ(nullptr, program);
}

// Renderers are given as plain numbers, and the platform text is what stands between the quotes
// after SubProgram.
TEST(ShaderParser, SkipSubProgramForRenderer)
{
    struct Case
    {
        const char* platform;
        int renderer;
        bool skip;
    };
    // The platform is searched for within the text, with case and the closing space counting:
    // "d3d9 gles " fits renderer 8, while "gles" and "GLES " do not. The space keeps "glesdesktop
    // " from passing as "gles ". Renderers 4 and 7 keep even an empty or unknown name.
    const Case cases[] = {
        {"opengl ", 0, false},     {"d3d9 ", 0, true},       {"d3d9 ", 1, false},      {"d3d11 ", 2, false},
        {"ps3 ", 3, false},        {"opengl ", 5, true},     {"xbox360 ", 6, false},   {"gles ", 8, false},
        {"glesdesktop ", 8, true}, {"gles", 8, true},        {"GLES ", 8, true},       {"d3d9 gles ", 8, false},
        {"flash ", 9, false},      {"glesdesktop ", 10, false}, {"anything", 7, false}, {"", 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.skip, SkipSubProgramForRenderer(c.platform, c.renderer)) << c.platform << " on " << c.renderer;
}

TEST(ShaderParser, ChannelBindingValidation)
{
    Parsed parsed = Parse(InPass("BindChannels { Bind \"normal\", TexCoord0 Bind \"foo\", Vertex Bind \"normal\", ATTR0 "
                                 "Bind \"tangent\", TexCoord7 }"));
    ASSERT_NE(nullptr, parsed.shader);
    const std::vector<std::string> expected = {"0 error Invalid channel binding (-1 to 1)",
                                               "0 error Invalid channel binding (1 to 5)"};
    EXPECT_EQ(expected, Messages(parsed.errors));
    const ParserChannelAssigns& channels = PassAt(*parsed.shader, 0, 0).state.channels;
    // A refused binding leaves its slot at -1 and its bit clear, so only ATTR0 and TexCoord7
    // remain, targets 13 and 12.
    EXPECT_EQ(-1, channels.sources[5]);
    EXPECT_EQ(-1, channels.sources[1]);
    EXPECT_EQ(1, channels.sources[13]);
    EXPECT_EQ(5, channels.sources[12]);
    EXPECT_EQ((1u << 13) | (1u << 12), channels.targetMask);

    parsed = Parse(InPass("Program \"vp\" { SubProgram { Bind \"normal\" TexCoord0 } }"));
    ASSERT_NE(nullptr, parsed.shader);
    EXPECT_TRUE(parsed.errors.IsEmpty());
    // The same normal to texcoord0 binding refused above is accepted inside a subprogram, where
    // bindings are not validated.
    EXPECT_EQ(1, PassAt(*parsed.shader, 0, 0).programs[1]->subPrograms.at(0)->channels.sources[5]);
}

TEST(ShaderParser, DeepNestingStopsWithMemoryExhausted)
{
    // Has to lie beyond the parser's nesting limit; the second half of the test, about 1000 levels
    // deep, has to stay inside it.
    const int kDepth = 20000;
    std::string text = "Shader \"deep\" { ";
    for (int i = 0; i < kDepth; ++i)
        text += "Category { ";
    text += "SubShader { Pass { } } ";
    for (int i = 0; i < kDepth; ++i)
        text += "} ";
    text += "}";
    Parsed parsed = Parse(text);
    EXPECT_EQ(nullptr, parsed.shader);
    // The text is well-formed, so it is the depth alone that ends the parse, and this message
    // takes the place of the usual syntax error.
    EXPECT_EQ(std::vector<std::string>{"1 error Parse error: memory exhausted"}, Messages(parsed.errors));

    // Nesting well inside the limit parses and inherits through every level.
    text = "Shader \"nested\" { Category { Cull Off ";
    for (int i = 0; i < 1000; ++i)
        text += "Category { ";
    text += "SubShader { Pass { } } ";
    // One more than the loop above, because the category holding Cull Off was opened before it.
    // The shader's own brace is added last.
    for (int i = 0; i < 1001; ++i)
        text += "} ";
    text += "}";
    parsed = Parse(text);
    ASSERT_NE(nullptr, parsed.shader);
    EXPECT_EQ(0, PassAt(*parsed.shader, 0, 0).state.cull);
}

// The global is set as soon as the name is read, so it also names a shader whose body fails.
TEST(ShaderParser, CurrentShaderName)
{
    Parse("Shader \"First\" { }");
    EXPECT_EQ("First", CurrentShaderName);
    Parse("Shader \"Broken\" { Foo }");
    EXPECT_EQ("Broken", CurrentShaderName);
    Parse("Nonsense");
    // The text fails before any name is read, and "Broken" from the call before must not remain.
    EXPECT_EQ("", CurrentShaderName);
}

TEST(ShaderParser, MalformedTextsNeverCrash)
{
    // Every prefix of a rich text, and every text with one byte replaced, parses or fails cleanly.
    const std::string text = std::string("Shader \"All\" { Properties { _C (\"c\", Color) = (1,1,1,1) "
                                         "_T (\"t\", 2D) = \"white\" { TexGen SphereMap } _R (\"r\", Range(0,1)) = 0.5 }\n"
                                         "/* a /* nested */ comment */\n") +
                             "Category { Fog { Mode Linear Color [_C] } SubShader { Tags { \"Queue\" = \"Geometry\" } LOD 100\n"
                             "Pass { Name \"base\" ZTest LEqual ColorMask RGB Blend SrcAlpha OneMinusSrcAlpha, One Zero\n"
                             "ColorMaterial AmbientAndDiffuse Material { Diffuse [_C] } BindChannels { Bind \"vertex\", vertex }\n"
                             "Program \"vp\" { SubProgram \"gles \" { Keywords { \"SPOT\" } Bind \"vertex\" ATTR0 Matrix 0 [_M] "
                             "SetTexture 0 [_T] 2D \"!!GLES\" } }\n"
                             "SetTexture [_T] { ConstantColor (1,0,0,1) Combine Texture * Primary Double, Previous Alpha } } "
                             "GrabPass { \"_G\" } UsePass \"A/B\" } }\n"
                             "#warning fine\n"
                             "Fallback \"Diffuse\", 1 Dependency \"A\" = \"B\" }";
    ASSERT_NE(nullptr, Parse(text).shader);
    // The rest of the text still follows in memory, so the parser has to stop at the given length
    // and cannot count on a terminator there.
    for (size_t length = 0; length < text.size(); ++length)
    {
        ShaderErrors errors;
        // The result is dropped at once: the point is that each call returns and that partly built
        // trees can be freed.
        ParseShaderText(text.data(), length, kGfxRendererOpenGLES20, errors);
    }
    // Mostly characters that open or close something, such as blocks, strings, comments,
    // references and directives, plus a zero byte in the middle of the text and a lone carriage
    // return.
    const char replacements[] = {'\0', '{', '}', '"', '[', '/', '*', '\r', '#', 'x'};
    for (size_t at = 0; at < text.size(); ++at)
    {
        for (char replacement : replacements)
        {
            // A fresh copy each time, so that exactly one position is changed.
            std::string mutated = text;
            mutated[at] = replacement;
            ShaderErrors errors;
            ParseShaderText(mutated.data(), mutated.size(), kGfxRendererOpenGLES20, errors);
        }
    }
}
