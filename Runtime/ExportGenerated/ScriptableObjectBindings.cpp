/*
 * Forwards the managed ScriptableObject calls to the native creation helpers and offers their
 * table either as a span or by registering it directly. The constructor entry passes on an object
 * that already exists, while the two create entries return one, chosen by class name or by
 * reflected type.
 */
#include "Runtime/ExportGenerated/ScriptableObjectBindings.h"

#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <iterator>
#include <string>

#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptableObjectCreation.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The receiver is the object under construction: it is never resolved.
void ScriptableObject_CUSTOM_Internal_Construct(MonoObject* self)
{
    ConstructScriptableObjectFromManaged(self);
}

// Nothing to mark in the player; only a dead object is refused.
void ScriptableObject_CUSTOM_INTERNAL_CALL_SetDirty(MonoObject* self)
{
    // The object is looked up as a MonoBehaviour, and the pointer serves only for the null test.
    if (ScriptingObjectToObject<MonoBehaviour>(self) == nullptr)
        RaiseNullReferenceException();
}

MonoObject* ScriptableObject_CUSTOM_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectByName(ScriptingStringToUTF8(className));
}

MonoObject* ScriptableObject_CUSTOM_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}

const ScriptingInternalCall kScriptableObjectInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.ScriptableObject::.ctor", &ScriptableObject_CUSTOM_Internal_Construct),
    MakeScriptingInternalCall("TovakEngine.ScriptableObject::INTERNAL_CALL_SetDirty",
                              &ScriptableObject_CUSTOM_INTERNAL_CALL_SetDirty),
    MakeScriptingInternalCall("TovakEngine.ScriptableObject::CreateInstance", &ScriptableObject_CUSTOM_CreateInstance),
    MakeScriptingInternalCall("TovakEngine.ScriptableObject::CreateInstanceFromType",
                              &ScriptableObject_CUSTOM_CreateInstanceFromType),
};
// Adding or removing an entry stops the build until this count is changed to match.
static_assert(std::size(kScriptableObjectInternalCalls) == 4);
} // namespace

std::span<const ScriptingInternalCall> GetScriptableObjectInternalCalls()
{
    return kScriptableObjectInternalCalls;
}

// Registers the same table that the getter above exposes, so a caller needs only one of the two.
void RegisterScriptableObjectInternalCalls()
{
    AddScriptingInternalCalls(kScriptableObjectInternalCalls);
}
