/*
 * Turns property names into values for shader state, trying the device's built-in arrays, the
 * given property sheet, the global sheet and at last a default. The float, vector and matrix
 * lookups have one shape: sort out -1, answer built-in names from the device alone, and pass other
 * names to a shared search. Texture lookups differ, because an environment without a fitting
 * texture is no answer and the search goes on. The Evaluate functions sit on top and choose
 * between a literal and a lookup.
 */
#include "External/shaderlang/Library/PropertyValues.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>

namespace ShaderLang
{
namespace
{
// -1 is 0xFFFFFFFF and the built-in categories are negative as signed ints, so the category
// test compares unsigned, after -1 has been sorted out.
bool IsBuiltinName(int name)
{
    return static_cast<std::uint32_t>(name) >= FastPropertyName::kBuiltinVector;
}

// Removes the category bits, leaving the position within one of the built-in arrays. Which array
// it indexes is up to the caller, as the category is gone from the result.
std::uint32_t BuiltinIndex(int name)
{
    return static_cast<std::uint32_t>(name) & ~FastPropertyName::kCategoryMask;
}

BuiltinShaderParamValues* DeviceBuiltins()
{
    return IsGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}

const Vector4f* BuiltinVector(int name)
{
    BuiltinShaderParamValues* builtins = DeviceBuiltins();
    const std::uint32_t index = BuiltinIndex(name);
    // The index is unsigned, so this one comparison bounds it: with a count of 10, index 9 is read
    // and index 10 gives null.
    if (builtins == nullptr || index >= static_cast<std::uint32_t>(kBuiltinVectorParamCount))
        return nullptr;
    return &builtins->vectors[index];
}

const Matrix4x4f* BuiltinMatrix(int name)
{
    BuiltinShaderParamValues* builtins = DeviceBuiltins();
    const std::uint32_t index = BuiltinIndex(name);
    if (builtins == nullptr || index >= static_cast<std::uint32_t>(kBuiltinMatrixParamCount))
        return nullptr;
    return &builtins->matrices[index];
}

TexEnv* BuiltinTexEnv(int name)
{
    BuiltinShaderParamValues* builtins = DeviceBuiltins();
    const std::uint32_t index = BuiltinIndex(name);
    if (builtins == nullptr || index >= static_cast<std::uint32_t>(kBuiltinTexEnvParamCount))
        return nullptr;
    return &builtins->texEnvs[index];
}

void SetSource(int* source, int value)
{
    if (source != nullptr)
        *source = value;
}

// Finds the value of a name in the sheet, then the global sheet; the source says which.
template <class Value, class Find>
const Value* FindInSheets(const PropertySheet* sheet, FastPropertyName name, int* source, Find find)
{
    // A hit in the sheet hides a global value of the same name. The result is the pointer the
    // sheet gave, and the callers copy the value from it before they return.
    if (sheet != nullptr)
    {
        if (const Value* value = find(*sheet, name))
        {
            SetSource(source, kPropertySourceSheet);
            return value;
        }
    }
    if (GlobalShaderProperties != nullptr)
    {
        if (const Value* value = find(*GlobalShaderProperties, name))
        {
            SetSource(source, kPropertySourceGlobal);
            return value;
        }
    }
    SetSource(source, kPropertySourceDefault);
    return nullptr;
}

// Holds a texture of the requested dimension, or of any when 5 is asked for.
bool Qualifies(const TexEnv* texEnv, int dimension)
{
    // A texture ID of 0 counts as no texture. Asked for dimension 2, an environment bound to 3
    // fails and one bound to 2 passes; asked for 5, both pass.
    return texEnv != nullptr && texEnv->GetBoundTextureID() != 0 &&
           (dimension == 5 || texEnv->GetBoundDimension() == dimension);
}
} // namespace

float LookupFloatProperty(const PropertySheet* sheet, FastPropertyName name, int* source)
{
    if (name.index == -1)
    {
        SetSource(source, kPropertySourceNoName);
        return 0.0f;
    }
    if (IsBuiltinName(name.index))
    {
        const Vector4f* builtin = BuiltinVector(name.index);
        // A built-in name without a device, or with an index past the array, ends here with 0 and
        // the default source; the sheets are not asked.
        SetSource(source, builtin ? kPropertySourceBuiltin : kPropertySourceDefault);
        return builtin ? builtin->x : 0.0f;
    }
    const float* value = FindInSheets<float>(sheet, name, source, [](const PropertySheet& s, FastPropertyName n) {
        return s.FindFloat(n);
    });
    return value ? *value : 0.0f;
}

Vector4f LookupVectorProperty(const PropertySheet* sheet, FastPropertyName name, int* source)
{
    if (name.index == -1)
    {
        SetSource(source, kPropertySourceNoName);
        return Vector4f();
    }
    if (IsBuiltinName(name.index))
    {
        const Vector4f* builtin = BuiltinVector(name.index);
        SetSource(source, builtin ? kPropertySourceBuiltin : kPropertySourceDefault);
        return builtin ? *builtin : Vector4f();
    }
    const Vector4f* value = FindInSheets<Vector4f>(
        sheet, name, source, [](const PropertySheet& s, FastPropertyName n) { return s.FindVector(n); });
    return value ? *value : Vector4f();
}

// A miss gives the identity rather than zeros, so transforming by an unset matrix leaves the input
// as it is.
Matrix4x4f LookupMatrixProperty(const PropertySheet* sheet, FastPropertyName name, int* source)
{
    if (name.index == -1)
    {
        SetSource(source, kPropertySourceNoName);
        return Matrix4x4f::identity;
    }
    if (IsBuiltinName(name.index))
    {
        const Matrix4x4f* builtin = BuiltinMatrix(name.index);
        SetSource(source, builtin ? kPropertySourceBuiltin : kPropertySourceDefault);
        return builtin ? *builtin : Matrix4x4f::identity;
    }
    const Matrix4x4f* value = FindInSheets<Matrix4x4f>(
        sheet, name, source, [](const PropertySheet& s, FastPropertyName n) { return s.FindMatrix(n); });
    return value ? *value : Matrix4x4f::identity;
}

TexEnv* GetTexEnvProperty(const PropertySheet* sheet, FastPropertyName name, int dimension, int* source)
{
    // -1 is kept out here but has no early return, so it goes on to the sheets like an ordinary
    // name. A built-in environment that does not qualify goes on too, unlike in the value lookups.
    if (name.index != -1 && IsBuiltinName(name.index))
    {
        TexEnv* builtin = BuiltinTexEnv(name.index);
        if (Qualifies(builtin, dimension))
        {
            SetSource(source, kPropertySourceBuiltin);
            return builtin;
        }
    }
    if (sheet != nullptr)
    {
        if (TexEnv* texEnv = sheet->FindTexEnv(name))
        {
            if (Qualifies(texEnv, dimension))
            {
                SetSource(source, kPropertySourceSheet);
                return texEnv;
            }
            // The sheet has the property, but without a fitting texture. Its default texture name
            // is tried next, before the global sheet is asked for the property's own name.
            const int defaultName = texEnv->GetDefaultTextureName();
            if (defaultName != -1)
            {
                if (IsBuiltinName(defaultName))
                {
                    TexEnv* builtin = BuiltinTexEnv(defaultName);
                    if (Qualifies(builtin, dimension))
                    {
                        SetSource(source, kPropertySourceBuiltin);
                        return builtin;
                    }
                }
                if (GlobalShaderProperties != nullptr)
                {
                    TexEnv* global = GlobalShaderProperties->FindTexEnv(FastPropertyName{defaultName});
                    if (Qualifies(global, dimension))
                    {
                        SetSource(source, kPropertySourceGlobal);
                        return global;
                    }
                }
            }
        }
    }
    // Reached when the sheet is null, lacks the property or led to no fitting texture. The default
    // texture name of a global environment is not followed.
    if (GlobalShaderProperties != nullptr)
    {
        TexEnv* global = GlobalShaderProperties->FindTexEnv(name);
        if (Qualifies(global, dimension))
        {
            SetSource(source, kPropertySourceGlobal);
            return global;
        }
    }
    SetSource(source, kPropertySourceDefault);
    // Returned without the Qualifies test. It is null for a dimension outside 0 to 5 and before
    // InitShaderLang, so the caller has to allow for null.
    return GetDefaultTexEnv(dimension);
}

TexEnvInfo GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name)
{
    const TexEnv* texEnv = nullptr;
    if (name.index == -1)
        texEnv = nullptr;
    else if (IsBuiltinName(name.index))
        texEnv = BuiltinTexEnv(name.index);
    else
    {
        // The first environment found counts even when it holds no texture: a sheet entry hides
        // the global one, and its default texture name is not followed.
        if (sheet != nullptr)
            texEnv = sheet->FindTexEnv(name);
        if (texEnv == nullptr && GlobalShaderProperties != nullptr)
            texEnv = GlobalShaderProperties->FindTexEnv(name);
    }
    TexEnvInfo info;
    if (texEnv != nullptr)
    {
        info.dimension = texEnv->GetBoundDimension();
        info.texGenMode = texEnv->GetTexGenMode();
    }
    return info;
}

float EvaluateFloatVal(const FloatVal& value, const PropertySheet* sheet)
{
    if (value.name == -1)
        return value.val;
    return GetFloatProperty(sheet, FastPropertyName{value.name});
}

Vector4f EvaluateVectorVal(const VectorVal& value, const PropertySheet* sheet)
{
    // A name for the whole vector wins over the four components, which are then not read.
    if (value.name != -1)
        return GetVectorProperty(sheet, FastPropertyName{value.name});
    // Each component is resolved by itself, so literals and names can mix: (1, named, 0, 1) with
    // the named property at 0.5 gives (1, 0.5, 0, 1).
    return Vector4f(EvaluateFloatVal(value.val[0], sheet), EvaluateFloatVal(value.val[1], sheet),
                    EvaluateFloatVal(value.val[2], sheet), EvaluateFloatVal(value.val[3], sheet));
}

Matrix4x4f EvaluateMatrixVal(const MatrixVal& value, const PropertySheet* sheet)
{
    if (value.name == -1)
        return value.val;
    return GetMatrixProperty(sheet, FastPropertyName{value.name});
}
} // namespace ShaderLang
