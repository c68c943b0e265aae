#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The Profiler class's internal calls ("TovakEngine.Profiler::..."), in registration order. The
// player has no profiler: each call answers a fixed value or reports that.
std::span<const ScriptingInternalCall> GetProfilerInternalCalls();
void RegisterProfilerInternalCalls();

// The one internal call of "TovakEngineInternal.Reproduction", registered after the profiler's.
std::span<const ScriptingInternalCall> GetReproductionInternalCalls();
void RegisterReproductionInternalCalls();
