#pragma once

#include "Runtime/BaseClasses/GameManager.h"

// Game time: a dynamic clock advanced once per frame from the monotonic clock, a fixed clock
// advanced in whole fixed steps behind it, the time scale, the limit on one frame's delta, the
// frame counters and the pacing that holds the player to a target frame rate. Main thread only.
class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One clock.
    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0f;
        float m_SmoothDeltaTime = 0.0f;
        float m_InvDeltaTime = 0.0f;
    };

    // Where the manager reads the monotonic clock and how pacing sleeps; tests replace both.
    using ClockFunction = double (*)();
    using SleepFunction = void (*)(double seconds);

    TimeManager(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;

    // Per frame, after WaitForTargetFrameRate.
    virtual void Update();
    // Called in a loop by the player loop; each true return means one fixed step runs now.
    bool StepFixedTime();
    // The most fixed steps one frame may run: what the maximum delta covers at the time scale.
    int GetMaximumFixedStepsPerFrame() const;
    // Ends a frame's fixed steps early: the fixed clock jumps to the dynamic one.
    void DropFixedTimeBehind();
    // Holds the frame start to the rate's cadence; rate 0 or less does not wait.
    void WaitForTargetFrameRate(int targetFrameRate);
    void SetTime(double time);
    void ResetTime();
    void MarkFirstFrameAfterPause() { m_FirstFrameAfterPause = true; }
    void DidLoadLevel() { m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime; }

    // 100 or more is refused with an error; zero and negative values are kept.
    void SetTimeScale(float scale);
    void SetFixedDeltaTime(float step);
    void SetMaximumDeltaTime(float maximum);
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }

    // What scripts read: the active clock, which is the fixed one during a fixed step.
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    double GetRealtimeSinceStartup() const;
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    bool IsUsingFixedTimeStep() const { return m_UseFixedTimeStep; }
    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    double GetFrameRealTime() const { return m_RealtimeStartOfFrame; }
    double GetLastPacingTime() const { return m_LastPacingTime; }

    void SetClockFunction(ClockFunction clock) { m_Clock = clock; }
    // The clock every time manager made from now on starts with (the monotonic clock unless a
    // host that drives time itself sets another before the engine starts).
    static void SetDefaultClockFunction(ClockFunction clock);
    // Likewise the frame step (see SetFrameStep) every time manager made from now on starts with.
    static void SetDefaultFrameStep(double seconds);
    void SetSleepFunction(SleepFunction sleep) { m_Sleep = sleep; }
    // A host that steps time itself: every frame then advances game time by exactly this many
    // seconds (times the scale) and pacing never waits; 0 (the default) turns it off. A script's
    // capture frame rate still comes first. Level loads keep it.
    void SetFrameStep(double seconds) { m_FrameStep = seconds > 0.0 ? seconds : 0.0; }
    double GetFrameStep() const { return m_FrameStep; }

private:
    void ApplyReadLimits();

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrame;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrame;
    int m_FrameCount;
    int m_RenderFrameCount;
    int m_CaptureFramerate;
    // Monotonic time at which game time was 0 on the current time line.
    double m_ZeroTime;
    double m_StartTime;
    double m_LevelLoadOffset;
    double m_RealtimeStartOfFrame;
    bool m_UseFixedTimeStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    double m_LastPacingTime;
    ClockFunction m_Clock;
    SleepFunction m_Sleep;
    double m_FrameStep = 0.0;
};

// 1 / delta, or 1 when the delta is too small to invert.
float CalcInvDeltaTime(float deltaTime);
// The frame period pacing aims at: a little under 1 / rate, so the sleep ends just before it.
double CalcTargetFramePeriod(int targetFrameRate);

TimeManager& GetTimeManager();
// Null while no time manager is in the manager table.
TimeManager* GetTimeManagerPtr();

void RegisterTimeManagerClass();
void RegisterTimeManagerCallbacks();
