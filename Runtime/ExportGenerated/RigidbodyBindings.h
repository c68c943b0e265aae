#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.Rigidbody.
std::span<const ScriptingInternalCall> GetRigidbodyInternalCalls();
