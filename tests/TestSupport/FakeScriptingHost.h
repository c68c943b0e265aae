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
    struct Wrapper
    {
        Object* cachedPtr = nullptr;
        bool alive = true;
    };

    FakeScriptingHost() { SetScriptingHost(this); }
    ~FakeScriptingHost() override { SetScriptingHost(nullptr); }

    ScriptingObjectPtr NewWrapper(Object* native)
    {
        m_Wrappers.push_back(std::make_unique<Wrapper>());
        m_Wrappers.back()->cachedPtr = native;
        return reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
    }
    static Wrapper& Of(ScriptingObjectPtr wrapper) { return *reinterpret_cast<Wrapper*>(wrapper); }

    ScriptingGCHandle CreatePinnedHandle(ScriptingObjectPtr object) override { return NewHandle(object, false); }
    ScriptingGCHandle CreateWeakHandle(ScriptingObjectPtr object) override { return NewHandle(object, true); }
    ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) override
    {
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
            for (const auto& [handle, entry] : m_Handles)
                strong |= !entry.weak && entry.target == reinterpret_cast<ScriptingObjectPtr>(wrapper.get());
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
    };
    ScriptingClassPtr NewClass(const std::string& name, bool nativeEngineClass)
    {
        m_Classes.push_back(std::make_unique<Class>(Class{name, nativeEngineClass}));
        return reinterpret_cast<ScriptingClassPtr>(m_Classes.back().get());
    }
    // A type object standing for the class (null: a type without class).
    ScriptingTypePtr NewType(ScriptingClassPtr klass)
    {
        m_Types.push_back(std::make_unique<ScriptingClassPtr>(klass));
        return reinterpret_cast<ScriptingTypePtr>(m_Types.back().get());
    }

    ScriptingObjectPtr GetOrCreateScriptingWrapper(Object& object) override
    {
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
        auto found = scripts.find(klass);
        return found != scripts.end() ? found->second : nullptr;
    }
    MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass) override
    {
        createdScriptsFor.push_back(klass);
        if (createdScript != nullptr)
            scripts[klass] = createdScript;
        return createdScript;
    }
    void HandleMessageFromEngine(Tovak::Component* receiver, int messageID, MessageData& data) override
    {
        handledMessages.push_back({receiver, messageID, data.type});
    }
    bool WillHandleMessageFromEngine(Tovak::Component*, int messageID) override
    {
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

    size_t HandleCount() const { return m_Handles.size(); }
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
        const ScriptingGCHandle handle = m_NextHandle++;
        m_Handles[handle] = {object, weak};
        return handle;
    }

    std::vector<std::unique_ptr<Wrapper>> m_Wrappers;
    std::vector<std::unique_ptr<std::string>> m_Strings;
    std::vector<std::unique_ptr<Class>> m_Classes;
    std::vector<std::unique_ptr<ScriptingClassPtr>> m_Types;
    std::map<ScriptingGCHandle, Entry> m_Handles;
    ScriptingGCHandle m_NextHandle = 1;
};
