#pragma once

#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <string>
#include <vector>

class Object;
namespace Tovak
{
class GameObject;
class Component;
} // namespace Tovak

// The engine operations behind the Object, Component and GameObject internal calls. None of them
// raises a managed exception except ScriptingStringToTagID.

// Destroy and DestroyObject: behaviours stop at once for t <= 0, the object goes in the next
// delayed-call pass (t = 0 is already due). Outside play mode only an error is logged.
void DestroyObjectDelayed(int instanceID, float seconds);

// What FindAllObjectsOfType leaves out.
enum FindObjectsMode
{
    // Every loaded object but those hidden with the hide-flag bit of value 4.
    kFindAllObjects = 0,
    // As kFindAllObjects, without assets, inactive game objects and their components.
    kFindSceneObjects = 1,
    // Every loaded object.
    kFindEverything = 2,
};
// A managed array of the type in ascending instance-ID order; null (with the error logged) for a
// type that is no engine object type.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode);

// "null", or "name (class)" with the script's full class name for a script component.
std::string ObjectToString(Object* object);

// A null System.Type argument raises NullReferenceException "(null)"; bindings check it before
// their receiver.
MonoReflectionType* ScriptingTypeOrThrow(MonoReflectionType* type);

// The tag number of the name; an undefined tag raises TovakException "Tag: %s is not defined!".
int ScriptingStringToTagID(MonoString* tag);

// The game object's tag name; a tag without name raises TovakException "GameObject has undefined
// tag!".
MonoString* GetGameObjectTagString(Tovak::GameObject& gameObject);

// active = true / false from a script: prefab assets are refused with an error, true activates,
// false deactivates in the normal mode.
void SetGameObjectActiveFromScript(Tovak::GameObject& gameObject, bool active);
// The whole hierarchy; prefab assets are refused with an error.
void SetGameObjectActiveRecursivelyFromScript(Tovak::GameObject& gameObject, bool active);

// Shortcut properties: the first component deriving from the class, or of exactly the class.
Tovak::Component* QueryShortcutComponent(Tovak::GameObject& gameObject, int classID, bool exact);
MonoObject* GetShortcutComponentWrapper(Tovak::GameObject& gameObject, int classID, bool exact);

// Components by managed type: an engine type by the class ID of its registered name (derived
// classes included), any other type as a script class (the managed instance's class is the type,
// derives from it or implements it). Children depth first when recursive; an inactive game
// object's components only with includeInactive.
void FindComponentsOfScriptingClass(Tovak::GameObject& gameObject, MonoClass* klass, bool recursive,
                                    bool includeInactive, bool firstOnly, std::vector<Tovak::Component*>& out);
MonoObject* GetComponentOfScriptingType(Tovak::GameObject& gameObject, MonoReflectionType* type);
// Typed arrays have the type's class as element class, else Component.
MonoArray* GetComponentsOfScriptingType(Tovak::GameObject& gameObject, MonoReflectionType* type, bool typedArray,
                                        bool recursive, bool includeInactive);
// An engine component class name first, then a loaded script's class name.
MonoObject* GetComponentByClassName(Tovak::GameObject& gameObject, const std::string& name);

// Script messages: SendScriptMessageToGameObject, SendScriptMessageUpwards and
// BroadcastScriptMessage come with MonoBehaviour.

// Hooks of subsystems that are not built yet; without one the calls do nothing.
using CreatePrimitiveHook = Tovak::GameObject* (*)(int primitiveType);
void SetCreatePrimitiveHook(CreatePrimitiveHook hook);
// Values 0 to 4 reach the hook; anything else gives null.
Tovak::GameObject* CreatePrimitiveGameObject(int primitiveType);
using SampleAnimationHook = void (*)(Tovak::GameObject& gameObject, Object& clip, float time);
void SetSampleAnimationHook(SampleAnimationHook hook);
void SampleAnimationOnGameObject(Tovak::GameObject& gameObject, Object& clip, float time);
