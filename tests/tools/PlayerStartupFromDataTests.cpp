#include "Platform/UIKit/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/ForkedChild.h"
#include "tools/DataBuilder/MainDataBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// The shared recording component hears the pause and quit messages in these cases.
void InitializeTestComponentMessages()
{
    RegisterMessageCallback(TestComponent::GetClassIDStatic(), kOnApplicationPause, &RecordingComponent::RecordMessage,
                            kMessageDataBool);
    RegisterMessageCallback(TestComponent::GetClassIDStatic(), kOnApplicationQuit, &RecordingComponent::RecordMessage);
}

class PlayerStartupFromData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Bundle.Join("Data"));
        SetStandardUserDefaultsPath(m_Bundle.Join("prefs.plist"));
    }

    // The main data file, written by the builder in a child of its own.
    void BuildMainData(const MainDataOptions& options)
    {
        const std::string path = DataFolder() + "/mainData";
        EXPECT_IN_FORKED_CHILD({
            InitializeDataBuilderEngine();
            ASSERT_TRUE(WriteMainData(path, options));
        });
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
    }
    std::string DataFolder() const { return m_Bundle.Join("Data"); }

    // The scripting manager's assemblies need the scripting runtime, which these cases do not
    // start; its slot is skipped as a slot without a class is.
    static void SkipScriptingManagerSlot() { GetManagerContext().m_ManagerClassIDs[kMonoManager] = -1; }

    TestTempFolder m_Bundle;
};
} // namespace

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
    options.omittedSlots = {11};
    BuildMainData(options);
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
    options.omittedSlots = {kTagManager};
    BuildMainData(options);
    EXPECT_IN_FORKED_CHILD({
        LogCapture log;
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        PersistentManager& persistent = GetPersistentManager();
        EXPECT_EQ(persistent.ResolveRealPath("library/tovak default resources"),
                  m_Bundle.Path() + "/Data/tovak default resources");
        // The essential managers are the file's objects #i + 1.
        for (int slot : {kPlayerSettings, kInputManager, kBuildSettings, kRenderManager, kQualitySettings})
        {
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
