/*
 * Starts the player engine from a main data file on disk, runs it and takes it down again,
 * checking the managers, messages, log lines and open files at each stage. The fixture lays out a
 * temporary application folder, and where a case needs main data a forked child writes it first. A
 * second child then starts the engine in two phases, PlayerInitEngineNoGraphics before
 * PlayerInitEngineGraphics, with the scripting manager's slot skipped in between. The children
 * keep the engine's process-wide state out of the test process and out of each other, so only
 * files pass from the builder to the player.
 */
#include "Platform/Foundation/PlatformFolders.h"
#include "Platform/UIKit/UserDefaults.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamTestSupport.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/CachePaths.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/ForkedChild.h"
#include "tools/DataBuilder/MainDataBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace
{
// The shared recording component hears the pause and quit messages in these cases.
void InitializeTestComponentMessages()
{
    // The pause message is registered with a bool as its data, which the pause case reads back to
    // tell pausing (true) from resuming (false). The quit message is registered without a data
    // type.
    RegisterMessageCallback(TestComponent::GetClassIDStatic(), kOnApplicationPause, &RecordingComponent::RecordMessage,
                            kMessageDataBool);
    RegisterMessageCallback(TestComponent::GetClassIDStatic(), kOnApplicationQuit, &RecordingComponent::RecordMessage);
}

// Everything the fixture sets up happens in the parent before a fork, so the builder's child and
// the player's child both inherit the same folder path and preferences path.
class PlayerStartupFromData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Data has to exist before the builder runs, because mainData is written straight into it.
        // The case without main data relies on the folder being there but empty.
        std::filesystem::create_directories(m_Bundle.Join("Data"));
        // Preferences go to a file inside the temporary folder, so a case neither reads nor
        // changes those of the user running the tests.
        SetStandardUserDefaultsPath(m_Bundle.Join("prefs.plist"));
    }

    // The main data file, written by the builder in a child of its own.
    void BuildMainData(const MainDataOptions& options)
    {
        const std::string path = DataFolder() + "/mainData";
        // The builder initializes an engine of its own. Done in the test process, that engine
        // would be inherited by the child that starts the player, and managers already alive there
        // would spoil the checks on what start-up creates.
        EXPECT_IN_FORKED_CHILD({
            InitializeDataBuilderEngine();
            ASSERT_TRUE(WriteMainData(path, options));
        });
        // Nothing the child built in memory outlives it, so the parent looks for the result on
        // disk.
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
    }
    std::string DataFolder() const { return m_Bundle.Join("Data"); }

    // The scripting manager's assemblies need the scripting runtime, which these cases do not
    // start; its slot is skipped as a slot without a class is.
    static void SkipScriptingManagerSlot() { GetManagerContext().m_ManagerClassIDs[kMonoManager] = -1; }

    // Stands for the application folder: the preferences, the sandbox and the bundle files are
    // placed beside Data, so one scan for descriptors under this root covers them all.
    TestTempFolder m_Bundle;
};
} // namespace

// The log must equal the one message exactly, so any further complaint would fail the case too.
// The null persistent manager shows that the refused start leaves no engine behind.
TEST_F(PlayerStartupFromData, WithoutMainDataNothingStarts)
{
    EXPECT_IN_FORKED_CHILD({
        LogCapture log;
        EXPECT_FALSE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        EXPECT_EQ(log.Console(), "No mainData file was found, quitting player!\n");
        EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    });
}

TEST_F(PlayerStartupFromData, AMissingEssentialManagerStopsStartUpWithItsSlot)
{
    MainDataOptions options;
    // The option takes slot numbers, and the error names the slot as well, not the object's local
    // ID, which is one higher: slot 11 is object 12 in the file.
    options.omittedSlots = {11};
    BuildMainData(options);
    // A failed start is not rolled back: the managers read before the gap stay in the context,
    // which is how the case can tell where loading stopped.
    EXPECT_IN_FORKED_CHILD({
        LogCapture log;
        EXPECT_FALSE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        EXPECT_EQ(log.Console(), "PlayerInitEngineNoGraphics settings: Could not preload global game manager #11\n");
        // The essentials before it were read.
        EXPECT_NE(GetManagerFromContext(kPlayerSettings), nullptr);
        EXPECT_NE(GetManagerFromContext(kInputManager), nullptr);
        EXPECT_EQ(GetManagerFromContext(kBuildSettings), nullptr);
    });
}

TEST_F(PlayerStartupFromData, StartsFromTheMainDataAndCreatesWhatTheFileLacks)
{
    MainDataOptions options;
    // The tag manager is not among the essentials, so the first phase succeeds without it and
    // leaves its slot null. The second phase is the one that fills the gap with a default.
    options.omittedSlots = {kTagManager};
    BuildMainData(options);
    // The console is compared only after both phases, so the single version line also shows that
    // neither of them complains about the absent tag manager.
    EXPECT_IN_FORKED_CHILD({
        LogCapture log;
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        PersistentManager& persistent = GetPersistentManager();
        EXPECT_EQ(persistent.ResolveRealPath("library/tovak default resources"),
                  m_Bundle.Path() + "/Data/tovak default resources");
        // The essential managers are the file's objects #i + 1.
        for (int slot : {kPlayerSettings, kInputManager, kBuildSettings, kRenderManager, kQualitySettings})
        {
            // Being non-null is not enough, since a default manager would pass. The instance ID
            // must be the one the persistent manager gives for that object of mainData. The time
            // manager further down is checked the same way: slot 7, so local ID 8.
            ASSERT_NE(GetManagerFromContext(slot), nullptr) << slot;
            EXPECT_EQ(GetManagerFromContext(slot)->GetInstanceID(),
                      persistent.GetInstanceIDFromPathAndLocalID("mainData", slot + 1))
                << slot;
        }
        EXPECT_EQ(GetManagerFromContext(kTagManager), nullptr);

        SkipScriptingManagerSlot();
        ASSERT_TRUE(PlayerInitEngineGraphics());
        EXPECT_TRUE(InitializeEngineGraphics());
        EXPECT_EQ(log.Console(), "Initialize engine version: 3.5.6f4\n");
        // The file has no tag manager: a default one, not read from any file.
        GameManager* tags = GetManagerFromContext(kTagManager);
        ASSERT_NE(tags, nullptr);
        EXPECT_EQ(tags->GetClassID(), TagManager::GetClassIDStatic());
        EXPECT_FALSE(tags->IsPersistent());
        EXPECT_STREQ(tags->GetName(), "TagManager");
        EXPECT_EQ(GetManagerFromContext(kTimeManager)->GetInstanceID(),
                  persistent.GetInstanceIDFromPathAndLocalID("mainData", kTimeManager + 1));
        EXPECT_EQ(GetManagerFromContext(kMonoManager), nullptr);
        for (int slot = kScene; slot < ManagerContext::kManagerCount; ++slot)
            EXPECT_EQ(GetManagerFromContext(slot), nullptr) << slot;
        // Identifiers of files read later stay clear of the low range.
        EXPECT_GT(persistent.GetInstanceIDFromPathAndLocalID("level0", 1), 10000);
    });
}

// The extra tag manager is created by hand between the two phases, while the file still holds its
// own. The second phase then finds two of the class and picks neither, so the slot stays null.
TEST_F(PlayerStartupFromData, TwoLiveManagersOfAGlobalClassFailStartUp)
{
    BuildMainData(MainDataOptions());
    EXPECT_IN_FORKED_CHILD({
        LogCapture log;
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        SkipScriptingManagerSlot();
        ASSERT_NE(CreateDefaultGlobalManager(TagManager::GetClassIDStatic()), nullptr);
        EXPECT_FALSE(PlayerInitEngineGraphics());
        EXPECT_EQ(log.Console(), "Initialize engine version: 3.5.6f4\n"
                                 "PlayerInitEngineGraphics: PlayerLoadGlobalManagers:  Too many instances of "
                                 "TagManager\n\n");
        EXPECT_EQ(GetManagerFromContext(kTagManager), nullptr);
    });
}

// PlayerLoadGlobalManagers is called directly here to see the error text it returns, without the
// prefix that PlayerInitEngineGraphics puts before it in the log. The tag manager's own slot is
// switched off so that the class swapped into slot 7 is the only mismatch.
TEST_F(PlayerStartupFromData, AnObjectOfAnotherClassInAGlobalSlotIsRefused)
{
    BuildMainData(MainDataOptions());
    EXPECT_IN_FORKED_CHILD({
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        SkipScriptingManagerSlot();
        // Slot 7 now expects tag managers, but the file holds a time manager there.
        GetManagerContext().m_ManagerClassIDs[kTimeManager] = TagManager::GetClassIDStatic();
        GetManagerContext().m_ManagerClassIDs[kTagManager] = -1;
        EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "Could not load global game manager #7\n");
    });
}

TEST_F(PlayerStartupFromData, PauseAndQuitReachTheActiveGameObjects)
{
    BuildMainData(MainDataOptions());
    // The class callbacks are handed over before the engine starts, so that the component can be
    // created by its class name and hears both messages afterwards. Of the four pause calls below,
    // only the first and third change the state, which gives two messages: true, then false.
    EXPECT_IN_FORKED_CHILD({
        RegisterClassCallbacks(TestComponent::GetClassIDStatic(), &RegisterTestComponentClass,
                               &InitializeTestComponentMessages, nullptr);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        SkipScriptingManagerSlot();
        ASSERT_TRUE(PlayerInitEngineGraphics());
        Tovak::GameObject* gameObject = CreateGameObject("listener", "Transform", "TestComponent", nullptr);
        ASSERT_NE(gameObject, nullptr);
        auto* listener =
            static_cast<TestComponent*>(gameObject->QueryComponentByClassID(TestComponent::GetClassIDStatic()));
        ASSERT_NE(listener, nullptr);

        // Once per change.
        SetPlayerPause(kPlayerPaused);
        SetPlayerPause(kPlayerPaused);
        SetPlayerPause(kPlayerRunning);
        SetPlayerPause(kPlayerRunning);
        ASSERT_EQ(listener->received.size(), 2u);
        EXPECT_EQ(listener->received[0], kOnApplicationPause.messageID);
        EXPECT_TRUE(listener->receivedData[0].GetBool());
        EXPECT_FALSE(listener->receivedData[1].GetBool());
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

        // A script that clears the quit request cancels a quit that is not forced.
        listener->received.clear();
        listener->onMessage = [](RecordingComponent&, int message) {
            // This runs inside PlayerShutdown, which returns false once the request has been
            // cleared and leaves the engine running. The handler stays installed for the forced
            // quit, so cancelling there would not hold it back either.
            if (message == kOnApplicationQuit.messageID)
                GetInputManager().CancelQuitApplication();
        };
        EXPECT_FALSE(PlayerShutdown(true, false));
        EXPECT_EQ(listener->received, std::vector<int>{kOnApplicationQuit.messageID});
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
        EXPECT_NE(GetPersistentManagerPtr(), nullptr);

        // A forced quit goes through and takes the whole engine down.
        EXPECT_TRUE(PlayerShutdown(true, true));
        EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
        EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            EXPECT_EQ(GetManagerFromContext(slot), nullptr) << slot;
        // The shell's terminate after a scripted quit finds nothing left to take down.
        EXPECT_TRUE(PlayerShutdown(true, true));
    });
}

// QuitApplication only files a request; the next PlayerRunFrame acts on it. The hook receives the
// exit status in place of the process ending, so the checks after that frame still run. The list
// of statuses is static because the hook captures nothing.
TEST_F(PlayerStartupFromData, AFrameAfterAScriptedQuitShutsDownAndEndsWithStatusZero)
{
    BuildMainData(MainDataOptions());
    EXPECT_IN_FORKED_CHILD({
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        SkipScriptingManagerSlot();
        ASSERT_TRUE(PlayerInitEngineGraphics());
        static std::vector<int> statuses;
        SetPlayerExitHook([](int status) { statuses.push_back(status); });
        PlayerRunFrame();
        EXPECT_TRUE(statuses.empty());
        GetInputManager().QuitApplication();
        PlayerRunFrame();
        EXPECT_EQ(statuses, std::vector<int>{0});
        EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
        SetPlayerExitHook(nullptr);
    });
}

namespace
{
// Descriptors of this process open on files under the folder.
int OpenDescriptorsUnder(const std::string& folder)
{
    // The links in /proc/self/fd show resolved paths, so the folder is resolved too, or a
    // temporary folder behind a symlink would never match. The closing slash keeps a sibling such
    // as /tmp/ab2 from counting as being under /tmp/ab.
    const std::string root = std::filesystem::weakly_canonical(folder).string() + "/";
    int count = 0;
    // Listing the folder opens a descriptor of its own, but that one points into /proc and so is
    // not counted.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // A descriptor that can no longer be read is passed over instead of throwing. A file
        // deleted while open still counts, as Linux keeps its path at the front of the link text.
        if (!error && target.compare(0, root.size(), root) == 0)
            ++count;
    }
    return count;
}

// An uncompressed bundle container whose one file holds an empty AssetBundle at local ID 1.
WebBytes EmptyBundleContainer()
{
    SerializedFileBuilder file;
    // The object serves only as the source for AddObject and is destroyed before the file is
    // built, so it cannot be mistaken for the bundle loaded later.
    AssetBundle* bundle = NewTestObject<AssetBundle>();
    file.AddObject(1, *bundle);
    DestroySingleObject(bundle);
    const std::string name = "CustomAssetBundle-quit";
    WebStreamBuilder builder;
    builder.playerVersion = "3.5.6";
    builder.engineVersion = "3.5.6f4";
    // The size follows the length of the name: 22 characters here, so 4 + 22 + 1 + 8 = 35. The
    // padding below is a fixed number, so review both when the name changes.
    builder.directorySize = static_cast<uint32_t>(4 + name.size() + 1 + 8);
    builder.headerPadding = 5;
    return builder.Raw({{name, file.Build()}});
}
} // namespace

// A quit closes what the game left open, though its scripts still hold it: the files of a loaded
// bundle, a download on its way into the web cache (its decompression stopped, its temporary
// folder and lock gone) and the cache itself (caching is off afterwards). What a script still
// holds is released safely after the engine has gone.
TEST_F(PlayerStartupFromData, AQuitClosesAssetBundlesAndTheWebCache)
{
    BuildMainData(MainDataOptions());
    // The sandbox root is moved before the cache is first used, so the cache's files fall under
    // the folder that is scanned. Only half of the container is fed, which leaves the download
    // unfinished, and the wait is needed because its file stream appears some time after the data
    // is fed. The lock, the enabled cache and the open descriptors are checked before the quit, or
    // their absence afterwards would prove nothing. The bundle's ID is saved because its pointer
    // is dead by then, while the retained download outlives the engine until its release.
    EXPECT_IN_FORKED_CHILD({
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        SkipScriptingManagerSlot();
        ASSERT_TRUE(PlayerInitEngineGraphics());
        SetSandboxRootFolder(m_Bundle.Join("Sandbox"));

        const std::string bundlePath = m_Bundle.WriteFile("quit.tovak3d", EmptyBundleContainer());
        AssetBundle* bundle = LoadAssetBundleFromFile(bundlePath);
        ASSERT_NE(bundle, nullptr);
        const int bundleID = bundle->GetInstanceID();

        WebStreamBuilder builder;
        const WebBytes container = builder.Raw({{"CustomAssetBundle-a", PatternBytes(300000, 7)}});
        auto* download = new TovakWebStream("http://example.com/quit.bundle", 1);
        download->Retain();
        download->FeedData(container.data(), container.size() / 2, false);
        ASSERT_TRUE(WaitUntil([&] { return download->GetFileStream() != nullptr; }));
        const std::string temp = GetCacheRootSubPath("Temp", false);
        ASSERT_TRUE(IsFileLocked(temp));
        EXPECT_TRUE(GetCachingManager().GetEnabled());
        EXPECT_GT(OpenDescriptorsUnder(m_Bundle.Path()), 0);

        ASSERT_TRUE(PlayerShutdown(true, true));
        EXPECT_EQ(FindObjectByInstanceId(bundleID), nullptr);
        EXPECT_EQ(OpenDescriptorsUnder(m_Bundle.Path()), 0);
        EXPECT_FALSE(IsFileLocked(temp));
        std::set<std::string> left;
        ListDirectory(temp, left);
        EXPECT_TRUE(left.empty());
        EXPECT_FALSE(GetCachingManager().GetEnabled());
        download->Release();
    });
}
