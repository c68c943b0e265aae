#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The time area's internal calls ("TovakEngine.Time::..."), in registration order.
std::span<const ScriptingInternalCall> GetTimeInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterTimeInternalCalls();
