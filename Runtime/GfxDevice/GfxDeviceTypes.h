#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector4f.h"

// Numbers as shader text produces them; descriptors store them as plain ints.
enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
    kFuncCount
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
    kBlendCount
};

enum BlendOperation
{
    kBlendOpAdd = 0,
    kBlendOpSub = 1,
    kBlendOpRevSub = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
    kBlendOpCount
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

enum StencilOp
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
    kStencilOpCount
};

enum TexGenMode
{
    kTexGenNone = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5,
};

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5, // shader text only
};

// A dimension or texgen mode held as a plain number (a file's, a script's) as its enumeration:
// a number outside the named values becomes none, which no device binds, uploads or generates.
inline TextureDimension TextureDimensionFromNumber(int value)
{
    return value >= kTexDimNone && value <= kTexDimAny ? static_cast<TextureDimension>(value) : kTexDimNone;
}
inline TexGenMode TexGenModeFromNumber(int value)
{
    return value >= kTexGenNone && value <= kTexGenCubeNormal ? static_cast<TexGenMode>(value) : kTexGenNone;
}

enum ColorMaterialMode
{
    kColorMatDisabled = 0,
    kColorMatEmission = 1,
    kColorMatAmbientAndDiffuse = 2,
};

enum FogMode
{
    kFogUnknown = -1,
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

enum NormalizationMode
{
    kNormalizationDisabled = 0,
    kNormalizationScale = 2,
    kNormalizationFull = 4,
};

enum GfxDeviceRenderer
{
    kGfxRendererOpenGLES = 7,
    kGfxRendererOpenGLES20 = 8,
};

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
};

// Bits of the transform type that travels with a world matrix: the normalisation the normals
// need, and whether the matrix mirrors (then front faces flip).
constexpr int kTransformTypeNormalizationMask = 6;
constexpr int kTransformTypeMirrorShift = 3;

struct GfxVertexLight
{
    Vector4f position;
    Vector4f spotDirection;
    ColorRGBAf color;
    float range = 0.0f;
    float quadAtten = 0.0f;
    float spotAngle = 0.0f; // degrees; 0 or less: not a spot light
    int type = 0;           // 0 spot, 1 directional, 2 point
};

struct GfxFogParams
{
    int mode = kFogUnknown;
    ColorRGBAf color;
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};

// Handles the devices hand out; each device derives its own records from these.
struct RenderSurfaceBase
{
};
using RenderSurfaceHandle = RenderSurfaceBase*;

struct TextureCombinersBase
{
};
using TextureCombinersHandle = TextureCombinersBase*;
