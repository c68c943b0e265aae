/*
 * Turns packed combiner words into the texture-environment state of OpenGL ES 1.x. A list of
 * stages is checked first, so that words with no fixed-function equivalent are refused before
 * anything is allocated. When a stage is applied, each word that differs from the caller's cached
 * one is decoded into GL names and sent through a path shared by colour and alpha. The GL calls
 * act on the active texture unit, so the caller must select the unit and pass that unit's caches.
 */
#include "Runtime/GfxDevice/opengles/TextureCombinersGLES.h"

#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/texenv.h"
#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Pass.h"

#include <GLES/gl.h>

namespace
{
constexpr CombinerWord kThreeArgumentBit = 0x8000u;

bool IsThreeArgument(CombinerWord word)
{
    return (word & kThreeArgumentBit) != 0;
}

// Bits 13-14 of a three-argument word: 0 lerp, else a form ES 1.x cannot combine.
bool IsLerpOrTwoArgument(CombinerWord word)
{
    return !IsThreeArgument(word) || ((word >> 13) & 3u) == 0;
}

const GLenum kSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
// Odd entries are the alpha forms of the entry before them, so setting bit 0 of an index turns a
// colour operand into its alpha counterpart and keeps any inversion.
const GLenum kOperands[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kOperations[8] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                               GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};

// One argument of a word: the source in the low two bits, the operand in the two above.
struct CombinerArgument
{
    GLenum source;
    int operand;
};

// Only the low four bits count, so callers may pass a shifted word unmasked. For example, 0x7
// gives GL_PRIMARY_COLOR with operand 1, GL_SRC_ALPHA.
CombinerArgument ArgumentOf(CombinerWord byte)
{
    return {kSources[byte & 3u], static_cast<int>((byte >> 2) & 3u)};
}

// The operation and arguments of a word as GL names; alphaPart forces every operand onto the
// alpha channel.
struct DecodedCombiner
{
    GLenum operation;
    int argumentCount;
    GLenum sources[3];
    GLenum operands[3];
    GLfloat scale;
};

// Bits 16-19 hold the first argument, bits 0-3 the second, and the top byte the scale. For
// example, 0x02010103 decodes to GL_MODULATE of GL_TEXTURE and GL_PRIMARY_COLOR, scaled by 2.
DecodedCombiner Decode(CombinerWord word, bool alphaPart)
{
    DecodedCombiner d{};
    CombinerArgument arguments[3] = {ArgumentOf(word >> 16), ArgumentOf(word), {}};
    if (IsThreeArgument(word))
    {
        d.operation = GL_INTERPOLATE;
        d.argumentCount = 3;
        // Argument C is the interpolating one: it always gives its alpha.
        arguments[2] = {kSources[(word >> 8) & 3u], static_cast<int>(((word >> 10) & 3u) | 1u)};
    }
    else
    {
        d.operation = kOperations[(word >> 8) & 7u];
        d.argumentCount = 2;
    }
    for (int i = 0; i < d.argumentCount; ++i)
    {
        d.sources[i] = arguments[i].source;
        d.operands[i] = kOperands[alphaPart ? (arguments[i].operand | 1) : arguments[i].operand];
    }
    d.scale = static_cast<GLfloat>(word >> 24);
    return d;
}

// Two-argument operations leave the third source and operand as they were in GL, which ignores
// them until an interpolation sets them again.
void SendCombiner(const DecodedCombiner& d, GLenum combine, const GLenum sourceNames[3], const GLenum operandNames[3],
                  GLenum scaleName)
{
    GL().TexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(d.operation));
    for (int i = 0; i < d.argumentCount; ++i)
    {
        GL().TexEnvi(GL_TEXTURE_ENV, sourceNames[i], static_cast<GLint>(d.sources[i]));
        GL().TexEnvi(GL_TEXTURE_ENV, operandNames[i], static_cast<GLint>(d.operands[i]));
    }
    GL().TexEnvf(GL_TEXTURE_ENV, scaleName, d.scale);
}

const GLenum kColorSources[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
const GLenum kColorOperands[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
const GLenum kAlphaSources[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
const GLenum kAlphaOperands[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
} // namespace

// Returns null for a bad count, an uncombinable word or an unsupported texture dimension. Zero
// stages are valid, even with a null array. The stages are not copied, so the array must outlive
// the result.
TextureCombinersGLES* CreateTextureCombinersGLES(int count, const ShaderLang::TextureStage* stages,
                                                 const ShaderLang::PropertySheet* props)
{
    if (count < 0 || count > GetGraphicsCaps().maxTexUnits || (count > 0 && stages == nullptr))
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        const ShaderLang::TextureStage& stage = stages[i];
        if (!IsLerpOrTwoArgument(stage.colorCombiner) || !IsLerpOrTwoArgument(stage.alphaCombiner))
            return nullptr;
        if (const ShaderLang::TexEnv* env =
                ShaderLang::GetTexEnvProperty(props, FastPropertyName{stage.textureName}, kTexDimAny))
        {
            // A texture without a definite bound dimension is judged by its declared one.
            int dimension = env->GetBoundDimension();
            if (dimension == 0 || dimension == kTexDimAny)
                dimension = env->GetDeclaredDimension();
            if (!ShaderLang::TexEnv::IsDimensionSupported(dimension))
                return nullptr;
        }
    }
    TextureCombinersGLES* combiners = new TextureCombinersGLES();
    combiners->count = count;
    combiners->stages = stages;
    return combiners;
}

// The unknown value 0xFFFFFFFF has bits 13-15 set, a form creation refuses, so no accepted word
// matches it and the first apply reaches GL.
void ApplyTextureCombinerGLES(CombinerWord& colorCache, CombinerWord& alphaCache, CombinerWord color,
                              CombinerWord alpha)
{
    if (color != colorCache)
    {
        // An alpha-only change does not resend the mode; it relies on the earlier colour word
        // having set it.
        GL().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        SendCombiner(Decode(color, false), GL_COMBINE_RGB, kColorSources, kColorOperands, GL_RGB_SCALE);
        colorCache = color;
    }
    const unsigned operation = (color >> 8) & 0xFFu;
    // A two-argument dot3 writes all four channels: the alpha word has nothing to add.
    if (!IsThreeArgument(color) && (operation == kCombinerDot3 || operation == kCombinerDot3RGBA))
    {
        alphaCache = alpha;
        return;
    }
    if (alpha != alphaCache)
    {
        SendCombiner(Decode(alpha, true), GL_COMBINE_ALPHA, kAlphaSources, kAlphaOperands, GL_ALPHA_SCALE);
        alphaCache = alpha;
    }
}
