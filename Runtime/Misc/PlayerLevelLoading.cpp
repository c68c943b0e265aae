/*
 * Brings levels into the running player, either in place of the current one, on top of it, or as
 * the first. ResolveLevel turns a name or an index into file paths, BeginLoadingFirstLevel and
 * LoadFirstLevel start and finish level 0, and the functions ending in FromThread integrate what
 * has been read. A full load protects the kept objects, destroys the old level, rebuilds the
 * managers, awakens the new objects and then collects unused assets, in that order. The functions
 * share the hook table, the set of kept objects, the pending first-level operation and the loaded
 * level index.
 */
#include "Runtime/Misc/PlayerLevelLoading.h"

#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectCasts.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <set>
#include <utility>

namespace
{
constexpr int kDelayedCallsAfterLevelLoad = 16;
constexpr int kDeactivateForLevelLoad = 1;
constexpr int kHideFlagDontSave = 4;
constexpr int kLoadFirstLevelMode = 2;
constexpr int kAfterLoadAfterLevelLoad = 0;
constexpr double kWaitBrieflySeconds = 0.02;
constexpr int kLightmapSettingsClassID = 157;

// Entries may be null, in which case the step is skipped; Run and Reseed make that test for the
// simple ones.
LevelLoadingHooks s_Hooks;

void Run(void (*step)())
{
    if (step != nullptr)
        step();
}

void Reseed(void (*reseed)(uint32_t), uint32_t seed)
{
    if (reseed != nullptr)
        reseed(seed);
}

// The seeds are fixed, so the generators start from the same point after each full level load.
void ReseedRandomGenerators()
{
    Reseed(s_Hooks.reseedCloth, 1);
    Reseed(s_Hooks.reseedParticleAnimator, 2);
    Reseed(s_Hooks.reseedEllipsoidParticleEmitter, 3);
    Reseed(s_Hooks.reseedMeshParticleEmitter, 4);
    Reseed(s_Hooks.reseedParticleEmitter, 5);
}

// Holds instance IDs, not pointers. The ID of an object destroyed since may stay in the set, and
// ReferenceCollector drops it when it finds no object.
std::set<int>& KeptObjects()
{
    static std::set<int> kept;
    return kept;
}

// Level 0's read, begun ahead of LoadFirstLevel; the reference is held until it ends.
PreloadManagerOperation*& BegunFirstLevel()
{
    static PreloadManagerOperation* operation = nullptr;
    return operation;
}

// Stays -1 until the first level is begun; a later full load stores the index it is given, which
// is -1 for a streamed level resolved by ResolveLevel.
int& LoadedLevelIndex()
{
    static int index = -1;
    return index;
}

// Everything an object reaches through any persistent reference, itself included.
class ReferenceCollector : public GenerateIDFunctor
{
public:
    explicit ReferenceCollector(std::set<int>& collected) : m_Collected(collected) {}

    // Recurses through the transfer, inserting an ID before following its references so that
    // cycles end. If 10 refers to 20 and 20 back to 10, both are inserted, the second 10 is
    // refused, and the result is 10 and 20. An ID that yields no object is taken out again.
    int GenerateInstanceID(int instanceID, int) override
    {
        if (instanceID == 0 || !m_Collected.insert(instanceID).second)
            return instanceID;
        if (Object* object = PPtrToAnyObject(instanceID))
        {
            RemapTransfer transfer(*this, false, 0);
            object->TransferRemap(transfer);
        }
        else
        {
            m_Collected.erase(instanceID);
        }
        return instanceID;
    }

private:
    std::set<int>& m_Collected;
};

// Starts from the registered objects and from live objects created at run time, then adds what
// they refer to, so a survivor does not lose the material or mesh it uses.
std::set<int> CollectKeptObjectsAndReferences()
{
    std::set<int> collected;
    ReferenceCollector collector(collected);
    for (int instanceID : KeptObjects())
        collector.GenerateInstanceID(instanceID, 0);
    std::vector<int> live;
    Object::FindAllDerivedObjects(Object::GetClassIDStatic(), &live, true);
    for (int instanceID : live)
        if (IsRuntimeCreatedObject(instanceID))
            collector.GenerateInstanceID(instanceID, 0);
    return collected;
}

// Managers not derived from LevelGameManager outlast the level and keep their slots.
void DestroyLevelManagers()
{
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        GameManager* manager = context.m_Managers[slot];
        if (manager != nullptr && manager->IsDerivedFrom(LevelGameManager::GetClassIDStatic()))
            DestroySingleObject(manager);
    }
}

// Persistent objects and those with DontSave are spared, so PlayerLoadLevelFromThread has to put
// the flag on its survivors before it calls this.
void DestroyLevelObjects()
{
    Run(s_Hooks.flushCuller);
    std::vector<Object*> gameObjects;
    Object::FindAllDerivedObjectPointers(Tovak::GameObject::GetClassIDStatic(), &gameObjects, true);
    std::vector<int> doomed;
    for (Object* object : gameObjects)
        if (!object->IsPersistent() && (object->GetHideFlags() & kHideFlagDontSave) == 0)
            doomed.push_back(object->GetInstanceID());
    DestroyGameObjectsFromRoots(doomed, false);
    DestroyLevelManagers();
    if (GameManager* physics = GetManagerPtrFromContext(kPhysicsManager))
        physics->RecreateScene();
}

// The level's file is closed between extraction and awakening, as its objects no longer need it.
void IntegrateLoadedObjects(const std::string& levelPath)
{
    PersistentManager& manager = GetPersistentManager();
    AfterLoadQueue queue;
    manager.ExtractThreadedObjects(queue);
    // A file that was loaded explicitly stays open, since the level load is not its only user.
    if (!manager.IsPathExplicitlyLoaded(levelPath))
        manager.UnloadStream(levelPath);
    manager.AwakeExtractedObjects(queue);
}

void RunAfterLevelLoadHooks()
{
    if (GameManager* physics = GetManagerPtrFromContext(kPhysicsManager))
        physics->AfterLoad(kAfterLoadAfterLevelLoad);
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(kDelayedCallsAfterLevelLoad);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

// The manager context is rebuilt first, so that objects awakened by the next step find the new
// level's managers in it.
void FinishLevelLoad(const std::string& levelPath, const std::vector<int>& loadedObjectIDs)
{
    RebuildManagerContext(loadedObjectIDs);
    IntegrateLoadedObjects(levelPath);
    // Must wait until the new objects are integrated. Assets used by both the old and the new
    // level are then reached from the new one and stay loaded, instead of being dropped and read
    // again.
    GarbageCollectSharedAssets(true);
    Run(s_Hooks.clearTextMeshCache);
    Run(s_Hooks.releaseRenderTextures);
    if (IsGfxDevice())
        GetGfxDevice().InvalidateState();
    CollectManagedHeap();
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    if (hooks.updateParticleSystems)
        hooks.updateParticleSystems();
    if (hooks.updateParticleEmitters)
        hooks.updateParticleEmitters();
    if (hooks.updatePendingRenderers)
        hooks.updatePendingRenderers();
    RunAfterLevelLoadHooks();
}
// The additive level's renderers and terrains move past the scene's lightmaps, whose list then
// takes the loaded ones.
void AppendAdditiveLightmaps(Object& loaded, const std::vector<int>& sceneIDs)
{
    GameManager* scene = GetManagerPtrFromContext(kLightmapSettings);
    // The caller has already tested that the lightmapCount hook is set. With 3 lightmaps in the
    // scene the offset is 3, so a loaded object's index 0 becomes 3; with none, the loaded indices
    // already fit.
    const int offset = scene != nullptr ? s_Hooks.lightmapCount(*scene) : 0;
    if (offset > 0)
    {
        MessageData data = MessageData::Int(offset);
        for (int instanceID : sceneIDs)
        {
            Object* object = FindObjectByInstanceId(instanceID);
            if (object == nullptr || object == &loaded)
                continue;
            if (s_Hooks.shiftLightmapIndex != nullptr)
                s_Hooks.shiftLightmapIndex(*object, offset);
            if (!object->IsDerivedFrom(MonoBehaviour::GetClassIDStatic()))
                continue;
            auto* behaviour = static_cast<MonoBehaviour*>(object);
            MonoScript* script = behaviour->GetScript();
            // A terrain is a script here, recognised by its script name, and is told the offset by
            // message.
            if (script != nullptr && std::string(script->GetName()) == "Terrain")
                SendMessageToComponent(*behaviour, kShiftLightmapIndex, data);
        }
    }
    // Follows the count above, as appending first would make the offset too large.
    if (scene != nullptr && s_Hooks.appendLightmaps != nullptr)
        s_Hooks.appendLightmaps(*scene, loaded);
}
} // namespace

void SetLevelLoadingHooks(const LevelLoadingHooks& hooks)
{
    s_Hooks = hooks;
}

const LevelLoadingHooks& GetLevelLoadingHooks()
{
    return s_Hooks;
}

// For a level named Arena, the stream looked for is BuildPlayer-Arena.
bool IsStreamedLevelAvailable(const std::string& levelName)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsStreamLoaded(FormatString("BuildPlayer-%s", levelName.c_str()));
}

// The name decides only when levelIndex is -1, and a streamed level then wins over one of the same
// name in the build settings, leaving outIndex at -1. Index 2 gives sharedassets2.assets, provided
// that the level file exists. On failure both paths are empty, outIndex is -1 and an error is
// logged.
bool ResolveLevel(const std::string& levelName, int levelIndex, std::string& levelPath,
                  std::string& sharedAssetsPath, int& outIndex)
{
    levelPath.clear();
    sharedAssetsPath.clear();
    outIndex = -1;
    BuildSettings* settings = GetBuildSettingsPtr();
    if (levelIndex == -1)
    {
        if (IsStreamedLevelAvailable(levelName))
        {
            levelPath = FormatString("BuildPlayer-%s", levelName.c_str());
            sharedAssetsPath = FormatString("BuildPlayer-%s.sharedAssets", levelName.c_str());
            return true;
        }
        levelIndex = settings != nullptr ? settings->GetLevelIndexByName(levelName) : -1;
    }
    const std::string path = settings != nullptr ? settings->GetLevelPathName(levelIndex) : std::string();
    if (!path.empty() && RegularFileExists(MakeAbsolutePath(path)))
    {
        levelPath = path;
        outIndex = levelIndex;
        sharedAssetsPath = FormatString("sharedassets%d.assets", levelIndex);
        return true;
    }
    ErrorString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                             "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                             levelName.c_str(), levelIndex)
                    .c_str());
    return false;
}

void PlayerWaitBriefly()
{
    Thread::SleepSeconds(kWaitBrieflySeconds);
}

// The pending operation serves as the guard: after an early call, the one made by LoadFirstLevel
// changes nothing and the level is read once.
void BeginLoadingFirstLevel()
{
    if (BegunFirstLevel() != nullptr)
        return;
    // Set at the start of the read, so code that runs during the load already sees level 0.
    LoadedLevelIndex() = 0;
    KeptObjects().clear();
    RebuildManagerContext({});
    PreloadManager& preload = GetPreloadManager();
    BegunFirstLevel() =
        preload.LoadLevelAsync(kMainDataFileName, "sharedassets0.assets", 0, kLoadFirstLevelMode, true);
    preload.StartThreadForQueuedWork();
}

// Has an effect only between BeginLoadingFirstLevel and LoadFirstLevel, which takes the operation
// away.
void ReadBegunFirstLevel()
{
    if (BegunFirstLevel() != nullptr)
        GetPreloadManager().ServeUntilHandOver();
}

bool LoadFirstLevel()
{
    BeginLoadingFirstLevel();
    // Taking the pointer out of the static moves the reference to this function, which releases it
    // below, and lets a later call begin a new read.
    PreloadManagerOperation* operation = std::exchange(BegunFirstLevel(), nullptr);
    PreloadManager& preload = GetPreloadManager();
    preload.WaitForAllOperations();
    // LoadLevelAsync makes a level operation.
    const bool failed = static_cast<PreloadLevelOperation*>(operation)->HasFailed();
    operation->Release();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
    return !failed;
}

// There is no way to take an object out again singly; the set is emptied when a first level is
// begun.
void RegisterKeptObject(Object& object)
{
    KeptObjects().insert(object.GetInstanceID());
}

void DontDestroyOnLoad(Object& object)
{
    RegisterKeptObject(object);
}

int GetLoadedLevelIndex()
{
    return LoadedLevelIndex();
}

int GetLevelCount()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetLevelCount() : 0;
}

std::string GetCurrentLevelName()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetLevelName(LoadedLevelIndex()) : std::string();
}

bool IsLoadingLevel()
{
    return GetPreloadManager().IsLoadingOrQueued();
}

void PlayerLoadLevelFromThread(int levelIndex, const std::string& levelPath, const std::vector<int>& levelManagerIDs)
{
    // Survivors carry DontSave through the destruction of the level, and only for its length.
    std::vector<int> markedDontSave;
    // Active survivors are switched off while the level around them is replaced, and only these
    // are switched on again.
    std::vector<int> deactivated;
    for (int instanceID : CollectKeptObjectsAndReferences())
    {
        Object* object = FindObjectByInstanceId(instanceID);
        if (object == nullptr)
            continue;
        // Only objects that lacked the flag are recorded, so one that had DontSave before the load
        // still has it afterwards.
        if ((object->GetHideFlags() & kHideFlagDontSave) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | kHideFlagDontSave);
            markedDontSave.push_back(instanceID);
        }
        Tovak::GameObject* gameObject = CastToGameObject(object);
        if (gameObject != nullptr && gameObject->IsActive())
        {
            deactivated.push_back(instanceID);
            gameObject->Deactivate(kDeactivateForLevelLoad);
        }
    }

    HideKeyboardIfCreated();
    Run(s_Hooks.pauseVideoTextures);
    DestroyLevelObjects();

    // Taken off before the collection in FinishLevelLoad, so that an asset is not spared just
    // because it was marked here.
    for (int instanceID : markedDontSave)
        if (Object* object = FindObjectByInstanceId(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagDontSave);
    // Stored before the new objects awaken, so that their code already reads the new index.
    LoadedLevelIndex() = levelIndex;

    FinishLevelLoad(levelPath, levelManagerIDs);

    for (int instanceID : deactivated)
        if (Tovak::GameObject* gameObject = CastToGameObject(FindObjectByInstanceId(instanceID)))
            if (!gameObject->IsActive())
                gameObject->Activate();

    // Sent once the survivors are active again, because the message goes to active game objects
    // only.
    MessageData data = MessageData::Int(levelIndex);
    SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, data);
    ReseedRandomGenerators();
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadLevel();
}

// Destroys nothing in the scene and leaves the level index and the manager context as they are.
// What follows the integration only merges the lightmap settings that the added level may bring
// with it.
void PlayerLoadLevelAdditiveFromThread(const std::string& levelPath, const std::vector<int>& sceneIDs)
{
    IntegrateLoadedObjects(levelPath);
    Object* loaded = nullptr;
    for (int instanceID : sceneIDs)
    {
        Object* object = FindObjectByInstanceId(instanceID);
        if (object != nullptr && object->GetClassID() == kLightmapSettingsClassID)
        {
            loaded = object;
            break;
        }
    }
    // Without lightmap settings in the added level there is nothing to merge or to remove.
    if (loaded == nullptr)
        return;
    if (s_Hooks.lightmapCount != nullptr && s_Hooks.lightmapCount(*loaded) > 0)
        AppendAdditiveLightmaps(*loaded, sceneIDs);
    // Only the scene's settings live on; later settings in the list are not looked at.
    DestroySingleObject(loaded);
}

void PlayerLoadFirstLevelFromThread(const std::vector<int>& levelManagerIDs)
{
    // The old level managers go before the context is rebuilt from the new IDs, so the destruction
    // cannot hit the ones just loaded.
    DestroyLevelManagers();
    RebuildManagerContext(levelManagerIDs);
    PersistentManager& manager = GetPersistentManager();
    manager.IntegrateAll();
    if (!manager.IsPathExplicitlyLoaded(kMainDataFileName))
        manager.UnloadStream(kMainDataFileName);
    RunAfterLevelLoadHooks();
}
