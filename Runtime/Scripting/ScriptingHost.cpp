#include "Runtime/Scripting/ScriptingHost.h"

namespace
{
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
ScriptingHost* s_Host = &s_InertHost;
} // namespace

ScriptingHost& GetScriptingHost()
{
    return *s_Host;
}

void SetScriptingHost(ScriptingHost* host)
{
    s_Host = host != nullptr ? host : &s_InertHost;
}
