#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of TovakEngine.Physics ("TovakEngine.Physics::...").
std::span<const ScriptingInternalCall> GetPhysicsInternalCalls();
