/*
 * Checks when queued calls fall due, in what order they run, how they repeat and when their
 * cleanup is called. Queue registers a Probe as user data; RunProbe logs its name and CleanupProbe
 * logs the name with ".cleanup", so one log shows both kinds of event in sequence. NextFrame sets
 * the game time and Run performs one pass for a mask, returning only what that pass logged. The
 * target object's instance ID is the handle for queries and cancellation.
 */
#include "Runtime/GameCode/DelayedCallManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Input/TimeManager.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A clock that stands still, so real time cannot leak into the tests.
double FixedClock()
{
    return 0.0;
}

// One queued call's identity and what it does when it runs.
struct Probe
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> action;
};

void RunProbe(Object*, void* userData)
{
    Probe& probe = *static_cast<Probe*>(userData);
    probe.log->push_back(probe.name);
    if (probe.action)
        probe.action();
}

void CleanupProbe(void* userData)
{
    Probe& probe = *static_cast<Probe*>(userData);
    probe.log->push_back(probe.name + ".cleanup");
}

// Does nothing; it only offers a second function address, to tell calls apart by callback.
void OtherCallback(Object*, void*)
{
}

// Receives the queued call's user data first and the caller's match data second. It dereferences
// both, so it suits only calls queued with a Probe.
bool SameName(void* callUserData, void* matchData)
{
    return static_cast<Probe*>(callUserData)->name == *static_cast<std::string*>(matchData);
}

class DelayedCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        m_Time = NewTestObject<TimeManager>();
        m_Time->SetClockFunction(&FixedClock);
        m_Time->ResetTime();
        SetManagerInContext(kTimeManager, m_Time);
        m_Manager = NewTestObject<DelayedCallManager>();
        ASSERT_NE(m_Manager, nullptr);
        SetManagerInContext(kDelayedCallManager, m_Manager);
        m_Target = NewTestObject<TestConcreteThing>();
        // Queue hands out addresses of elements as user data and returns references to them.
        // Growing past 64 would move the elements and leave those dangling.
        m_Probes.reserve(64);
    }
    void TearDown() override
    {
        // Destroying the manager runs the cleanups of calls still queued. They use m_Probes and
        // m_Log, which live on until the fixture itself is destroyed.
        DestroySingleObject(m_Manager);
        DestroySingleObject(m_Time);
        DestroySingleObject(m_Target);
    }

    // The next player-loop frame, at the given game time.
    void NextFrame(double time)
    {
        // Update comes first so that SetTime has the last word on the frame's time.
        m_Time->Update();
        m_Time->SetTime(time);
    }
    // The delay counts from the current game time and may be negative, which makes the call
    // overdue at once. A rate of 0 means a single run.
    Probe& Queue(const char* name, float delay, int mode, float rate = 0.0f, Object* target = nullptr)
    {
        m_Probes.push_back(Probe{name, &m_Log, nullptr});
        CallDelayed(&RunProbe, target != nullptr ? target : m_Target, delay, &m_Probes.back(), rate, &CleanupProbe,
                    mode);
        return m_Probes.back();
    }
    // A call is eligible when its mode shares a bit with mask: mode 10 (8 + 2) runs under 2 but
    // not under 4. With bit 8 it also waits for a later frame.
    std::vector<std::string> Run(int mask)
    {
        m_Log.clear();
        m_Manager->Update(mask);
        return m_Log;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Manager = nullptr;
    TestConcreteThing* m_Target = nullptr;
    std::vector<Probe> m_Probes;
    std::vector<std::string> m_Log;
};

using Log = std::vector<std::string>;

TEST_F(DelayedCalls, DueTimesTiesAndPriorities)
{
    NextFrame(10.0);
    // At time 10 the due times are 10, 0, 10, -990 and 10.5. Sorted, that gives awake, start,
    // zero-a, zero-b, with the tie kept in queueing order; "later" must wait for 10.5.
    Queue("zero-a", 0.0f, 3);
    Queue("start", -10.0f, 7);
    Queue("zero-b", 0.0f, 3);
    Queue("awake", -1000.0f, 7);
    Queue("later", 0.5f, 3);
    EXPECT_EQ(m_Manager->GetCalls().begin()->second.time, 10.0f - 1000.0f);
    EXPECT_EQ(Run(2), (Log{"awake", "awake.cleanup", "start", "start.cleanup", "zero-a", "zero-a.cleanup", "zero-b",
                           "zero-b.cleanup"}));
    NextFrame(10.5);
    EXPECT_EQ(Run(2), (Log{"later", "later.cleanup"}));
}

TEST_F(DelayedCalls, CallsQueuedDuringAPassWaitForTheNext)
{
    NextFrame(1.0);
    Probe& first = Queue("first", 0.0f, 2);
    // The new call is due immediately, at 1.0, yet the running pass must not pick it up, or a
    // callback that requeues itself could keep the pass going forever.
    first.action = [&] { Queue("queued", 0.0f, 2); };
    EXPECT_EQ(Run(2), (Log{"first", "first.cleanup"}));
    EXPECT_EQ(Run(2), (Log{"queued", "queued.cleanup"}));
}

TEST_F(DelayedCalls, ModesAndFrames)
{
    NextFrame(1.0);
    Queue("fixed", 0.0f, 1);
    Queue("next-frame", 0.0f, 10);
    // A frame without fixed steps: the fixed call waits; mode 10 waits for the next frame.
    for (int mask : {4, 2, 2, 32})
        EXPECT_EQ(Run(mask), Log{}) << mask;
    EXPECT_EQ(Run(1), (Log{"fixed", "fixed.cleanup"}));
    NextFrame(1.1);
    EXPECT_EQ(Run(4), Log{});
    EXPECT_EQ(Run(2), (Log{"next-frame", "next-frame.cleanup"}));
}

TEST_F(DelayedCalls, RepeatingEveryPassOrEveryFrame)
{
    NextFrame(1.0);
    // The negative rate makes both calls repeat. Mode 2 then runs in each pass, while mode 10 runs
    // once per frame, however many passes that frame has.
    Probe& everyPass = Queue("pass", 0.0f, 2, -1.0f);
    Queue("frame", 0.0f, 10, -1.0f);
    NextFrame(1.1);
    EXPECT_EQ(Run(2), (Log{"pass", "frame"}));
    EXPECT_EQ(Run(2), (Log{"pass"}));
    EXPECT_EQ(Run(2), (Log{"pass"}));
    NextFrame(1.2);
    EXPECT_EQ(Run(2), (Log{"pass", "frame"}));
    // No cleanup while repeating; cancelling runs it.
    m_Log.clear();
    m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &RunProbe, &SameName, &everyPass.name);
    EXPECT_EQ(m_Log, (Log{"pass.cleanup"}));
    EXPECT_EQ(Run(2), Log{});
    NextFrame(1.3);
    EXPECT_EQ(Run(2), (Log{"frame"}));
}

TEST_F(DelayedCalls, DeadObjectRunsOnlyItsCleanupAtItsTime)
{
    TestConcreteThing* doomed = NewTestObject<TestConcreteThing>();
    NextFrame(1.0);
    Queue("dead", 0.5f, 3, 0.0f, doomed);
    // CleanupProbe dereferences its argument, so the test relies on the manager not calling it
    // with null user data.
    CallDelayed(&RunProbe, doomed, 0.5f, nullptr, 0.0f, &CleanupProbe, 3);
    DestroySingleObject(doomed);
    // Destroying the target does not remove its calls early: both stay queued until they fall due
    // at 1.5.
    EXPECT_EQ(Run(2), Log{});
    EXPECT_EQ(m_Manager->GetCalls().size(), 2u);
    NextFrame(1.5);
    // The call without user data goes without a cleanup.
    EXPECT_EQ(Run(2), (Log{"dead.cleanup"}));
    EXPECT_TRUE(m_Manager->GetCalls().empty());
}

TEST_F(DelayedCalls, CancellingFromInsideACallback)
{
    NextFrame(1.0);
    // The due times are -2, -1 and 0, so all three are ready and run in the order a, b, c.
    Probe& a = Queue("a", -3.0f, 2);
    Queue("b", -2.0f, 2);
    Queue("c", -1.0f, 2);
    std::string b = "b";
    a.action = [&] { m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &RunProbe, &SameName, &b); };
    // b's cleanup runs inside a's callback, before a's own cleanup, and the pass still goes on to
    // c.
    EXPECT_EQ(Run(2), (Log{"a", "b.cleanup", "a.cleanup", "c", "c.cleanup"}));
}

TEST_F(DelayedCalls, QueriesAndCancels)
{
    NextFrame(1.0);
    Queue("a", 1.0f, 3);
    Queue("b", 1.0f, 3);
    CallDelayed(&OtherCallback, m_Target, 1.0f, nullptr, 0.0f, nullptr, 3);
    const int id = m_Target->GetInstanceID();
    std::string a = "a", missing = "x";
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &RunProbe, nullptr, nullptr));
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &RunProbe, &SameName, &a));
    EXPECT_FALSE(m_Manager->HasDelayedCall(id, &RunProbe, &SameName, &missing));
    EXPECT_FALSE(m_Manager->HasDelayedCall(id + 1, &RunProbe, nullptr, nullptr));

    // Absent calls: nothing happens.
    m_Manager->CancelCallDelayed(id, &RunProbe, &SameName, &missing);
    m_Manager->CancelAllCallDelayed(id + 1);
    EXPECT_EQ(m_Manager->GetCalls().size(), 3u);
    EXPECT_TRUE(m_Log.empty());

    // Removes the calls of either function in one go. The OtherCallback call has no cleanup, so
    // only a and b reach the log.
    m_Manager->CancelCallDelayedPair(id, &OtherCallback, &RunProbe);
    EXPECT_EQ(m_Log, (Log{"a.cleanup", "b.cleanup"}));
    EXPECT_TRUE(m_Manager->GetCalls().empty());

    Queue("c", 1.0f, 3);
    Queue("d", 2.0f, 3);
    m_Log.clear();
    m_Manager->CancelAllCallDelayed(id);
    EXPECT_EQ(m_Log, (Log{"c.cleanup", "d.cleanup"}));

    // The destructor clears what is left, with cleanups.
    Queue("e", 1.0f, 3);
    m_Log.clear();
    DestroySingleObject(m_Manager);
    // TearDown must not receive a pointer to the destroyed manager.
    m_Manager = nullptr;
    EXPECT_EQ(m_Log, (Log{"e.cleanup"}));
}

TEST_F(DelayedCalls, NotANumberDelayIsNeverDueAndKeepsTheOrder)
{
    NextFrame(1.0);
    // NaN compares false with any number, so a plain less-than would treat it as equal to every
    // key and upset the order. Queued first, it has to leave b (due at 0) and a (due at -1)
    // correctly sorted.
    Queue("nan", std::numeric_limits<float>::quiet_NaN(), 3);
    Queue("b", -1.0f, 3);
    Queue("a", -2.0f, 3);
    EXPECT_EQ(Run(2), (Log{"a", "a.cleanup", "b", "b.cleanup"}));
    ASSERT_EQ(m_Manager->GetCalls().size(), 1u);
    EXPECT_TRUE(std::isnan(m_Manager->GetCalls().begin()->first));
}
} // namespace
