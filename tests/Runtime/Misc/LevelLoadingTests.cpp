/*
 * Exercises a player level change from end to end: resolving a level to its files, the replacing
 * load, the additive load, and the restart of a stopped preload manager. Each test runs its body
 * through EXPECT_IN_FRESH_PROCESS, because the bodies change process-wide state such as managers,
 * hooks and the loaded level. The ordering tests install LevelLoadingHooks whose lambdas call
 * Step, which appends to a shared list that is compared with the expected sequence after the load.
 * The additive test instead uses fake settings and a fake renderer, whose plain integers show what
 * the hooks were asked to do. Hooks have to be installed before the load they observe.
 */
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Misc/BuildSettingsTestSupport.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The hide flag bit the survivors are checked for: clear after a level change, unless the object
// carried it beforehand.
constexpr int kDontSave = 4;

// Steps in the order they ran. It has to be empty before the load under test, since the whole list
// is compared.
std::vector<std::string> s_Steps;
// Kept as an ID, not a pointer, so that it can still be looked up after the object is destroyed.
// Set it before the load whose steps are recorded.
int s_LevelObjectID = 0;

// Turns "when did this run" into text: "pauseVideo+" ran before the old scene was destroyed,
// "textCache-" after. The hook lambdas capture nothing, so what they share with the tests has to
// be static, as the list and the ID are.
void Step(const std::string& what)
{
    // Whether the old level's game object was still there when the step ran.
    s_Steps.push_back(what + (FindObjectByInstanceId(s_LevelObjectID) != nullptr ? "+" : "-"));
}

// The scene's and a loaded level's lightmap settings, as the lightmap code will be.
class FakeLightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(FakeLightmapSettings, LevelGameManager, 157)
public:
    FakeLightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    // A bare count is enough here: the lightmapCount hook returns it and the appendLightmaps hook
    // adds to it.
    int lightmaps = 0;
};

// A renderer of the loaded level that uses lightmap 1.
class FakeRenderer : public TestNamedAsset
{
public:
    FakeRenderer(MemoryLabel label, ObjectCreationMode mode) : TestNamedAsset(label, mode) {}
    // Starts above zero, so a shift by 3 gives 4 and can't be confused with an index that was
    // simply overwritten by the offset.
    int lightmapIndex = 1;
};

// Makes settings that an additive load can be handed by ID. They are not registered as a manager;
// the test does that itself for the one that plays the scene. Whatever a load doesn't destroy is
// left to the caller.
FakeLightmapSettings* NewLightmapSettings(int lightmaps)
{
    auto* settings =
        static_cast<FakeLightmapSettings*>(ProduceObject<FakeLightmapSettings>(kMemBaseObject, kCreateObjectDefault));
    // The additive load takes its objects as instance IDs, so the object needs one before
    // GetInstanceID is of use to the tests.
    Object::AllocateInstanceID(*settings);
    settings->lightmaps = lightmaps;
    return settings;
}

TEST(LevelLoading, ResolveLevelNamesTheFilesOfBuiltAndStreamedLevels)
{
    // The base folder and the registered build settings are set in here and never put back, so
    // they must not reach other tests.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        TestTempFolder folder;
        SetApplicationBaseFolder(folder.Path());
        BuildSettings* settings =
            MakeBuildSettings({"Scenes/Start.scene", "Scenes/Menu.scene", "Scenes/Battle.scene", "Scenes/Extra.scene"});
        SetManagerInContext(kBuildSettings, settings);
        folder.WriteFile(settings->GetLevelPathName(0), "x");
        folder.WriteFile(settings->GetLevelPathName(3), "x");

        std::string levelPath = "stale";
        std::string sharedAssets = "stale";
        int index = 7;
        ASSERT_TRUE(ResolveLevel("", 3, levelPath, sharedAssets, index));
        EXPECT_EQ(levelPath, settings->GetLevelPathName(3));
        EXPECT_EQ(sharedAssets, "sharedassets3.assets");
        EXPECT_EQ(index, 3);

        ASSERT_TRUE(ResolveLevel("START", -1, levelPath, sharedAssets, index));
        EXPECT_EQ(levelPath, "mainData");
        EXPECT_EQ(sharedAssets, "sharedassets0.assets");
        EXPECT_EQ(index, 0);

        struct Refused
        {
            const char* name;
            // The index asked for, which can differ from the one in the message: "Battle" is asked
            // for with -1 but reported as 2, its place in the list. "Nowhere" has no place and
            // stays -1, and 9 lies past the four levels and is reported as given.
            int index;
            // Only the start of the expected text; the shared tail is appended before comparing.
            const char* message;
        };
        const char* tail = " couldn't be loaded because it has not been added to the build settings.\nTo add a "
                           "level to the build settings use the menu File->Build Settings...";
        for (const Refused& refused : {Refused{"Battle", -1, "Level 'Battle' (2)"}, // listed, file missing
                                       Refused{"Nowhere", -1, "Level 'Nowhere' (-1)"},
                                       Refused{"", 9, "Level '' (9)"}})
        {
            // A new capture for each round, so the count of one belongs to this refusal alone.
            LogCapture log;
            EXPECT_FALSE(ResolveLevel(refused.name, refused.index, levelPath, sharedAssets, index));
            EXPECT_EQ(log.Count(std::string(refused.message) + tail), 1u) << refused.name;
            // The first round comes in with the results of the "START" lookup, so this shows that
            // a refusal clears old outputs.
            EXPECT_TRUE(levelPath.empty());
            EXPECT_TRUE(sharedAssets.empty());
            // Expected even for "Battle", whose message names 2: the number found is logged but
            // not handed back.
            EXPECT_EQ(index, -1);
        }

        // A level an asset bundle brings is found by name before the build settings.
        PathNamePersistentManager persistent(2);
        SerializedFileBuilder bundle;
        bundle.AddObject(1, TestNamedAsset::GetClassIDStatic(),
                         SerializedFileBuilder::ObjectBytes(*NewTestObject<TestNamedAsset>(), 0));
        const std::string bundleFile = folder.WriteFile("arena.bundle", bundle.Build());
        ASSERT_TRUE(persistent.LoadStreamFromFile("BuildPlayer-Arena", bundleFile, 0, 0));
        EXPECT_TRUE(IsStreamedLevelAvailable("Arena"));
        ASSERT_TRUE(ResolveLevel("Arena", -1, levelPath, sharedAssets, index));
        EXPECT_EQ(levelPath, "BuildPlayer-Arena");
        EXPECT_EQ(sharedAssets, "BuildPlayer-Arena.sharedAssets");
        EXPECT_EQ(index, -1);
    });
}

// The child is never marked itself and survives through its parent, while the unmarked level
// object and the persistent loose asset go. Marking keptInactive twice checks that a repeat does
// no harm. The component must see exactly one deactivation, with mode 1, although its object ends
// up active again.
TEST(LevelLoading, LevelChangeKeepsWhatSurvivesAndUnloadsTheRest)
{
    // IDs are read before the load because the objects may be gone afterwards. The ASSERT lookups
    // come before any survivor is dereferenced, so a lost object ends the test instead of being
    // read after its destruction.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        PathNamePersistentManager persistent(2);

        Tovak::GameObject* kept = CreateGameObject("kept", "Transform", "TestComponent", nullptr);
        Tovak::GameObject* child = CreateGameObject("child", "Transform", nullptr);
        GetTransformOf(*child)->SetParent(GetTransformOf(*kept));
        Tovak::GameObject* keptInactive = CreateGameObjectWithHideFlags("keptInactive", false, 0, "Transform", nullptr);
        Tovak::GameObject* level = CreateGameObject("level", "Transform", nullptr);
        TestNamedAsset* loose = NewTestObject<TestNamedAsset>();
        loose->SetPersistent(true);
        DontDestroyOnLoad(*kept);
        DontDestroyOnLoad(*keptInactive);
        DontDestroyOnLoad(*keptInactive);

        const int keptID = kept->GetInstanceID();
        const int childID = child->GetInstanceID();
        const int inactiveID = keptInactive->GetInstanceID();
        const int levelID = level->GetInstanceID();
        const int looseID = loose->GetInstanceID();
        auto* component = static_cast<TestComponent*>(kept->GetComponentPtrAtIndex(1));

        PlayerLoadLevelFromThread(3, "level2", {});

        EXPECT_EQ(GetLoadedLevelIndex(), 3);
        EXPECT_EQ(FindObjectByInstanceId(levelID), nullptr);
        EXPECT_EQ(FindObjectByInstanceId(looseID), nullptr);
        ASSERT_EQ(FindObjectByInstanceId(keptID), kept);
        ASSERT_EQ(FindObjectByInstanceId(childID), child);
        ASSERT_EQ(FindObjectByInstanceId(inactiveID), keptInactive);
        EXPECT_TRUE(kept->IsActive());
        EXPECT_TRUE(child->IsActive());
        // Only what the change deactivated is activated again.
        EXPECT_FALSE(keptInactive->IsActive());
        EXPECT_EQ(component->deactivateModes, (std::vector<int>{1}));
        for (Object* survivor : {static_cast<Object*>(kept), static_cast<Object*>(child),
                                 static_cast<Object*>(keptInactive), static_cast<Object*>(component)})
            EXPECT_EQ(survivor->GetHideFlags() & kDontSave, 0) << survivor->GetName();

        // A flag the object had before is not taken away.
        keptInactive->SetHideFlags(kDontSave);
        PlayerLoadLevelFromThread(4, "level3", {});
        ASSERT_EQ(FindObjectByInstanceId(inactiveID), keptInactive);
        EXPECT_EQ(keptInactive->GetHideFlags(), kDontSave);
    });
}

// The hooks are assigned in another order than they are expected to run, so the sequence comes
// from the load itself. Seeds count from 1 to 5 across the five reseed hooks and restart with each
// change: the second load ends in "emitter5-", not "emitter10-". Its steps can only end in "-", as
// the level object went with the first load.
TEST(LevelLoading, StepsOfAbsentSubsystemsRunInTheirPlacesWhenInstalled)
{
    // The first comparison is made without clearing s_Steps, so it relies on the list being empty
    // in a new process.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        PathNamePersistentManager persistent(2);
        s_LevelObjectID = CreateGameObject("level", "Transform", nullptr)->GetInstanceID();
        LevelLoadingHooks hooks;
        hooks.flushCuller = [] { Step("flushCuller"); };
        hooks.pauseVideoTextures = [] { Step("pauseVideo"); };
        hooks.clearTextMeshCache = [] { Step("textCache"); };
        hooks.releaseRenderTextures = [] { Step("renderTextures"); };
        hooks.reseedCloth = [](uint32_t seed) { Step("cloth" + std::to_string(seed)); };
        hooks.reseedParticleAnimator = [](uint32_t seed) { Step("animator" + std::to_string(seed)); };
        hooks.reseedEllipsoidParticleEmitter = [](uint32_t seed) { Step("ellipsoid" + std::to_string(seed)); };
        hooks.reseedMeshParticleEmitter = [](uint32_t seed) { Step("mesh" + std::to_string(seed)); };
        hooks.reseedParticleEmitter = [](uint32_t seed) { Step("emitter" + std::to_string(seed)); };
        SetLevelLoadingHooks(hooks);

        PlayerLoadLevelFromThread(1, "level1", {});
        EXPECT_EQ(s_Steps, (std::vector<std::string>{"pauseVideo+", "flushCuller+", "textCache-", "renderTextures-",
                                                     "cloth1-", "animator2-", "ellipsoid3-", "mesh4-",
                                                     "emitter5-"}));
        // Every change reseeds alike.
        s_Steps.clear();
        PlayerLoadLevelFromThread(2, "level2", {});
        EXPECT_EQ(s_Steps.size(), 9u);
        EXPECT_EQ(s_Steps.back(), "emitter5-");
        SetLevelLoadingHooks(LevelLoadingHooks());
        // Without hooks the change still completes.
        PlayerLoadLevelFromThread(3, "level3", {});
        EXPECT_EQ(GetLoadedLevelIndex(), 3);
    });
}

// The pauseVideoTextures hook serves as a probe, since it runs while the old scene still exists.
// "dismissed+" therefore proves both halves at once: the keyboard was done and the level object
// was still there. The typed text has to outlive the dismissal.
TEST(LevelLoading, ALevelChangeDismissesTheKeyboardBeforeTheOldSceneGoes)
{
    // The hook reaches the keyboard through a static pointer to a local, so the hooks are reset
    // before the block ends and the keyboard goes away.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        PathNamePersistentManager persistent(2);
        // Without a controller nothing is made.
        PlayerLoadLevelFromThread(1, "level1", {});
        EXPECT_EQ(KeyboardDelegate::Get(), nullptr);

        static OnScreenKeyboard* s_LevelKeyboard = nullptr;
        OnScreenKeyboard keyboard("typed", 0, true, false, false, false, "");
        s_LevelKeyboard = &keyboard;
        ASSERT_TRUE(keyboard.IsActive());
        s_LevelObjectID = CreateGameObject("level", "Transform", nullptr)->GetInstanceID();
        LevelLoadingHooks hooks;
        hooks.pauseVideoTextures = [] { Step(s_LevelKeyboard->IsDone() ? "dismissed" : "shown"); };
        SetLevelLoadingHooks(hooks);
        s_Steps.clear();
        PlayerLoadLevelFromThread(2, "level2", {});
        EXPECT_EQ(s_Steps, (std::vector<std::string>{"dismissed+"}));
        EXPECT_FALSE(keyboard.IsActive());
        EXPECT_EQ(keyboard.GetText(), "typed");
        SetLevelLoadingHooks(LevelLoadingHooks());
    });
}

// With 3 lightmaps in the scene and 2 loaded, index 1 becomes 1 + 3 = 4 and the scene ends with 3
// + 2 = 5. The renderer is listed ahead of the settings, so the load can't depend on meeting the
// settings first. In the last case the scene holds 0, so the offset is 0 and the index stays 4.
TEST(LevelLoading, AdditiveLevelShiftsItsLightmapsPastTheScenes)
{
    // At the end the manager slot is emptied before the scene settings are destroyed, so the
    // context isn't left pointing at a dead object.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        PathNamePersistentManager persistent(2);
        static std::vector<std::string> appended;
        LevelLoadingHooks hooks;
        hooks.lightmapCount = [](Object& settings) { return static_cast<FakeLightmapSettings&>(settings).lightmaps; };
        hooks.appendLightmaps = [](Object& scene, Object& loaded) {
            // This changes the scene's count, so the offset has to be taken before it runs: taken
            // afterwards, it would be 5 and the renderer would land on 6.
            static_cast<FakeLightmapSettings&>(scene).lightmaps += static_cast<FakeLightmapSettings&>(loaded).lightmaps;
            appended.push_back(loaded.GetName());
        };
        hooks.shiftLightmapIndex = [](Object& object, int offset) {
            // The hook is given a plain Object, so anything that isn't a FakeRenderer is passed
            // over.
            if (auto* renderer = dynamic_cast<FakeRenderer*>(&object))
                renderer->lightmapIndex += offset;
        };
        SetLevelLoadingHooks(hooks);
        FakeLightmapSettings* scene = NewLightmapSettings(3);
        SetManagerInContext(kLightmapSettings, scene);

        auto* renderer = static_cast<FakeRenderer*>(ProduceObject<FakeRenderer>(kMemBaseObject, kCreateObjectDefault));
        Object::AllocateInstanceID(*renderer);
        FakeLightmapSettings* loaded = NewLightmapSettings(2);
        FakeLightmapSettings* later = NewLightmapSettings(5);
        const int loadedID = loaded->GetInstanceID();
        PlayerLoadLevelAdditiveFromThread("extra", {renderer->GetInstanceID(), loadedID, later->GetInstanceID()});
        EXPECT_EQ(renderer->lightmapIndex, 4);
        EXPECT_EQ(scene->lightmaps, 5);
        EXPECT_EQ(appended.size(), 1u);
        // The loaded settings are gone at once; later ones are not looked at.
        EXPECT_EQ(FindObjectByInstanceId(loadedID), nullptr);
        EXPECT_EQ(later->lightmaps, 5);

        // Settings without lightmaps shift nothing but are destroyed all the same.
        FakeLightmapSettings* empty = NewLightmapSettings(0);
        const int emptyID = empty->GetInstanceID();
        PlayerLoadLevelAdditiveFromThread("extra2", {renderer->GetInstanceID(), emptyID});
        EXPECT_EQ(renderer->lightmapIndex, 4);
        EXPECT_EQ(FindObjectByInstanceId(emptyID), nullptr);

        // A scene without lightmaps takes the loaded ones without shifting anything.
        scene->lightmaps = 0;
        PlayerLoadLevelAdditiveFromThread("extra3", {renderer->GetInstanceID(), NewLightmapSettings(2)->GetInstanceID()});
        EXPECT_EQ(renderer->lightmapIndex, 4);
        EXPECT_EQ(scene->lightmaps, 2);

        SetManagerInContext(kLightmapSettings, nullptr);
        DestroySingleObject(later);
        DestroySingleObject(scene);
        DestroySingleObject(renderer);
        SetLevelLoadingHooks(LevelLoadingHooks());
    });
}

// Stop comes before the operation is queued, so the operation can only finish if queueing or
// waiting gets the manager working again.
TEST(LevelLoading, StoppedPreloadManagerStartsAgainForTheNextOperation)
{
    // The operation is released only after IsDone has been read, and the manager is cleaned up
    // last because its reference is used until then.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        PathNamePersistentManager persistent(2);
        PreloadManager& preload = GetPreloadManager();
        preload.Stop();
        PreloadManagerOperation* operation = preload.UnloadUnusedAssetsAsync();
        preload.WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
        CleanupPreloadManager();
    });
}
} // namespace
