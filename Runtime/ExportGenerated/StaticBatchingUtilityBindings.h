#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of "TovakEngine.StaticBatchingUtility::...", in registration order.
std::span<const ScriptingInternalCall> GetStaticBatchingUtilityInternalCalls();
void RegisterStaticBatchingUtilityInternalCalls();
