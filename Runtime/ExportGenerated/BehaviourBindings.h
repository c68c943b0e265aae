#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The behaviour area's internal calls ("TovakEngine.Behaviour::..."), in registration order.
std::span<const ScriptingInternalCall> GetBehaviourInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterBehaviourInternalCalls();
