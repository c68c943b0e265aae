#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The object area's internal calls ("TovakEngine.Object::..."), in registration order.
std::span<const ScriptingInternalCall> GetObjectInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterObjectInternalCalls();
