/*
 * Backs the TovakEngine.Time properties with native functions that read or change the TimeManager.
 * A managed property access lands in one of the small functions here, which hands a lambda to
 * ReadTime or WriteTime; those two look the manager up afresh on each call and run the lambda only
 * if it exists. No time state is kept in this code. The table near the end pairs managed names
 * with the functions, and RegisterTimeInternalCalls feeds it to the runtime, which has to happen
 * before scripts call the properties.
 */
#include "Runtime/ExportGenerated/TimeBindings.h"

#include <mono/metadata/loader.h>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
// Scripts only run while the time manager exists; without one the getters read 0 and the
// setters change nothing rather than dereference null.
template <typename Result, typename Read>
Result ReadTime(Read read)
{
    // Fetched on each call and not cached, so a manager created or destroyed between two calls is
    // noticed.
    const TimeManager* time = GetTimeManagerPtr();
    // The cast fixes the type handed to managed code whatever the TimeManager getter returns, so a
    // wider native value is narrowed here to float or int.
    return time ? static_cast<Result>(read(*time)) : Result(0);
}

// The setter twin of ReadTime: the lambda gets a mutable manager, and its captured value is
// dropped when there is none.
template <typename Write>
void WriteTime(Write write)
{
    if (TimeManager* time = GetTimeManagerPtr())
        write(*time);
}

float Time_Get_Custom_PropTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetCurTime(); });
}

float Time_Get_Custom_PropTimeSinceLevelLoad()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetTimeSinceLevelLoad(); });
}

float Time_Get_Custom_PropDeltaTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetDeltaTime(); });
}

float Time_Get_Custom_PropSmoothDeltaTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetSmoothDeltaTime(); });
}

float Time_Get_Custom_PropFixedTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetFixedTime(); });
}

float Time_Get_Custom_PropFixedDeltaTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetFixedDeltaTime(); });
}

// The value goes on as the script gave it; a limit on the step would have to come from
// SetFixedDeltaTime.
void Time_Set_Custom_PropFixedDeltaTime(float value)
{
    WriteTime([value](TimeManager& t) { t.SetFixedDeltaTime(value); });
}

float Time_Get_Custom_PropMaximumDeltaTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetMaximumDeltaTime(); });
}

void Time_Set_Custom_PropMaximumDeltaTime(float value)
{
    WriteTime([value](TimeManager& t) { t.SetMaximumDeltaTime(value); });
}

float Time_Get_Custom_PropTimeScale()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetTimeScale(); });
}

void Time_Set_Custom_PropTimeScale(float value)
{
    WriteTime([value](TimeManager& t) { t.SetTimeScale(value); });
}

int Time_Get_Custom_PropFrameCount()
{
    return ReadTime<int>([](const TimeManager& t) { return t.GetFrameCount(); });
}

// The managed name says rendered while the native getter says render; both mean the counter read
// here, which is separate from GetFrameCount.
int Time_Get_Custom_PropRenderedFrameCount()
{
    return ReadTime<int>([](const TimeManager& t) { return t.GetRenderFrameCount(); });
}

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetRealtimeSinceStartup(); });
}

int Time_Get_Custom_PropCaptureFramerate()
{
    return ReadTime<int>([](const TimeManager& t) { return t.GetCaptureFramerate(); });
}

void Time_Set_Custom_PropCaptureFramerate(int value)
{
    WriteTime([value](TimeManager& t) { t.SetCaptureFramerate(value); });
}

// Each string has to match the managed class and method exactly, and each function the managed
// signature, because the runtime binds them by name. A new property needs its function above and a
// row here.
const ScriptingInternalCall kTimeInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Time::get_time", &Time_Get_Custom_PropTime),
    MakeScriptingInternalCall("TovakEngine.Time::get_timeSinceLevelLoad", &Time_Get_Custom_PropTimeSinceLevelLoad),
    MakeScriptingInternalCall("TovakEngine.Time::get_deltaTime", &Time_Get_Custom_PropDeltaTime),
    MakeScriptingInternalCall("TovakEngine.Time::get_smoothDeltaTime", &Time_Get_Custom_PropSmoothDeltaTime),
    MakeScriptingInternalCall("TovakEngine.Time::get_fixedTime", &Time_Get_Custom_PropFixedTime),
    MakeScriptingInternalCall("TovakEngine.Time::get_fixedDeltaTime", &Time_Get_Custom_PropFixedDeltaTime),
    MakeScriptingInternalCall("TovakEngine.Time::set_fixedDeltaTime", &Time_Set_Custom_PropFixedDeltaTime),
    MakeScriptingInternalCall("TovakEngine.Time::get_maximumDeltaTime", &Time_Get_Custom_PropMaximumDeltaTime),
    MakeScriptingInternalCall("TovakEngine.Time::set_maximumDeltaTime", &Time_Set_Custom_PropMaximumDeltaTime),
    MakeScriptingInternalCall("TovakEngine.Time::get_timeScale", &Time_Get_Custom_PropTimeScale),
    MakeScriptingInternalCall("TovakEngine.Time::set_timeScale", &Time_Set_Custom_PropTimeScale),
    MakeScriptingInternalCall("TovakEngine.Time::get_frameCount", &Time_Get_Custom_PropFrameCount),
    MakeScriptingInternalCall("TovakEngine.Time::get_renderedFrameCount", &Time_Get_Custom_PropRenderedFrameCount),
    MakeScriptingInternalCall("TovakEngine.Time::get_realtimeSinceStartup",
                              &Time_Get_Custom_PropRealtimeSinceStartup),
    MakeScriptingInternalCall("TovakEngine.Time::get_captureFramerate", &Time_Get_Custom_PropCaptureFramerate),
    MakeScriptingInternalCall("TovakEngine.Time::set_captureFramerate", &Time_Set_Custom_PropCaptureFramerate),
};
} // namespace

// The span views the static table, so it stays valid for the life of the program and the caller
// frees nothing.
std::span<const ScriptingInternalCall> GetTimeInternalCalls()
{
    return kTimeInternalCalls;
}

// Adds the rows one by one in table order.
void RegisterTimeInternalCalls()
{
    for (const ScriptingInternalCall& call : kTimeInternalCalls)
        AddScriptingInternalCall(call.name, call.function);
}
