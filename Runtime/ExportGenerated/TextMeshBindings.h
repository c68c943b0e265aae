#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of "TovakEngine.TextMesh::...", in registration order.
std::span<const ScriptingInternalCall> GetTextMeshInternalCalls();
void RegisterTextMeshInternalCalls();
