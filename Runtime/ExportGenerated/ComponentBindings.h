#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The component area's internal calls ("TovakEngine.Component::..."), in registration order.
std::span<const ScriptingInternalCall> GetComponentInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterComponentInternalCalls();
