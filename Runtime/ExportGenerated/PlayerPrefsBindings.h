#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The PlayerPrefs class's internal calls ("TovakEngine.PlayerPrefs::..."), in registration order.
std::span<const ScriptingInternalCall> GetPlayerPrefsInternalCalls();
void RegisterPlayerPrefsInternalCalls();
