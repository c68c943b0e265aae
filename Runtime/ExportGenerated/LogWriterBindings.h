#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The console writer's internal call ("TovakEngine.TovakLogWriter::WriteStringToTovakLog").
std::span<const ScriptingInternalCall> GetLogWriterInternalCalls();
void RegisterLogWriterInternalCalls();
