#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of the managed Screen ("TovakEngine.Screen::..."), in registration order.
std::span<const ScriptingInternalCall> GetScreenInternalCalls();
