#pragma once

#include "Runtime/Scripting/ScriptingHost.h"

#include <map>
#include <memory>
#include <vector>

// Stand-in for the scripting runtime: managed wrappers are plain records, handles a table, and
// Collect() plays the garbage collector (wrappers reachable only through weak handles die).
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
    std::map<ScriptingGCHandle, Entry> m_Handles;
    ScriptingGCHandle m_NextHandle = 1;
};
