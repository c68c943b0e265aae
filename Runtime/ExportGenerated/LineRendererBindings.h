#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The line renderer's internal calls ("TovakEngine.LineRenderer::...").
std::span<const ScriptingInternalCall> GetLineRendererInternalCalls();
// The trail renderer's internal calls ("TovakEngine.TrailRenderer::...").
std::span<const ScriptingInternalCall> GetTrailRendererInternalCalls();
