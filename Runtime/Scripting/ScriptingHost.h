#pragma once

#include <cstdint>
#include <string>

class Object;
class MonoScript;
struct MessageData;
namespace Tovak
{
class Component;
}

// A managed object of the scripting runtime; opaque to the engine core.
struct ScriptingObject;
using ScriptingObjectPtr = ScriptingObject*;
// A managed string.
struct ScriptingString;
using ScriptingStringPtr = ScriptingString*;
// A managed type object (what a script passes as a type).
struct ScriptingType;
using ScriptingTypePtr = ScriptingType*;
// A managed class of the runtime's metadata.
struct ScriptingClass;
using ScriptingClassPtr = ScriptingClass*;

// Garbage-collector handle of the scripting runtime; 0 is none.
using ScriptingGCHandle = uint32_t;

// What the engine core asks of the scripting host. The embedded runtime installs its
// implementation at start-up; tests install a double. Without one the calls do nothing, hand
// out no handles and find no managed classes or scripts.
class ScriptingHost
{
public:
    virtual ~ScriptingHost() = default;

    // A strong handle that also keeps the object from moving.
    virtual ScriptingGCHandle CreatePinnedHandle(ScriptingObjectPtr object) = 0;
    virtual ScriptingGCHandle CreateWeakHandle(ScriptingObjectPtr object) = 0;
    // The handle's object, or null once a weak handle's object was collected.
    virtual ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) = 0;
    virtual void FreeHandle(ScriptingGCHandle handle) = 0;

    // The native-object pointer a managed wrapper caches beside its instance ID.
    virtual void SetCachedPtr(ScriptingObjectPtr wrapper, Object* object) = 0;

    // The object's wrapper, created on first use and stored with Object::SetScriptingWrapper.
    virtual ScriptingObjectPtr GetOrCreateScriptingWrapper(Object& object);
    // Empty for a null string.
    virtual std::string ScriptingStringToStdString(ScriptingStringPtr string);
    // Null when the type stands for no class.
    virtual ScriptingClassPtr GetClassOfSystemType(ScriptingTypePtr type);
    // A class of the engine's managed API that is no script class: it stands for the native
    // class of the same name.
    virtual bool IsNativeEngineClass(ScriptingClassPtr klass);
    virtual std::string GetScriptingClassName(ScriptingClassPtr klass);
    // The loaded script of the class, or null (the scripting manager's script cache).
    virtual MonoScript* FindMonoScriptByClass(ScriptingClassPtr klass);
    // A new script object bound to the class, entered in the script cache and awakened.
    virtual MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);

    // The script components' fallback message handler and its per-instance check.
    virtual void HandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data);
    virtual bool WillHandleMessageFromEngine(Tovak::Component* receiver, int messageID);
};

// Never null: without an installed host an inert one answers.
ScriptingHost& GetScriptingHost();
// Null restores the inert host.
void SetScriptingHost(ScriptingHost* host);

// The host's services as the engine calls them.
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object);
std::string ScriptingStringToStdString(ScriptingStringPtr string);
ScriptingClassPtr GetClassOfSystemType(ScriptingTypePtr type);
bool IsNativeEngineClass(ScriptingClassPtr klass);
std::string GetScriptingClassName(ScriptingClassPtr klass);
MonoScript* FindMonoScriptByClass(ScriptingClassPtr klass);
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);

// Shaped as the message handler's fallback handler and per-instance check, for the script
// component class to register.
void ScriptingHandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data);
bool ScriptingWillHandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data);
