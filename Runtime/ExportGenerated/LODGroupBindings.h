#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The LOD groups area's internal calls ("TovakEngine.LODGroup::...").
std::span<const ScriptingInternalCall> GetLODGroupInternalCalls();
