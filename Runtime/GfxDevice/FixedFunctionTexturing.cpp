/*
 * Prepares texture stages for fixed-function GL: it looks up the environment a stage samples and
 * derives texgen matrices from the modelview, which are column-major with the translation in
 * elements 12 to 14.
 */
#include "Runtime/GfxDevice/FixedFunctionTexturing.h"

#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Pass.h"

#include <cmath>

ShaderLang::TexEnv* GetTextureStageTexEnv(const ShaderLang::TextureStage& stage, const ShaderLang::PropertySheet* sheet)
{
    ShaderLang::TexEnv* env = ShaderLang::GetTexEnvProperty(sheet, FastPropertyName{stage.textureName}, kTexDimAny);
    // The matrix name is written into the environment found in the sheet, so it stays there after
    // the call.
    if (env != nullptr && stage.matrixName != -1)
    {
        env->SetMatrixName(stage.matrixName);
        env->SetIdentityMatrix(false);
    }
    return env;
}

Matrix4x4f WithoutTranslation(const Matrix4x4f& m)
{
    Matrix4x4f r = m;
    r[12] = r[13] = r[14] = 0.0f;
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    return r;
}

float FirstColumnLength(const Matrix4x4f& r)
{
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    return length < 1e-6f ? 1.0f : length;
}

Matrix4x4f SphereMapTexGenMatrix(const Matrix4x4f& modelview)
{
    const Matrix4x4f r = WithoutTranslation(modelview);
    const float l = FirstColumnLength(r);
    Matrix4x4f s;
    // With a first column of length 2 the scale is 0.25, so a rotated unit normal's -2 .. 2
    // becomes -0.5 .. 0.5, then 0 .. 1 after the shift.
    s.SetScale(Vector3f(0.5f / l, 0.5f / l, 0.0f));
    s[12] = 0.5f;
    s[13] = 0.5f;
    return s * r;
}
