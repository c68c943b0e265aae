#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDisplayLink.h"
#include "Platform/UIKit/SimulatedRunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(SimulatedRunLoop, VirtualClockRunsDelayedCallsInDueOrderAndKeepsOrderForEqualTimes)
{
    SimulatedRunLoop loop;
    std::vector<std::string> ran;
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
    SimulatedRunLoop::TimerId timer = 0;
    timer = loop.ScheduleRepeating(0.5, [&] {
        if (++ticks == 3)
            loop.CancelTimer(timer);
    });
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
        EXPECT_FALSE(loop.PerformAndWait([] { ADD_FAILURE() << "ran after stop"; }));
    });
    loop.Run();
    poster.join();
    EXPECT_TRUE(ranOnLoop);
    EXPECT_TRUE(loop.IsStopped());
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
    loop.RunUntil(0.5 + 1e-9);
    ASSERT_EQ(calls.size(), 10u); // 30 refreshes in half a second, every third one
    EXPECT_NEAR(calls[0], 3.0 / 60.0, 1e-9);
    link->Invalidate();
    loop.RunUntil(1.0);
    EXPECT_EQ(calls.size(), 10u);

    SetPlatformClassAvailable("CADisplayLink", false);
    EXPECT_EQ(SimulatedDisplayLink::Create([] {}), nullptr);
    SetPlatformClassAvailable("CADisplayLink", true);
    EXPECT_NE(SimulatedDisplayLink::Create([] {}), nullptr);
}

namespace
{
std::vector<std::string> s_Callbacks;

class RecordingDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const ApplicationLaunchOptions& options) override
    {
        s_Callbacks.push_back("launch " + options.localNotification);
        return true;
    }
    void WillResignActive() override { s_Callbacks.push_back("resign"); }
    void DidBecomeActive() override { s_Callbacks.push_back("active"); }
    void DidEnterBackground() override { s_Callbacks.push_back("background"); }
    void WillEnterForeground() override { s_Callbacks.push_back("foreground"); }
    void DidReceiveMemoryWarning() override { s_Callbacks.push_back("memory"); }
    void WillTerminate() override { s_Callbacks.push_back("terminate"); }
};
} // namespace

TEST(SimulatedApplication, DeliversEachLifecycleChangeOnceAndTerminatesWithItsStatus)
{
    s_Callbacks.clear();
    RegisterApplicationDelegateClass("RecordingDelegate", [] { return std::unique_ptr<ApplicationDelegate>(new RecordingDelegate()); });
    SimulatedApplication application;
    EXPECT_FALSE(application.Launch("NoSuchDelegate"));
    ApplicationLaunchOptions options;
    options.hasLocalNotification = true;
    options.localNotification = "note";
    ASSERT_TRUE(application.Launch("RecordingDelegate", options));

    application.BecomeActive(); // already active: nothing
    application.EnterBackground(); // resigns first
    application.ResignActive();
    application.EnterForeground();
    application.BecomeActive();
    application.ReceiveMemoryWarning();
    application.GetRunLoop().PerformAfterDelay(1.0, [&] { application.Terminate(7); });
    EXPECT_EQ(application.Run(), 7);
    application.Terminate(0);
    application.ReceiveMemoryWarning();
    EXPECT_EQ(s_Callbacks, (std::vector<std::string>{"launch note", "resign", "background", "foreground", "active", "memory",
                                                     "terminate"}));
}

TEST(SimulatedApplication, ApplicationMainFailsForAnUnknownDelegateClass)
{
    const char* argv[] = {"player"};
    EXPECT_EQ(ApplicationMain(1, argv, "NoSuchDelegate", SimulatedRunLoop::kVirtualClock), 1);
    EXPECT_EQ(GetSharedApplication(), nullptr);
}
