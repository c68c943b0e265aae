#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The SystemInfo class's internal calls ("TovakEngine.SystemInfo::..."), in registration order.
// One class of the base-classes area.
std::span<const ScriptingInternalCall> GetSystemInfoInternalCalls();
void RegisterSystemInfoInternalCalls();
