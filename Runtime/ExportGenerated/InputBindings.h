#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The input area's internal calls ("TovakEngine.Input::", "TovakEngine.Compass::",
// "TovakEngine.LocationService::" and "TovakEngine.Gyroscope::"), in registration order.
std::span<const ScriptingInternalCall> GetInputInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterInputInternalCalls();
