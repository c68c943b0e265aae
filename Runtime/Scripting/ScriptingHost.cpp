/*
 * Holds the one current scripting host and routes the engine's free functions to it. The pointer
 * starts on an inert host and returns to it when null is installed, so callers can use the result
 * of GetScriptingHost without a check. The virtual bodies of the base class give empty answers,
 * which lets a host override just the services it supports. The free functions that take a managed
 * pointer or an object answer null themselves and pass the rest on; the two message functions
 * forward their receiver as it is.
 */
#include "Runtime/Scripting/ScriptingHost.h"

#include "Runtime/BaseClasses/Object.h"

namespace
{
// Fills in just the pure virtuals; the other services come from the base class defaults. Handle 0
// means none, so a caller that tests its handle sees that nothing was pinned or tracked.
class InertScriptingHost final : public ScriptingHost
{
public:
    ScriptingGCHandle CreatePinnedHandle(ScriptingObjectPtr) override { return 0; }
    ScriptingGCHandle CreateWeakHandle(ScriptingObjectPtr) override { return 0; }
    ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle) override { return nullptr; }
    void FreeHandle(ScriptingGCHandle) override {}
    void SetCachedPtr(ScriptingObjectPtr, Object*) override {}
};

InertScriptingHost s_InertHost;
// Initialised with the address of a static object, a constant, so it is already set when
// constructors of other static objects run.
ScriptingHost* s_Host = &s_InertHost;
} // namespace

// Hands back the wrapper the object already has and creates none; creation is up to an overriding
// host.
ScriptingObjectPtr ScriptingHost::GetOrCreateScriptingWrapper(Object& object)
{
    return object.GetScriptingWrapper();
}

std::string ScriptingHost::ScriptingStringToStdString(ScriptingStringPtr)
{
    return std::string();
}

ScriptingClassPtr ScriptingHost::GetClassOfSystemType(ScriptingTypePtr)
{
    return nullptr;
}

bool ScriptingHost::IsNativeEngineClass(ScriptingClassPtr)
{
    return false;
}

std::string ScriptingHost::GetScriptingClassName(ScriptingClassPtr)
{
    return std::string();
}

MonoScript* ScriptingHost::FindMonoScriptByClass(ScriptingClassPtr)
{
    return nullptr;
}

MonoScript* ScriptingHost::CreateMonoScriptForClass(ScriptingClassPtr)
{
    return nullptr;
}

MonoScript* ScriptingHost::FindMonoScriptByName(const std::string&)
{
    return nullptr;
}

ScriptingClassPtr ScriptingHost::GetCommonClass(int)
{
    return nullptr;
}

std::string ScriptingHost::GetScriptingClassNamespace(ScriptingClassPtr)
{
    return std::string();
}

bool ScriptingHost::IsGenericClass(ScriptingClassPtr)
{
    return false;
}

bool ScriptingHost::IsInterfaceClass(ScriptingClassPtr)
{
    return false;
}

// Without class metadata only identity can be proved: a class matches itself, while a derived
// class tested against its base, or against an interface, gives false here. Two nulls do not count
// as a match.
bool ScriptingHost::IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && klass == base;
}

// The list is left as the caller passed it, so false has to be read as no answer.
bool ScriptingHost::GetRequiredComponents(ScriptingClassPtr, std::vector<ScriptingTypePtr>&)
{
    return false;
}

int ScriptingHost::GetScriptStatus(MonoScript*)
{
    return kScriptUsable;
}

bool ScriptingHost::IsEditorScript(MonoScript*)
{
    return false;
}

ScriptingClassPtr ScriptingHost::GetScriptClass(MonoScript*)
{
    return nullptr;
}

std::string ScriptingHost::GetScriptName(MonoScript*)
{
    return std::string();
}

MonoScript* ScriptingHost::GetScript(Tovak::Component&)
{
    return nullptr;
}

void ScriptingHost::SetScript(Tovak::Component&, MonoScript*)
{
}

bool ScriptingHost::IsDestroying(Tovak::Component&)
{
    return false;
}

void ScriptingHost::HandleMessageFromEngine(Tovak::Component*, int, MessageData&)
{
}

bool ScriptingHost::WillHandleMessageFromEngine(Tovak::Component*, int)
{
    return false;
}

ScriptingHost& GetScriptingHost()
{
    return *s_Host;
}

// The host is borrowed, not owned: it must stay alive until another host or null is set.
void SetScriptingHost(ScriptingHost* host)
{
    s_Host = host != nullptr ? host : &s_InertHost;
}

// The null test has to come first because the host's method takes a reference.
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    return object != nullptr ? GetScriptingHost().GetOrCreateScriptingWrapper(*object) : nullptr;
}

std::string ScriptingStringToStdString(ScriptingStringPtr string)
{
    return string != nullptr ? GetScriptingHost().ScriptingStringToStdString(string) : std::string();
}

ScriptingClassPtr GetClassOfSystemType(ScriptingTypePtr type)
{
    return type != nullptr ? GetScriptingHost().GetClassOfSystemType(type) : nullptr;
}

bool IsNativeEngineClass(ScriptingClassPtr klass)
{
    return klass != nullptr && GetScriptingHost().IsNativeEngineClass(klass);
}

std::string GetScriptingClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetScriptingHost().GetScriptingClassName(klass) : std::string();
}

MonoScript* FindMonoScriptByClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetScriptingHost().FindMonoScriptByClass(klass) : nullptr;
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetScriptingHost().CreateMonoScriptForClass(klass) : nullptr;
}

void ScriptingHandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data)
{
    GetScriptingHost().HandleMessageFromEngine(receiver, messageID, data);
}

// The message data is not forwarded, so a host can decide by receiver and message ID only.
bool ScriptingWillHandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData&)
{
    return GetScriptingHost().WillHandleMessageFromEngine(receiver, messageID);
}
