/*
 * Loads a level or a bundle's assets in two halves. Perform reads objects through the threaded
 * loading calls and collects instance IDs in members; IntegrateMainThread later hands those IDs to
 * the host's level step for the mode. Shared assets are integrated before the level's own objects
 * are read, and a damaged file stops the level in between. LoadAssetAsync queues an operation with
 * both paths empty, while PreloadAssetSync loads the same kind of slice without one.
 */
#include "Runtime/Misc/PreloadLevelOperation.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerHost.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
constexpr int kLevelGameManagerClassID = 3;
constexpr int kGlobalGameManagerClassID = 6;
constexpr int kLightmapSettingsClassID = 157;
// Reading a level fills the progress up to this value; the rest is added when the main-thread half
// finishes.
constexpr float kLevelReadProgress = 0.9f;

// The asset's entry, or null: the main asset for an empty name, else the first under the name.
const AssetInfo* FindAssetInfo(AssetBundle& bundle, const std::string& name)
{
    if (name.empty())
        return &bundle.GetMainAsset();
    AssetBundle::Range range = bundle.GetPathRange(name);
    if (range.first == range.second)
        return nullptr;
    return &range.first->second;
}

// Something to read: the asset is not in memory and has a preload slice.
bool NeedsPreload(const AssetInfo* info)
{
    return info != nullptr && FindObjectByInstanceId(info->asset.GetInstanceID()) == nullptr && info->preloadSize != 0;
}
} // namespace

PreloadLevelOperation::PreloadLevelOperation(const std::string& levelPath, const std::string& assetPath, int levelIndex,
                                             int mode, bool mustCompleteNextFrame)
    : m_LevelIndex(levelIndex),
      m_LevelPath(levelPath),
      m_AssetPath(assetPath),
      m_Mode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

void PreloadLevelOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    if (!m_AssetPath.empty())
    {
        const int preloadID = manager.GetInstanceIDFromPathAndLocalID(m_AssetPath, 1);
        // An object already in memory is used as it is; only a missing one is read.
        Object* object = FindObjectByInstanceIdLocked(preloadID);
        if (object == nullptr)
            object = manager.LoadObjectThreaded(preloadID);
        // The class check guards the cast: if local ID 1 holds something else, the list stays
        // empty and the shared file is still read as a whole below.
        if (object != nullptr && object->GetClassID() == PreloadData::GetClassIDStatic())
            for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->GetAssets())
                m_PreloadInstanceIDs.push_back(asset.GetInstanceID());
    }

    std::vector<int> sceneLocalIDs;
    std::vector<int> managerPositions;
    if (!m_LevelPath.empty())
    {
        manager.Lock();
        if (SerializedFile* file = manager.GetSerializedFileOfPath(m_LevelPath))
        {
            std::vector<int> localIDs;
            file->GetAllFileIDs(localIDs);
            for (int localID : localIDs)
            {
                const int classID = file->GetClassID(localID);
                // Global managers are never taken from a level file, whatever the mode.
                if (Object::IsClassDerivedFrom(classID, kGlobalGameManagerClassID))
                    continue;
                if (Object::IsClassDerivedFrom(classID, kLevelGameManagerClassID))
                {
                    // An added level brings only its lightmaps; its other managers stay with the current level.
                    if (m_Mode == kLoadLevelAdditive && classID != kLightmapSettingsClassID)
                        continue;
                    // Stores the place in sceneLocalIDs, not the local ID, because the instance
                    // IDs come back by place. If file IDs 2, 5 and 7 remain and 2 and 7 are
                    // managers, the positions are 0 and 2.
                    managerPositions.push_back(static_cast<int>(sceneLocalIDs.size()));
                }
                sceneLocalIDs.push_back(localID);
            }
        }
        manager.Unlock();
    }

    LoadProgress progress(&GetProgressValue(), kLevelReadProgress,
                          static_cast<float>(sceneLocalIDs.size() + m_PreloadInstanceIDs.size()));
    manager.LoadObjectListThreaded(m_PreloadInstanceIDs.data(), static_cast<int>(m_PreloadInstanceIDs.size()),
                                   &progress);

    // Without a level there is no main-thread step to wait for: once the assets are integrated,
    // the operation finishes here.
    if (m_LevelPath.empty())
    {
        manager.AllowIntegrationAndWait(GetIntegrator());
        Finish(1.0f);
        return;
    }

    if (!m_AssetPath.empty())
    {
        std::vector<int> assetLocalIDs;
        std::vector<int> assetInstanceIDs;
        // Only the loading matters: both lists are local and dropped afterwards.
        manager.LoadWholeFileThreaded(m_AssetPath, assetLocalIDs, assetInstanceIDs, -1, false, &progress);
    }
    // A level whose files are damaged is not read at all: running it with its assets missing
    // would only fail later and less clearly.
    for (const std::string* path : {&m_AssetPath, &m_LevelPath})
        if (m_FailedPath.empty() && !path->empty() && manager.IsStreamRefused(*path))
            m_FailedPath = *path;
    // Needed on the failure path too, since assets read before the damage was noticed still wait
    // for integration.
    manager.AllowIntegrationAndWait(GetIntegrator());
    if (!m_FailedPath.empty())
    {
        // The operation is not finished here; IntegrateMainThread logs the error and finishes it.
        GetProgressValue().store(kLevelReadProgress, std::memory_order_release);
        return;
    }
    manager.LoadWholeFileThreaded(m_LevelPath, sceneLocalIDs, m_SceneInstanceIDs,
                                  static_cast<int>(sceneLocalIDs.size()), true, &progress);
    for (int position : managerPositions)
    {
        const size_t at = static_cast<size_t>(position);
        // A missing entry becomes 0, so the list keeps one ID per recorded manager position.
        m_LevelManagerInstanceIDs.push_back(at < m_SceneInstanceIDs.size() ? m_SceneInstanceIDs[at] : 0);
    }
    GetProgressValue().store(kLevelReadProgress, std::memory_order_release);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    PreloadManagerHost& host = GetPreloadManagerHost();
    // Textures go up before the mode's step, so they are uploaded by the time the level's objects
    // are brought in.
    host.UploadPendingTextures();
    if (!m_FailedPath.empty())
    {
        ErrorString(FormatString("The level '%s' could not be loaded because the file '%s' it needs is damaged.",
                                 m_LevelPath.c_str(), m_FailedPath.c_str())
                        .c_str());
        // Takes in whatever was already read. The host's level step is not called, so the current
        // level stays, and the operation still finishes so that nobody waits on it forever.
        GetPersistentManager().IntegrateAll();
        Finish(1.0f);
        return;
    }
    switch (m_Mode)
    {
    case kLoadLevel:
        host.PlayerLoadLevelFromThread(m_LevelIndex, m_LevelPath, m_LevelManagerInstanceIDs);
        break;
    case kLoadLevelAdditive:
        host.PlayerLoadLevelAdditiveFromThread(m_LevelPath, m_SceneInstanceIDs);
        break;
    case kLoadMainData:
        host.PlayerLoadFirstLevelFromThread(m_LevelManagerInstanceIDs);
        break;
    default:
        break;
    }
    Finish(1.0f);
}

PreloadManagerOperation* LoadAssetAsync(AssetBundle& bundle, const std::string& name)
{
    auto* operation = new PreloadLevelOperation(std::string(), std::string(), -1, PreloadLevelOperation::kLoadAssets,
                                                false);
    const AssetInfo* info = FindAssetInfo(bundle, name);
    // An unknown name, an asset already in memory and an empty slice all end here: the caller gets
    // a finished operation that was never queued.
    if (!NeedsPreload(info))
    {
        operation->Finish(1.0f);
        return operation;
    }
    const std::vector<PPtr<Object>>& table = bundle.GetPreloadTable();
    // An index of 10 with a size of 3 covers entries 10, 11 and 12; in a table of 12 entries, the
    // last is skipped.
    for (int i = info->preloadIndex; i < info->preloadIndex + info->preloadSize; ++i)
        if (i >= 0 && i < static_cast<int>(table.size()))
            operation->GetPreloadInstanceIDs().push_back(table[static_cast<size_t>(i)].GetInstanceID());
    // Queued only once the ID list is complete, as the loading thread may start on it right away.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void PreloadAssetSync(AssetBundle& bundle, const std::string& name)
{
    const AssetInfo* info = FindAssetInfo(bundle, name);
    if (!NeedsPreload(info))
        return;
    const std::vector<PPtr<Object>>& table = bundle.GetPreloadTable();
    // Each asset is resolved on the calling thread and the result ignored, because resolving it is
    // what loads it.
    for (int i = info->preloadIndex; i < info->preloadIndex + info->preloadSize; ++i)
        if (i >= 0 && i < static_cast<int>(table.size()))
            PPtrToAnyObject(table[static_cast<size_t>(i)].GetInstanceID());
}
