#pragma once

#include <string>
#include <vector>

// What the preload manager needs from outside serialization: the player's level steps, the
// unused-asset collection, texture uploads and the loading thread's attachment to the script
// runtime. Tests install recording doubles. Without one, the default answers: the player's level
// steps (PlayerLevelLoading.h), no textures to upload, the unused-asset collector
// (GarbageCollectSharedAssets.h) and no script runtime to attach to.
class PreloadManagerHost
{
public:
    virtual ~PreloadManagerHost() = default;

    virtual void UploadPendingTextures() {}
    virtual void PlayerLoadLevelFromThread(int levelIndex, const std::string& levelPath,
                                           const std::vector<int>& levelManagerIDs);
    virtual void PlayerLoadLevelAdditiveFromThread(const std::string& levelPath, const std::vector<int>& sceneIDs);
    virtual void PlayerLoadFirstLevelFromThread(const std::vector<int>& levelManagerIDs);
    virtual void UnloadUnusedAssetsImmediate(bool runManagedSteps);

    // The script domain of the calling thread (main thread), attach a thread to it, detach.
    virtual void* GetCurrentScriptDomain() { return nullptr; }
    virtual void* AttachThreadToScriptDomain(void* /*domain*/) { return nullptr; }
    virtual void DetachThreadFromScriptDomain(void* /*thread*/) {}
};

// Never null.
PreloadManagerHost& GetPreloadManagerHost();
// Null restores the default host.
void SetPreloadManagerHost(PreloadManagerHost* host);
