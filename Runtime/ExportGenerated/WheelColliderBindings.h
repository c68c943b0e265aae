#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.WheelCollider.
std::span<const ScriptingInternalCall> GetWheelColliderInternalCalls();
