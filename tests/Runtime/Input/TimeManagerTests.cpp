#include "Runtime/Input/TimeManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/VectorCacheWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The manager's clock in these tests: each reading returns the current value and then moves it
// on by the tick; a sleep moves it by the time slept minus the oversleep margin.
double s_Now = 0.0;
double s_Tick = 0.0;
double s_SleepShortfall = 0.0;
int s_Readings = 0;
std::vector<double> s_Sleeps;

double FakeClock()
{
    ++s_Readings;
    const double now = s_Now;
    s_Now += s_Tick;
    return now;
}

void FakeSleep(double seconds)
{
    s_Sleeps.push_back(seconds);
    s_Now += seconds - s_SleepShortfall;
}

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        s_Now = 0.0;
        s_Tick = 0.0;
        s_SleepShortfall = 0.0;
        s_Readings = 0;
        s_Sleeps.clear();
        m_Time = NewTestObject<TimeManager>();
        ASSERT_NE(m_Time, nullptr);
        m_Time->SetClockFunction(&FakeClock);
        m_Time->SetSleepFunction(&FakeSleep);
        m_Time->ResetTime();
    }
    void TearDown() override { DestroySingleObject(m_Time); }

    // Update at the given clock reading, then run the due fixed steps.
    int UpdateAt(double clock)
    {
        s_Now = clock;
        m_Time->Update();
        int steps = 0;
        while (m_Time->StepFixedTime() && steps < 1000)
            ++steps;
        return steps;
    }

    TimeManager* m_Time = nullptr;
};

struct TimeStep
{
    enum Action
    {
        kUpdate,
        kPause,
        kSetScale,
        kSetCaptureRate,
    };
    Action action;
    // Clock reading for kUpdate, the new value otherwise.
    double value;
    double time = 0.0;
    float delta = 0.0f;
    // Fixed steps run after the update; -1 does not check.
    int fixedSteps = -1;
};

TimeStep Update(double clock, double time, float delta, int fixedSteps = -1)
{
    return {TimeStep::kUpdate, clock, time, delta, fixedSteps};
}
TimeStep Pause()
{
    return {TimeStep::kPause, 0.0};
}
TimeStep Scale(double scale)
{
    return {TimeStep::kSetScale, scale};
}
TimeStep Capture(int rate)
{
    return {TimeStep::kSetCaptureRate, static_cast<double>(rate)};
}

struct TimeScenario
{
    const char* name;
    double resetClock;
    std::vector<TimeStep> steps;
};
} // namespace

// After a reset the first frame keeps time 0 (delta 0.02 while playing) and the second
// advances by 0.02 x scale, as after a pause; only then does real time count.
TEST_F(TimeManagerTest, FrameAdvanceEdgeCases)
{
    const float hitch = 1.0f / 3.0f;
    const std::vector<TimeScenario> scenarios = {
        {"reset, then fixed steps catch up: 0.05 s frame runs two, the third comes next frame",
         100.0,
         {Update(100.7, 0.0, 0.02f, 1), Update(100.8, 0.02, 0.02f, 1), Update(100.85, 0.07, 0.05f, 2),
          Update(100.88, 0.10, 0.03f, 2)}},
        {"pause: the first frame after it advances 0.02 however long it lasted",
         0.0,
         {Update(0.0, 0.0, 0.02f), Update(0.0, 0.02, 0.02f), Update(0.05, 0.07, 0.05f), Pause(),
          Update(60.0, 0.09, 0.02f), Update(60.03, 0.12, 0.03f)}},
        {"pause at time scale 2",
         0.0,
         {Scale(2.0), Update(0.0, 0.0, 0.02f), Update(0.0, 0.04, 0.04f), Pause(), Update(30.0, 0.08, 0.04f)}},
        {"hitch: a 2 s frame advances 1/3 s, the next measures from the re-based origin",
         0.0,
         {Update(0.0, 0.0, 0.02f), Update(0.0, 0.02, 0.02f), Update(2.0, 0.02 + hitch, hitch),
          Update(2.05, 0.07 + hitch, 0.05f)}},
        {"capture frame rate 30 ignores the wall clock",
         0.0,
         {Capture(30), Update(0.0, 1.0 / 30, 1.0f / 30), Update(0.0, 2.0 / 30, 1.0f / 30),
          Update(500.0, 3.0 / 30, 1.0f / 30)}},
        {"capture frame rate 30 at time scale 0.5",
         0.0,
         {Scale(0.5), Capture(30), Update(9.0, 0.5 / 30, 0.5f / 30), Update(9.0, 1.0 / 30, 0.5f / 30)}},
        {"time scale 0 from the first frame: time stays 0 and delta reads 0.02",
         0.0,
         {Scale(0.0), Update(0.0, 0.0, 0.02f), Update(0.0, 0.0, 0.02f), Update(0.05, 0.0, 0.02f),
          Update(0.1, 0.0, 0.02f)}},
        {"time scale 0 after time advanced: delta 0",
         0.0,
         {Update(0.0, 0.0, 0.02f), Update(0.0, 0.02, 0.02f), Scale(0.0), Update(0.05, 0.02, 0.0f),
          Update(0.5, 0.02, 0.0f)}},
        {"time scale 0.5 scales real time",
         0.0,
         {Scale(0.5), Update(0.0, 0.0, 0.02f), Update(0.0, 0.01, 0.01f), Update(0.1, 0.06, 0.05f)}},
        {"frames closer than 0.00001 s still advance by it",
         0.0,
         {Update(0.0, 0.0, 0.02f), Update(0.0, 0.02, 0.02f), Update(0.000001, 0.02 + 0.00001f, 0.00001f)}},
    };

    for (const TimeScenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        m_Time->SetTimeScale(1.0f);
        s_Now = scenario.resetClock;
        m_Time->ResetTime();
        int index = 0;
        for (const TimeStep& step : scenario.steps)
        {
            SCOPED_TRACE(index++);
            switch (step.action)
            {
            case TimeStep::kUpdate:
            {
                const int steps = UpdateAt(step.value);
                EXPECT_NEAR(m_Time->GetCurTime(), step.time, 1e-7);
                EXPECT_NEAR(m_Time->GetDeltaTime(), step.delta, 1e-6f);
                if (step.fixedSteps >= 0)
                {
                    EXPECT_EQ(steps, step.fixedSteps);
                }
                break;
            }
            case TimeStep::kPause: m_Time->MarkFirstFrameAfterPause(); break;
            case TimeStep::kSetScale: m_Time->SetTimeScale(static_cast<float>(step.value)); break;
            case TimeStep::kSetCaptureRate: m_Time->SetCaptureFramerate(static_cast<int>(step.value)); break;
            }
        }
    }
}

TEST_F(TimeManagerTest, ResetStateAndCounters)
{
    s_Now = 42.0;
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), 0.0f);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetCaptureFramerate(), 0);
    s_Now = 44.5;
    EXPECT_DOUBLE_EQ(m_Time->GetRealtimeSinceStartup(), 2.5);

    UpdateAt(44.5);
    UpdateAt(44.6);
    EXPECT_EQ(m_Time->GetFrameCount(), 2);
    EXPECT_EQ(m_Time->GetRenderFrameCount(), 2);
    // The first measured delta seeds the smoothed delta; later ones blend in at 0.2.
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.02f);
    UpdateAt(44.65);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.2f * 0.05f + 0.8f * 0.02f);
    EXPECT_NEAR(m_Time->GetFrameRealTime(), 0.07, 1e-9);

    // Capture rate is part of what a reset clears.
    m_Time->SetCaptureFramerate(25);
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetCaptureFramerate(), 0);
}

TEST_F(TimeManagerTest, FixedStepsSwitchTheActiveClock)
{
    s_Now = 0.0;
    m_Time->Update(); // first frame: time 0
    // The first step after a reset runs at fixed time 0 without advancing.
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());

    m_Time->SetFixedDeltaTime(0.01f);
    m_Time->Update(); // time 0.02
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_NEAR(m_Time->GetCurTime(), 0.01, 1e-9);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.01f);
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->StepFixedTime());
    // Out of the fixed steps the active clock is the dynamic one again.
    EXPECT_NEAR(m_Time->GetCurTime(), 0.02, 1e-9);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f);
}

TEST_F(TimeManagerTest, LevelLoadOffset)
{
    UpdateAt(0.0);
    UpdateAt(0.0);
    UpdateAt(0.05);
    m_Time->DidLoadLevel();
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.0, 1e-12);
    UpdateAt(0.08);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.03, 1e-9);
}

TEST_F(TimeManagerTest, TimeScaleRange)
{
    LogCapture log;
    const float kept[] = {0.0f, 99.9f, 0.001f};
    for (float scale : kept)
    {
        m_Time->SetTimeScale(scale);
        EXPECT_EQ(m_Time->GetTimeScale(), scale);
    }
    m_Time->SetTimeScale(2.0f);
    // A negative scale would run the clocks backwards.
    const float refused[] = {100.0f, 1000.0f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), -1.0f, -0.001f};
    for (float scale : refused)
    {
        m_Time->SetTimeScale(scale);
        EXPECT_EQ(m_Time->GetTimeScale(), 2.0f) << scale;
    }
    const std::string message = "Time.timeScale is out of range. Needs to be between 0.01 and 100.";
    EXPECT_EQ(log.Count(message), 6u);
    EXPECT_EQ(log.Entries().front().mode, kLogModeError);
    EXPECT_EQ(log.CountInConsole("(Filename: Runtime/Input/TimeManager Line: 341)"), 6);
}

TEST_F(TimeManagerTest, FixedAndMaximumDeltaLimits)
{
    struct Case
    {
        float requested;
        float stored;
    };
    const Case cases[] = {{0.0f, 0.0001f},  {-1.0f, 0.0001f}, {0.00005f, 0.0001f},
                          {0.05f, 0.05f},   {20.0f, 10.0f},   {std::numeric_limits<float>::quiet_NaN(), 0.0001f}};
    for (const Case& c : cases)
    {
        m_Time->SetMaximumDeltaTime(1.0f / 3.0f);
        m_Time->SetFixedDeltaTime(c.requested);
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.stored) << c.requested;
        EXPECT_GE(m_Time->GetMaximumDeltaTime(), c.stored) << c.requested;
    }
    // A fixed step above the maximum delta raises the maximum to it.
    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(1.0f / 3.0f);
    m_Time->SetFixedDeltaTime(0.5f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.5f);
    m_Time->SetFixedDeltaTime(0.02f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.5f);
    // The maximum never goes below the fixed step.
    m_Time->SetMaximumDeltaTime(0.001f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);
    m_Time->SetMaximumDeltaTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);
    m_Time->SetMaximumDeltaTime(0.25f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.25f);
}

TEST(TimeManagerMath, InverseDelta)
{
    struct Case
    {
        float delta;
        float inverse;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.00001f, 1.0f}, {-0.5f, 1.0f}, {0.02f, 1.0f / 0.02f}, {0.5f, 2.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(CalcInvDeltaTime(c.delta), c.inverse) << c.delta;
    EXPECT_DOUBLE_EQ(CalcTargetFramePeriod(30), 1.0 / 30 - 0.0001);
    EXPECT_DOUBLE_EQ(CalcTargetFramePeriod(60), 1.0 / 60 - 0.0001);
}

TEST_F(TimeManagerTest, PacingSleepsThenHoldsTheCadence)
{
    const double period = CalcTargetFramePeriod(30);
    s_Tick = 0.000001;
    s_SleepShortfall = 0.0005;

    // A frame start long after the last one re-bases pacing without waiting.
    s_Now = 1.0;
    m_Time->WaitForTargetFrameRate(30);
    EXPECT_TRUE(s_Sleeps.empty());
    const double base = m_Time->GetLastPacingTime();
    EXPECT_NEAR(base, 1.0, 1e-5);

    // Early: sleep the bulk of the rest of the period, spin the remainder, keep the cadence.
    s_Now = base + 0.01;
    m_Time->WaitForTargetFrameRate(30);
    ASSERT_EQ(s_Sleeps.size(), 1u);
    EXPECT_NEAR(s_Sleeps[0], period - 0.01, 1e-5);
    EXPECT_GE(s_Now, base + period);
    EXPECT_EQ(m_Time->GetLastPacingTime(), base + period);

    // Late within the cadence: still measured from the slot, not from when the frame began.
    const double slot = m_Time->GetLastPacingTime();
    s_Now = slot + 0.02;
    m_Time->WaitForTargetFrameRate(30);
    ASSERT_EQ(s_Sleeps.size(), 2u);
    EXPECT_NEAR(s_Sleeps[1], period - 0.02, 1e-5);
    EXPECT_EQ(m_Time->GetLastPacingTime(), slot + period);

    // A frame that ran longer than the period starts at once and re-bases on the current time.
    s_Now = m_Time->GetLastPacingTime() + period + 0.005;
    const double late = s_Now;
    m_Time->WaitForTargetFrameRate(30);
    EXPECT_EQ(s_Sleeps.size(), 2u);
    EXPECT_NEAR(m_Time->GetLastPacingTime(), late, 1e-5);
}

TEST_F(TimeManagerTest, PacingWithoutRateOrOnAStalledClock)
{
    // No target rate: no wait, the pacing time follows the clock.
    s_Now = 3.0;
    m_Time->WaitForTargetFrameRate(0);
    m_Time->WaitForTargetFrameRate(-5);
    EXPECT_TRUE(s_Sleeps.empty());
    EXPECT_EQ(m_Time->GetLastPacingTime(), 3.0);

    // The same clock value as the last frame start is no new frame: no wait either.
    m_Time->WaitForTargetFrameRate(30);
    EXPECT_TRUE(s_Sleeps.empty());

    // A clock that stops during the spin ends the wait after 1000 unchanged readings.
    s_Now = 3.01;
    s_Tick = 0.0;
    s_SleepShortfall = 0.0005;
    s_Readings = 0;
    m_Time->WaitForTargetFrameRate(30);
    ASSERT_EQ(s_Sleeps.size(), 1u);
    EXPECT_GE(s_Readings, 1000);
    EXPECT_LE(s_Readings, 1004);
    EXPECT_EQ(m_Time->GetLastPacingTime(), s_Now);
}

// A host's frame step: each frame is exactly the step of game time, from the first frame on and
// past the hitch limit, real time is the host's clock, and pacing never waits.
TEST_F(TimeManagerTest, AFrameStepAdvancesEveryFrameByExactlyTheStep)
{
    m_Time->SetFrameStep(0.5);
    ASSERT_LT(m_Time->GetMaximumDeltaTime(), 0.5f);
    for (int frame = 1; frame <= 2; ++frame)
    {
        UpdateAt(0.5 * frame);
        EXPECT_EQ(m_Time->GetCurTime(), 0.5 * frame) << frame;
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.5f) << frame;
        EXPECT_EQ(m_Time->GetRealtimeSinceStartup(), 0.5 * frame) << frame;
        m_Time->WaitForTargetFrameRate(60);
    }
    EXPECT_TRUE(s_Sleeps.empty());

    // The scale still applies; a script's capture frame rate comes first; a level load keeps the step.
    m_Time->SetTimeScale(2.0f);
    UpdateAt(1.5);
    EXPECT_EQ(m_Time->GetCurTime(), 2.0);
    m_Time->SetTimeScale(1.0f);
    m_Time->SetCaptureFramerate(10);
    UpdateAt(2.0);
    EXPECT_NEAR(m_Time->GetCurTime(), 2.1, 1e-9);
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetFrameStep(), 0.5);
    UpdateAt(2.5);
    EXPECT_EQ(m_Time->GetCurTime(), 0.5);

    m_Time->SetFrameStep(-1.0);
    EXPECT_EQ(m_Time->GetFrameStep(), 0.0);
}

TEST_F(TimeManagerTest, SerializedSettings)
{
    // Defaults, written as three floats.
    VectorCacheWriter writer(256);
    BinaryWriteTransfer write;
    write.Init(&writer);
    m_Time->TransferBinaryWrite(write);
    ASSERT_TRUE(write.CompleteWriting());
    EXPECT_EQ(writer.Bytes(), BytesOf<float>({0.02f, 0.33333334f, 1.0f}));

    TypeTree tree;
    GenerateTypeTree(*m_Time, tree);
    EXPECT_EQ(tree.m_Type, "TimeManager");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name + ":" + child.m_Type);
        EXPECT_EQ(child.m_MetaFlag & 0x800, 0x800) << child.m_Name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Fixed Timestep:float", "Maximum Allowed Timestep:float",
                                               "m_TimeScale:float"}));

    // Read values pass through AfterLoad and CheckConsistency: values no setter would take are
    // replaced by the defaults with one error naming the field; a clamped step says so too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string fixedError = "TimeManager: \"Fixed Timestep\" of ";
    const std::string maximumError = "TimeManager: \"Maximum Allowed Timestep\" of ";
    const std::string scaleError = "TimeManager: \"m_TimeScale\" of ";
    struct Case
    {
        float fixed, maximum, scale;
        float expectedFixed, expectedMaximum, expectedScale;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {0.05f, 0.5f, 0.5f, 0.05f, 0.5f, 0.5f, {}},
        {0.5f, 0.1f, 2.0f, 0.5f, 0.5f, 2.0f, {maximumError + "0.1 is out of range; using 0.5 instead."}},
        {50.0f, 100.0f, 1.0f, 10.0f, 100.0f, 1.0f, {fixedError + "50 is out of range; using 10 instead."}},
        {0.02f, 0.5f, -1.0f, 0.02f, 0.5f, 1.0f, {scaleError + "-1 is out of range; using 1 instead."}},
        {0.0f, 0.00001f, 1.0f, 0.02f, 1.0f / 3.0f, 1.0f,
         {fixedError + "0 is out of range; using 0.02 instead.",
          maximumError + "1e-05 is out of range; using 0.333333 instead."}},
        {-1.0f, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f, {fixedError + "-1 is out of range; using 0.02 instead."}},
        {1e-30f, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f, {fixedError + "1e-30 is out of range; using 0.02 instead."}},
        {nan, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f, {fixedError + "nan is out of range; using 0.02 instead."}},
        {inf, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f, {fixedError + "inf is out of range; using 0.02 instead."}},
        {0.02f, nan, 1.0f, 0.02f, 1.0f / 3.0f, 1.0f, {maximumError + "nan is out of range; using 0.333333 instead."}},
        {0.02f, inf, 1.0f, 0.02f, 1.0f / 3.0f, 1.0f, {maximumError + "inf is out of range; using 0.333333 instead."}},
        {0.02f, 0.5f, nan, 0.02f, 0.5f, 1.0f, {scaleError + "nan is out of range; using 1 instead."}},
        {0.02f, 0.5f, 100.0f, 0.02f, 0.5f, 1.0f, {scaleError + "100 is out of range; using 1 instead."}},
        {0.02f, 0.5f, 1e30f, 0.02f, 0.5f, 1.0f, {scaleError + "1e+30 is out of range; using 1 instead."}},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const ByteVector bytes = BytesOf<float>({c.fixed, c.maximum, c.scale});
        BlockedBytes blocked(bytes, 64);
        MemoryCacherReadBlocks reader = blocked.Reader();
        BinaryReadTransfer read;
        read.Init(&reader, 0, bytes.size());
        m_Time->TransferBinaryRead(read);
        EXPECT_EQ(read.End(), bytes.size());
        m_Time->AfterLoad(1);
        m_Time->CheckConsistency();
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectedFixed) << c.fixed;
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), c.expectedMaximum) << c.fixed;
        EXPECT_EQ(m_Time->GetTimeScale(), c.expectedScale) << c.fixed;
        EXPECT_EQ(log.Count(), c.errors.size()) << c.fixed << " " << c.maximum << " " << c.scale;
        for (const std::string& error : c.errors)
            EXPECT_EQ(log.Count(error), 1u) << error;
    }
}

// Whatever the clocks hold, a frame's fixed steps stop at what the maximum delta covers at the
// time scale (plus the first fixed frame), and the fixed clock then drops what it lost.
TEST_F(TimeManagerTest, FixedStepsPerFrameAreBounded)
{
    EXPECT_EQ(m_Time->GetMaximumFixedStepsPerFrame(), 18);
    m_Time->SetTimeScale(50.0f);
    EXPECT_EQ(m_Time->GetMaximumFixedStepsPerFrame(), 835);
    m_Time->SetTimeScale(1.0f);
    m_Time->SetFixedDeltaTime(0.0001f);
    m_Time->SetMaximumDeltaTime(1e30f);
    EXPECT_EQ(m_Time->GetMaximumFixedStepsPerFrame(), INT_MAX);

    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(1.0f / 3.0f);
    m_Time->SetTime(1000.0);
    const int bound = m_Time->GetMaximumFixedStepsPerFrame();
    int steps = 0;
    while (m_Time->StepFixedTime())
        if (++steps > bound)
        {
            m_Time->DropFixedTimeBehind();
            break;
        }
    EXPECT_EQ(steps, bound + 1);
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
    EXPECT_EQ(m_Time->GetFixedTime(), 1000.0);
    // The next frame steps again from the dynamic clock, not from where the fixed one fell behind.
    EXPECT_FALSE(m_Time->StepFixedTime());
}

TEST(TimeManagerClass, RegisteredAsGlobalManager)
{
    EnsureObjectModelInitialized();
    const RTTI* record = Object::ClassIDToRTTI(5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "TimeManager");
    EXPECT_EQ(Object::BaseClassIDOf(5), 6);
    EXPECT_FALSE(record->isAbstract);
    EXPECT_EQ(record->size, static_cast<int>(sizeof(TimeManager)));

    TimeManager* time = NewTestObject<TimeManager>();
    ASSERT_NE(time, nullptr);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    SetManagerInContext(kTimeManager, time);
    EXPECT_EQ(GetTimeManagerPtr(), time);
    DestroySingleObject(time);
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
}
