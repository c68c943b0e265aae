/*
 * Carries out the engine's scripting requests on the embedded Mono runtime. Most methods turn an
 * opaque scripting pointer into its Mono type, call the runtime, the script cache or a class
 * helper, and convert the answer back. Calls about script components first cast the component to
 * MonoBehaviour and do nothing, or answer null or false, when it isn't one. The host keeps no
 * state of its own, and the engine reaches it once InstallMonoScriptingHost has published the
 * single instance.
 */
#include "Runtime/Scripting/MonoScriptingHost.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
constexpr int kMonoBehaviourClassID = 114;
constexpr uint32_t kInterfaceClassFlag = 0x20;
} // namespace

ScriptingGCHandle MonoScriptingHost::CreatePinnedHandle(ScriptingObjectPtr object)
{
    // The 1 asks for pinning: the object neither moves nor is collected until the handle is freed.
    // Handle 0 stands for "none" throughout these four functions.
    return object != nullptr ? mono_gchandle_new(ToMonoObject(object), 1) : 0;
}

ScriptingGCHandle MonoScriptingHost::CreateWeakHandle(ScriptingObjectPtr object)
{
    // A weak handle doesn't keep its object alive. The 0 turns resurrection tracking off, so the
    // target reads as null once the collector finds the object dead, even if a finalizer is still
    // to run.
    return object != nullptr ? mono_gchandle_new_weakref(ToMonoObject(object), 0) : 0;
}

ScriptingObjectPtr MonoScriptingHost::GetHandleTarget(ScriptingGCHandle handle)
{
    // Null therefore has two meanings: no handle, or a weak handle whose object has been
    // collected.
    return handle != 0 ? ToScriptingObject(mono_gchandle_get_target(handle)) : nullptr;
}

void MonoScriptingHost::FreeHandle(ScriptingGCHandle handle)
{
    // The runtime may give a freed handle's number out again, so the caller must drop its copy
    // after this call.
    if (handle != 0)
        mono_gchandle_free(handle);
}

void MonoScriptingHost::SetCachedPtr(ScriptingObjectPtr wrapper, Object* object)
{
    SetScriptingWrapperCachedPtr(ToMonoObject(wrapper), object);
}

ScriptingObjectPtr MonoScriptingHost::GetOrCreateScriptingWrapper(Object& object)
{
    // Reusing the existing wrapper keeps managed reference comparisons meaningful, since two
    // wrappers for one object would compare as different.
    if (ScriptingObjectPtr existing = object.GetScriptingWrapper())
        return existing;
    // A behaviour's wrapper is its script instance, which only the behaviour creates.
    if (object.GetClassID() == kMonoBehaviourClassID)
        return nullptr;
    MonoObject* wrapper = NewScriptingObjectForClassID(object.GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    // Callers get what the binding returns, not the fresh object, so use that result if this code
    // is extended.
    return ToScriptingObject(BindScriptingWrapper(wrapper, object));
}

std::string MonoScriptingHost::ScriptingStringToStdString(ScriptingStringPtr string)
{
    return ScriptingStringToUTF8(ToMonoString(string));
}

ScriptingClassPtr MonoScriptingHost::GetClassOfSystemType(ScriptingTypePtr type)
{
    return ToScriptingClass(ScriptingTypeToClass(reinterpret_cast<MonoReflectionType*>(type)));
}

bool MonoScriptingHost::IsNativeEngineClass(ScriptingClassPtr klass)
{
    return IsNativeBackedEngineClass(ToMonoClass(klass));
}

std::string MonoScriptingHost::GetScriptingClassName(ScriptingClassPtr klass)
{
    return GetClassNameString(ToMonoClass(klass));
}

MonoScript* MonoScriptingHost::FindMonoScriptByClass(ScriptingClassPtr klass)
{
    return MonoScriptCache::FindByClass(ToMonoClass(klass));
}

MonoScript* MonoScriptingHost::CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    return CreateMonoScriptFromClass(ToMonoClass(klass));
}

MonoScript* MonoScriptingHost::FindMonoScriptByName(const std::string& name)
{
    return MonoScriptCache::FindByClassName(name);
}

ScriptingClassPtr MonoScriptingHost::GetCommonClass(int classID)
{
    return ToScriptingClass(GetScriptingClassForClassID(classID));
}

std::string MonoScriptingHost::GetScriptingClassNamespace(ScriptingClassPtr klass)
{
    return GetClassNamespaceString(ToMonoClass(klass));
}

bool MonoScriptingHost::IsGenericClass(ScriptingClassPtr klass)
{
    MonoClass* monoClass = ToMonoClass(klass);
    if (monoClass == nullptr)
        return false;
    // The name test is needed beside the kind, because an open definition such as List`1 reports
    // itself as an ordinary class or value type and not as GENERICINST.
    const int kind = mono_type_get_type(mono_class_get_type(monoClass));
    // A definition carries its parameters in the name ("List`1"); an instance is GENERICINST.
    return kind == MONO_TYPE_GENERICINST || std::string(mono_class_get_name(monoClass)).find('`') != std::string::npos;
}

bool MonoScriptingHost::IsInterfaceClass(ScriptingClassPtr klass)
{
    // A C# interface has both the interface and the abstract bit, 0x20 | 0x80 = 0xA0; masking with
    // 0x20 leaves a non-zero value, while an abstract class with only 0x80 gives 0.
    return klass != nullptr && (mono_class_get_flags(ToMonoClass(klass)) & kInterfaceClassFlag) != 0;
}

bool MonoScriptingHost::IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // The 1 makes the runtime consider interfaces too, so a class also counts as a subclass of an
    // interface it implements.
    return klass != nullptr && base != nullptr && mono_class_is_subclass_of(ToMonoClass(klass), ToMonoClass(base), 1);
}

bool MonoScriptingHost::GetRequiredComponents(ScriptingClassPtr scriptClass, std::vector<ScriptingTypePtr>& types)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoMethod* helper = manager != nullptr ? manager->GetCommonClasses().getRequiredComponents : nullptr;
    if (helper == nullptr || scriptClass == nullptr)
        return false;
    // The helper expects a System.Type, so the class is first turned into its reflection object in
    // the current domain.
    MonoReflectionType* type = mono_type_get_object(mono_domain_get(), mono_class_get_type(ToMonoClass(scriptClass)));
    void* arguments[] = {type};
    MonoObject* exception = nullptr;
    // The null target means the helper is called as a static method. Passing the exception slot
    // hands a managed exception back here, where it becomes a plain false.
    MonoObject* result = mono_runtime_invoke(helper, nullptr, arguments, &exception);
    if (exception != nullptr || result == nullptr)
        return false;
    MonoArray* array = reinterpret_cast<MonoArray*>(result);
    // An empty array still returns true, which separates "requires nothing" from a failed query.
    for (uintptr_t i = 0; i < mono_array_length(array); ++i)
        types.push_back(reinterpret_cast<ScriptingTypePtr>(mono_array_get(array, MonoObject*, i)));
    return true;
}

int MonoScriptingHost::GetScriptStatus(MonoScript* script)
{
    // The script's own type number is passed through unmapped, so the values of
    // MonoScript::ScriptType must stay in step with the status values callers compare against.
    return script != nullptr ? script->GetScriptType() : kScriptNotCompiled;
}

bool MonoScriptingHost::IsEditorScript(MonoScript* script)
{
    return script != nullptr && script->IsEditorScript();
}

ScriptingClassPtr MonoScriptingHost::GetScriptClass(MonoScript* script)
{
    return script != nullptr ? ToScriptingClass(script->GetClass()) : nullptr;
}

std::string MonoScriptingHost::GetScriptName(MonoScript* script)
{
    return script != nullptr ? std::string(script->GetName()) : std::string();
}

// Script components are the real behaviours here; a stand-in of class 114 answers as none.
MonoScript* MonoScriptingHost::GetScript(Tovak::Component& behaviour)
{
    MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&behaviour);
    return script != nullptr ? script->GetScript() : nullptr;
}

void MonoScriptingHost::SetScript(Tovak::Component& behaviour, MonoScript* script)
{
    // A component that isn't a real behaviour is skipped silently, so the caller gets no sign that
    // the script was not set.
    if (MonoBehaviour* target = dynamic_cast<MonoBehaviour*>(&behaviour))
        target->SetScript(script);
}

bool MonoScriptingHost::IsDestroying(Tovak::Component& behaviour)
{
    MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&behaviour);
    return script != nullptr && script->IsDestroying();
}

void MonoScriptingHost::HandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data)
{
    // The pointer cast also yields null for a null receiver, so such a message is dropped here.
    if (dynamic_cast<MonoBehaviour*>(receiver) != nullptr)
        MonoBehaviourHandleMessage(receiver, messageID, data);
}

bool MonoScriptingHost::WillHandleMessageFromEngine(Tovak::Component* receiver, int messageID)
{
    if (dynamic_cast<MonoBehaviour*>(receiver) == nullptr)
        return false;
    // The question is asked before any message exists, so a default-built payload is passed along.
    MessageData none;
    return MonoBehaviourCanHandleMessage(receiver, messageID, none);
}

void InstallMonoScriptingHost()
{
    // Built on the first call and kept until the process ends, so the published pointer stays
    // valid. Calling again installs the same object.
    static MonoScriptingHost host;
    SetScriptingHost(&host);
}
