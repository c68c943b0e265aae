#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of "TovakEngine.SkinnedMeshRenderer::...", in registration order.
std::span<const ScriptingInternalCall> GetSkinnedMeshRendererInternalCalls();
void RegisterSkinnedMeshRendererInternalCalls();
