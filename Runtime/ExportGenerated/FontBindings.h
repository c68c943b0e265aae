#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of "TovakEngine.Font::...", in registration order.
std::span<const ScriptingInternalCall> GetFontInternalCalls();
void RegisterFontInternalCalls();
