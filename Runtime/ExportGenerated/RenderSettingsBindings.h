#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of the static TovakEngine.RenderSettings.
std::span<const ScriptingInternalCall> GetRenderSettingsInternalCalls();
