#pragma once

#include "Runtime/Misc/PreloadManagerHost.h"

// The preload host of a player that runs scripts: the loading thread attaches to the script
// domain, because reading a script asset looks up its class in the runtime. Everything else is
// the default host's.
class MonoPreloadManagerHost : public PreloadManagerHost
{
public:
    void* GetCurrentScriptDomain() override;
    void* AttachThreadToScriptDomain(void* domain) override;
    void DetachThreadFromScriptDomain(void* thread) override;
};

// Installs one for the process's script runtime; uninstalling restores the default host.
void InstallMonoPreloadManagerHost();
void UninstallMonoPreloadManagerHost();
