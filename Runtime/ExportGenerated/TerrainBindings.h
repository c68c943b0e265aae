#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The terrain's internal calls ("TovakEngine.TerrainRenderer::...", "TovakEngine.DetailRenderer::...").
std::span<const ScriptingInternalCall> GetTerrainInternalCalls();
