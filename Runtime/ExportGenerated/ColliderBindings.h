#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of TovakEngine.Collider ("TovakEngine.Collider::...").
std::span<const ScriptingInternalCall> GetColliderInternalCalls();
