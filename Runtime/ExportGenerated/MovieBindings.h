#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// Full-screen movies and vibration: "TovakEngine.Handheld::..." and "TovakEngine.iPhoneUtils::...".
std::span<const ScriptingInternalCall> GetHandheldInternalCalls();
std::span<const ScriptingInternalCall> GetiPhoneUtilsInternalCalls();
