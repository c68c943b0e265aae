#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The terrain binding unit: "TovakEngine.<class>::<member>" of TerrainData, the three renderer
// handles, WindZone, Tree and TerrainCollider.
std::span<const ScriptingInternalCall> GetTerrainInternalCalls();
