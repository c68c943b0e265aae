#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of TovakEngine.RaycastHit ("TovakEngine.RaycastHit::...").
std::span<const ScriptingInternalCall> GetRaycastHitInternalCalls();
