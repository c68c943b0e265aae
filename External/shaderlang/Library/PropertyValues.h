#pragma once

#include "External/shaderlang/FloatVal.h"
#include "External/shaderlang/Library/properties.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace ShaderLang
{
class TexEnv;

// A literal matrix, or a matrix property (name other than -1).
struct MatrixVal
{
    Matrix4x4f val;
    int name = -1;
};

// Where a looked-up value came from.
enum PropertySource
{
    kPropertySourceSheet = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNoName = 3,
    kPropertySourceDefault = 4,
};

// The whole lookup, in the order: no name (-1), the device's built-in values (IDs of
// 0x40000000 and above as unsigned), the given sheet (may be null), the global sheet, the
// default (0, zeros, identity). A float that names a built-in vector reads its x. source may
// be null.
float LookupFloatProperty(const PropertySheet* sheet, FastPropertyName name, int* source);
Vector4f LookupVectorProperty(const PropertySheet* sheet, FastPropertyName name, int* source);
Matrix4x4f LookupMatrixProperty(const PropertySheet* sheet, FastPropertyName name, int* source);

// The same, with a hit in the given sheet answered inline: draws look up every property.
// After a miss there the lookup goes on without the sheet, which was searched already.
inline bool IsOrdinaryPropertyName(FastPropertyName name)
{
    return static_cast<unsigned>(name.index) < FastPropertyName::kBuiltinVector;
}

inline float GetFloatProperty(const PropertySheet* sheet, FastPropertyName name, int* source = nullptr)
{
    if (sheet == nullptr || !IsOrdinaryPropertyName(name))
        return LookupFloatProperty(sheet, name, source);
    if (const float* value = sheet->FindFloat(name))
    {
        if (source != nullptr)
            *source = kPropertySourceSheet;
        return *value;
    }
    return LookupFloatProperty(nullptr, name, source);
}

inline Vector4f GetVectorProperty(const PropertySheet* sheet, FastPropertyName name, int* source = nullptr)
{
    if (sheet == nullptr || !IsOrdinaryPropertyName(name))
        return LookupVectorProperty(sheet, name, source);
    if (const Vector4f* value = sheet->FindVector(name))
    {
        if (source != nullptr)
            *source = kPropertySourceSheet;
        return *value;
    }
    return LookupVectorProperty(nullptr, name, source);
}

inline Matrix4x4f GetMatrixProperty(const PropertySheet* sheet, FastPropertyName name, int* source = nullptr)
{
    if (sheet == nullptr || !IsOrdinaryPropertyName(name))
        return LookupMatrixProperty(sheet, name, source);
    if (const Matrix4x4f* value = sheet->FindMatrix(name))
    {
        if (source != nullptr)
            *source = kPropertySourceSheet;
        return *value;
    }
    return LookupMatrixProperty(nullptr, name, source);
}

// The environment of a texture property that holds a texture of the dimension (5: any), else
// the one its default texture name stands for, else the library's default of the dimension.
TexEnv* GetTexEnvProperty(const PropertySheet* sheet, FastPropertyName name, int dimension, int* source = nullptr);

struct TexEnvInfo
{
    int dimension = -1;
    int texGenMode = -1;
};
// The bound dimension and texgen mode of the environment of that name; (-1, -1) when none.
TexEnvInfo GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name);

float EvaluateFloatVal(const FloatVal& value, const PropertySheet* sheet);
Vector4f EvaluateVectorVal(const VectorVal& value, const PropertySheet* sheet);
Matrix4x4f EvaluateMatrixVal(const MatrixVal& value, const PropertySheet* sheet);
} // namespace ShaderLang
