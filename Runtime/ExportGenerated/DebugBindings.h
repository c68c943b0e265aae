#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The debug area's internal calls ("TovakEngine.Debug::..."), in registration order.
std::span<const ScriptingInternalCall> GetDebugInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterDebugInternalCalls();
