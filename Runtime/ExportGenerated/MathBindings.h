#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The math area's internal calls (Vector3, Quaternion, Matrix4x4, Bounds and Mathf), in registration order.
std::span<const ScriptingInternalCall> GetMathInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterMathInternalCalls();
