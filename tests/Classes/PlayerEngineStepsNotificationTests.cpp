#include "Classes/AppController.h"
#include "Classes/PlayerEngineSteps.h"
#include "PlatformDependent/iPhonePlayer/PluginMessageQueue.h"
#include "PlatformDependent/iPhonePlayer/ReceivedNotificationQueues.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

// The player's engine steps route the shell's notifications to the received queues and give
// the frame its plug-in message drain.
TEST(PlayerEngineSteps, NotificationsReachTheQueuesAndTheFrameDrainsPluginMessages)
{
    EXPECT_IN_FRESH_PROCESS({
        InstallPlayerEngineSteps();
        const ShellEngineEntries& entries = GetShellEngineEntries();
        ASSERT_NE(entries.didReceiveLocalNotification, nullptr);
        ASSERT_NE(entries.didReceiveRemoteNotification, nullptr);
        entries.didReceiveLocalNotification("wake");
        entries.didReceiveRemoteNotification("attack");
        EXPECT_EQ(GetLocalNotificationCount(), 1);
        EXPECT_EQ(GetRemoteNotificationCount(), 1);

        ASSERT_NE(GetPlayerLoopHooks().dispatchQueuedSendMessages, nullptr);
        GetSendMessageQueue().Post(PluginMessageRecord{"Nowhere", "Take", {}});
        LogCapture log;
        GetPlayerLoopHooks().dispatchQueuedSendMessages();
        EXPECT_EQ(log.Console(), "SendMessage: object Nowhere not found!\n");
        EXPECT_EQ(GetSendMessageQueue().GetCount(), 0);
    });
}
