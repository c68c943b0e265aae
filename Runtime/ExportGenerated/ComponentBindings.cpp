/*
 * Binds the script-side methods of TovakEngine.Component to native functions through one table of
 * names and function pointers. Most functions turn the managed object into its native component
 * with Receiver, step from there to the game object with ComponentGameObjectOrThrow, and leave the
 * lookup, message or tag work to a shared helper. Both steps raise a managed exception on failure,
 * so the code after them works with a reference and tests nothing again. The finished table is
 * either read as a span or registered with the scripting runtime in one go.
 */
#include "Runtime/ExportGenerated/ComponentBindings.h"

#include <iterator>
#include <string>

#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectClassIndex.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// ScriptingObjectToObject<Component>, with the class told by the class index: every component
// getter pays for this, and Component.transform is asked for all the time.
[[gnu::always_inline]] inline Tovak::Component& Receiver(MonoObject* self)
{
    Object* object = ScriptingObjectToObject(self);
    // A null result and an object whose class does not derive from Component raise the same
    // exception. The static_cast below checks nothing itself, so it depends on this test and on
    // the raise not returning.
    if (object == nullptr || !IsObjectDerivedFrom(*object, Tovak::Component::GetClassIDStatic()))
        RaiseNullReferenceException();
    return *static_cast<Tovak::Component*>(object);
}

// The game object every row but get_gameObject and get_active works on.
[[gnu::always_inline]] inline Tovak::GameObject& ComponentGameObjectOrThrow(MonoObject* self)
{
    Tovak::GameObject* gameObject = Receiver(self).GetGameObject();
    // A component can exist without a game object, so this case gets its own message instead of
    // the null reference exception that Receiver raises.
    if (gameObject == nullptr)
        RaiseTovakException("The component is not attached to any game object!");
    return *gameObject;
}

MonoObject* Component_Get_Custom_PropGameObject(MonoObject* self)
{
    // Goes through Receiver alone, so a component without a game object hands null to the wrapper
    // helper instead of raising.
    return GetOrCreateScriptingWrapperOfType(Receiver(self).GetGameObject(), nullptr);
}

// The class and the match mode are template arguments because a table row holds a plain function
// pointer that receives only the managed arguments. Each shortcut property is thus its own
// instantiation: get_collider is <56, false>, while get_light, <108, true>, is the one row that
// asks for an exact match.
template <int ClassID, bool Exact>
MonoObject* Component_Get_Custom_Shortcut(MonoObject* self)
{
    return GetShortcutComponentWrapper(ComponentGameObjectOrThrow(self), ClassID, Exact);
}

// Scripts ask for their transform more than for anything else: the game object's kept answer
// and the wrapper the Transform already has need no walk and no trip through the scripting host.
MonoObject* Component_Get_Custom_PropTransform(MonoObject* self)
{
    Tovak::Component* transform = ComponentGameObjectOrThrow(self).QueryTransform();
    if (transform != nullptr)
        if (ScriptingObjectPtr existing = transform->GetScriptingWrapper())
            return ToMonoObject(existing);
    // Reached when there is no transform or when it has no wrapper yet; in the first case the
    // helper is given null.
    return GetOrCreateScriptingWrapperOfType(transform, nullptr);
}

MonoObject* Component_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    // The result is dropped because the call is made for its check alone. It comes before self is
    // resolved, so when both the type and self are bad, the type's exception is the one the script
    // sees.
    ScriptingTypeOrThrow(type);
    return GetComponentOfScriptingType(ComponentGameObjectOrThrow(self), type);
}

MonoArray* Component_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    ScriptingTypeOrThrow(type);
    return GetComponentsOfScriptingType(ComponentGameObjectOrThrow(self), type, false, false, true);
}

MonoArray* Component_CUSTOM_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    ScriptingTypeOrThrow(type);
    // Differs from the GetComponents row in the third argument only, which is true here and false
    // there.
    return GetComponentsOfScriptingType(ComponentGameObjectOrThrow(self), type, true, false, true);
}

// The options and whether anyone received the message are of no consequence.
void Component_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    // The receiver is resolved before the name is converted, so a bad self raises before any
    // string has been built.
    Tovak::GameObject& gameObject = ComponentGameObjectOrThrow(self);
    // The converted name is a temporary that lives until the end of this statement. The pointer
    // from c_str() is therefore good during the call, but must not be kept after it.
    SendScriptMessageToGameObject(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

void Component_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Tovak::GameObject& gameObject = ComponentGameObjectOrThrow(self);
    // Takes the same route as SendMessage and differs only in the helper that picks the receivers;
    // value is passed on untouched.
    SendScriptMessageUpwards(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

void Component_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Tovak::GameObject& gameObject = ComponentGameObjectOrThrow(self);
    BroadcastScriptMessage(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

MonoString* Component_Get_Custom_PropTag(MonoObject* self)
{
    return GetGameObjectTagString(ComponentGameObjectOrThrow(self));
}

void Component_Set_Custom_PropTag(MonoObject* self, MonoString* value)
{
    Tovak::GameObject& gameObject = ComponentGameObjectOrThrow(self);
    // The tag is stored as a 16-bit number, not as text, so an ID has to lie between 0 and 65535
    // to survive the cast unchanged.
    gameObject.SetTag(static_cast<uint16_t>(ScriptingStringToTagID(value)));
}

MonoBoolean Component_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    Tovak::GameObject& gameObject = ComponentGameObjectOrThrow(self);
    // Compares numbers, not text: the script's string is turned into an ID, and no managed string
    // has to be made for the object's own tag.
    return ScriptingStringToTagID(tag) == gameObject.GetTag();
}

MonoBoolean Component_Get_Custom_PropActive(MonoObject* self)
{
    // Asks the component itself, so one without a game object still gets an answer here, whereas
    // the setter below raises for it.
    return Receiver(self).IsActive();
}

void Component_Set_Custom_PropActive(MonoObject* self, MonoBoolean value)
{
    SetGameObjectActiveFromScript(ComponentGameObjectOrThrow(self), value != 0);
}

// The runtime binds by text, so each name has to match the managed namespace, class and method
// exactly, with get_ or set_ in front for properties. The function's parameters must also follow
// the managed signature, with self first for these instance methods.
const ScriptingInternalCall kComponentInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Component::get_gameObject", &Component_Get_Custom_PropGameObject),
    MakeScriptingInternalCall("TovakEngine.Component::get_transform", &Component_Get_Custom_PropTransform),
    MakeScriptingInternalCall("TovakEngine.Component::get_rigidbody", &Component_Get_Custom_Shortcut<54, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_camera", &Component_Get_Custom_Shortcut<20, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_light", &Component_Get_Custom_Shortcut<108, true>),
    MakeScriptingInternalCall("TovakEngine.Component::get_animation", &Component_Get_Custom_Shortcut<111, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_constantForce", &Component_Get_Custom_Shortcut<75, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_renderer", &Component_Get_Custom_Shortcut<25, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_audio", &Component_Get_Custom_Shortcut<82, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_guiText", &Component_Get_Custom_Shortcut<132, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_networkView", &Component_Get_Custom_Shortcut<148, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_guiElement", &Component_Get_Custom_Shortcut<133, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_guiTexture", &Component_Get_Custom_Shortcut<131, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_collider", &Component_Get_Custom_Shortcut<56, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_hingeJoint", &Component_Get_Custom_Shortcut<59, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_particleEmitter",
                              &Component_Get_Custom_Shortcut<88, false>),
    MakeScriptingInternalCall("TovakEngine.Component::get_particleSystem",
                              &Component_Get_Custom_Shortcut<198, false>),
    MakeScriptingInternalCall("TovakEngine.Component::GetComponent", &Component_CUSTOM_GetComponent),
    MakeScriptingInternalCall("TovakEngine.Component::GetComponents", &Component_CUSTOM_GetComponents),
    MakeScriptingInternalCall("TovakEngine.Component::GetComponentsWithCorrectReturnType",
                              &Component_CUSTOM_GetComponentsWithCorrectReturnType),
    MakeScriptingInternalCall("TovakEngine.Component::SendMessage", &Component_CUSTOM_SendMessage),
    MakeScriptingInternalCall("TovakEngine.Component::SendMessageUpwards", &Component_CUSTOM_SendMessageUpwards),
    MakeScriptingInternalCall("TovakEngine.Component::BroadcastMessage", &Component_CUSTOM_BroadcastMessage),
    MakeScriptingInternalCall("TovakEngine.Component::get_tag", &Component_Get_Custom_PropTag),
    MakeScriptingInternalCall("TovakEngine.Component::set_tag", &Component_Set_Custom_PropTag),
    MakeScriptingInternalCall("TovakEngine.Component::CompareTag", &Component_CUSTOM_CompareTag),
    MakeScriptingInternalCall("TovakEngine.Component::get_active", &Component_Get_Custom_PropActive),
    MakeScriptingInternalCall("TovakEngine.Component::set_active", &Component_Set_Custom_PropActive),
};
// Fifteen shortcut rows and thirteen others make 28. Change the number together with the table, or
// the build stops here.
static_assert(std::size(kComponentInternalCalls) == 28);
} // namespace

std::span<const ScriptingInternalCall> GetComponentInternalCalls()
{
    // The span looks into a static table, so it stays valid for the whole run and the caller frees
    // nothing.
    return kComponentInternalCalls;
}

void RegisterComponentInternalCalls()
{
    AddScriptingInternalCalls(kComponentInternalCalls);
}
