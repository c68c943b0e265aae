/*
 * Binds native MonoBehaviour objects to managed script instances, starting from a managed class, a
 * System.Type or a class name. The entry points first resolve a MonoScript through the script
 * cache and then filter it by script kind and compiled class; only an accepted script reaches the
 * shared creation routine, whose set-up steps run in a fixed order. A constructor call from
 * managed code takes the same path but hands over its existing instance to be adopted. The
 * instance ID on the wrapper separates instances that are already bound from those made with plain
 * new.
 */
#include "Runtime/Scripting/ScriptableObjectCreation.h"

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
const char* const kSourceFile = TovakSourceFile(__FILE__);

void LogCreationError(const std::string& message)
{
    // __LINE__ expands here and not at the caller, so all creation errors carry the same line and
    // only the message text tells them apart.
    LogMessageString(message, 0, kSourceFile, __LINE__, kLogModeError);
}

void LogNoScript(const std::string& className)
{
    LogCreationError(FormatString("Instance of %s couldn't be created because there is no script with that name.",
                                  className.c_str()));
}

// A script-object script without a class failed to compile; any other kind is no script object.
MonoScript* AcceptScriptObjectScript(MonoScript& script, const std::string& className)
{
    if (script.GetScriptType() == MonoScript::kScriptTypeScriptableObject)
    {
        if (script.GetClass() != nullptr)
            return &script;
        LogCreationError(FormatString(
            "Instance of %s couldn't be created. All script needs to successfully compile first!", className.c_str()));
        return nullptr;
    }
    LogCreationError(FormatString(
        "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
        className.c_str()));
    return nullptr;
}

// Allocation, instance ID, script (adopting the instance when given), then reset, owner reset
// and the after-load step, which runs OnEnable and Awake of a script object.
MonoObject* CreateScriptObject(MonoScript& script, MonoObject* adopted)
{
    Object* object = CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    // Read before any script code can run: after AfterLoad the pointer may be stale and must not
    // be dereferenced to ask for the ID.
    const int instanceID = behaviour->GetInstanceID();
    behaviour->SetScript(&script, adopted);
    behaviour->ResetDefaults();
    behaviour->ResetForOwner();
    behaviour->AfterLoad(4);
    // Awake may have destroyed it.
    if (FindObjectByInstanceId(instanceID) != behaviour)
        return nullptr;
    // Reached only while the ID still maps to this very pointer; the test before it compares the
    // pointer's value without touching the object.
    return behaviour->GetInstance();
}
} // namespace

MonoScript* GetScriptableObjectScriptForClass(MonoClass* klass)
{
    if (klass == nullptr)
    {
        LogCreationError("Instance couldn't be created because type was null.");
        return nullptr;
    }
    const std::string className = GetClassNameString(klass);
    MonoScript* script = MonoScriptCache::FindByClass(klass);
    if (script == nullptr)
    {
        LogNoScript(className);
        return nullptr;
    }
    return AcceptScriptObjectScript(*script, className);
}

MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type)
{
    // A null type needs no check here, as it becomes a null class, which the script lookup logs
    // and answers with null.
    MonoScript* script = GetScriptableObjectScriptForClass(GetClassOfSystemType(type));
    return script != nullptr ? CreateScriptObject(*script, nullptr) : nullptr;
}

MonoObject* CreateScriptableObjectByName(const std::string& className)
{
    MonoScript* script = MonoScriptCache::FindByClassName(className);
    if (script == nullptr)
    {
        LogNoScript(className);
        return nullptr;
    }
    script = AcceptScriptObjectScript(*script, className);
    return script != nullptr ? CreateScriptObject(*script, nullptr) : nullptr;
}

void ConstructScriptableObjectFromManaged(MonoObject* instance)
{
    // Without the ID test, an instance being made by CreateScriptObject would get a second native
    // object and a misplaced warning when its constructor calls in here.
    if (instance == nullptr || GetScriptingWrapperInstanceID(instance) != 0)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    const std::string nameSpace = GetClassNamespaceString(klass);
    const std::string className = GetClassNameString(klass);
    // The dot appears only with a namespace: class Foo in Game reads "Game.Foo must be
    // instantiated", one without a namespace "Foo must be instantiated".
    LogMessageString(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method "
                                  "instead of new %s.",
                                  nameSpace.c_str(), nameSpace.empty() ? "" : ".", className.c_str(),
                                  className.c_str()),
                     0, kSourceFile, __LINE__, kLogModeWarning);
    // The result is dropped because the caller already holds the instance. When the script is
    // refused, the instance stays without a native side and the log has the reason.
    if (MonoScript* script = GetScriptableObjectScriptForClass(klass))
        CreateScriptObject(*script, instance);
}
