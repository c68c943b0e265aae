/*
 * Drives the application shell through launch, run, pause, failure and exit on a simulated
 * application with a simulated run loop clock. The engine's callbacks are replaced by lambdas that
 * append to file-level logs, and the tests compare the order and times of those entries. The
 * fixture installs these replacements before a test launches and puts back the shared settings
 * afterwards. A second group of checks wires the real notification queues in place of the
 * recorders.
 */
#include "Classes/AppController.h"
#include "Classes/RegisterMonoModules.h"
#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryRules.h"
#include "PlatformDependent/iPhonePlayer/ReceivedNotificationQueues.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// The logs live at file level because the callbacks capture nothing. SetUp clears them, so no test
// sees calls of the one before.
std::vector<std::string> s_Calls;
std::vector<double> s_FrameTimes;
std::vector<int> s_ExitStatuses;
int s_TargetFrameRate = 0;
// Set by the fixture to its own application before any launch; the callbacks read the run loop
// time through it.
SimulatedApplication* s_App = nullptr;

// Start-up steps that all succeed. Only scripting leaves a mark, "init", which places start-up in
// the call order; a test swaps a single step to make it fail.
PlayerStartupSteps PassingSteps()
{
    PlayerStartupSteps steps;
    steps.initializeScripting = [](const std::string&) { s_Calls.push_back("init"); return true; };
    steps.initEngineNoGraphics = [](const std::string&, const std::string&) { return true; };
    steps.createGfxDevice = [] { return true; };
    steps.initEngineGraphics = [] { return true; };
    return steps;
}

ShellEngineEntries RecordingEntries()
{
    ShellEngineEntries entries;
    entries.loadFirstLevel = [] { s_Calls.push_back("load@" + std::to_string(s_App->GetRunLoop().GetTime())); };
    entries.updateInput = [] { s_Calls.push_back("input"); };
    entries.runFrame = [] {
        s_Calls.push_back("frame");
        s_FrameTimes.push_back(s_App->GetRunLoop().GetTime());
    };
    entries.pause = [](bool pause) { s_Calls.push_back(pause ? "pause" : "unpause"); };
    entries.quit = [] { s_Calls.push_back("quit"); };
    entries.shellTargetFrameRate = [] { return ShellTargetFrameRateFor(s_TargetFrameRate); };
    entries.didReceiveLocalNotification = [](const PlatformLocalNotification& note) {
        s_Calls.push_back("local " + note.alertBody.value_or(""));
    };
    return entries;
}

// Replaces the global start-up steps, engine entries, exit hook and main application for one test.
// Anything a test changes globally must be undone in TearDown, which runs after a failed assertion
// too.
class AppControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_FrameTimes.clear();
        s_ExitStatuses.clear();
        s_TargetFrameRate = 0;
        // Saved before the replacement below, so TearDown can restore what was there.
        m_SavedSteps = GetPlayerStartupSteps();
        m_SavedDevice = GetSimulatedDevice();
        SetPlayerStartupSteps(PassingSteps());
        SetShellEngineEntries(RecordingEntries());
        // Records the status, so a failed start-up can be checked from within the test.
        SetPlayerExitHook([](int status) { s_ExitStatuses.push_back(status); });
        RegisterScriptingModules();
        RegisterAppControllerClass();
        SetMainBundle("/bundle", InfoDictionary());
        s_App = &m_App;
        SetSharedApplication(&m_App);
    }
    void TearDown() override
    {
        // -1 is the value the tests use for running without a frame limit.
        SetShellFrameLimit(-1);
        SetShellEngineEntries(ShellEngineEntries());
        SetPlayerExitHook(nullptr);
        SetPlayerStartupSteps(m_SavedSteps);
        SetSimulatedDevice(m_SavedDevice);
        // Restored here because one test withdraws the class, and later tests expect a display
        // link.
        SetPlatformClassAvailable("CADisplayLink", true);
    }
    // Valid only after a Launch with "AppController", which makes the delegate; the cast itself
    // checks nothing.
    AppController& Controller() { return *static_cast<AppController*>(m_App.GetDelegate()); }

    PlayerStartupSteps m_SavedSteps;
    SimulatedDeviceRecord m_SavedDevice;
    SimulatedApplication m_App;
};
} // namespace

// The first level's load begins as the fixed wait does, at launch, is read on in the wait, and
// ends after it.
TEST_F(AppControllerTest, TheFirstLevelBeginsLoadingAsTheWaitBeginsAndIsLoadedAfterIt)
{
    // Copies the recording entries and adds the two early loading steps, then installs them before
    // Launch, because loading already begins there.
    ShellEngineEntries entries = RecordingEntries();
    entries.beginFirstLevelLoad = [] { s_Calls.push_back("begin@" + std::to_string(s_App->GetRunLoop().GetTime())); };
    entries.readFirstLevel = [] { s_Calls.push_back("read@" + std::to_string(s_App->GetRunLoop().GetTime())); };
    SetShellEngineEntries(entries);
    SetShellFrameLimit(1);
    ASSERT_TRUE(m_App.Launch("AppController", ApplicationLaunchOptions()));
    EXPECT_EQ(m_App.Run(), 0);
    ASSERT_GE(s_Calls.size(), 4u);
    EXPECT_EQ(s_Calls[0], "init");
    // The expected text is built with the same std::to_string as the log, so both sides carry the
    // same six decimals and compare as strings.
    EXPECT_EQ(s_Calls[1], "begin@" + std::to_string(0.0));
    EXPECT_EQ(s_Calls[2], "read@" + std::to_string(0.0));
    EXPECT_EQ(s_Calls[3], "load@" + std::to_string(0.1));
}

TEST_F(AppControllerTest, LaunchRoadPreparesTheRunLoopATenthOfASecondLaterAndEndsAfterTheFrameLimit)
{
    LogCapture log;
    // Starts from the saved device and changes only the version: 5.1.1 satisfies the 3.0, 3.1 and
    // 5.0 flags but not 6.0.
    SimulatedDeviceRecord device = m_SavedDevice;
    device.systemVersion = "5.1.1";
    SetSimulatedDevice(device);
    SetShellFrameLimit(5);
    ApplicationLaunchOptions options;
    options.localNotification.emplace().alertBody = "wake";
    ASSERT_TRUE(m_App.Launch("AppController", options));
    EXPECT_TRUE(m_App.IsGeneratingDeviceOrientationNotifications());
    const SystemVersionFlags flags = Controller().GetVersionFlags();
    EXPECT_TRUE(flags.atLeast30 && flags.atLeast31 && flags.atLeast50);
    EXPECT_FALSE(flags.atLeast60);
    // Launch returns with the run loop still unprepared; that happens 0.1 seconds into Run.
    EXPECT_FALSE(Controller().IsRunLoopPrepared());

    EXPECT_EQ(m_App.Run(), 0);
    EXPECT_TRUE(Controller().GetDisplayLink() != nullptr);
    // Unset target rate: the shell drives 30 frames a second, so every second refresh.
    EXPECT_EQ(Controller().GetDisplayLink()->GetFrameInterval(), 2);
    EXPECT_FALSE(Controller().IsSplashShown());
    ASSERT_GE(s_Calls.size(), 3u);
    // The launch notification is handed over even before scripting starts, which is why it
    // precedes "init".
    EXPECT_EQ(s_Calls[0], "local wake");
    EXPECT_EQ(s_Calls[1], "init");
    EXPECT_EQ(s_Calls[2], "load@" + std::to_string(0.1));
    EXPECT_EQ(s_Calls.back(), "quit");
    // The limit of 5 covers both kinds of frame: two repaints at 0.1 and three display-link
    // firings.
    ASSERT_EQ(s_FrameTimes.size(), 5u);
    // Two repaints as the run loop is prepared, then one per display-link firing.
    EXPECT_DOUBLE_EQ(s_FrameTimes[0], 0.1);
    EXPECT_DOUBLE_EQ(s_FrameTimes[1], 0.1);
    // An interval of 2 on a 60 Hz refresh means 2/60, about 0.0333 seconds, so the first firing
    // falls near 0.1333.
    EXPECT_NEAR(s_FrameTimes[2], 0.1 + 2.0 / 60.0, 1e-9);
    EXPECT_NEAR(s_FrameTimes[3] - s_FrameTimes[2], 2.0 / 60.0, 1e-9);
    EXPECT_EQ(log.CountInConsole("-> applicationDidFinishLaunching()\n"), 1);
    EXPECT_EQ(log.CountInConsole("-> applicationWillTerminate()\n"), 1);
    // A normal end reports its status through Run's return value, so the exit hook stays unused.
    EXPECT_TRUE(s_ExitStatuses.empty());
}

TEST_F(AppControllerTest, PausedRepaintRunsNoFrameAndRateChangesUseTheRuntimeRule)
{
    LogCapture log;
    SetShellFrameLimit(-1);
    s_TargetFrameRate = 60;
    ASSERT_TRUE(m_App.Launch("AppController"));
    // The clock is advanced by hand because a run without a frame limit would not return by
    // itself. 0.1 is just enough for the run loop to be prepared.
    m_App.GetRunLoop().RunUntil(0.1);
    ASSERT_TRUE(Controller().IsRunLoopPrepared());
    EXPECT_EQ(Controller().GetDisplayLink()->GetFrameInterval(), 1);
    // The baseline includes the frames of the preparation, so the checks below compare differences
    // and not totals.
    const long framesBefore = Controller().GetFramesRun();

    m_App.ResignActive();
    EXPECT_TRUE(Controller().IsPaused());
    // The quarter of a refresh puts the stopping time between two refreshes, so rounding cannot
    // decide whether a firing counts. From here to 3.25 refreshes past 1.0 lie exactly three
    // firings.
    m_App.GetRunLoop().RunUntil(1.0 + 0.25 / 60.0);
    EXPECT_EQ(Controller().GetFramesRun(), framesBefore);
    m_App.BecomeActive();
    m_App.BecomeActive(); // already active: no second callback
    m_App.GetRunLoop().RunUntil(1.0 + 3.25 / 60.0);
    EXPECT_EQ(Controller().GetFramesRun(), framesBefore + 3);

    // Pairs of target rate and expected interval. 60/20 gives 3, 60/25 = 2.4 gives 2 and 60/45,
    // about 1.33, gives 1; 120 would fall below one refresh and stays at 1. A rate of -1 passed
    // directly also gives 1, unlike the unset rate of the launch test, which first goes through
    // the shell's rule and gives 2.
    const int cases[][2] = {{20, 3}, {25, 2}, {45, 1}, {120, 1}, {-1, 1}};
    for (const auto& c : cases)
    {
        UpdateDisplayLinkInterval(c[0]);
        // The streamed rate names the failing pair, since the loop shares one line.
        EXPECT_EQ(Controller().GetDisplayLink()->GetFrameInterval(), c[1]) << c[0];
    }
    // One of each, although BecomeActive was called twice.
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "pause"), 1);
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "unpause"), 1);
    EXPECT_EQ(log.CountInConsole("-> applicationWillResignActive()\n"), 1);
    EXPECT_EQ(log.CountInConsole("-> applicationDidBecomeActive()\n"), 1);
}

TEST_F(AppControllerTest, WithoutADisplayLinkAFrameThreadDrivesTheFramesOnTheMainThread)
{
    // Withdrawn before Launch, so the shell finds no display link when it prepares the run loop
    // and falls back to the thread.
    SetPlatformClassAvailable("CADisplayLink", false);
    s_TargetFrameRate = 60;
    SetShellFrameLimit(6);
    ASSERT_TRUE(m_App.Launch("AppController"));
    // Bounded by the frame limit: the thread's sixth request ends the application.
    EXPECT_EQ(m_App.Run(), 0);
    EXPECT_EQ(Controller().GetDisplayLink(), nullptr);
    EXPECT_TRUE(Controller().HasFrameThread());
    // The count matches the limit exactly: no extra frame slips in between the last request and
    // the end.
    EXPECT_EQ(Controller().GetFramesRun(), 6);
    EXPECT_EQ(s_Calls.back(), "quit");
}

TEST_F(AppControllerTest, FailingStartUpEndsWithStatusOneAndNeverPreparesTheRunLoop)
{
    LogCapture log;
    PlayerStartupSteps steps = PassingSteps();
    // Only the graphics device fails, with the step before it succeeding, so the logged message
    // can be tied to this step.
    steps.createGfxDevice = [] { return false; };
    SetPlayerStartupSteps(steps);
    ASSERT_TRUE(m_App.Launch("AppController"));
    // Runs far beyond the 0.1 seconds at which a good start would have prepared the run loop, so
    // its absence is not just a matter of waiting too briefly.
    m_App.GetRunLoop().RunUntil(5.0);
    // Exactly one entry: the failure is reported once, with status 1.
    EXPECT_EQ(s_ExitStatuses, std::vector<int>{1});
    EXPECT_FALSE(Controller().IsRunLoopPrepared());
    EXPECT_EQ(Controller().GetFramesRun(), 0);
    EXPECT_EQ(log.CountInConsole("   gfx device intialization failed\n"), 1);
}

namespace
{
// The received queues and the registration answer are global and not covered by the fixture, so
// the notification test calls this at its start and at its end.
void ResetReceivedNotifications()
{
    ClearLocalNotifications();
    ClearRemoteNotifications();
    ResetRemoteNotificationRegistration();
}

// Builds a payload with the alert body and a badge of 2 under "aps", beside one custom key set to
// 7. The custom key lets the test tell the sender's data from the system's part.
PlatformValue RemotePayload(const std::string& body, const std::string& extraKey)
{
    PlatformValue alert = PlatformValue::Dictionary();
    alert.Set("body", PlatformValue::String(body));
    PlatformValue aps = PlatformValue::Dictionary();
    aps.Set("alert", std::move(alert));
    aps.Set("badge", PlatformValue::Integer(2, 'i'));
    PlatformValue payload = PlatformValue::Dictionary();
    payload.Set("aps", std::move(aps));
    payload.Set(extraKey, PlatformValue::Integer(7));
    return payload;
}
} // namespace

// The shell's notification callbacks wired to the received queues, as the player's engine steps
// wire them: the launch options' records are there for the first frame, later ones queue while
// frames run, and the registration answer is kept.
TEST_F(AppControllerTest, NotificationsOfTheLaunchAndWhileRunningReachTheReceivedQueues)
{
    ResetReceivedNotifications();
    ShellEngineEntries entries = RecordingEntries();
    // Logs the sizes of both queues at each frame: "frame 1 1" means one local and one remote
    // notification were waiting.
    entries.runFrame = [] {
        s_Calls.push_back("frame " + std::to_string(GetLocalNotificationCount()) + " " +
                          std::to_string(GetRemoteNotificationCount()));
    };
    // The queue functions are plugged in directly, so the test covers the path from the
    // application's callback to the stored record.
    entries.didReceiveLocalNotification = &QueueLocalNotification;
    entries.didReceiveRemoteNotification = &QueueRemoteNotification;
    entries.didRegisterForRemoteNotifications = &SetRemoteNotificationDeviceToken;
    entries.didFailToRegisterForRemoteNotifications = &SetRemoteNotificationError;
    SetShellEngineEntries(entries);

    ApplicationLaunchOptions options;
    options.localNotification.emplace().alertBody = "wake";
    options.remoteNotification = RemotePayload("launched", "from");
    ASSERT_TRUE(m_App.Launch("AppController", options));
    m_App.GetRunLoop().RunUntil(0.1);
    ASSERT_TRUE(Controller().IsRunLoopPrepared());
    // rfind with position 0 matches only at the start of the text, which makes it a prefix test.
    // It skips the "init" and "load@" entries before the first frame.
    const auto firstFrame =
        std::find_if(s_Calls.begin(), s_Calls.end(), [](const std::string& call) { return call.rfind("frame", 0) == 0; });
    ASSERT_NE(firstFrame, s_Calls.end());
    EXPECT_EQ(*firstFrame, "frame 1 1");

    PlatformLocalNotification running;
    running.alertBody = "troops ready";
    running.soundName = "horn.caf";
    running.applicationIconBadgeNumber = 4;
    running.userInfo = PlatformValue::Dictionary();
    running.userInfo.Set("castle", PlatformValue::String("north"));
    m_App.ReceiveLocalNotification(running);
    m_App.ReceiveRemoteNotification(RemotePayload("attack", "gold"));
    m_App.GetRunLoop().RunUntil(0.5);
    // The launch's notification and the later one are both still there: frames do not drain the
    // queues.
    EXPECT_EQ(s_Calls.back(), "frame 2 2");

    // Index 1 is the notification received while running, after the launch's at 0. The queue is
    // cleared before the fields are read, which shows that the copy does not depend on it.
    std::unique_ptr<LocalNotificationRecord> local = CopyLocalNotification(1);
    ASSERT_NE(local, nullptr);
    ClearLocalNotifications();
    EXPECT_EQ(GetLocalNotificationCount(), 0);
    // Clearing the local queue must leave the remote one alone.
    EXPECT_EQ(GetRemoteNotificationCount(), 2);
    EXPECT_EQ(local->notification.alertBody, "troops ready");
    EXPECT_EQ(local->notification.soundName, "horn.caf");
    EXPECT_EQ(local->notification.applicationIconBadgeNumber, 4);
    ASSERT_NE(local->notification.userInfo.Find("castle"), nullptr);
    EXPECT_EQ(local->notification.userInfo.Find("castle")->GetString(), "north");

    std::unique_ptr<RemoteNotificationRecord> remote = CopyRemoteNotification(1);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->alertBody, "attack");
    EXPECT_EQ(remote->applicationIconBadgeNumber, 2);
    // Only the custom key is left: "aps" has been taken out, with its body and badge moved to
    // fields of their own.
    ASSERT_EQ(remote->userInfo.GetEntries().size(), 1u);
    EXPECT_EQ(remote->userInfo.GetEntries()[0].key, "gold");
    EXPECT_EQ(CopyRemoteNotification(0)->alertBody, "launched");

    // The zero byte in the middle shows that the token is kept as bytes with a length and not cut
    // off like a C string.
    m_App.RegisteredForRemoteNotifications({0x0f, 0x00, 0xa5});
    ASSERT_NE(GetRemoteNotificationDeviceToken(), nullptr);
    EXPECT_EQ(*GetRemoteNotificationDeviceToken(), (std::vector<uint8_t>{0x0f, 0x00, 0xa5}));
    // A missing description and an empty one both become "unknown error", while a real text is
    // kept as it is.
    const struct
    {
        PlatformError error;
        const char* stored;
    } failures[] = {{PlatformError{"no network"}, "no network"}, {PlatformError{}, "unknown error"},
                    {PlatformError{std::string()}, "unknown error"}};
    for (const auto& failure : failures)
    {
        m_App.FailedToRegisterForRemoteNotifications(failure.error);
        EXPECT_EQ(GetRemoteNotificationRegistrationError(), failure.stored);
    }
    // Reached only when no assertion above ended the test early; the next user of the queues
    // therefore also resets them first.
    ResetReceivedNotifications();
}

TEST_F(AppControllerTest, ARunWhoseFramesAllFailedToDrawEndsWithStatusOne)
{
    LogCapture log;
    SetShellFrameLimit(3);
    ASSERT_TRUE(m_App.Launch("AppController"));
    // Every present found the framebuffer incomplete.
    Controller().GetSurface().failedPresentCount = 3;
    // The failed count equals the frame limit of 3, so no frame of the run was drawn, and Run
    // returns 1 where it would otherwise return 0.
    EXPECT_EQ(m_App.Run(), 1);
    EXPECT_EQ(log.CountInConsole("No frame of the run could be drawn (3 failed)\n"), 1) << log.Console();
    // The failed status still goes through the usual termination callback, once.
    EXPECT_EQ(log.CountInConsole("-> applicationWillTerminate()\n"), 1);
}

TEST_F(AppControllerTest, AnExitRequestFromAnotherThreadEndsTheRunAtTheNextRepaint)
{
    // Without a frame limit, the request is the one thing that ends this run.
    SetShellFrameLimit(-1);
    ASSERT_TRUE(m_App.Launch("AppController"));
    // The thread is joined inside the callback, so the request is complete before the run loop
    // goes on, and the test stays deterministic while still crossing threads.
    m_App.GetRunLoop().PerformAfterDelay(0.5, [] { std::thread([] { RequestShellExit(3); }).join(); });
    // The requested code 3 comes back as Run's result, and "quit" as the last entry shows that the
    // engine was shut down in the normal way.
    EXPECT_EQ(m_App.Run(), 3);
    EXPECT_EQ(GetRequestedShellExit(), 3);
    EXPECT_EQ(s_Calls.back(), "quit");
}
