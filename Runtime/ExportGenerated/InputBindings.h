#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The input area's internal calls ("TovakEngine.Input::", "TovakEngine.Compass::",
// "TovakEngine.LocationService::" and "TovakEngine.Gyroscope::"), in registration order.
std::span<const ScriptingInternalCall> GetInputInternalCalls();

// The phone's input class ("TovakEngine.iPhoneInput::"): the same bodies as Input's touches,
// accelerometer and orientation, and the last location.
std::span<const ScriptingInternalCall> GetiPhoneInputInternalCalls();

struct Touch;
// Tests: a copy of the shell's touch that may fail; null puts the shell's own back.
void SetTouchCopyStandIn(bool (*copy)(int index, Touch& touch));

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterInputInternalCalls();
