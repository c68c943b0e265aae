/*
 * Forwards the default host's level steps and asset collection to free functions, and keeps the
 * pointer to an installed host.
 */
#include "Runtime/Misc/PreloadManagerHost.h"

#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerLevelLoading.h"

namespace
{
PreloadManagerHost* s_Host = nullptr;
} // namespace

// The leading :: picks the free function; without it the method would call itself.
void PreloadManagerHost::PlayerLoadLevelFromThread(int levelIndex, const std::string& levelPath,
                                                   const std::vector<int>& levelManagerIDs)
{
    ::PlayerLoadLevelFromThread(levelIndex, levelPath, levelManagerIDs);
}

void PreloadManagerHost::PlayerLoadLevelAdditiveFromThread(const std::string& levelPath,
                                                           const std::vector<int>& sceneIDs)
{
    ::PlayerLoadLevelAdditiveFromThread(levelPath, sceneIDs);
}

void PreloadManagerHost::PlayerLoadFirstLevelFromThread(const std::vector<int>& levelManagerIDs)
{
    ::PlayerLoadFirstLevelFromThread(levelManagerIDs);
}

void PreloadManagerHost::UnloadUnusedAssetsImmediate(bool runManagedSteps)
{
    GarbageCollectSharedAssets(runManagedSteps);
}

PreloadManagerHost& GetPreloadManagerHost()
{
    static PreloadManagerHost inert;
    return s_Host != nullptr ? *s_Host : inert;
}

// The host is not owned. A running loading thread keeps the reference it got at its start, so the
// host must outlive that thread.
void SetPreloadManagerHost(PreloadManagerHost* host)
{
    s_Host = host;
}
