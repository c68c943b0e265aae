/*
 * Stands in for the profiler in a build that has none, so that scripts using it still bind and
 * run. Reads report zero, false or null, sampling calls do nothing, and the property setters log
 * an error without storing anything. A separate one-entry table holds the screenshot call, which
 * raises an exception instead. The two tables are exposed and registered independently.
 */
#include "Runtime/ExportGenerated/ProfilerBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>

#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Scripts that profile themselves keep running; only turning the profiler on is reported.
void LogProfilerNotSupported()
{
    ErrorString("Profiler is not supported in this build");
}

// Lets a script find out beforehand that profiling is unavailable, without causing a log entry.
MonoBoolean Profiler_Get_Custom_PropSupported()
{
    return 0;
}

MonoBoolean Profiler_Get_Custom_PropEnabled()
{
    return 0;
}

// The value is not looked at, so assigning false logs the error just as assigning true does.
void Profiler_Set_Custom_PropEnabled(MonoBoolean)
{
    LogProfilerNotSupported();
}

MonoBoolean Profiler_Get_Custom_PropEnableBinaryLog()
{
    return 0;
}

void Profiler_Set_Custom_PropEnableBinaryLog(MonoBoolean)
{
    LogProfilerNotSupported();
}

// Null is what a script sees even after assigning a path, as the setter keeps nothing.
MonoString* Profiler_Get_Custom_PropLogFile()
{
    return nullptr;
}

void Profiler_Set_Custom_PropLogFile(MonoString*)
{
    LogProfilerNotSupported();
}

void Profiler_CUSTOM_AddFramesFromFile(MonoString*)
{
}

// Silent, unlike the setters: sample calls may run many times a frame, and an error for each would
// flood the log. Begin and end calls need not balance, as nothing is counted.
void Profiler_CUSTOM_BeginSample(MonoString*, MonoObject*)
{
}

void Profiler_CUSTOM_BeginSampleOnly(MonoString*)
{
}

void Profiler_CUSTOM_EndSample()
{
}

// Zero here means "not measured", not an empty heap.
uint32_t Profiler_Get_Custom_PropUsedHeapSize()
{
    return 0;
}

int Profiler_CUSTOM_GetRuntimeMemorySize(MonoObject*)
{
    return 0;
}

// Raises rather than returning quietly, so the calling script cannot take the screenshot as made.
void Reproduction_CUSTOM_CaptureScreenshot()
{
    RaiseTovakException("This method only works with internal development builds.");
}

const ScriptingInternalCall kProfilerInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Profiler::get_supported", &Profiler_Get_Custom_PropSupported),
    MakeScriptingInternalCall("TovakEngine.Profiler::get_logFile", &Profiler_Get_Custom_PropLogFile),
    MakeScriptingInternalCall("TovakEngine.Profiler::set_logFile", &Profiler_Set_Custom_PropLogFile),
    MakeScriptingInternalCall("TovakEngine.Profiler::get_enableBinaryLog", &Profiler_Get_Custom_PropEnableBinaryLog),
    MakeScriptingInternalCall("TovakEngine.Profiler::set_enableBinaryLog", &Profiler_Set_Custom_PropEnableBinaryLog),
    MakeScriptingInternalCall("TovakEngine.Profiler::get_enabled", &Profiler_Get_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Profiler::set_enabled", &Profiler_Set_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Profiler::AddFramesFromFile", &Profiler_CUSTOM_AddFramesFromFile),
    MakeScriptingInternalCall("TovakEngine.Profiler::BeginSample", &Profiler_CUSTOM_BeginSample),
    MakeScriptingInternalCall("TovakEngine.Profiler::BeginSampleOnly", &Profiler_CUSTOM_BeginSampleOnly),
    MakeScriptingInternalCall("TovakEngine.Profiler::EndSample", &Profiler_CUSTOM_EndSample),
    MakeScriptingInternalCall("TovakEngine.Profiler::get_usedHeapSize", &Profiler_Get_Custom_PropUsedHeapSize),
    MakeScriptingInternalCall("TovakEngine.Profiler::GetRuntimeMemorySize", &Profiler_CUSTOM_GetRuntimeMemorySize),
};

// Kept apart from the profiler table because it belongs to another managed class, in the
// TovakEngineInternal namespace.
const ScriptingInternalCall kReproductionInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngineInternal.Reproduction::CaptureScreenshot",
                              &Reproduction_CUSTOM_CaptureScreenshot),
};
} // namespace

std::span<const ScriptingInternalCall> GetProfilerInternalCalls()
{
    return kProfilerInternalCalls;
}

void RegisterProfilerInternalCalls()
{
    AddScriptingInternalCalls(kProfilerInternalCalls);
}

std::span<const ScriptingInternalCall> GetReproductionInternalCalls()
{
    return kReproductionInternalCalls;
}

// Registering the profiler calls does not cover this table; it needs its own call.
void RegisterReproductionInternalCalls()
{
    AddScriptingInternalCalls(kReproductionInternalCalls);
}
