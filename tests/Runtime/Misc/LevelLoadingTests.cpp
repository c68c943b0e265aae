#include "Runtime/Misc/PlayerLevelLoading.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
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
constexpr int kDontSave = 4;

// Build settings that list the scenes (level 0 is read from the main data file).
BuildSettings* MakeBuildSettings(const std::vector<std::string>& scenes)
{
    ByteBuilder bytes;
    bytes.Int(static_cast<int>(scenes.size()));
    for (const std::string& scene : scenes)
        bytes.String(scene);
    for (int i = 0; i < 8; ++i)
        bytes.Byte(0);
    bytes.Bool(true).Bool(false).Align();
    bytes.String("3.5.6f4").String("");
    bytes.Int(0);
    BuildSettings* settings = NewTestObject<BuildSettings>();
    const ByteVector data = bytes.Bytes();
    EXPECT_EQ(ReadObject(*settings, data), data.size());
    settings->AfterLoad(0);
    SetManagerInContext(kBuildSettings, settings);
    return settings;
}

TEST(LevelLoading, ResolveLevelNamesTheFilesOfBuiltAndStreamedLevels)
{
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        TestTempFolder folder;
        SetApplicationBaseFolder(folder.Path());
        BuildSettings* settings =
            MakeBuildSettings({"Scenes/Start.scene", "Scenes/Menu.scene", "Scenes/Battle.scene", "Scenes/Extra.scene"});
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
            int index;
            const char* message;
        };
        const char* tail = " couldn't be loaded because it has not been added to the build settings.\nTo add a "
                           "level to the build settings use the menu File->Build Settings...";
        for (const Refused& refused : {Refused{"Battle", -1, "Level 'Battle' (2)"}, // listed, file missing
                                       Refused{"Nowhere", -1, "Level 'Nowhere' (-1)"},
                                       Refused{"", 9, "Level '' (9)"}})
        {
            LogCapture log;
            EXPECT_FALSE(ResolveLevel(refused.name, refused.index, levelPath, sharedAssets, index));
            EXPECT_EQ(log.Count(std::string(refused.message) + tail), 1u) << refused.name;
            EXPECT_TRUE(levelPath.empty());
            EXPECT_TRUE(sharedAssets.empty());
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

TEST(LevelLoading, LevelChangeKeepsWhatSurvivesAndUnloadsTheRest)
{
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

TEST(LevelLoading, StoppedPreloadManagerStartsAgainForTheNextOperation)
{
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
