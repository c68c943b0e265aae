/*
 * Serves the managed Material class: creating materials, reading and writing shader properties,
 * blending two materials and setting a pass. Calls on an existing material resolve the managed
 * objects first, then convert names and values, then call the native Material. The create calls
 * run the other way: they make the native material, register it as created at run time and bind it
 * to the managed object under construction. SetPass also records the shader and channels it used
 * in process-wide variables, which the last two functions give to the rest of the engine.
 */
#include "Runtime/ExportGenerated/MaterialBindings.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "External/shaderlang/Library/properties.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/ExportGenerated/ScriptingPropertyName.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

using Tovak::Material;

namespace
{
// The matrix calls copy raw bytes between managed and native types, so the native size is pinned:
// 16 floats of 4 bytes make 64. A colour is 4 floats, so 16.
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(Matrix4x4f) == 64);

ScriptingColor ToScripting(const ColorRGBAf& color)
{
    return {color.r, color.g, color.b, color.a};
}

// The last pass set: process-wide, main thread only, empty at start.
PPtr<Shader> g_LastPassShader;
// Tells whether g_LastPassChannels belongs to the last pass. The channels are kept as a plain
// value, which has no null state of its own.
bool g_LastPassHasChannels = false;
ChannelAssigns g_LastPassChannels;

// Every call resolves first; nothing with a destructor is alive yet when it raises.
[[gnu::always_inline]] inline Material& Receiver(MonoObject* self) { return ScriptingReceiver<Material>(self); }

MonoObject* Wrap(Object* object)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

// The new material and then its shader count as made at run time; then the wrapper is bound.
void BindCreatedMaterial(MonoObject* self, Material* material)
{
    // If no material came out of the text, nothing is registered and the managed object stays
    // unbound.
    if (material == nullptr)
        return;
    RegisterRuntimeCreatedObject(material);
    // A material made from text also brings a shader, so that is registered too. The other two
    // create calls register the material alone.
    RegisterRuntimeCreatedObject(material->GetShader());
    BindScriptingWrapper(self, *material);
}

void Material_CUSTOM_Internal_CreateWithString(MonoObject* self, MonoString* contents)
{
    // Kept in a named local so that the pointer from c_str() stays valid for the whole of the
    // native call.
    const std::string text = ScriptingStringToUTF8(contents);
    BindCreatedMaterial(self, Material::CreateMaterialFromText(text.c_str(), 0));
}

void Material_CUSTOM_Internal_CreateWithShader(MonoObject* self, MonoObject* shader)
{
    // Resolved and checked before creation, so a raise cannot leave behind a new material that has
    // no managed owner.
    Shader* native = ScriptingObjectToObject<Shader>(shader);
    if (native == nullptr)
        RaiseNullReferenceException();
    Material* material = Material::CreateMaterialFromShader(native, 0);
    if (material == nullptr)
        return;
    // Registers only the material: the shader was passed in and existed before this call.
    RegisterRuntimeCreatedObject(material);
    BindScriptingWrapper(self, *material);
}

void Material_CUSTOM_Internal_CreateWithMaterial(MonoObject* self, MonoObject* source)
{
    // Checked before the copy is made, for the same reason as the shader above.
    Material* native = ScriptingObjectToObject<Material>(source);
    if (native == nullptr)
        RaiseNullReferenceException();
    Material* material = Material::CreateCopy(*native, 0);
    if (material == nullptr)
        return;
    RegisterRuntimeCreatedObject(material);
    BindScriptingWrapper(self, *material);
}

MonoObject* Material_Get_Custom_PropShader(MonoObject* self)
{
    return Wrap(Receiver(self).GetShader());
}

void Material_Set_Custom_PropShader(MonoObject* self, MonoObject* shader)
{
    Material& material = Receiver(self);
    material.SetShader(ScriptingObjectToObject<Shader>(shader));
}

void Material_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ScriptingColor* color)
{
    Material& material = Receiver(self);
    material.SetColor(ScriptingStringToPropertyName(name), ColorRGBAf(color->r, color->g, color->b, color->a));
}

// The table registers this through MakeOutSlotInternalCall, while GetMatrix, which also returns a
// struct by value, goes in directly. The signature and the kind of entry have to be changed
// together.
ScriptingColor Material_CUSTOM_GetColor(MonoObject* self, MonoString* name)
{
    Material& material = Receiver(self);
    return ToScripting(material.GetColor(ScriptingStringToPropertyName(name)));
}

void Material_CUSTOM_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    Material& material = Receiver(self);
    // Both managed objects are resolved before the property name is converted.
    Texture* native = ScriptingObjectToObject<Texture>(texture);
    material.SetTexture(ScriptingStringToPropertyName(name), native);
}

MonoObject* Material_CUSTOM_GetTexture(MonoObject* self, MonoString* name)
{
    Material& material = Receiver(self);
    return Wrap(material.GetTexture(ScriptingStringToPropertyName(name)));
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const ScriptingVector2* offset)
{
    Material& material = Receiver(self);
    material.SetTextureOffset(ScriptingStringToPropertyName(name), offset->x, offset->y);
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const ScriptingVector2* scale)
{
    Material& material = Receiver(self);
    material.SetTextureScale(ScriptingStringToPropertyName(name), scale->x, scale->y);
}

// The value comes back through the output pointer, component by component, so Vector2f and
// ScriptingVector2 need not share a layout. The scale and pivot getters work the same way.
void Material_CUSTOM_Internal_GetTextureOffset(MonoObject* self, MonoString* name, ScriptingVector2* output)
{
    Material& material = Receiver(self);
    const Vector2f value = material.GetTextureOffset(ScriptingStringToPropertyName(name));
    *output = {value.x, value.y};
}

void Material_CUSTOM_Internal_GetTextureScale(MonoObject* self, MonoString* name, ScriptingVector2* output)
{
    Material& material = Receiver(self);
    const Vector2f value = material.GetTextureScale(ScriptingStringToPropertyName(name));
    *output = {value.x, value.y};
}

void Material_CUSTOM_Internal_GetTexturePivot(MonoObject* self, MonoString* name, ScriptingVector2* output)
{
    Material& material = Receiver(self);
    const Vector2f value = material.GetTexturePivot(ScriptingStringToPropertyName(name));
    *output = {value.x, value.y};
}

void Material_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* self, MonoString* name, const ScriptingMatrix4x4* matrix)
{
    Material& material = Receiver(self);
    Matrix4x4f value;
    // Copies 64 bytes unchanged, so both matrix types must keep their elements in the same order.
    // The cast to void pointer tells the compiler that writing over a class type is intended.
    std::memcpy(static_cast<void*>(&value), matrix, sizeof(value));
    material.SetMatrix(ScriptingStringToPropertyName(name), value);
}

ScriptingMatrix4x4 Material_CUSTOM_GetMatrix(MonoObject* self, MonoString* name)
{
    Material& material = Receiver(self);
    const Matrix4x4f value = material.GetMatrix(ScriptingStringToPropertyName(name));
    ScriptingMatrix4x4 result;
    // The reverse of the copy in SetMatrix, so a change to either matrix type affects both calls.
    std::memcpy(&result, static_cast<const void*>(&value), sizeof(result));
    return result;
}

void Material_CUSTOM_SetFloat(MonoObject* self, MonoString* name, float value)
{
    Material& material = Receiver(self);
    material.SetFloat(ScriptingStringToPropertyName(name), value);
}

float Material_CUSTOM_GetFloat(MonoObject* self, MonoString* name)
{
    Material& material = Receiver(self);
    return material.GetFloat(ScriptingStringToPropertyName(name));
}

MonoBoolean Material_CUSTOM_HasProperty(MonoObject* self, MonoString* name)
{
    Material& material = Receiver(self);
    return material.HasProperty(ScriptingStringToPropertyName(name)) ? 1 : 0;
}

MonoString* Material_CUSTOM_GetTag(MonoObject* self, MonoString* tag, MonoBoolean searchFallbacks,
                                   MonoString* defaultValue)
{
    Material& material = Receiver(self);
    const std::string fallback = ScriptingStringToUTF8(defaultValue);
    // The native flag has the opposite sense of the managed one: searchFallbacks of 0 passes true,
    // and anything else passes false.
    const std::string value = material.GetTag(ScriptingStringToUTF8(tag), searchFallbacks == 0, fallback);
    return CreateScriptingStringFromStd(value);
}

// Writes a blend of two materials' properties into the receiver. Both ends are resolved and
// checked before the receiver is, so a null end raises before a property has changed.
void Material_CUSTOM_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    Material* a = ScriptingObjectToObject<Material>(start);
    if (a == nullptr)
        RaiseNullReferenceException();
    Material* b = ScriptingObjectToObject<Material>(end);
    if (b == nullptr)
        RaiseNullReferenceException();
    Material& material = Receiver(self);
    const ShaderLang::PropertySheet& from = a->GetProperties();
    const ShaderLang::PropertySheet& to = b->GetProperties();
    // The factor is limited to 0 to 1, so 1.5 gives the end values and -0.2 the start values. The
    // receiver may itself be start or end, in which case the target sheet is also a source.
    ShaderLang::PropertySheet::Lerp(material.GetProperties(), from, to, std::clamp(t, 0.0f, 1.0f));
}

int Material_Get_Custom_PropPassCount(MonoObject* self)
{
    return Receiver(self).GetPassCount();
}

// Answers 1 only if the native material gave channels for the pass. The two early returns come
// before the process-wide record is touched, so a refused pass leaves the previous one on record.
MonoBoolean Material_CUSTOM_SetPass(MonoObject* self, int pass)
{
    Material& material = Receiver(self);
    const int count = material.GetPassCount();
    // A negative index would reach the pass lookup unchecked; it is as out of range as count.
    if (pass < 0 || pass >= count)
    {
        // With a count of 3 the valid indices are 0 to 2, so 3 and -1 both end up here. The
        // mistake is logged and answered with 0, not raised.
        ErrorString(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                 pass, material.GetName(), count)
                        .c_str());
        return 0;
    }
    if (!PassRequireOptionsSatisfied(pass, material))
        return 0;
    // Stored as an instance ID, and before the pass is set, so the shader is on record even if no
    // channels come back.
    g_LastPassShader.SetInstanceID(material.GetShaderInstanceID());
    const ChannelAssigns* channels = material.SetPass(pass);
    // The channels are copied by value, so the record does not depend on how long the material's
    // own data lives. If there are none, the old copy stays in place and the flag marks it as not
    // to be used.
    g_LastPassHasChannels = channels != nullptr;
    if (channels != nullptr)
        g_LastPassChannels = *channels;
    return channels != nullptr ? 1 : 0;
}

// Reads the actual queue, while the setter goes through the custom one, so a value read back can
// differ from the one written.
int Material_Get_Custom_PropRenderQueue(MonoObject* self)
{
    return Receiver(self).GetActualRenderQueue();
}

void Material_Set_Custom_PropRenderQueue(MonoObject* self, int queue)
{
    Receiver(self).SetCustomRenderQueue(queue);
}

// A missing source is logged and ignored here, whereas Lerp and the create calls raise. It is
// tested before the receiver is resolved, so in that case the receiver is not looked at.
void Material_CUSTOM_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* other)
{
    Material* source = ScriptingObjectToObject<Material>(other);
    if (source == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    Receiver(self).CopyPropertiesFromMaterial(*source);
}

// The entries with INTERNAL_CALL in their name take their struct argument by address, and GetColor
// is the only one adapted through an out slot. An entry's text must match the managed declaration.
const ScriptingInternalCall kMaterialInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Material::get_shader", &Material_Get_Custom_PropShader),
    MakeScriptingInternalCall("TovakEngine.Material::set_shader", &Material_Set_Custom_PropShader),
    MakeScriptingInternalCall("TovakEngine.Material::INTERNAL_CALL_SetColor", &Material_CUSTOM_INTERNAL_CALL_SetColor),
    MakeOutSlotInternalCall<&Material_CUSTOM_GetColor>("TovakEngine.Material::GetColor"),
    MakeScriptingInternalCall("TovakEngine.Material::SetTexture", &Material_CUSTOM_SetTexture),
    MakeScriptingInternalCall("TovakEngine.Material::GetTexture", &Material_CUSTOM_GetTexture),
    MakeScriptingInternalCall("TovakEngine.Material::INTERNAL_CALL_SetTextureOffset",
                              &Material_CUSTOM_INTERNAL_CALL_SetTextureOffset),
    MakeScriptingInternalCall("TovakEngine.Material::INTERNAL_CALL_SetTextureScale",
                              &Material_CUSTOM_INTERNAL_CALL_SetTextureScale),
    MakeScriptingInternalCall("TovakEngine.Material::Internal_GetTextureOffset",
                              &Material_CUSTOM_Internal_GetTextureOffset),
    MakeScriptingInternalCall("TovakEngine.Material::Internal_GetTextureScale", &Material_CUSTOM_Internal_GetTextureScale),
    MakeScriptingInternalCall("TovakEngine.Material::Internal_GetTexturePivot", &Material_CUSTOM_Internal_GetTexturePivot),
    MakeScriptingInternalCall("TovakEngine.Material::INTERNAL_CALL_SetMatrix", &Material_CUSTOM_INTERNAL_CALL_SetMatrix),
    MakeScriptingInternalCall("TovakEngine.Material::GetMatrix", &Material_CUSTOM_GetMatrix),
    MakeScriptingInternalCall("TovakEngine.Material::SetFloat", &Material_CUSTOM_SetFloat),
    MakeScriptingInternalCall("TovakEngine.Material::GetFloat", &Material_CUSTOM_GetFloat),
    MakeScriptingInternalCall("TovakEngine.Material::HasProperty", &Material_CUSTOM_HasProperty),
    MakeScriptingInternalCall("TovakEngine.Material::GetTag", &Material_CUSTOM_GetTag),
    MakeScriptingInternalCall("TovakEngine.Material::Lerp", &Material_CUSTOM_Lerp),
    MakeScriptingInternalCall("TovakEngine.Material::get_passCount", &Material_Get_Custom_PropPassCount),
    MakeScriptingInternalCall("TovakEngine.Material::SetPass", &Material_CUSTOM_SetPass),
    MakeScriptingInternalCall("TovakEngine.Material::get_renderQueue", &Material_Get_Custom_PropRenderQueue),
    MakeScriptingInternalCall("TovakEngine.Material::set_renderQueue", &Material_Set_Custom_PropRenderQueue),
    MakeScriptingInternalCall("TovakEngine.Material::Internal_CreateWithString",
                              &Material_CUSTOM_Internal_CreateWithString),
    MakeScriptingInternalCall("TovakEngine.Material::Internal_CreateWithShader",
                              &Material_CUSTOM_Internal_CreateWithShader),
    MakeScriptingInternalCall("TovakEngine.Material::Internal_CreateWithMaterial",
                              &Material_CUSTOM_Internal_CreateWithMaterial),
    MakeScriptingInternalCall("TovakEngine.Material::CopyPropertiesFromMaterial",
                              &Material_CUSTOM_CopyPropertiesFromMaterial),
};
} // namespace

std::span<const ScriptingInternalCall> GetMaterialInternalCalls()
{
    return kMaterialInternalCalls;
}

// The recorded reference is turned into a pointer at the time of the call, so the answer follows
// the latest pass that got beyond the checks in SetPass.
Shader* GetLastPassSetShader()
{
    return g_LastPassShader;
}

// Points into the process-wide record, which the next successful SetPass overwrites, so a caller
// that needs the channels for longer has to copy them. Null means that no pass has been set yet or
// that the last one gave no channels.
const ChannelAssigns* GetLastPassSetChannels()
{
    return g_LastPassHasChannels ? &g_LastPassChannels : nullptr;
}
