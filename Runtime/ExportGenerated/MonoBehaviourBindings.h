#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The MonoBehaviour area's internal calls ("TovakEngine.MonoBehaviour::..."), in registration
// order.
std::span<const ScriptingInternalCall> GetMonoBehaviourInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterMonoBehaviourInternalCalls();
