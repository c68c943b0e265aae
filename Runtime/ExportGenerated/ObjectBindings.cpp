/*
 * Implements the script calls of the engine's base object type as thin functions that turn a
 * managed wrapper into a native object, run one engine operation and convert the result back.
 * Calls that need a live object go through Receiver, which raises on failure; the destroy, compare
 * and text calls take the wrapper by other ways and do not raise here. The table at the end pairs
 * managed method names with these functions, and the same table is either handed out as a span or
 * registered whole. No state is kept between calls.
 */
#include "Runtime/ExportGenerated/ObjectBindings.h"

#include <iterator>
#include <string>

#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// Every call that has a receiver starts here; nothing with a destructor is alive yet when it
// raises.
[[gnu::always_inline]] inline Object& Receiver(MonoObject* self) { return ScriptingReceiver<Object>(self); }

// Reads the ID straight from the wrapper without looking up the native object; a null wrapper
// gives 0.
int InstanceIDOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0;
}

void Object_CUSTOM_Destroy(MonoObject* object, float t)
{
    // The delayed destroy gets an ID instead of a native pointer, so this call does not depend on
    // the object being found now.
    DestroyObjectDelayed(InstanceIDOf(object), t);
}

// The flag is not looked at: a script never skips the component-removal check.
void Object_CUSTOM_DestroyImmediate(MonoObject* object, MonoBoolean)
{
    // When no native object is found the call does nothing, where Receiver would raise.
    if (Object* native = ScriptingObjectToObject(object))
        DestroyObjectImmediate(native, false);
}

void Object_CUSTOM_DontDestroyOnLoad(MonoObject* target)
{
    if (Object* native = ScriptingObjectToObject(target))
        DontDestroyOnLoad(*native);
}

MonoBoolean Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    return CompareScriptingObjects(lhs, rhs);
}

MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type)
{
    // The type is checked before the search starts. The two Find functions differ just in the
    // scope constant.
    return FindAllObjectsOfType(ScriptingTypeOrThrow(type), kFindSceneObjects);
}

MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(ScriptingTypeOrThrow(type), kFindAllObjects);
}

MonoObject* Object_CUSTOM_Internal_CloneSingle(MonoObject* data)
{
    Object& source = Receiver(data);
    return GetOrCreateScriptingWrapperOfType(CloneObject(source), nullptr);
}

MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f* position,
                                                                    const Quaternionf* rotation)
{
    // Both structs arrive by address and are read without a null test, so the managed side has to
    // pass valid pointers.
    Object& source = Receiver(data);
    return GetOrCreateScriptingWrapperOfType(CloneObjectAt(source, *position, *rotation), nullptr);
}

MonoString* Object_Get_Custom_PropName(MonoObject* self)
{
    return NewScriptingStringOrEmpty(Receiver(self).GetName());
}

void Object_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    // The receiver is resolved before the std::string exists, since raising would skip that
    // string's destructor. The temporary lives to the end of the full expression, so c_str() stays
    // valid during SetName.
    Object& object = Receiver(self);
    object.SetName(ScriptingStringToStdString(value).c_str());
}

int Object_Get_Custom_PropHideFlags(MonoObject* self)
{
    // Scripts see just the low four bits: a stored 0x13 reads back as 3. The setter passes its
    // value on unmasked.
    return Receiver(self).GetHideFlags() & 0xF;
}

void Object_Set_Custom_PropHideFlags(MonoObject* self, int value)
{
    Receiver(self).SetHideFlags(value);
}

MonoString* Object_CUSTOM_ToString(MonoObject* self)
{
    // A wrapper without a native object is passed on as null, so the text for it comes from
    // ObjectToString and no exception is raised here.
    return CreateScriptingStringFromStd(ObjectToString(ScriptingObjectToObject(self)));
}

// Mono finds an internal call by its full name, so each string must match the managed declaration
// exactly. Destroy and DestroyObject share one function, as do FindObjectsOfType and
// FindSceneObjectsOfType.
const ScriptingInternalCall kObjectInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Object::Destroy", &Object_CUSTOM_Destroy),
    MakeScriptingInternalCall("TovakEngine.Object::DestroyObject", &Object_CUSTOM_Destroy),
    MakeScriptingInternalCall("TovakEngine.Object::DestroyImmediate", &Object_CUSTOM_DestroyImmediate),
    MakeScriptingInternalCall("TovakEngine.Object::DontDestroyOnLoad", &Object_CUSTOM_DontDestroyOnLoad),
    MakeScriptingInternalCall("TovakEngine.Object::CompareBaseObjects", &Object_CUSTOM_CompareBaseObjects),
    MakeScriptingInternalCall("TovakEngine.Object::FindObjectsOfType", &Object_CUSTOM_FindObjectsOfType),
    MakeScriptingInternalCall("TovakEngine.Object::FindSceneObjectsOfType", &Object_CUSTOM_FindObjectsOfType),
    MakeScriptingInternalCall("TovakEngine.Object::FindObjectsOfTypeIncludingAssets",
                              &Object_CUSTOM_FindObjectsOfTypeIncludingAssets),
    MakeScriptingInternalCall("TovakEngine.Object::Internal_CloneSingle", &Object_CUSTOM_Internal_CloneSingle),
    MakeScriptingInternalCall("TovakEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                              &Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle),
    MakeScriptingInternalCall("TovakEngine.Object::get_name", &Object_Get_Custom_PropName),
    MakeScriptingInternalCall("TovakEngine.Object::set_name", &Object_Set_Custom_PropName),
    MakeScriptingInternalCall("TovakEngine.Object::get_hideFlags", &Object_Get_Custom_PropHideFlags),
    MakeScriptingInternalCall("TovakEngine.Object::set_hideFlags", &Object_Set_Custom_PropHideFlags),
    MakeScriptingInternalCall("TovakEngine.Object::ToString", &Object_CUSTOM_ToString),
};
// Adding or dropping a row stops the build until this count is changed too.
static_assert(std::size(kObjectInternalCalls) == 15);
} // namespace

// The span points at a static table, so it stays valid for the whole run.
std::span<const ScriptingInternalCall> GetObjectInternalCalls()
{
    return kObjectInternalCalls;
}

void RegisterObjectInternalCalls()
{
    AddScriptingInternalCalls(kObjectInternalCalls);
}
