#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of "TovakEngine.Mesh::...", in registration order.
std::span<const ScriptingInternalCall> GetMeshInternalCalls();
void RegisterMeshInternalCalls();
