#pragma once

#include "External/shaderlang/Library/texenv.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>

constexpr int kBuiltinVectorParamCount = 96;
constexpr int kBuiltinMatrixParamCount = 12;
constexpr int kBuiltinTexEnvParamCount = 14;

// The device's current values of the built-in shader parameters, indexed like the built-in name
// tables.
struct BuiltinShaderParamValues
{
    Vector4f vectors[kBuiltinVectorParamCount];
    Matrix4x4f matrices[kBuiltinMatrixParamCount];
    ShaderLang::TexEnv texEnvs[kBuiltinTexEnvParamCount];
};

// Where a program takes one built-in matrix parameter.
struct BuiltinMatrixParamBinding
{
    int location = -1; // -1: unbound
    std::int16_t rows = 0;
    std::int16_t columns = 0;
};

constexpr int kBuiltinMatrixBindingCount = 16;
