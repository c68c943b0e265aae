#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The Coroutine class's internal calls ("TovakEngine.Coroutine::..."), in registration order;
// part of the base-classes area.
std::span<const ScriptingInternalCall> GetCoroutineInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterCoroutineInternalCalls();
