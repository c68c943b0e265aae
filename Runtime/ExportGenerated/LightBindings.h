#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.Light.
std::span<const ScriptingInternalCall> GetLightInternalCalls();
