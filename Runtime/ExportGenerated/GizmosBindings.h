#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of "TovakEngine.Gizmos::...", in registration order. The player draws no
// gizmos: every body returns at once, the getters give white and the identity.
std::span<const ScriptingInternalCall> GetGizmosInternalCalls();
void RegisterGizmosInternalCalls();
