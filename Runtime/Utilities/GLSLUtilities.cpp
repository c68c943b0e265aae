/*
 * Patches fog into GLSL ES source text by searching for anchors instead of parsing. The vertex
 * shader computes a fog factor after the first statement that mentions gl_Position and passes it
 * on in a varying. The fragment shader writes its colour to a local variable, which is mixed with
 * the fog colour and then copied to the real output. Each insertion shifts the offsets behind it,
 * so the order of the edits matters.
 */
#include "Runtime/Utilities/GLSLUtilities.h"

#include "Runtime/Utilities/StringUtility.h"

#include <cstring>

namespace
{
const char kVertexDeclarations[] = "uniform highp vec4 _tovak_FogParams;\nvarying lowp float _tovak_FogVar;\n";
const char kFragmentDeclarations[] = "uniform lowp vec4 _tovak_FogColor;\nvarying lowp float _tovak_FogVar;\n";

// A factor of 1 leaves the colour unfogged and 0 gives pure fog. With x = 0.5 and z = 2 the
// product is 1, its square 1, and exp2(-1) gives 0.5.
const char kFogExp2[] = "  float _patchFog = _tovak_FogParams.x * gl_Position.z;\n"
                        "  _patchFog = _patchFog * _patchFog;\n"
                        "  _tovak_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
const char kFogExp[] = "  float _patchFog = _tovak_FogParams.y * gl_Position.z;\n"
                       "  _tovak_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
const char kFogLinear[] = "  _tovak_FogVar = clamp (_tovak_FogParams.z * gl_Position.z + _tovak_FogParams.w, 0.0, 1.0);\n";

const char kPatchedColor[] = "_patchFragColor";
const char kColorDeclaration[] = "lowp vec4 _patchFragColor;\n";
constexpr size_t kColorDeclarationLength = sizeof(kColorDeclaration) - 1; // 27
const char kColorMix[] = "  _patchFragColor.rgb = mix (_tovak_FogColor.rgb, _patchFragColor.rgb, _tovak_FogVar); ";

const char* FogStatement(int fogMode)
{
    switch (fogMode)
    {
        case kShaderFogExp2: return kFogExp2;
        case kShaderFogExp: return kFogExp;
        case kShaderFogLinear: return kFogLinear;
        default: return "";
    }
}

bool IsStatementSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

bool SkipPastStatementEnd(const std::string& text, size_t& position)
{
    size_t end = text.find(';', position);
    if (end == std::string::npos)
        return false;
    ++end;
    while (end < text.size() && (text[end] == '\r' || text[end] == '\n'))
        ++end;
    position = end;
    return true;
}

bool AddFogToShaderSources(std::string& vertexSource, std::string& fragmentSource, int fogMode)
{
    // Work on copies so a failed patch never leaves the caller with half-edited text.
    std::string vertex = vertexSource;
    std::string fragment = fragmentSource;

    vertex.insert(0, kVertexDeclarations);
    fragment.insert(0, kFragmentDeclarations);

    size_t position = vertex.find("gl_Position");
    if (position == std::string::npos || !SkipPastStatementEnd(vertex, position))
        return false;
    vertex.insert(position, FogStatement(fogMode));

    std::string outputName = "gl_FragData[0]";
    size_t outputPosition = fragment.find(outputName);
    if (outputPosition == std::string::npos)
    {
        outputName = "gl_FragColor";
        outputPosition = fragment.find(outputName);
        if (outputPosition == std::string::npos)
            return false;
    }

    // The first occurrence is replaced in place, so outputPosition still points at it, and the
    // statement end is measured after the lengths have changed.
    ReplaceAll(fragment, outputName, kPatchedColor);

    size_t statementEnd = outputPosition;
    if (!SkipPastStatementEnd(fragment, statementEnd))
        return false;

    size_t statementStart = 0;
    for (size_t i = outputPosition; i > 0; --i)
    {
        const char c = fragment[i - 1];
        // Walking back to the previous ';' or '{' puts the declaration before the whole statement,
        // not in its middle.
        if (c == ';' || c == '{')
        {
            statementStart = i;
            break;
        }
    }
    while (statementStart < outputPosition && IsStatementSpace(fragment[statementStart]))
        ++statementStart;
    fragment.insert(statementStart, kColorDeclaration);

    std::string mix = kColorMix;
    mix += outputName;
    mix += " = _patchFragColor;\n";
    // The declaration went in ahead of this point and moved it by 27 characters: an end at 200 is
    // now at 227.
    fragment.insert(statementEnd + kColorDeclarationLength, mix);

    vertexSource.swap(vertex);
    fragmentSource.swap(fragment);
    return true;
}

bool UniformNameIsArray(const char* name, int nameLength, int arraySize, bool& hasArraySuffix)
{
    // At least one character must come before the suffix: "a[0]" has length 4 and is compared from
    // index 1, while a bare "[0]" is too short.
    hasArraySuffix = nameLength >= 4 && std::strncmp(name + nameLength - 3, "[0]", 3) == 0;
    if (arraySize >= 2)
        return true;
    return hasArraySuffix;
}
