/*
 * Builds the engine in stages, tracks its pause state and takes it down again.
 * PlayerInitEngineNoGraphics creates the persistent manager and preloads the managers needed
 * early; PlayerInitEngineGraphics then fills the manager slots, and PlayerLoadFirstLevel marks the
 * engine as started. Managers are read from the main data file and reached through the slots of
 * the manager context, where a slot with class ID -1 is unused. PlayerShutdown reverses this once,
 * after PlayerCleanup has given the scripts their chance to cancel.
 */
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"

#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryRules.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <map>
#include <memory>

namespace
{
constexpr int kPersistentManagerCachedBlocks = 2;
// These are read before the graphics device exists, in this order; PlayerLoadGlobalManagers later
// goes over the global slots again.
constexpr int kEssentialManagerSlots[] = {kPlayerSettings, kInputManager, kBuildSettings, kRenderManager,
                                          kQualitySettings};
constexpr const char* kDefaultResourcesPath = "library/tovak default resources";
constexpr const char* kDefaultResourcesFile = "Data/tovak default resources";

// Owned here from PlayerInitEngineNoGraphics until the end of PlayerShutdown.
std::unique_ptr<PathNamePersistentManager> s_PersistentManager;
int s_PauseState = kPlayerRunning;
// The shell may ask to quit again after the engine is gone (a terminate after a scripted quit).
bool s_ShutDown = false;
bool s_EngineStarted = false;
// Holds the requested rate until PlayerLoadFirstLevel hands it to the time manager; 0 means none.
int s_FixedFrameRate = 0;

int SlotClassID(int slot)
{
    return GetManagerContext().m_ManagerClassIDs[slot];
}

// A checked cast: null and objects of other classes give null, so callers can pass on whatever a
// load returned.
GameManager* AsGameManager(Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(GameManager::GetClassIDStatic()))
        return nullptr;
    return static_cast<GameManager*>(object);
}

Object* LoadMainDataObject(const std::string& path, int slot)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return nullptr;
    // Local IDs in the file start at 1 while slots start at 0, so slot 11 is read from local ID
    // 12.
    return PPtrToAnyObject(persistent->GetInstanceIDFromPathAndLocalID(path, slot + 1));
}

void SendToEveryActiveGameObject(const MessageIdentifier& message, MessageData data)
{
    SendMessageToEveryActiveGameObject(message, data);
}

// Game objects first, from the roots (their components go with them), then everything that is no
// manager, then the managers from the last slot down to slot 1, each no longer tied to its file,
// then the rest.
void DestroyAllObjects()
{
    std::vector<int> gameObjects;
    Object::FindAllDerivedObjects(Tovak::GameObject::GetClassIDStatic(), &gameObjects, true);
    DestroyGameObjectsFromRoots(gameObjects, true);

    // Instance IDs are kept instead of pointers because destroying one object can take others with
    // it; each ID is looked up again just before use, and one that no longer resolves is skipped.
    std::vector<int> objects;
    Object::FindAllDerivedObjects(Object::GetClassIDStatic(), &objects, true);
    for (int instanceID : objects)
    {
        Object* object = FindObjectByInstanceId(instanceID);
        if (object != nullptr && !object->IsDerivedFrom(GameManager::GetClassIDStatic()))
            DestroySingleObject(object);
    }

    // Slot 0 is left out here, so a manager in it outlives the other slots and falls to the last
    // sweep.
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetManagerFromContext(slot);
        if (manager == nullptr)
            continue;
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        DestroySingleObject(manager);
    }

    // The list is gathered afresh to catch what the earlier passes left, managers outside the
    // slots included.
    objects.clear();
    Object::FindAllDerivedObjects(Object::GetClassIDStatic(), &objects, true);
    for (int instanceID : objects)
        if (Object* object = FindObjectByInstanceId(instanceID))
            DestroySingleObject(object);
}

void CleanupEngineObjects()
{
    // Rendering is finished before any object it may still be using is destroyed.
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    DestroyIdentityTransform();
    // The cached layouts own meshes: drop them while the object model still stands.
    TextMeshGenerator2::Flush();
    DestroyAllObjects();
    CleanupGUIManager();
    CleanupEngine();
    ReleaseScreenManager();
}
// Materials such as "Default-Diffuse.mat" come from the default-resources file.
Tovak::Material* FindBuiltinMaterial(const char* name)
{
    return GetBuiltinResource<Tovak::Material>(name != nullptr ? name : "");
}
} // namespace

// Order matters: the main data file is checked before anything is created, and the persistent
// manager, base folder and redirect are in place before the engine starts and the first managers
// are read. A later failure returns without undoing the earlier steps.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder)
{
    if (!RegularFileExists(PathJoin(dataFolder, kMainDataFileName)))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }

    s_PersistentManager = std::make_unique<PathNamePersistentManager>(kPersistentManagerCachedBlocks);
    SetApplicationBaseFolder(dataFolder);
    // Requests for the default resources lead into the bundle: with bundle folder "/App" the file
    // is "/App/Data/tovak default resources".
    s_PersistentManager->SetPathRedirect(kDefaultResourcesPath, PathJoin(bundleFolder, kDefaultResourcesFile));

    RegisterAllClasses();
    if (!InitializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    InitGUIManager();
    InitScreenManager();
    GetDefaultResourceManager().InitBuiltinResources();
    SetBuiltinMaterialLookup(&FindBuiltinMaterial);
    GetUserAuthorizationManager().Reset();

    // Only the bare file name is passed, which relies on the base folder set above.
    const std::string error = PreloadEssentialGlobalManagers(kMainDataFileName);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

std::string PreloadEssentialGlobalManagers(const std::string& mainDataPath)
{
    for (int slot : kEssentialManagerSlots)
    {
        GameManager* manager = AsGameManager(LoadMainDataObject(mainDataPath, slot));
        // The slot is written before the check, so after a failure it holds null or the object
        // that did not fit. The first bad slot ends the loop, and the slots behind it are not
        // read.
        SetManagerInContext(slot, manager);
        const int classID = SlotClassID(slot);
        if (manager == nullptr || classID == -1 || !manager->IsDerivedFrom(classID))
            return FormatString("Could not preload global game manager #%i", slot);
    }
    return std::string();
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    CreateIdentityTransform();
    InitializeLODFadeKeyword();
    // Comes after the engine's graphics start, so global managers that are loaded or created here
    // find it done.
    const std::string error = PlayerLoadGlobalManagers(kMainDataFileName);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Works in two passes. The first brings in one manager per used global slot, from the file or as a
// default; the second empties all slots and refills them from the objects that are really alive,
// which exposes missing and duplicate managers.
std::string PlayerLoadGlobalManagers(const std::string& mainDataPath)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int classID = SlotClassID(slot);
        if (classID == -1)
            continue;
        // The class is read from the file before the object is loaded. An entry that is absent or
        // no global manager leads to a default one, whereas a global manager of the wrong class
        // for this slot is an error.
        const int fileClassID = persistent ? persistent->GetClassIDAtPath(mainDataPath, slot + 1) : -1;
        if (fileClassID != -1 && Object::IsClassDerivedFrom(fileClassID, GlobalGameManager::GetClassIDStatic()))
        {
            Object* object = LoadMainDataObject(mainDataPath, slot);
            if (object == nullptr || !object->IsDerivedFrom(classID))
                return FormatString("Could not load global game manager #%i\n", slot);
            SetManagerInContext(slot, AsGameManager(object));
        }
        else
        {
            SetManagerInContext(slot, CreateDefaultGlobalManager(classID));
        }
    }

    std::string error;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SetManagerInContext(slot, nullptr);
        const int classID = SlotClassID(slot);
        if (classID == -1)
            continue;
        std::vector<Object*> managers;
        // Exactly one live manager fills the slot. For a global slot, none or several adds to the
        // error text, so one message can name several classes; for the slots above them the slot
        // just stays null, since those managers need not exist yet.
        Object::FindAllDerivedObjectPointers(classID, &managers, true);
        const bool global = slot < kGlobalManagerCount;
        if (managers.size() == 1)
            SetManagerInContext(slot, AsGameManager(managers[0]));
        else if (managers.size() > 1 && global)
            error += " Too many instances of " + Object::ClassIDToString(classID);
        else if (managers.empty() && global)
            error += " Missing " + Object::ClassIDToString(classID);
    }
    if (!error.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", error.c_str());

    // No script can run without the engine assembly: a main data file that names one the
    // manager could not load ends the start-up instead of running a game without its scripts.
    const MonoManager* mono = GetMonoManagerPtr();
    // A file that names no assemblies passes, because then there are no scripts to miss.
    if (mono != nullptr && !mono->GetAssemblyNames().empty() && mono->GetEngineImage() == nullptr)
        return FormatString("PlayerLoadGlobalManagers: the engine assembly \"%s\" could not be loaded\n",
                            mono->GetAssemblyPath(0).c_str());

    // Left until all checks have passed and the global managers have their instance IDs.
    if (persistent != nullptr)
        persistent->ReserveLowInstanceIDs();
    return std::string();
}

GameManager* CreateDefaultGlobalManager(int classID)
{
    Object* object = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
    GameManager* manager = AsGameManager(object);
    if (manager == nullptr)
    {
        // A class that is no manager must not linger unreachable.
        DestroySingleObject(object);
        return nullptr;
    }
    // The defaults go in before AfterLoad, so the manager reacts to complete values as it would
    // after being read from a file.
    manager->ResetDefaults();
    manager->AfterLoad(0);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}

// The list is only used to resolve each ID and report those that give no manager; the slots are
// filled from all live managers, so ones that survived from before the level load keep their
// place.
void RebuildManagerContext(const std::vector<int>& loadedManagers)
{
    for (int instanceID : loadedManagers)
        if (AsGameManager(PPtrToAnyObject(instanceID)) == nullptr)
            ErrorString("manager == NULL");

    std::vector<Object*> live;
    Object::FindAllDerivedObjectPointers(GameManager::GetClassIDStatic(), &live, true);
    std::map<int, std::vector<GameManager*>> byClass;
    // Grouped by exact class ID, so a manager of a derived class does not fill the slot of its
    // base class.
    for (Object* object : live)
        byClass[object->GetClassID()].push_back(static_cast<GameManager*>(object));

    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SetManagerInContext(slot, nullptr);
        const int classID = SlotClassID(slot);
        if (classID == -1)
            continue;
        auto found = byClass.find(classID);
        if (found == byClass.end() || found->second.empty())
        {
            // Unlike PlayerLoadGlobalManagers, this creates a default for every used slot without
            // a live manager, not just for the global ones.
            SetManagerInContext(slot, CreateDefaultGlobalManager(classID));
            continue;
        }
        if (found->second.size() > 1)
            ErrorString(("Multiple managers are loaded of type: " + Object::ClassIDToString(classID)).c_str());
        // With duplicates the first one found is used; the others are reported but stay alive.
        SetManagerInContext(slot, found->second.front());
    }
}

void PlayerLoadFirstLevel()
{
    if (!LoadFirstLevel())
    {
        ConsolePrintf("   first level load failed\n");
        PlayerExit(1);
        // Reached when an exit hook returned; leaving here keeps the engine from counting as
        // started.
        return;
    }
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameStats();
    // After the load, which resets the time manager's clock.
    if (TimeManager* time = GetTimeManagerPtr(); time != nullptr && s_FixedFrameRate > 0)
        time->SetCaptureFramerate(s_FixedFrameRate);
    s_EngineStarted = true;
}

void SetPlayerFixedFrameRate(int rate)
{
    // Negative rates become 0. The value is only stored, so it has to be set before
    // PlayerLoadFirstLevel to have an effect.
    s_FixedFrameRate = rate > 0 ? rate : 0;
}

bool IsEngineStarted()
{
    return s_EngineStarted;
}

int GetShellTargetFrameRate()
{
    return ShellTargetFrameRateFor(GetTargetFrameRate());
}

void SetPlayerPause(int state)
{
    // Without build settings the state stays as it was, so the same request can still take effect
    // once they are loaded.
    if (state == s_PauseState || GetBuildSettingsPtr() == nullptr)
        return;
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->SetPause(state != 0);
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkFirstFrameAfterPause();
    if (state == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetLockCursor(false);
        }
    }
    // Stored before the message goes out, so a script handler that asks for the pause state sees
    // the new one, and a nested call with the same state returns at once.
    s_PauseState = state;
    SendToEveryActiveGameObject(kOnApplicationPause, MessageData::Bool(state == kPlayerPaused));
}

int GetPlayerPause()
{
    return s_PauseState;
}

void SetRunInBackground(bool run)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    // The old value has to be read before it is overwritten: only a change from off to on resumes
    // the player, and setting it on again leaves a paused player paused.
    const bool changedOn = run && !settings->GetRunInBackground();
    settings->SetRunInBackground(run);
    if (changedOn)
        SetPlayerPause(kPlayerRunning);
}

bool GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetRunInBackground();
}

bool PlayerCleanup(bool forceQuit)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    // The quit is requested first and the scripts are told next, so a handler can withdraw the
    // request; ShouldQuit is then read again to find out. A forced quit ignores the answer, and
    // without an input manager there is nothing to cancel.
    if (input != nullptr)
        input->QuitApplication();
    SendToEveryActiveGameObject(kOnApplicationQuit, MessageData());
    if (!forceQuit && input != nullptr && !input->ShouldQuit())
        return false;

    // From here on the quit is final. Network, video and preloading are stopped only now, so a
    // cancelled quit leaves them running.
    for (int slot : {kNetworkManager, kMasterServerInterface})
        if (GameManager* network = GetManagerFromContext(slot))
            network->NetworkReset();
    BaseVideoTexture::StopAllVideoTextures();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
    }
    StopPreloadManager();
    return true;
}

bool PlayerShutdown(bool unloadEverything, bool forceQuit)
{
    if (s_ShutDown)
        return true;
    // Written directly instead of through SetPlayerPause, so quitting sends no pause message and
    // does not touch the audio.
    s_PauseState = kPlayerPaused;
    if (!PlayerCleanup(forceQuit))
    {
        s_PauseState = kPlayerRunning;
        return false;
    }
    // Follows the quit message, so preferences that scripts write in their quit handlers are
    // stored as well.
    PlayerPrefsSave();
    // A screenshot still being written is finished before the engine goes.
    WaitForScreenshotThread();
    // Nothing writes into the web cache once the streams are stopped (the loading thread, which
    // reads cached bundles, stopped above); then the cache is closed. Streams, bundles and
    // downloads a script still holds stay valid for it.
    StopAllWebStreams();
    CloseCachingManager();

    const PlayerStartupSteps& steps = GetPlayerStartupSteps();
    if (unloadEverything)
    {
        // The engine objects go while the scripting runtime is still up, and the runtime is
        // stopped after them.
        CleanupEngineObjects();
        if (steps.cleanupScripting)
            steps.cleanupScripting();
    }
    if (steps.shutdownInput)
        steps.shutdownInput();
    // Kept until now because DestroyAllObjects still uses it to detach managers from their file.
    s_PersistentManager.reset();
    // Set only after a completed shutdown, so a cancelled quit can be tried again while a repeated
    // one returns true without doing anything.
    s_ShutDown = true;
    return true;
}
