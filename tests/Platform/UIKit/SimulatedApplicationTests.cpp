/*
 * Tests the simulated run loop, the display link that ticks on it, and the application that is
 * driven through one. Timers and refreshes follow the loop's own time, so the expected order and
 * counts are exact. The application tests register a delegate class and launch it by name, in that
 * order. Its callbacks append to one shared list, which each of those tests clears at the start
 * and compares as a whole at the end.
 */
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/PlatformError.h"
#include "Platform/UIKit/PlatformLocalNotification.h"
#include "Platform/UIKit/PlatformValue.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDisplayLink.h"
#include "Platform/UIKit/SimulatedRunLoop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(SimulatedRunLoop, VirtualClockRunsDelayedCallsInDueOrderAndKeepsOrderForEqualTimes)
{
    SimulatedRunLoop loop;
    std::vector<std::string> ran;
    // Added first but due last: calls run by due time, and a1 precedes a2 because it was added
    // earlier. The recorded time must be the 0.2 at which this call is due, not the 1.0 that
    // RunUntil aims for.
    loop.PerformAfterDelay(0.2, [&] { ran.push_back("b@" + std::to_string(loop.GetTime())); });
    loop.PerformAfterDelay(0.1, [&] { ran.push_back("a1"); });
    loop.PerformAfterDelay(0.1, [&] { ran.push_back("a2"); });
    const auto cancelled = loop.PerformAfterDelay(0.15, [&] { ran.push_back("cancelled"); });
    loop.CancelTimer(cancelled);

    EXPECT_FALSE(loop.RunSlice()); // nothing due yet, and a slice lets no time pass
    EXPECT_TRUE(loop.RunUntil(1.0));
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "a2", "b@" + std::to_string(0.2)}));
    EXPECT_DOUBLE_EQ(loop.GetTime(), 1.0);
}

TEST(SimulatedRunLoop, RepeatingTimerMayCancelItselfAndStopDropsPostedCalls)
{
    SimulatedRunLoop loop;
    int ticks = 0;
    // Declared ahead and captured by reference, because the callback needs an id that
    // ScheduleRepeating returns only after the lambda is built.
    SimulatedRunLoop::TimerId timer = 0;
    timer = loop.ScheduleRepeating(0.5, [&] {
        // A run to 10.0 has room for about twenty ticks of 0.5, so a count of 3 shows that
        // cancelling from inside the timer's own call takes effect.
        if (++ticks == 3)
            loop.CancelTimer(timer);
    });
    // A period of zero is refused, and id 0 stands for no timer.
    EXPECT_EQ(loop.ScheduleRepeating(0.0, [] {}), 0u);
    loop.RunUntil(10.0);
    EXPECT_EQ(ticks, 3);

    // A call posted from another thread runs on the loop's thread; once stopped, posts fail.
    bool ranOnLoop = false;
    const std::thread::id loopThread = std::this_thread::get_id();
    std::thread poster([&] {
        EXPECT_TRUE(loop.PerformAndWait([&] {
            ranOnLoop = std::this_thread::get_id() == loopThread;
            loop.Stop();
        }));
        // The first call has already stopped the loop by the time its PerformAndWait returns, so
        // this one must fail without running its function.
        EXPECT_FALSE(loop.PerformAndWait([] { ADD_FAILURE() << "ran after stop"; }));
    });
    // Run must come before join: the poster blocks until this thread serves its call, so joining
    // first would never return. The Stop inside that call is what lets Run come back.
    loop.Run();
    poster.join();
    EXPECT_TRUE(ranOnLoop);
    EXPECT_TRUE(loop.IsStopped());
}

TEST(SimulatedRunLoop, SourcesRunInEveryPassAndPostedCallsRunInOrderWithoutWaiting)
{
    SimulatedRunLoop loop;
    std::vector<std::string> order;
    int sourcePasses = 0;
    loop.AddSource([&] { ++sourcePasses; });
    // The source does run in this slice, but that does not count as a handled call, so the result
    // is false.
    EXPECT_FALSE(loop.RunSlice());
    EXPECT_EQ(sourcePasses, 1);

    // Posted from another thread without waiting; they run in posting order in the next pass.
    std::thread poster([&] {
        // The number is captured by value, since the calls run after this loop and its counter are
        // gone.
        for (int i = 0; i < 3; ++i)
            loop.PerformOnMain([&order, i] { order.push_back("posted" + std::to_string(i)); });
    });
    // Once the poster has been joined, all three calls are queued. The list is still empty because
    // they wait for this thread to make a pass.
    poster.join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(loop.RunSlice());
    EXPECT_EQ(order, (std::vector<std::string>{"posted0", "posted1", "posted2"}));
    EXPECT_EQ(sourcePasses, 2);

    // Run calls the source in its passes too.
    loop.PerformAfterDelay(1.0, [&] { loop.Stop(); });
    loop.Run();
    EXPECT_GT(sourcePasses, 2);
    // Stopped: later calls are dropped.
    loop.PerformOnMain([&] { order.push_back("late"); });
    EXPECT_FALSE(loop.RunSlice());
    EXPECT_EQ(order.size(), 3u);
}

TEST(SimulatedDisplayLink, FiresOnEveryIntervalthRefreshAndCanBeAbsent)
{
    SimulatedRunLoop loop;
    std::vector<double> calls;
    auto link = SimulatedDisplayLink::Create([&] { calls.push_back(loop.GetTime()); });
    ASSERT_NE(link, nullptr);
    link->SetFrameInterval(0); // ignored
    EXPECT_EQ(link->GetFrameInterval(), 1);
    link->SetFrameInterval(3);
    link->AddToRunLoop(loop);
    // The margin of 1e-9 keeps the refresh due at 0.5 inside the run even if sums of 1/60 round
    // slightly upward.
    loop.RunUntil(0.5 + 1e-9);
    ASSERT_EQ(calls.size(), 10u); // 30 refreshes in half a second, every third one
    // The first call comes on the third refresh, at 0.05 seconds, not on the first.
    EXPECT_NEAR(calls[0], 3.0 / 60.0, 1e-9);
    link->Invalidate();
    loop.RunUntil(1.0);
    EXPECT_EQ(calls.size(), 10u);

    // Availability is shared state, so it is set back below; otherwise later Create calls would go
    // on returning null.
    SetPlatformClassAvailable("CADisplayLink", false);
    EXPECT_EQ(SimulatedDisplayLink::Create([] {}), nullptr);
    SetPlatformClassAvailable("CADisplayLink", true);
    EXPECT_NE(SimulatedDisplayLink::Create([] {}), nullptr);
}

namespace
{
// Shared with the tests because the application gets its delegate from a factory and the tests
// hold no pointer to it.
std::vector<std::string> s_Callbacks;

// Turns each callback into a short text, with part of its argument where it has one, so that one
// comparison checks order, number and content together.
class RecordingAppDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const ApplicationLaunchOptions& options) override
    {
        // Without a launch notification the entry is "launch " with its trailing space.
        s_Callbacks.push_back("launch " + (options.localNotification ? options.localNotification->alertBody.value_or("") : ""));
        return true;
    }
    void WillResignActive() override { s_Callbacks.push_back("resign"); }
    void DidBecomeActive() override { s_Callbacks.push_back("active"); }
    void DidEnterBackground() override { s_Callbacks.push_back("background"); }
    void WillEnterForeground() override { s_Callbacks.push_back("foreground"); }
    void DidReceiveMemoryWarning() override { s_Callbacks.push_back("memory"); }
    void WillTerminate() override { s_Callbacks.push_back("terminate"); }
    void DidReceiveLocalNotification(const PlatformLocalNotification& notification) override
    {
        s_Callbacks.push_back("local " + notification.alertBody.value_or(""));
    }
    void DidReceiveRemoteNotification(const PlatformValue& payload) override
    {
        // Either lookup may miss; the entry is then "remote " with no text, and no null pointer is
        // followed.
        const PlatformValue* aps = payload.Find("aps");
        const PlatformValue* alert = aps ? aps->Find("alert") : nullptr;
        s_Callbacks.push_back("remote " + (alert ? alert->GetString() : std::string()));
    }
    void DidRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) override
    {
        s_Callbacks.push_back("token " + std::to_string(deviceToken.size()));
    }
    void DidFailToRegisterForRemoteNotifications(const PlatformError& error) override
    {
        s_Callbacks.push_back("error " + error.localizedDescription.value_or("none"));
    }
};
} // namespace

TEST(SimulatedApplication, DeliversEachLifecycleChangeOnceAndTerminatesWithItsStatus)
{
    s_Callbacks.clear();
    RegisterApplicationDelegateClass("RecordingAppDelegate", [] { return std::unique_ptr<ApplicationDelegate>(new RecordingAppDelegate()); });
    SimulatedApplication application;
    // A failed launch does not use up the application: the same object is launched below with a
    // registered name.
    EXPECT_FALSE(application.Launch("NoSuchDelegate"));
    ApplicationLaunchOptions options;
    options.localNotification.emplace().alertBody = "note";
    // Launch leaves the application active without a DidBecomeActive call, so the single "active"
    // in the expected list belongs to the later return from the background.
    ASSERT_TRUE(application.Launch("RecordingAppDelegate", options));

    application.BecomeActive(); // already active: nothing
    application.EnterBackground(); // resigns first
    // The move to the background has already resigned, so this adds no second "resign".
    application.ResignActive();
    application.EnterForeground();
    application.BecomeActive();
    application.ReceiveMemoryWarning();
    // Scheduled beforehand because Run blocks this thread. The status 7 given to Terminate becomes
    // the result of Run.
    application.GetRunLoop().PerformAfterDelay(1.0, [&] { application.Terminate(7); });
    EXPECT_EQ(application.Run(), 7);
    // After termination neither a second Terminate nor a memory warning reaches the delegate.
    application.Terminate(0);
    application.ReceiveMemoryWarning();
    EXPECT_EQ(s_Callbacks, (std::vector<std::string>{"launch note", "resign", "background", "foreground", "active", "memory",
                                                     "terminate"}));
}

TEST(SimulatedApplication, HandsNotificationsAndTheRegistrationAnswerToTheDelegateUntilTerminated)
{
    s_Callbacks.clear();
    RegisterApplicationDelegateClass("RecordingAppDelegate", [] { return std::unique_ptr<ApplicationDelegate>(new RecordingAppDelegate()); });
    SimulatedApplication application;
    // Without a delegate there is nobody to tell.
    application.ReceiveLocalNotification(PlatformLocalNotification{});
    ASSERT_TRUE(application.Launch("RecordingAppDelegate"));

    PlatformLocalNotification local;
    local.alertBody = "wake";
    PlatformValue aps = PlatformValue::Dictionary();
    aps.Set("alert", PlatformValue::String("attack"));
    PlatformValue payload = PlatformValue::Dictionary();
    payload.Set("aps", aps);
    // The same four deliveries are made before and after Terminate; a single set in the list shows
    // that the second was dropped.
    const auto deliverAll = [&] {
        application.ReceiveLocalNotification(local);
        application.ReceiveRemoteNotification(payload);
        application.RegisteredForRemoteNotifications({1, 2, 3});
        application.FailedToRegisterForRemoteNotifications(PlatformError{});
    };
    deliverAll();
    application.Terminate(0);
    deliverAll();
    // The token entry gives the number of bytes, and the default error has no description, so it
    // falls back to "none".
    EXPECT_EQ(s_Callbacks, (std::vector<std::string>{"launch ", "local wake", "remote attack", "token 3", "error none",
                                                     "terminate"}));
}

TEST(SimulatedApplication, ApplicationMainFailsForAnUnknownDelegateClass)
{
    const char* argv[] = {"player"};
    // The failed launch comes back as status 1 and leaves no shared application behind.
    EXPECT_EQ(ApplicationMain(1, argv, "NoSuchDelegate", SimulatedRunLoop::kVirtualClock), 1);
    EXPECT_EQ(GetSharedApplication(), nullptr);
}
