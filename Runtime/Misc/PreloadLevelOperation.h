#pragma once

#include "Runtime/Misc/PreloadManagerOperation.h"

#include <string>
#include <vector>

class AssetBundle;

// Reads a level (its shared assets, then the scene file) or an asset bundle asset's preload
// slice on the loading thread; a level is then made current on the main thread.
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    enum Mode
    {
        kLoadLevel = 0,
        kLoadLevelAdditive = 1,
        kLoadMainData = 2,
        kLoadAssets = 3,
    };

    PreloadLevelOperation(const std::string& levelPath, const std::string& assetPath, int levelIndex, int mode,
                          bool mustCompleteNextFrame);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    std::vector<int>& GetPreloadInstanceIDs() { return m_PreloadInstanceIDs; }
    const std::vector<int>& GetLevelManagerInstanceIDs() const { return m_LevelManagerInstanceIDs; }
    const std::vector<int>& GetSceneInstanceIDs() const { return m_SceneInstanceIDs; }
    int GetMode() const { return m_Mode; }
    // A file the level needs exists but could not be read; the level was not loaded.
    bool HasFailed() const { return !m_FailedPath.empty(); }

private:
    std::vector<int> m_PreloadInstanceIDs;
    int m_LevelIndex;
    std::string m_LevelPath;
    std::string m_AssetPath;
    int m_Mode;
    bool m_MustCompleteNextFrame;
    std::vector<int> m_LevelManagerInstanceIDs;
    std::vector<int> m_SceneInstanceIDs;
    std::string m_FailedPath;
};

// The bundle's asset of that name (empty: its main asset) with its preload slice read on the
// loading thread; an operation that is already done, and not queued, when there is nothing to
// read. The caller holds the returned reference.
PreloadManagerOperation* LoadAssetAsync(AssetBundle& bundle, const std::string& name);
// The same slice, loaded at once on the calling thread.
void PreloadAssetSync(AssetBundle& bundle, const std::string& name);
