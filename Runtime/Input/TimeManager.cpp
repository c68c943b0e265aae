#include "Runtime/Input/TimeManager.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace
{
const char* const kTimeManagerSourceFile = "Runtime/Input/TimeManager";

// Type-tree flag of the managers' settings fields.
constexpr int kManagerSettingMetaFlag = 0x800;

constexpr float kDefaultFixedTimestep = 0.02f;
constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
constexpr float kTimeScaleLimit = 100.0f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
// Frames closer together than this still advance by it.
constexpr float kMinimumDeltaTime = 0.00001f;
// Delta of the frame at game time 0 and of the first frame after a pause.
constexpr double kStartupDeltaTime = 0.02;
// Readings of a stalled clock after which pacing stops waiting.
constexpr int kStalledClockReadings = 1000;

// Zero pauses game time; a negative scale would run the clocks backwards. NaN is refused too.
bool IsAcceptedTimeScale(float scale)
{
    return scale >= 0.0f && scale < kTimeScaleLimit;
}

// NaN becomes the lower bound rather than a fixed step no comparison can end.
float ClampFixedTimestep(float step)
{
    if (!(step >= kMinimumFixedTimestep))
        return kMinimumFixedTimestep;
    return step > kMaximumFixedTimestep ? kMaximumFixedTimestep : step;
}

void UpdateDerivedDelta(TimeManager::TimeHolder& clock)
{
    clock.m_InvDeltaTime = CalcInvDeltaTime(clock.m_DeltaTime);
    if (clock.m_SmoothDeltaTime == 0.0f)
        clock.m_SmoothDeltaTime = clock.m_DeltaTime;
    else
        clock.m_SmoothDeltaTime = 0.2f * clock.m_DeltaTime + 0.8f * clock.m_SmoothDeltaTime;
}
} // namespace

float CalcInvDeltaTime(float deltaTime)
{
    return deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f;
}

double CalcTargetFramePeriod(int targetFrameRate)
{
    return 1.0 / targetFrameRate - 0.0001;
}

namespace
{
TimeManager::ClockFunction& DefaultClock()
{
    static TimeManager::ClockFunction clock = &GetMonotonicTimeSeconds;
    return clock;
}
} // namespace

void TimeManager::SetDefaultClockFunction(ClockFunction clock)
{
    DefaultClock() = clock;
}

namespace
{
double& DefaultFrameStep()
{
    static double step = 0.0;
    return step;
}
} // namespace

void TimeManager::SetDefaultFrameStep(double seconds)
{
    DefaultFrameStep() = seconds > 0.0 ? seconds : 0.0;
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_FirstFrame(true),
      m_FirstFrameAfterPause(true),
      m_FirstFixedFrame(true),
      m_FrameCount(0),
      m_RenderFrameCount(0),
      m_CaptureFramerate(0),
      m_ZeroTime(0.0),
      m_StartTime(0.0),
      m_LevelLoadOffset(0.0),
      m_RealtimeStartOfFrame(0.0),
      m_UseFixedTimeStep(false),
      m_TimeScale(1.0f),
      m_MaximumTimestep(1.0f / 3.0f),
      m_LastPacingTime(0.0),
      m_Clock(DefaultClock()),
      m_Sleep(&Thread::SleepSeconds)
{
    m_FrameStep = DefaultFrameStep();
    m_FixedTime.m_DeltaTime = 0.02f;
    m_FixedTime.m_SmoothDeltaTime = 0.02f;
    ResetTime();
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kManagerSettingMetaFlag);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kManagerSettingMetaFlag);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kManagerSettingMetaFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

void TimeManager::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    ApplyReadLimits();
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

// Values read from a file that no setter would accept (and that would stall the fixed-step loop
// or poison every clock) are replaced by the defaults, one error per field.
void TimeManager::ApplyReadLimits()
{
    const auto refuse = [](const char* field, float value, float replacement) {
        const std::string text = FormatString("TimeManager: \"%s\" of %g is out of range; using %g instead.", field,
                                              static_cast<double>(value), static_cast<double>(replacement));
        LogMessage(text.c_str(), 0, kTimeManagerSourceFile, 0, kLogModeError);
    };
    float& step = m_FixedTime.m_DeltaTime;
    // A large finite step is only clamped, as the consistency check does, but still said.
    if (step > kMaximumFixedTimestep && !std::isinf(step))
    {
        refuse("Fixed Timestep", step, kMaximumFixedTimestep);
        step = kMaximumFixedTimestep;
    }
    if (!(step >= kMinimumFixedTimestep && step <= kMaximumFixedTimestep))
    {
        refuse("Fixed Timestep", step, kDefaultFixedTimestep);
        step = kDefaultFixedTimestep;
    }
    if (!(m_MaximumTimestep >= step) || std::isinf(m_MaximumTimestep))
    {
        const float replacement = std::max(kDefaultMaximumTimestep, step);
        refuse("Maximum Allowed Timestep", m_MaximumTimestep, replacement);
        m_MaximumTimestep = replacement;
    }
    if (!IsAcceptedTimeScale(m_TimeScale))
    {
        refuse("m_TimeScale", m_TimeScale, 1.0f);
        m_TimeScale = 1.0f;
    }
}

int TimeManager::GetMaximumFixedStepsPerFrame() const
{
    // One frame advances game time by at most the maximum delta times the time scale; the extra
    // step is the first fixed frame, which runs without advancing.
    const double cover = static_cast<double>(m_MaximumTimestep) * std::max(1.0, static_cast<double>(m_TimeScale));
    const double steps = std::ceil(cover / m_FixedTime.m_DeltaTime) + 1.0;
    if (!(steps >= 1.0))
        return 1;
    return steps >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(steps);
}

void TimeManager::DropFixedTimeBehind()
{
    // Like a hitch of the dynamic clock: the fixed clock does not make up what it lost.
    m_FixedTime.m_CurFrameTime = std::max(m_FixedTime.m_CurFrameTime, m_DynamicTime.m_CurFrameTime);
    m_UseFixedTimeStep = false;
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_FixedTime.m_DeltaTime = ClampFixedTimestep(m_FixedTime.m_DeltaTime);
    if (!(m_MaximumTimestep >= m_FixedTime.m_DeltaTime))
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
}

void TimeManager::SetTime(double time)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    m_DynamicTime.m_DeltaTime = static_cast<float>(time - m_DynamicTime.m_LastFrameTime);
    if (time == 0.0)
        m_DynamicTime.m_DeltaTime = static_cast<float>(kStartupDeltaTime);
    UpdateDerivedDelta(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    m_ZeroTime = m_Clock() - time;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    if (m_CaptureFramerate > 0)
    {
        SetTime(m_DynamicTime.m_CurFrameTime + m_TimeScale * (1.0 / m_CaptureFramerate));
        return;
    }
    if (m_FrameStep > 0.0)
    {
        m_RealtimeStartOfFrame = m_Clock() - m_ZeroTime;
        SetTime(m_DynamicTime.m_CurFrameTime + m_TimeScale * m_FrameStep);
        return;
    }
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetTime(m_DynamicTime.m_CurFrameTime + m_TimeScale * kStartupDeltaTime);
        return;
    }

    const double realTime = m_Clock() - m_ZeroTime;
    m_RealtimeStartOfFrame = realTime;
    const double elapsed = realTime - m_DynamicTime.m_CurFrameTime;
    if (elapsed > m_MaximumTimestep)
    {
        // A hitch: game time loses what exceeds the limit, and the origin is re-based.
        SetTime(m_DynamicTime.m_CurFrameTime + m_MaximumTimestep * m_TimeScale);
    }
    else if (elapsed < kMinimumDeltaTime)
    {
        SetTime(m_DynamicTime.m_CurFrameTime + kMinimumDeltaTime);
    }
    else if (std::fabs(m_TimeScale - 1.0f) < 0.000001f)
    {
        // Real time as it is; the origin stays.
        m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
        m_DynamicTime.m_CurFrameTime = realTime;
        m_DynamicTime.m_DeltaTime = static_cast<float>(elapsed);
        UpdateDerivedDelta(m_DynamicTime);
        m_ActiveTime = m_DynamicTime;
    }
    else
    {
        SetTime(m_DynamicTime.m_CurFrameTime + m_TimeScale * static_cast<float>(elapsed));
    }
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    if (next > m_DynamicTime.m_CurFrameTime && !m_FirstFixedFrame)
    {
        m_UseFixedTimeStep = false;
        m_ActiveTime = m_DynamicTime;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrame)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_FirstFixedFrame = false;
    m_UseFixedTimeStep = true;
    return true;
}

void TimeManager::ResetTime()
{
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;

    if (IsWorldPlaying())
    {
        m_DynamicTime.m_DeltaTime = static_cast<float>(kStartupDeltaTime);
        m_DynamicTime.m_InvDeltaTime = 50.0f;
    }
    else
    {
        m_DynamicTime.m_DeltaTime = 0.0f;
        m_DynamicTime.m_InvDeltaTime = 0.0f;
    }
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrame = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrame = true;

    m_StartTime = m_Clock();
    m_ZeroTime = m_StartTime;
    m_LevelLoadOffset = 0.0;
    m_RealtimeStartOfFrame = 0.0;
}

void TimeManager::WaitForTargetFrameRate(int targetFrameRate)
{
    const double now = m_Clock();
    if (targetFrameRate > 0 && m_FrameStep <= 0.0 &&
        std::fabs(static_cast<float>(now) - static_cast<float>(m_LastPacingTime)) >= 0.000001f)
    {
        const double period = CalcTargetFramePeriod(targetFrameRate);
        const double elapsed = now - m_LastPacingTime;
        if (elapsed < period)
        {
            m_Sleep(period - elapsed);

            // The sleep ends a little early; spin out the rest, unless the clock has stalled.
            const double target = m_LastPacingTime + period;
            double reading = m_Clock();
            double reference = reading;
            int readings = 0;
            while (reading < target)
            {
                reading = m_Clock();
                if (++readings == kStalledClockReadings)
                {
                    if (reading == reference)
                    {
                        m_LastPacingTime = m_Clock();
                        return;
                    }
                    reference = reading;
                    readings = 0;
                }
            }
            // The cadence holds even when this frame started late within its period.
            m_LastPacingTime += period;
            return;
        }
    }
    m_LastPacingTime = m_Clock();
}

void TimeManager::SetTimeScale(float scale)
{
    if (IsAcceptedTimeScale(scale))
        m_TimeScale = scale;
    else
        LogMessage("Time.timeScale is out of range. Needs to be between 0.01 and 100.", 0, kTimeManagerSourceFile, 341,
                   kLogModeError);
}

void TimeManager::SetFixedDeltaTime(float step)
{
    step = ClampFixedTimestep(step);
    m_FixedTime.m_DeltaTime = step;
    m_FixedTime.m_SmoothDeltaTime = step;
    m_FixedTime.m_InvDeltaTime = 1.0f / step;
    if (!(m_MaximumTimestep >= step))
        m_MaximumTimestep = step;
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    // A NaN limit would switch the hitch limit off; it takes the fixed step like a small one.
    m_MaximumTimestep = maximum >= m_FixedTime.m_DeltaTime ? maximum : m_FixedTime.m_DeltaTime;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return m_Clock() - m_StartTime;
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
}

void RegisterTimeManagerClass()
{
    RegisterClassAfterBase<TimeManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterTimeManagerCallbacks()
{
    RegisterClassCallbacks(TimeManager::GetClassIDStatic(), &RegisterTimeManagerClass, nullptr, nullptr);
}
