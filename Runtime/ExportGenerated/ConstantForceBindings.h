#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.ConstantForce.
std::span<const ScriptingInternalCall> GetConstantForceInternalCalls();
