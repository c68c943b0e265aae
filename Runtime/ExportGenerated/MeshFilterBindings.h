#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of "TovakEngine.MeshFilter::...", in registration order.
std::span<const ScriptingInternalCall> GetMeshFilterInternalCalls();
void RegisterMeshFilterInternalCalls();
