/*
 * Installs the player's real engine steps and then calls them as the shell would, with a local
 * notification, a remote one, a device token and a registration error. The effects are read back
 * through the functions of the received queues. The last part posts a plug-in message and runs the
 * player loop's dispatch hook by hand, which must deliver the message and leave the queue empty.
 */
#include "Classes/AppController.h"
#include "Classes/PlayerEngineSteps.h"
#include "Platform/UIKit/PlatformError.h"
#include "Platform/UIKit/PlatformLocalNotification.h"
#include "Platform/UIKit/PlatformValue.h"
#include "PlatformDependent/iPhonePlayer/PluginMessageQueue.h"
#include "PlatformDependent/iPhonePlayer/ReceivedNotificationQueues.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The player's engine steps route the shell's notifications and the remote registration's
// answer to the received queues, and give the frame its plug-in message drain.
TEST(PlayerEngineSteps, NotificationsReachTheQueuesAndTheFrameDrainsPluginMessages)
{
    // Installed steps and queues belong to the whole process, so the body runs in a fresh one,
    // where the counts start at zero and nothing leaks into other tests. The remote text sits one
    // level down, in the "alert" key of the "aps" dictionary. An error without details must still
    // give a readable text, "unknown error". The posted message names an object that does not
    // exist, so its delivery shows as one log line.
    EXPECT_IN_FRESH_PROCESS({
        InstallPlayerEngineSteps();
        const ShellEngineEntries& entries = GetShellEngineEntries();
        ASSERT_NE(entries.didReceiveLocalNotification, nullptr);
        ASSERT_NE(entries.didReceiveRemoteNotification, nullptr);
        ASSERT_NE(entries.didRegisterForRemoteNotifications, nullptr);
        ASSERT_NE(entries.didFailToRegisterForRemoteNotifications, nullptr);
        PlatformLocalNotification wake;
        wake.alertBody = "wake";
        entries.didReceiveLocalNotification(wake);
        PlatformValue aps = PlatformValue::Dictionary();
        aps.Set("alert", PlatformValue::String("attack"));
        PlatformValue payload = PlatformValue::Dictionary();
        payload.Set("aps", aps);
        entries.didReceiveRemoteNotification(payload);
        EXPECT_EQ(GetLocalNotificationCount(), 1);
        EXPECT_EQ(GetRemoteNotificationCount(), 1);
        EXPECT_EQ(CopyRemoteNotification(0)->alertBody, "attack");
        entries.didRegisterForRemoteNotifications({1, 2});
        ASSERT_NE(GetRemoteNotificationDeviceToken(), nullptr);
        EXPECT_EQ(GetRemoteNotificationDeviceToken()->size(), 2u);
        entries.didFailToRegisterForRemoteNotifications(PlatformError{});
        EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");

        ASSERT_NE(GetPlayerLoopHooks().dispatchQueuedSendMessages, nullptr);
        GetSendMessageQueue().Post(PluginMessageRecord{"Nowhere", "Take", {}});
        LogCapture log;
        GetPlayerLoopHooks().dispatchQueuedSendMessages();
        EXPECT_EQ(log.Console(), "SendMessage: object Nowhere not found!\n");
        EXPECT_EQ(GetSendMessageQueue().GetCount(), 0);
    });
}
