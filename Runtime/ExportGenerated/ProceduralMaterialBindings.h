#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The procedural-materials area's internal call ("TovakEngine.ProceduralMaterial::...").
std::span<const ScriptingInternalCall> GetProceduralMaterialInternalCalls();
void RegisterProceduralMaterialInternalCalls();
