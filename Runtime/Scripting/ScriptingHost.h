#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    // The loaded script of that name, or null.
    virtual MonoScript* FindMonoScriptByName(const std::string& name);
    // The managed class that stands for an engine class ID, or null.
    virtual ScriptingClassPtr GetCommonClass(int classID);

    // Managed class metadata.
    virtual std::string GetScriptingClassNamespace(ScriptingClassPtr klass);
    // A generic definition or a generic instance.
    virtual bool IsGenericClass(ScriptingClassPtr klass);
    virtual bool IsInterfaceClass(ScriptingClassPtr klass);
    // klass is base or derives from it, interfaces included.
    virtual bool IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base);
    // The component types a script class asks for (the managed attribute helper's answer);
    // entries may be null. False when the helper gave nothing.
    virtual bool GetRequiredComponents(ScriptingClassPtr scriptClass, std::vector<ScriptingTypePtr>& types);

    // What a script asset tells about itself.
    virtual int GetScriptStatus(MonoScript* script);
    virtual bool IsEditorScript(MonoScript* script);
    // Null when the script has no usable class.
    virtual ScriptingClassPtr GetScriptClass(MonoScript* script);
    virtual std::string GetScriptName(MonoScript* script);

    // Script components (class 114).
    virtual MonoScript* GetScript(Tovak::Component& behaviour);
    // Stores the script (null for none) and, when it changed, makes the managed instance.
    virtual void SetScript(Tovak::Component& behaviour, MonoScript* script);
    // Set while the component's OnDisable and OnDestroy calls run.
    virtual bool IsDestroying(Tovak::Component& behaviour);

    // The script components' fallback message handler and its per-instance check.
    virtual void HandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data);
    virtual bool WillHandleMessageFromEngine(Tovak::Component* receiver, int messageID);
};

// Status values of a script asset.
enum ScriptStatus
{
    kScriptUsable = 0,
    kScriptNotCompiled = -1,
    kScriptFileNameMismatch = 4,
    kScriptAbstractOrInterface = 5,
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
