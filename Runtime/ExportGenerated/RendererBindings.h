#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The renderers' internal calls ("TovakEngine.Renderer::...").
std::span<const ScriptingInternalCall> GetRendererInternalCalls();
