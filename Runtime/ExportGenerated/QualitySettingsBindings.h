#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of the static TovakEngine.QualitySettings.
std::span<const ScriptingInternalCall> GetQualitySettingsInternalCalls();
