/*
 * Checks how the global managers are made and placed in their slots, and how pause and quit behave
 * with and without them. Each case runs its body through EXPECT_IN_FRESH_PROCESS and calls
 * StartEngineClasses first, because the class table and the manager context are global state that
 * an earlier case would otherwise leave changed. Cases that need filled slots then call
 * RebuildManagerContext before they look anything up.
 */
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Keeps only the texts, in log order, so that one vector comparison checks wording, number and
// order together.
std::vector<std::string> Messages(LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}

// Counts through the object search and not through the slots, so a surplus manager that no slot
// refers to still changes the number.
int LiveManagerCount()
{
    return Object::FindAllDerivedObjects(GameManager::GetClassIDStatic(), nullptr, false);
}

// Has to run before RebuildManagerContext: the rebuild makes a default manager for a slot whose
// class ID is not -1, so the scripting slot must be cleared by then.
void StartEngineClasses()
{
    RegisterAllClasses();
    ASSERT_TRUE(InitializeEngine());
    // The scripting manager loads assemblies, which needs the scripting runtime; these cases
    // leave its slot without a class.
    GetManagerContext().m_ManagerClassIDs[kMonoManager] = -1;
}
} // namespace

// The list passed in names one live tag manager and 987654, an ID with no object, which gives the
// NULL report. Both tag managers are live, so the second report follows, and the lower instance ID
// wins the slot.
TEST(PlayerStartup, RebuildingTheManagerTableKeepsOnePerSlotAndFillsTheGaps)
{
    EXPECT_IN_FRESH_PROCESS({
        StartEngineClasses();
        GameManager* firstTags = CreateDefaultGlobalManager(TagManager::GetClassIDStatic());
        GameManager* secondTags = CreateDefaultGlobalManager(TagManager::GetClassIDStatic());
        ASSERT_NE(firstTags, nullptr);
        ASSERT_NE(secondTags, nullptr);
        const int lowerID = std::min(firstTags->GetInstanceID(), secondTags->GetInstanceID());

        LogCapture log;
        RebuildManagerContext({firstTags->GetInstanceID(), 987654});
        EXPECT_EQ(Messages(log),
                  (std::vector<std::string>{"manager == NULL", "Multiple managers are loaded of type: TagManager"}));
        ASSERT_NE(GetManagerFromContext(kTagManager), nullptr);
        EXPECT_EQ(GetManagerFromContext(kTagManager)->GetInstanceID(), lowerID);
        // A slot without a live manager gets a default one; a slot without a class stays empty.
        ASSERT_NE(GetManagerFromContext(kTimeManager), nullptr);
        EXPECT_EQ(GetManagerFromContext(kTimeManager)->GetClassID(), TimeManager::GetClassIDStatic());
        EXPECT_STREQ(GetManagerFromContext(kTimeManager)->GetName(), "TimeManager");
        EXPECT_EQ(GetManagerFromContext(kMonoManager), nullptr);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        {
            // Compared both ways: a slot with a class but no manager fails, and so does a manager
            // in a slot set to -1.
            const bool hasClass = GetManagerContext().m_ManagerClassIDs[slot] != -1;
            EXPECT_EQ(GetManagerFromContext(slot) != nullptr, hasClass) << slot;
        }

        // A second rebuild finds them all and makes nothing new.
        const int managers = LiveManagerCount();
        GameManager* time = GetManagerFromContext(kTimeManager);
        RebuildManagerContext({});
        EXPECT_EQ(LiveManagerCount(), managers);
        EXPECT_EQ(GetManagerFromContext(kTimeManager), time);
    });
}

TEST(PlayerStartup, ADefaultManagerOfAClassThatIsNoManagerIsNotKept)
{
    // The object count is taken before and after, so an object that was made and then refused must
    // also have been destroyed.
    EXPECT_IN_FRESH_PROCESS({
        StartEngineClasses();
        const int objects = Object::FindAllDerivedObjects(Object::GetClassIDStatic(), nullptr, false);
        EXPECT_EQ(CreateDefaultGlobalManager(Object::StringToClassID("GameObject")), nullptr);
        EXPECT_EQ(CreateDefaultGlobalManager(-1), nullptr);
        EXPECT_EQ(Object::FindAllDerivedObjects(Object::GetClassIDStatic(), nullptr, false), objects);
    });
}

TEST(PlayerStartup, PauseAndQuitWithoutSettingsDoNothing)
{
    // RebuildManagerContext is not called here, so the settings slots hold nothing for the setters
    // to change.
    EXPECT_IN_FRESH_PROCESS({
        StartEngineClasses();
        // No build settings: the pause state does not change.
        SetPlayerPause(kPlayerPaused);
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
        // No player settings: the quit is granted at once.
        EXPECT_TRUE(PlayerCleanup(false));
        EXPECT_FALSE(GetRunInBackground());
        SetRunInBackground(true);
        EXPECT_FALSE(GetRunInBackground());
    });
}

TEST(PlayerStartup, PausingThePlayerPausesAudio)
{
    // The rebuild supplies the build settings, without which SetPlayerPause leaves the state
    // unchanged.
    EXPECT_IN_FRESH_PROCESS({
        StartEngineClasses();
        RebuildManagerContext({});
        AudioManager* audio = GetAudioManagerPtr();
        ASSERT_NE(audio, nullptr);
        ASSERT_NE(GetManagerFromContext(kBuildSettings), nullptr);
        SetPlayerPause(kPlayerPaused);
        EXPECT_TRUE(audio->GetPause());
        SetPlayerPause(kPlayerRunning);
        EXPECT_FALSE(audio->GetPause());
    });
}
