#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The transform area's internal calls ("TovakEngine.Transform::..."), in registration order.
std::span<const ScriptingInternalCall> GetTransformInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterTransformInternalCalls();
