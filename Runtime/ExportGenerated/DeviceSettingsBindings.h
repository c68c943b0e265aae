#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The phone's settings and device facts ("TovakEngine.iPhoneSettings::" and "TovakEngine.iPhone::").
std::span<const ScriptingInternalCall> GetiPhoneSettingsInternalCalls();
std::span<const ScriptingInternalCall> GetiPhoneInternalCalls();
