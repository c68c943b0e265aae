#pragma once

#include "External/shaderlang/FloatVal.h"

#include <cstdint>
#include <map>
#include <string>

namespace ShaderLang
{
// Which source channel feeds each target channel. Targets 1..28 are the words of shader text
// (1 vertex, 2 colour, 3 normal, 4 texcoord, 5..12 texcoord0..7, 13..28 the generic
// attributes); sources 0..5 are VERTEX, NORMAL, COLOR, TEXCOORD, TEXCOORD1, TANGENT.
struct ParserChannelAssigns
{
    static constexpr int kTargetCount = 29;

    int sources[kTargetCount];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0; // sources of 32 and above, and -1, set no bit

    ParserChannelAssigns()
    {
        for (int& source : sources)
            source = -1;
    }
    // Later bindings of the same target replace earlier ones; other targets keep theirs.
    void Bind(int source, int target)
    {
        if (target < 0 || target >= kTargetCount)
            return;
        sources[target] = source;
        targetMask |= uint32_t(1) << target;
        if (source >= 0 && source < 32)
            sourceMask |= uint32_t(1) << source;
    }
};

// The source channel named by a binding's string, compared after upper-casing; -1 when unknown.
int SourceChannelFromName(const std::string& name);

// Everything the state commands of shader text set. Nested blocks work on copies, so a pass
// ends up with every setting in force where it was written.
struct ParserShaderState
{
    std::string name;  // upper-cased
    int zTest = 4;     // compare function, LEqual
    int alphaTest = 0; // off
    FloatVal alphaTestRef;
    FloatVal shininess;
    int cull = 2;
    bool zWrite = true;
    bool lighting = false;
    bool alphaToMask = false;
    int srcBlend = 1;
    int dstBlend = 0;
    int srcBlendAlpha = 1;
    int dstBlendAlpha = 0;
    int blendOp = 0;
    int blendOpAlpha = 0;
    int colorMask = 15;
    VectorVal color{0.0f, 0.0f, 0.0f, 1.0f};
    VectorVal diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    VectorVal ambient{0.0f, 0.0f, 0.0f, 1.0f};
    VectorVal specular{0.0f, 0.0f, 0.0f, 1.0f};
    VectorVal emission{0.0f, 0.0f, 0.0f, 1.0f};
    bool separateSpecular = false;
    FloatVal fogStart;
    FloatVal fogEnd;
    FloatVal fogDensity;
    VectorVal fogColor;
    int fogMode = -1; // global
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;
    int colorMaterial = 0;
    ParserChannelAssigns channels;
    std::map<int, int> tags; // tag ID to tag ID
    int lod = 0;

    // The defaults of a parse: as above, with the fog values naming the built-in fog properties.
    static ParserShaderState CreateDefault();
};
} // namespace ShaderLang
