/*
 * Declares the Mono side of the engine's scripting interface. Its signatures use only opaque
 * scripting pointers and engine types, so callers work through ScriptingHost and need no runtime
 * headers. The class has no data members, which lets one shared instance serve every caller.
 */
#pragma once

#include "Runtime/Scripting/ScriptingHost.h"

// The scripting host backed by the embedded runtime: handles are the runtime's GC handles,
// wrappers its objects, classes its metadata. Installed once the runtime is up.
class MonoScriptingHost : public ScriptingHost
{
public:
    // Each handle made here or by CreateWeakHandle belongs to the caller and goes back through
    // FreeHandle.
    ScriptingGCHandle CreatePinnedHandle(ScriptingObjectPtr object) override;
    ScriptingGCHandle CreateWeakHandle(ScriptingObjectPtr object) override;
    ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) override;
    void FreeHandle(ScriptingGCHandle handle) override;
    void SetCachedPtr(ScriptingObjectPtr wrapper, Object* object) override;

    // Can return null, for instance for a behaviour that has no script instance yet, so check the
    // result.
    ScriptingObjectPtr GetOrCreateScriptingWrapper(Object& object) override;
    std::string ScriptingStringToStdString(ScriptingStringPtr string) override;
    ScriptingClassPtr GetClassOfSystemType(ScriptingTypePtr type) override;
    bool IsNativeEngineClass(ScriptingClassPtr klass) override;
    std::string GetScriptingClassName(ScriptingClassPtr klass) override;
    MonoScript* FindMonoScriptByClass(ScriptingClassPtr klass) override;
    // Makes and registers a new script on each call; ask FindMonoScriptByClass first to avoid a
    // second one for the same class.
    MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass) override;
    MonoScript* FindMonoScriptByName(const std::string& name) override;
    ScriptingClassPtr GetCommonClass(int classID) override;
    std::string GetScriptingClassNamespace(ScriptingClassPtr klass) override;
    bool IsGenericClass(ScriptingClassPtr klass) override;
    bool IsInterfaceClass(ScriptingClassPtr klass) override;
    bool IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    // Appends to types without clearing it, and leaves it unchanged when it returns false.
    bool GetRequiredComponents(ScriptingClassPtr scriptClass, std::vector<ScriptingTypePtr>& types) override;
    int GetScriptStatus(MonoScript* script) override;
    bool IsEditorScript(MonoScript* script) override;
    ScriptingClassPtr GetScriptClass(MonoScript* script) override;
    std::string GetScriptName(MonoScript* script) override;
    MonoScript* GetScript(Tovak::Component& behaviour) override;
    void SetScript(Tovak::Component& behaviour, MonoScript* script) override;
    bool IsDestroying(Tovak::Component& behaviour) override;
    void HandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data) override;
    bool WillHandleMessageFromEngine(Tovak::Component* receiver, int messageID) override;
};

// Installs the process's one runtime-backed host (start-up, and tests that run the runtime).
void InstallMonoScriptingHost();
