#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"

// Writes into the device's built-in value tables by name; an unknown name writes nothing.
inline void SetBuiltinVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    int index;
    if (BuiltinShaderParamNames::FindVector(name, index))
        values.vectors[index] = value;
}

inline void SetBuiltinMatrix(BuiltinShaderParamValues& values, const char* name, const Matrix4x4f& value)
{
    int index;
    if (BuiltinShaderParamNames::FindMatrix(name, index))
        values.matrices[index] = value;
}

// Binds a 2D texture to a built-in texture environment.
inline void SetBuiltinTexture2D(BuiltinShaderParamValues& values, const char* name, TextureID texture)
{
    int index;
    if (BuiltinShaderParamNames::FindTexEnv(name, index))
        values.texEnvs[index].SetTexture(texture, 2, nullptr, nullptr);
}
