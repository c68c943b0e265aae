#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The ScriptableObject class's internal calls ("TovakEngine.ScriptableObject::..."), in
// registration order.
std::span<const ScriptingInternalCall> GetScriptableObjectInternalCalls();
void RegisterScriptableObjectInternalCalls();
