/*
 * Checks the text patching that adds fog to GLSL shader sources, two small GLSL parsing helpers,
 * and the text form of UUIDs. The patch edits a vertex and a fragment source together:
 * declarations go in front, a fog factor follows the vertex position, and the fragment's output is
 * mixed with the fog colour. Expected sources are compared character by character, so whitespace
 * and line ends count. The patch succeeds on both sources or changes neither.
 */
#include "Runtime/Utilities/GLSLUtilities.h"
#include "Runtime/Utilities/UUID.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// The vertex shader writes _tovak_FogVar and the fragment shader reads it, so both declarations
// must keep the same type for the program to link.
const std::string kVertexDeclarations = "uniform highp vec4 _tovak_FogParams;\nvarying lowp float _tovak_FogVar;\n";
const std::string kFragmentDeclarations = "uniform lowp vec4 _tovak_FogColor;\nvarying lowp float _tovak_FogVar;\n";
const std::string kVertex = "attribute vec4 pos;\nvoid main() {\n  gl_Position = pos;\n}\n";
// A factor of 1 keeps the shader's own colour and 0 gives pure fog colour. The text ends in a
// space and not a newline, because the final output assignment follows on the same line.
const std::string kMix = "  _patchFragColor.rgb = mix (_tovak_FogColor.rgb, _patchFragColor.rgb, _tovak_FogVar); ";
} // namespace

TEST(ShaderFogPatch, PatchesAFragColorShader)
{
    std::string vertex = kVertex;
    std::string fragment = "uniform lowp vec4 c;\nvoid main() {\n  gl_FragColor = c;\n}\n";
    ASSERT_TRUE(AddFogToShaderSources(vertex, fragment, kShaderFogLinear));

    EXPECT_EQ(kVertexDeclarations + "attribute vec4 pos;\nvoid main() {\n  gl_Position = pos;\n"
                                    "  _tovak_FogVar = clamp (_tovak_FogParams.z * gl_Position.z + _tovak_FogParams.w, "
                                    "0.0, 1.0);\n}\n",
              vertex);
    // The assignment is redirected to a temporary, which is mixed and then written to the real
    // output. The temporary's declaration goes in directly before the output name, so it takes
    // over the old indentation and the redirected assignment starts at column 0.
    EXPECT_EQ(kFragmentDeclarations + "uniform lowp vec4 c;\nvoid main() {\n  lowp vec4 _patchFragColor;\n"
                                      "_patchFragColor = c;\n" +
                  kMix + "gl_FragColor = _patchFragColor;\n}\n",
              fragment);
}

TEST(ShaderFogPatch, FogModesInsertTheirFactorAfterTheFirstPositionStatement)
{
    struct Case
    {
        int mode;
        const char* statement;
    };
    // For a product of 2 between the parameter and gl_Position.z, the squared mode gives exp2(-4)
    // = 0.0625 and the plain exponential one exp2(-2) = 0.25.
    const Case cases[] = {
        {kShaderFogExp2, "  float _patchFog = _tovak_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
                         "  _tovak_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {kShaderFogExp, "  float _patchFog = _tovak_FogParams.y * gl_Position.z;\n"
                        "  _tovak_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {0, ""}, // no fog factor, but declarations and the colour mix all the same
        {7, ""},
    };
    for (const Case& c : cases)
    {
        // The second position statement shows that the factor goes in after the first one, and so
        // uses z before 1.0 is added. The CRLF line ends show that the insertion point lies behind
        // the whole line break, not between its two characters.
        std::string vertex = "void main() {\r\n  gl_Position = p;\r\n  gl_Position.z += 1.0;\r\n}";
        std::string fragment = "void main(){gl_FragColor=vec4(1.0);}";
        ASSERT_TRUE(AddFogToShaderSources(vertex, fragment, c.mode)) << c.mode;
        EXPECT_EQ(kVertexDeclarations + "void main() {\r\n  gl_Position = p;\r\n" + c.statement +
                      "  gl_Position.z += 1.0;\r\n}",
                  vertex)
            << c.mode;
        EXPECT_EQ(kFragmentDeclarations + "void main(){lowp vec4 _patchFragColor;\n_patchFragColor=vec4(1.0);" + kMix +
                      "gl_FragColor = _patchFragColor;\n}",
                  fragment)
            << c.mode;
    }
}

TEST(ShaderFogPatch, FragDataIsPreferredOverFragColor)
{
    std::string vertex = kVertex;
    // The shader reads gl_FragColor and writes gl_FragData[0]. Only the written output is
    // redirected; the earlier read stays, and the index is kept in the final assignment.
    std::string fragment = "void main() {\n  lowp vec4 x = gl_FragColor;\n  gl_FragData[0] = x;\n}\n";
    ASSERT_TRUE(AddFogToShaderSources(vertex, fragment, kShaderFogExp));
    EXPECT_EQ(kFragmentDeclarations + "void main() {\n  lowp vec4 x = gl_FragColor;\n  lowp vec4 _patchFragColor;\n"
                                      "_patchFragColor = x;\n" +
                  kMix + "gl_FragData[0] = _patchFragColor;\n}\n",
              fragment);
}

TEST(ShaderFogPatch, MissingAnchorsFailAndLeaveBothSourcesUntouched)
{
    struct Case
    {
        const char* vertex;
        const char* fragment;
    };
    // In the last two cases the vertex source could be patched and only the fragment fails. They
    // catch a patch that stores the vertex result before it has checked the fragment.
    const Case cases[] = {
        {"void main() { vec4 p = vec4(0.0); }", "void main() { gl_FragColor = vec4(1.0); }"}, // no gl_Position
        {"void main() { gl_Position = p }", "void main() { gl_FragColor = vec4(1.0); }"},     // no statement end
        {kVertex.c_str(), "void main() { lowp vec4 c = vec4(1.0); }"},                        // no colour output
        {kVertex.c_str(), "void main() { gl_FragColor = vec4(1.0) }"},                        // no statement end
    };
    for (const Case& c : cases)
    {
        std::string vertex = c.vertex;
        std::string fragment = c.fragment;
        EXPECT_FALSE(AddFogToShaderSources(vertex, fragment, kShaderFogLinear)) << c.vertex << " | " << c.fragment;
        EXPECT_EQ(c.vertex, vertex);
        EXPECT_EQ(c.fragment, fragment);
    }
}

TEST(ShaderFogPatch, SkipPastStatementEnd)
{
    struct Case
    {
        const char* text;
        size_t start;
        bool result;
        size_t position;
    };
    // In the first case the semicolon is at index 1 and the line breaks fill 2 to 4, so the
    // position ends at 5. When no semicolon follows the start, the position stays where it was.
    const Case cases[] = {
        {"a;\r\n\nb", 0, true, 5}, {"a;b", 0, true, 2}, {"a;", 0, true, 2},     {";;", 1, true, 2},
        {"abc", 0, false, 0},      {"a;bc", 2, false, 2}, {"a; b", 0, true, 2}, // spaces are not skipped
    };
    for (const Case& c : cases)
    {
        size_t position = c.start;
        EXPECT_EQ(c.result, SkipPastStatementEnd(c.text, position)) << c.text;
        EXPECT_EQ(c.position, position) << c.text;
    }
}

TEST(ShaderFogPatch, UniformNameIsArray)
{
    struct Case
    {
        const char* name;
        int size;
        bool result;
        bool suffix;
    };
    // A name counts as an array if its size is above 1 or if it ends in [0] with something in
    // front. The suffix flag reports the ending alone, so "color" with size 4 is an array without
    // a suffix, and a bare "[0]" is neither.
    const Case cases[] = {
        {"lights[0]", 1, true, true}, {"color", 1, false, false}, {"color", 4, true, false},
        {"[0]", 1, false, false},     {"a[0]", 1, true, true},    {"a[1]", 1, false, false},
        {"m[0]", 3, true, true},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected value, so a call that never sets the flag fails
        // the test.
        bool suffix = !c.suffix;
        EXPECT_EQ(c.result, UniformNameIsArray(c.name, static_cast<int>(std::string(c.name).size()), c.size, suffix))
            << c.name;
        EXPECT_EQ(c.suffix, suffix) << c.name;
    }
}

TEST(UUIDText, WordsAreWrittenLeastSignificantNibbleFirst)
{
    // Word 0 is 0x12345678 (little-endian bytes), word 1 0xFEDCBA98, word 2 0, word 3 0x0000000F.
    const uint8_t bytes[16] = {0x78, 0x56, 0x34, 0x12, 0x98, 0xBA, 0xDC, 0xFE, 0, 0, 0, 0, 0x0F, 0, 0, 0};
    // Within each byte the low nibble comes first: 0x78 becomes "87" and 0x0F becomes "f0".
    EXPECT_EQ("87654321" "89abcdef" "00000000" "f0000000", UUIDBytesToHex(bytes));
}

TEST(UUIDText, FreshIdentifiersDiffer)
{
    uint8_t a[16];
    uint8_t b[16];
    MakeUUIDBytes(a);
    MakeUUIDBytes(b);
    const std::string textA = UUIDBytesToHex(a);
    // Sixteen bytes at two digits each give 32 characters, with no separators and in lower case.
    EXPECT_EQ(32u, textA.size());
    EXPECT_EQ(std::string::npos, textA.find_first_not_of("0123456789abcdef"));
    EXPECT_NE(textA, UUIDBytesToHex(b));
}
