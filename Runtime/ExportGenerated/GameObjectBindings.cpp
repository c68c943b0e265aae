/*
 * Implements the managed GameObject class: creating and finding objects, adding and getting
 * components, layer, tag and active state, script messages and animation sampling. Most calls
 * resolve self through Receiver, convert the remaining arguments and hand over to the engine's
 * helpers, then wrap any native result for the script. The order inside a function matters,
 * because tag, type and receiver checks can raise a managed exception: what is checked first
 * decides which error a script sees, and native strings and vectors are best created after the
 * checks. The table at the end is returned as a span or registered directly.
 */
#include "Runtime/ExportGenerated/GameObjectBindings.h"

#include <iterator>
#include <string>
#include <vector>

#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Computed once for the log calls below, which report this file as the source of the message.
const char* const kSourceFile = TovakSourceFile(__FILE__);

// Gives a reference, so callers use the object without a null check; a self that does not resolve
// raises inside ScriptingReceiver.
[[gnu::always_inline]] inline Tovak::GameObject& Receiver(MonoObject* self)
{
    return ScriptingReceiver<Tovak::GameObject>(self);
}

MonoObject* Wrapper(Object* object)
{
    return GetOrCreateScriptingWrapperOfType(object, nullptr);
}

// Runs for a managed object that already exists, so the new native object is bound to self instead
// of getting a second wrapper.
void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    Tovak::GameObject* gameObject = ScriptingCreateGameObject(reinterpret_cast<ScriptingStringPtr>(name));
    // Binding needs both sides. If creation gave nothing, self stays unbound; if self is null, the
    // native object exists without this wrapper.
    if (gameObject != nullptr && self != nullptr)
        BindScriptingWrapper(self, *gameObject);
}

MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    // The number is passed on unchecked, so the managed enum must match the values
    // CreatePrimitiveGameObject expects.
    return Wrapper(CreatePrimitiveGameObject(type));
}

MonoObject* GameObject_CUSTOM_Find(MonoString* name)
{
    // Declared outside the block, so the raw pointer outlives the path string it was found with.
    Transform* transform;
    {
        // The inner block frees the string before Wrapper runs. Wrapping calls into the scripting
        // runtime, and a raise from there could skip the destructor.
        const std::string path = ScriptingStringToStdString(name);
        transform = FindActiveTransformWithPath(path.c_str());
    }
    // The search gives a transform, while the script asked for a game object, so its owner is
    // wrapped; a failed search gives null.
    return transform != nullptr ? Wrapper(transform->GetGameObject()) : nullptr;
}

MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag)
{
    // The tag text becomes an ID first, so an undefined tag raises before any object is searched.
    return Wrapper(FindGameObjectWithTag(ScriptingStringToTagID(tag)));
}

MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag)
{
    // Converted before the vectors exist, so a raise for an undefined tag leaves no native memory
    // behind.
    const int tagID = ScriptingStringToTagID(tag);
    std::vector<Tovak::GameObject*> found;
    FindGameObjectsWithTag(tagID, found);
    // A vector of GameObject pointers does not convert to a vector of Object pointers, so each
    // pointer is copied and converted to its base type.
    std::vector<Object*> objects(found.begin(), found.end());
    // The element class is given explicitly, so the array's type does not depend on what was
    // found, even when the list is empty.
    return CreateScriptingArrayOfWrappers(objects,
                                          GetScriptingClassForClassID(Tovak::GameObject::GetClassIDStatic()));
}

MonoObject* GameObject_CUSTOM_AddComponent(MonoObject* self, MonoString* className)
{
    // Resolved before the name is looked at, so a dead object raises whatever the class name is.
    Tovak::GameObject& gameObject = Receiver(self);
    return ToMonoObject(ScriptingAddComponentByName(gameObject, reinterpret_cast<ScriptingStringPtr>(className)));
}

MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* componentType)
{
    // Called for its check alone: a bad type raises here, before self is resolved. The original
    // reflection type is what gets passed on below.
    ScriptingTypeOrThrow(componentType);
    Tovak::GameObject& gameObject = Receiver(self);
    return ToMonoObject(
        ScriptingAddComponentWithType(gameObject, reinterpret_cast<ScriptingTypePtr>(componentType)));
}

MonoObject* GameObject_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    // Type first, then receiver, as in the other calls that take a type; with both invalid, the
    // script sees the type error.
    ScriptingTypeOrThrow(type);
    return GetComponentOfScriptingType(Receiver(self), type);
}

MonoObject* GameObject_CUSTOM_GetComponentByName(MonoObject* self, MonoString* type)
{
    Tovak::GameObject& gameObject = Receiver(self);
    // The receiver was resolved on the line above, before the temporary string exists, so a raise
    // for a dead object has nothing to clean up.
    return GetComponentByClassName(gameObject, ScriptingStringToStdString(type));
}

MonoArray* GameObject_CUSTOM_GetComponentsInternal(MonoObject* self, MonoReflectionType* type, MonoBoolean typedArray,
                                                   MonoBoolean recursive, MonoBoolean includeInactive)
{
    ScriptingTypeOrThrow(type);
    // Three flags of the same type follow one another, so a swapped pair would still compile. Keep
    // the order typedArray, recursive, includeInactive in step with the managed declaration.
    return GetComponentsOfScriptingType(Receiver(self), type, typedArray != 0, recursive != 0, includeInactive != 0);
}

// Mono calls a shortcut getter with self alone, so the class ID and the exact flag are fixed at
// compile time. Each pair in the table gives a separate function: get_transform uses <4, true> and
// get_rigidbody uses <54, false>.
template <int ClassID, bool Exact>
MonoObject* GameObject_Get_Custom_Shortcut(MonoObject* self)
{
    return GetShortcutComponentWrapper(Receiver(self), ClassID, Exact);
}

int GameObject_Get_Custom_PropLayer(MonoObject* self)
{
    return static_cast<int>(Receiver(self).GetLayer());
}

// Out of range is refused (and logged) by the game object.
void GameObject_Set_Custom_PropLayer(MonoObject* self, int value)
{
    // The cast turns a negative layer into a very large one: -1 becomes 4294967295. A single upper
    // limit in the game object therefore refuses both kinds of bad value.
    Receiver(self).SetLayer(static_cast<uint32_t>(value));
}

MonoString* GameObject_Get_Custom_PropTag(MonoObject* self)
{
    return GetGameObjectTagString(Receiver(self));
}

void GameObject_Set_Custom_PropTag(MonoObject* self, MonoString* value)
{
    // Looked up before the receiver, as in CompareTag, so an undefined tag raises and leaves the
    // object's tag unchanged.
    const int tagID = ScriptingStringToTagID(value);
    // The ID is narrowed to 16 bits here, the width SetTag is called with, while the lookup
    // returns a full int.
    Receiver(self).SetTag(static_cast<uint16_t>(tagID));
}

// The tag first: an undefined tag raises even for a dead receiver.
MonoBoolean GameObject_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    const int tagID = ScriptingStringToTagID(tag);
    // Compares IDs, not text, so the object's tag needs no string conversion.
    return Receiver(self).GetTag() == tagID;
}

MonoBoolean GameObject_Get_Custom_PropActive(MonoObject* self)
{
    return Receiver(self).IsActive();
}

void GameObject_Set_Custom_PropActive(MonoObject* self, MonoBoolean value)
{
    // Goes through a script-specific helper, while the getter above reads the object directly.
    // Keep changes from scripts on that path.
    SetGameObjectActiveFromScript(Receiver(self), value != 0);
}

void GameObject_CUSTOM_SetActiveRecursively(MonoObject* self, MonoBoolean state)
{
    // Uses its own helper instead of looping over children here, so the order in which a hierarchy
    // changes is decided there.
    SetGameObjectActiveRecursivelyFromScript(Receiver(self), state != 0);
}

MonoBoolean GameObject_Get_Custom_PropIsStatic(MonoObject* self)
{
    return Receiver(self).GetIsStatic();
}

void GameObject_Set_Custom_PropIsStatic(MonoObject* self, MonoBoolean value)
{
    Receiver(self).SetIsStatic(value != 0);
}

MonoBoolean GameObject_Get_Custom_PropIsStaticBatchable(MonoObject* self)
{
    return Receiver(self).GetIsStaticBatchable();
}

void GameObject_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Tovak::GameObject& gameObject = Receiver(self);
    // The temporary string lives until the end of this statement, so the name stays valid for the
    // whole call, including any script code it runs. The receiver must not keep the pointer
    // afterwards.
    SendScriptMessageToGameObject(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

void GameObject_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Tovak::GameObject& gameObject = Receiver(self);
    // Same steps as SendMessage, with the helper for going up the hierarchy; value is passed on as
    // the managed object it is.
    SendScriptMessageUpwards(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

void GameObject_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Tovak::GameObject& gameObject = Receiver(self);
    // Again the name is valid only for the length of this call.
    BroadcastScriptMessage(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

void GameObject_CUSTOM_SampleAnimation(MonoObject* self, MonoObject* clip, float time)
{
    Tovak::GameObject& gameObject = Receiver(self);
    // Resolved to a plain Object with no class check here; the helper receives it as the base
    // type.
    Object* animationClip = ScriptingObjectToObject(clip);
    // Covers both a null clip and one that no longer resolves. The raise does not return, and the
    // dereference below relies on that.
    if (animationClip == nullptr)
        RaiseNullReferenceException();
    SampleAnimationOnGameObject(gameObject, *animationClip, time);
}

void GameObject_CUSTOM_StopAnimation(MonoObject*)
{
    // The entry stays registered so that a managed call still finds its function; it logs an error
    // that names the replacement and touches no object, so even a dead self does not raise.
    LogMessage("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", 0, kSourceFile,
               __LINE__, kLogModeError);
}

void GameObject_CUSTOM_PlayAnimation(MonoObject*, MonoObject*)
{
    // Treated like StopAnimation: neither argument is read, and the script carries on after the
    // logged error.
    LogMessage("gameObject.PlayAnimation(); is not supported anymore. Use animation.Play();", 0, kSourceFile,
               __LINE__, kLogModeError);
}

// Each name must match a managed declaration exactly, since Mono looks internal calls up by that
// text. The shortcut getters share one template and differ only in their two numbers, so a wrong
// number compiles and quietly asks for another component class.
const ScriptingInternalCall kGameObjectInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.GameObject::Internal_CreateGameObject",
                              &GameObject_CUSTOM_Internal_CreateGameObject),
    MakeScriptingInternalCall("TovakEngine.GameObject::CreatePrimitive", &GameObject_CUSTOM_CreatePrimitive),
    MakeScriptingInternalCall("TovakEngine.GameObject::Find", &GameObject_CUSTOM_Find),
    MakeScriptingInternalCall("TovakEngine.GameObject::FindGameObjectWithTag",
                              &GameObject_CUSTOM_FindGameObjectWithTag),
    MakeScriptingInternalCall("TovakEngine.GameObject::FindGameObjectsWithTag",
                              &GameObject_CUSTOM_FindGameObjectsWithTag),
    MakeScriptingInternalCall("TovakEngine.GameObject::AddComponent", &GameObject_CUSTOM_AddComponent),
    MakeScriptingInternalCall("TovakEngine.GameObject::Internal_AddComponentWithType",
                              &GameObject_CUSTOM_Internal_AddComponentWithType),
    MakeScriptingInternalCall("TovakEngine.GameObject::GetComponent", &GameObject_CUSTOM_GetComponent),
    MakeScriptingInternalCall("TovakEngine.GameObject::GetComponentByName", &GameObject_CUSTOM_GetComponentByName),
    MakeScriptingInternalCall("TovakEngine.GameObject::GetComponentsInternal",
                              &GameObject_CUSTOM_GetComponentsInternal),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_transform", &GameObject_Get_Custom_Shortcut<4, true>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_rigidbody", &GameObject_Get_Custom_Shortcut<54, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_camera", &GameObject_Get_Custom_Shortcut<20, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_light", &GameObject_Get_Custom_Shortcut<108, true>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_animation", &GameObject_Get_Custom_Shortcut<111, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_constantForce",
                              &GameObject_Get_Custom_Shortcut<75, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_renderer", &GameObject_Get_Custom_Shortcut<25, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_audio", &GameObject_Get_Custom_Shortcut<82, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_guiText", &GameObject_Get_Custom_Shortcut<132, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_networkView",
                              &GameObject_Get_Custom_Shortcut<148, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_guiElement", &GameObject_Get_Custom_Shortcut<133, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_guiTexture", &GameObject_Get_Custom_Shortcut<131, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_collider", &GameObject_Get_Custom_Shortcut<56, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_hingeJoint", &GameObject_Get_Custom_Shortcut<59, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_particleEmitter",
                              &GameObject_Get_Custom_Shortcut<88, false>),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_layer", &GameObject_Get_Custom_PropLayer),
    MakeScriptingInternalCall("TovakEngine.GameObject::set_layer", &GameObject_Set_Custom_PropLayer),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_tag", &GameObject_Get_Custom_PropTag),
    MakeScriptingInternalCall("TovakEngine.GameObject::set_tag", &GameObject_Set_Custom_PropTag),
    MakeScriptingInternalCall("TovakEngine.GameObject::CompareTag", &GameObject_CUSTOM_CompareTag),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_active", &GameObject_Get_Custom_PropActive),
    MakeScriptingInternalCall("TovakEngine.GameObject::set_active", &GameObject_Set_Custom_PropActive),
    MakeScriptingInternalCall("TovakEngine.GameObject::SetActiveRecursively",
                              &GameObject_CUSTOM_SetActiveRecursively),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_isStatic", &GameObject_Get_Custom_PropIsStatic),
    MakeScriptingInternalCall("TovakEngine.GameObject::set_isStatic", &GameObject_Set_Custom_PropIsStatic),
    MakeScriptingInternalCall("TovakEngine.GameObject::get_isStaticBatchable",
                              &GameObject_Get_Custom_PropIsStaticBatchable),
    MakeScriptingInternalCall("TovakEngine.GameObject::SendMessage", &GameObject_CUSTOM_SendMessage),
    MakeScriptingInternalCall("TovakEngine.GameObject::SendMessageUpwards", &GameObject_CUSTOM_SendMessageUpwards),
    MakeScriptingInternalCall("TovakEngine.GameObject::BroadcastMessage", &GameObject_CUSTOM_BroadcastMessage),
    MakeScriptingInternalCall("TovakEngine.GameObject::SampleAnimation", &GameObject_CUSTOM_SampleAnimation),
    MakeScriptingInternalCall("TovakEngine.GameObject::StopAnimation", &GameObject_CUSTOM_StopAnimation),
    MakeScriptingInternalCall("TovakEngine.GameObject::PlayAnimation", &GameObject_CUSTOM_PlayAnimation),
};
// Counts the entries only; it does not notice a name paired with the wrong function.
static_assert(std::size(kGameObjectInternalCalls) == 42);
} // namespace

// For callers that want to read or register the entries themselves; the array is static, so the
// span stays valid.
std::span<const ScriptingInternalCall> GetGameObjectInternalCalls()
{
    return kGameObjectInternalCalls;
}

void RegisterGameObjectInternalCalls()
{
    // Hands the same table to the scripting runtime. It has to happen before a script first calls
    // one of these methods, or Mono cannot resolve the call.
    AddScriptingInternalCalls(kGameObjectInternalCalls);
}
