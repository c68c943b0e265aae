/*
 * Connects preloading threads to the Mono domain through one shared host object, which install and
 * uninstall put in place or remove.
 */
#include "Runtime/Mono/MonoPreloadManagerHost.h"

#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include <mono/metadata/appdomain.h>

void* MonoPreloadManagerHost::GetCurrentScriptDomain()
{
    return mono_domain_get();
}

void* MonoPreloadManagerHost::AttachThreadToScriptDomain(void* domain)
{
    if (domain == nullptr)
        return nullptr;
    return AttachCurrentThreadToScripting(static_cast<MonoDomain*>(domain));
}

void MonoPreloadManagerHost::DetachThreadFromScriptDomain(void* thread)
{
    // Attaching to a null domain yields a null thread, so there is nothing to undo.
    if (thread != nullptr)
        DetachCurrentThreadFromScripting();
}

namespace
{
MonoPreloadManagerHost& TheHost()
{
    static MonoPreloadManagerHost host;
    return host;
}
} // namespace

void InstallMonoPreloadManagerHost()
{
    SetPreloadManagerHost(&TheHost());
}

void UninstallMonoPreloadManagerHost()
{
    // Leaves a host installed by someone else in place.
    if (&GetPreloadManagerHost() == &TheHost())
        SetPreloadManagerHost(nullptr);
}
