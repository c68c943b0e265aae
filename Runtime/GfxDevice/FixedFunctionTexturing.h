#pragma once

#include "Runtime/Math/Matrix4x4f.h"

namespace ShaderLang
{
class PropertySheet;
class TexEnv;
struct TextureStage;
} // namespace ShaderLang

// What both GL devices' fixed-function texturing shares: the environment a texture stage
// samples and the texgen matrices built from the modelview.

// The stage's texture environment in the sheet (null when there is none), with the stage's
// matrix property when it names one.
ShaderLang::TexEnv* GetTextureStageTexEnv(const ShaderLang::TextureStage& stage, const ShaderLang::PropertySheet* sheet);

// The upper-left 3x3 (translation and bottom row cleared).
Matrix4x4f WithoutTranslation(const Matrix4x4f& m);
// The length of the matrix's first column; tiny lengths count as 1 so that no NaN results.
float FirstColumnLength(const Matrix4x4f& r);
// S x R for sphere mapping: R is the modelview without translation, S scales x and y by
// 0.5 / |R's first column|, z by 0, and moves by (0.5, 0.5, 0).
Matrix4x4f SphereMapTexGenMatrix(const Matrix4x4f& modelview);
