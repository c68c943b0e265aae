/*
 * Connects the managed Shader class to native shaders, the global keyword set and the global
 * property values. Calls on one shader resolve the managed object through Receiver, while calls on
 * global values fetch the property sheet through GlobalValues and do nothing when it is null.
 * Property names become identifiers through ScriptingStringToPropertyName; shader and keyword
 * names are converted to UTF-8 instead. The table at the end pairs the functions with their
 * managed names, and GetShaderInternalCalls exposes it.
 */
#include "Runtime/ExportGenerated/ShaderBindings.h"

#include <mono/metadata/object.h>

#include <string>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/ExportGenerated/ScriptingPropertyName.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{

// Gives a reference, so the per-shader calls below carry no null test of their own.
[[gnu::always_inline]] inline Shader& Receiver(MonoObject* self) { return ScriptingReceiver<Shader>(self); }

MonoObject* Shader_CUSTOM_Find(MonoString* name)
{
    // While there is no script mapper, the script gets null rather than an error.
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
        return nullptr;
    return ToMonoObject(GetOrCreateScriptingWrapper(mapper->FindShader(ScriptingStringToUTF8(name))));
}

// Takes the shader from the built-in resources, not from the script mapper, so it does not depend
// on the mapper being there as Find does.
MonoObject* Shader_CUSTOM_FindBuiltin(MonoString* name)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(GetBuiltinResource<Shader>(ScriptingStringToUTF8(name))));
}

MonoBoolean Shader_Get_Custom_PropIsSupported(MonoObject* self)
{
    return Receiver(self).IsSupported() ? 1 : 0;
}

// The name is first mapped to an index and the index is then switched on in the global set, with
// no shader object involved. DisableKeyword uses the same mapping, so equal names reach the same
// entry.
void Shader_CUSTOM_EnableKeyword(MonoString* keyword)
{
    GlobalShaderKeywords.Enable(GetShaderKeywordIndex(ScriptingStringToUTF8(keyword)));
}

void Shader_CUSTOM_DisableKeyword(MonoString* keyword)
{
    GlobalShaderKeywords.Disable(GetShaderKeywordIndex(ScriptingStringToUTF8(keyword)));
}

int Shader_Get_Custom_PropMaximumLOD(MonoObject* self)
{
    return Receiver(self).GetMaximumLOD();
}

void Shader_Set_Custom_PropMaximumLOD(MonoObject* self, int lod)
{
    Receiver(self).SetMaximumLOD(lod);
}

// The global limit belongs to the class, so this pair takes no receiver, unlike the maximumLOD
// pair above.
int Shader_Get_Custom_PropGlobalMaximumLOD()
{
    return Shader::GetGlobalMaximumLOD();
}

void Shader_Set_Custom_PropGlobalMaximumLOD(int lod)
{
    Shader::SetGlobalMaximumLOD(lod);
}

int Shader_Get_Custom_PropRenderQueue(MonoObject* self)
{
    return Receiver(self).GetQueue();
}

// The global values exist while the shader library is up; outside it there is nothing to set.
ShaderLang::PropertySheet* GlobalValues()
{
    return ShaderLang::GlobalShaderProperties;
}

// The colour is stored as a plain vector, with red as the first component and alpha as the fourth.
// The name is resolved only once a sheet is known to exist.
void Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor(MonoString* name, const ScriptingColor* color)
{
    if (ShaderLang::PropertySheet* sheet = GlobalValues())
        sheet->SetVector(ScriptingStringToPropertyName(name), color->r, color->g, color->b, color->a);
}

void Shader_CUSTOM_SetGlobalFloat(MonoString* name, float value)
{
    if (ShaderLang::PropertySheet* sheet = GlobalValues())
        sheet->SetFloat(ScriptingStringToPropertyName(name), value);
}

void Shader_CUSTOM_SetGlobalTexture(MonoString* name, MonoObject* texture)
{
    // The texture is checked before the sheet, so a null or dead one raises the exception even
    // while there are no global values. Passing null is therefore no way to clear a global
    // texture.
    Texture* native = ScriptingObjectToObject<Texture>(texture);
    if (native == nullptr)
        RaiseNullReferenceException();
    if (ShaderLang::PropertySheet* sheet = GlobalValues())
        sheet->SetTexture(ScriptingStringToPropertyName(name), native);
}

// The 16 floats are handed over in the order the managed matrix holds them; nothing is transposed
// here.
void Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(MonoString* name, const ScriptingMatrix4x4* matrix)
{
    if (ShaderLang::PropertySheet* sheet = GlobalValues())
        sheet->SetMatrix(ScriptingStringToPropertyName(name), matrix->m);
}

// A name the global values hold no texture under has no environment to change.
ShaderLang::TexEnv* GlobalTexEnv(MonoString* name)
{
    // A missing sheet and an unknown name both come out as null, so callers need a single test.
    ShaderLang::PropertySheet* sheet = GlobalValues();
    return sheet != nullptr ? sheet->FindTexEnv(ScriptingStringToPropertyName(name)) : nullptr;
}

void Shader_CUSTOM_SetGlobalTexGenMode(MonoString* name, int mode)
{
    if (ShaderLang::TexEnv* texEnv = GlobalTexEnv(name))
        texEnv->SetTexGenMode(mode);
}

void Shader_CUSTOM_SetGlobalTextureMatrixName(MonoString* name, MonoString* matrixName)
{
    ShaderLang::TexEnv* texEnv = GlobalTexEnv(name);
    if (texEnv == nullptr)
        return;
    // Only the identifier of the matrix name is stored, and a null matrixName stores -1. The
    // identity flag is cleared along with it, so that the environment no longer counts its matrix
    // as the identity.
    texEnv->SetMatrixName(ScriptingStringToPropertyName(matrixName).index);
    texEnv->SetIdentityMatrix(false);
}

// Uses the same conversion as the global setters, so the number returned is the identifier they
// store values under. A null name gives -1.
int Shader_CUSTOM_PropertyToID(MonoString* name)
{
    return ScriptingStringToPropertyName(name).index;
}

void Shader_CUSTOM_WarmupAllShaders()
{
    WarmupAllShaders();
}

// Each string has to match the managed declaration exactly, or that method stays unbound. The
// INTERNAL_CALL entries take their colour or matrix by pointer. No function here returns a
// structure, so none needs the out-slot form.
const ScriptingInternalCall kShaderInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Shader::Find", &Shader_CUSTOM_Find),
    MakeScriptingInternalCall("TovakEngine.Shader::FindBuiltin", &Shader_CUSTOM_FindBuiltin),
    MakeScriptingInternalCall("TovakEngine.Shader::get_isSupported", &Shader_Get_Custom_PropIsSupported),
    MakeScriptingInternalCall("TovakEngine.Shader::EnableKeyword", &Shader_CUSTOM_EnableKeyword),
    MakeScriptingInternalCall("TovakEngine.Shader::DisableKeyword", &Shader_CUSTOM_DisableKeyword),
    MakeScriptingInternalCall("TovakEngine.Shader::get_maximumLOD", &Shader_Get_Custom_PropMaximumLOD),
    MakeScriptingInternalCall("TovakEngine.Shader::set_maximumLOD", &Shader_Set_Custom_PropMaximumLOD),
    MakeScriptingInternalCall("TovakEngine.Shader::get_globalMaximumLOD", &Shader_Get_Custom_PropGlobalMaximumLOD),
    MakeScriptingInternalCall("TovakEngine.Shader::set_globalMaximumLOD", &Shader_Set_Custom_PropGlobalMaximumLOD),
    MakeScriptingInternalCall("TovakEngine.Shader::get_renderQueue", &Shader_Get_Custom_PropRenderQueue),
    MakeScriptingInternalCall("TovakEngine.Shader::INTERNAL_CALL_SetGlobalColor",
                              &Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor),
    MakeScriptingInternalCall("TovakEngine.Shader::SetGlobalFloat", &Shader_CUSTOM_SetGlobalFloat),
    MakeScriptingInternalCall("TovakEngine.Shader::SetGlobalTexture", &Shader_CUSTOM_SetGlobalTexture),
    MakeScriptingInternalCall("TovakEngine.Shader::INTERNAL_CALL_SetGlobalMatrix",
                              &Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix),
    MakeScriptingInternalCall("TovakEngine.Shader::SetGlobalTexGenMode", &Shader_CUSTOM_SetGlobalTexGenMode),
    MakeScriptingInternalCall("TovakEngine.Shader::SetGlobalTextureMatrixName",
                              &Shader_CUSTOM_SetGlobalTextureMatrixName),
    MakeScriptingInternalCall("TovakEngine.Shader::PropertyToID", &Shader_CUSTOM_PropertyToID),
    MakeScriptingInternalCall("TovakEngine.Shader::WarmupAllShaders", &Shader_CUSTOM_WarmupAllShaders),
};
} // namespace

// The table is static, so the span stays valid after the call and the caller has nothing to free.
std::span<const ScriptingInternalCall> GetShaderInternalCalls()
{
    return kShaderInternalCalls;
}
