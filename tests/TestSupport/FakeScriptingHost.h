/*
 * Plays the scripting runtime for as long as it lives, registered as the process-wide host. Opaque
 * scripting pointers are really addresses of records owned here, which the New functions hand out
 * and the overrides cast back. Wrappers and handles form one part, with Collect deciding which
 * wrappers die. The rest answers questions about classes, types and scripts from those records or
 * from public maps the test fills, and logs selected calls for later checks.
 */
#pragma once

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingHost.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Stand-in for the scripting runtime: managed wrappers are plain records, handles a table, and
// Collect() plays the garbage collector (wrappers reachable only through weak handles die).
// Managed strings, classes and types are records the test makes; scripts are whatever pointers
// the test hands in.
class FakeScriptingHost : public ScriptingHost
{
public:
    // A dead wrapper stays allocated until the host goes, so a test can still inspect it through
    // its pointer.
    struct Wrapper
    {
        Object* cachedPtr = nullptr;
        bool alive = true;
    };

    FakeScriptingHost() { SetScriptingHost(this); }
    ~FakeScriptingHost() override { SetScriptingHost(nullptr); }

    ScriptingObjectPtr NewWrapper(Object* native)
    {
        // Records are held by unique_ptr so that their addresses, which serve as the scripting
        // pointers, stay valid when the vector grows.
        m_Wrappers.push_back(std::make_unique<Wrapper>());
        m_Wrappers.back()->cachedPtr = native;
        return reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
    }
    // The pointer must come from NewWrapper; it is cast without a check.
    static Wrapper& Of(ScriptingObjectPtr wrapper) { return *reinterpret_cast<Wrapper*>(wrapper); }

    // A pinned handle is a strong one: it keeps its wrapper alive through Collect.
    ScriptingGCHandle CreatePinnedHandle(ScriptingObjectPtr object) override { return NewHandle(object, false); }
    ScriptingGCHandle CreateWeakHandle(ScriptingObjectPtr object) override { return NewHandle(object, true); }
    ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) override
    {
        // A freed handle and one whose wrapper has died both give null. The dead wrapper's handle
        // still remains in the table.
        auto found = m_Handles.find(handle);
        if (found == m_Handles.end() || !Of(found->second.target).alive)
            return nullptr;
        return found->second.target;
    }
    void FreeHandle(ScriptingGCHandle handle) override { m_Handles.erase(handle); }
    void SetCachedPtr(ScriptingObjectPtr wrapper, Object* object) override { Of(wrapper).cachedPtr = object; }

    // Wrappers without a strong handle die.
    void Collect()
    {
        for (auto& wrapper : m_Wrappers)
        {
            bool strong = false;
            // One handle that is not weak is enough. A wrapper with a weak and a pinned handle
            // survives, and dies in the next Collect after the pinned one is freed.
            for (const auto& [handle, entry] : m_Handles)
                strong |= !entry.weak && entry.target == reinterpret_cast<ScriptingObjectPtr>(wrapper.get());
            // Only the flag changes: cachedPtr keeps its value, and Collect does not revive a
            // wrapper that is given a strong handle later.
            if (!strong)
                wrapper->alive = false;
        }
    }

    ScriptingStringPtr NewString(const std::string& text)
    {
        m_Strings.push_back(std::make_unique<std::string>(text));
        return reinterpret_cast<ScriptingStringPtr>(m_Strings.back().get());
    }
    struct Class
    {
        std::string name;
        bool nativeEngineClass;
        std::string nameSpace;
        // Forms the chain that IsSubclassOrSame walks, so it must end in null.
        ScriptingClassPtr base = nullptr;
        bool generic = false;
        bool interface = false;
    };
    // Gives write access, which is how a test sets the namespace, base, generic and interface
    // values that NewClass leaves at their defaults.
    static Class& ClassOf(ScriptingClassPtr klass) { return *reinterpret_cast<Class*>(klass); }
    // A script asset: its name, status, editor flag and class.
    struct Script
    {
        std::string name;
        int status = 0;
        bool editor = false;
        ScriptingClassPtr klass = nullptr;
    };
    // The script can be found by name at once, but by class only after it is entered in scripts.
    MonoScript* NewScript(const std::string& name, ScriptingClassPtr klass, int status = 0)
    {
        m_Scripts.push_back(std::make_unique<Script>(Script{name, status, false, klass}));
        return reinterpret_cast<MonoScript*>(m_Scripts.back().get());
    }
    static Script& ScriptOf(MonoScript* script) { return *reinterpret_cast<Script*>(script); }
    ScriptingClassPtr NewClass(const std::string& name, bool nativeEngineClass)
    {
        m_Classes.push_back(std::make_unique<Class>(Class{name, nativeEngineClass, std::string(), nullptr, false, false}));
        return reinterpret_cast<ScriptingClassPtr>(m_Classes.back().get());
    }
    // A type object standing for the class (null: a type without class).
    ScriptingTypePtr NewType(ScriptingClassPtr klass)
    {
        // The type is a cell holding the class pointer, which GetClassOfSystemType reads back; a
        // null class therefore comes back as null.
        m_Types.push_back(std::make_unique<ScriptingClassPtr>(klass));
        return reinterpret_cast<ScriptingTypePtr>(m_Types.back().get());
    }

    ScriptingObjectPtr GetOrCreateScriptingWrapper(Object& object) override
    {
        // Reuses the wrapper the object already reports, so repeated calls give the same one and
        // leave the wrapper list unchanged.
        if (ScriptingObjectPtr existing = object.GetScriptingWrapper())
            return existing;
        ScriptingObjectPtr wrapper = NewWrapper(&object);
        object.SetScriptingWrapper(wrapper);
        return wrapper;
    }
    std::string ScriptingStringToStdString(ScriptingStringPtr string) override
    {
        return *reinterpret_cast<std::string*>(string);
    }
    ScriptingClassPtr GetClassOfSystemType(ScriptingTypePtr type) override
    {
        return *reinterpret_cast<ScriptingClassPtr*>(type);
    }
    bool IsNativeEngineClass(ScriptingClassPtr klass) override
    {
        return reinterpret_cast<Class*>(klass)->nativeEngineClass;
    }
    std::string GetScriptingClassName(ScriptingClassPtr klass) override
    {
        return reinterpret_cast<Class*>(klass)->name;
    }
    MonoScript* FindMonoScriptByClass(ScriptingClassPtr klass) override
    {
        // Searches the public cache only, not the records made by NewScript.
        auto found = scripts.find(klass);
        return found != scripts.end() ? found->second : nullptr;
    }
    MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass) override
    {
        // The request is logged even when createdScript is null; in that case null is returned and
        // the cache stays as it was.
        createdScriptsFor.push_back(klass);
        if (createdScript != nullptr)
            scripts[klass] = createdScript;
        return createdScript;
    }
    MonoScript* FindMonoScriptByName(const std::string& name) override
    {
        // Searches in order of creation, so the first of two scripts with the same name wins.
        for (const auto& script : m_Scripts)
            if (script->name == name)
                return reinterpret_cast<MonoScript*>(script.get());
        return nullptr;
    }
    ScriptingClassPtr GetCommonClass(int classID) override
    {
        auto found = commonClasses.find(classID);
        return found != commonClasses.end() ? found->second : nullptr;
    }
    std::string GetScriptingClassNamespace(ScriptingClassPtr klass) override { return ClassOf(klass).nameSpace; }
    bool IsGenericClass(ScriptingClassPtr klass) override { return ClassOf(klass).generic; }
    bool IsInterfaceClass(ScriptingClassPtr klass) override { return ClassOf(klass).interface; }
    bool IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        // Starts at klass itself, so a class counts as its own subclass. With C based on B and B
        // on A, asking for A takes three steps. A null klass or base gives false.
        for (ScriptingClassPtr at = klass; at != nullptr; at = ClassOf(at).base)
            if (at == base)
                return true;
        return false;
    }
    bool GetRequiredComponents(ScriptingClassPtr scriptClass, std::vector<ScriptingTypePtr>& types) override
    {
        // Counts the queries that find nothing as well, so a test can tell whether an answer was
        // asked for again.
        ++requiredComponentQueries;
        auto found = requiredComponents.find(scriptClass);
        if (found == requiredComponents.end())
            return false;
        // Appends to types without clearing it. A class entered with an empty list still returns
        // true, unlike one without an entry.
        types.insert(types.end(), found->second.begin(), found->second.end());
        return true;
    }
    // These four read the record behind the pointer, so the script must come from NewScript. A
    // bare marker pointer will do only where scripts are stored, compared or returned.
    int GetScriptStatus(MonoScript* script) override { return ScriptOf(script).status; }
    bool IsEditorScript(MonoScript* script) override { return ScriptOf(script).editor; }
    ScriptingClassPtr GetScriptClass(MonoScript* script) override { return ScriptOf(script).klass; }
    std::string GetScriptName(MonoScript* script) override { return ScriptOf(script).name; }
    MonoScript* GetScript(Tovak::Component& behaviour) override
    {
        auto found = componentScripts.find(&behaviour);
        return found != componentScripts.end() ? found->second : nullptr;
    }
    void SetScript(Tovak::Component& behaviour, MonoScript* script) override
    {
        // Replaces an earlier script of the component. Entries a test writes into the map directly
        // do not show up in setScriptCalls.
        componentScripts[&behaviour] = script;
        setScriptCalls.push_back(&behaviour);
    }
    bool IsDestroying(Tovak::Component& behaviour) override { return destroying.count(&behaviour) != 0; }

    void HandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data) override
    {
        // Keeps just the type of the message data, so its payload cannot be checked afterwards.
        handledMessages.push_back({receiver, messageID, data.type});
    }
    bool WillHandleMessageFromEngine(Tovak::Component*, int messageID) override
    {
        // The receiver is ignored: a message ID in the set is accepted for all components.
        return scriptMethods.count(messageID) != 0;
    }

    // The script cache; CreateMonoScriptForClass answers createdScript and enters it.
    std::map<ScriptingClassPtr, MonoScript*> scripts;
    MonoScript* createdScript = nullptr;
    std::vector<ScriptingClassPtr> createdScriptsFor;
    struct HandledMessage
    {
        Tovak::Component* receiver;
        int messageID;
        int dataType;
    };
    std::vector<HandledMessage> handledMessages;
    // Message IDs the per-instance check answers true for.
    std::set<int> scriptMethods;
    // What the attribute helper answers per script class.
    std::map<ScriptingClassPtr, std::vector<ScriptingTypePtr>> requiredComponents;
    int requiredComponentQueries = 0;
    std::map<int, ScriptingClassPtr> commonClasses;
    // Script components: their scripts, SetScript calls, and those under OnDisable/OnDestroy.
    std::map<Tovak::Component*, MonoScript*> componentScripts;
    std::vector<Tovak::Component*> setScriptCalls;
    std::set<Tovak::Component*> destroying;

    // Counts handles not yet freed, including those whose wrappers have died, which makes leaked
    // handles visible.
    size_t HandleCount() const { return m_Handles.size(); }
    // A freed or unknown handle is neither weak nor pinned, so a false result here does not imply
    // a pinned handle.
    bool IsWeak(ScriptingGCHandle handle) const
    {
        auto found = m_Handles.find(handle);
        return found != m_Handles.end() && found->second.weak;
    }
    bool IsPinned(ScriptingGCHandle handle) const
    {
        auto found = m_Handles.find(handle);
        return found != m_Handles.end() && !found->second.weak;
    }

private:
    struct Entry
    {
        ScriptingObjectPtr target;
        bool weak;
    };

    ScriptingGCHandle NewHandle(ScriptingObjectPtr object, bool weak)
    {
        // Numbers start at 1 and go up without reusing freed ones, so a stale handle does not
        // reach a newer object.
        const ScriptingGCHandle handle = m_NextHandle++;
        m_Handles[handle] = {object, weak};
        return handle;
    }

    std::vector<std::unique_ptr<Wrapper>> m_Wrappers;
    std::vector<std::unique_ptr<std::string>> m_Strings;
    std::vector<std::unique_ptr<Class>> m_Classes;
    std::vector<std::unique_ptr<Script>> m_Scripts;
    std::vector<std::unique_ptr<ScriptingClassPtr>> m_Types;
    std::map<ScriptingGCHandle, Entry> m_Handles;
    ScriptingGCHandle m_NextHandle = 1;
};
