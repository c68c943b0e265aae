#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.NavMeshAgent.
std::span<const ScriptingInternalCall> GetNavMeshAgentInternalCalls();
// Those of TovakEngine.NavMesh, TovakEngine.OffMeshLink and TovakEngine.OffMeshLinkData.
std::span<const ScriptingInternalCall> GetNavMeshAndOffMeshLinkInternalCalls();
// Those of TovakEngine.NavMeshPath.
std::span<const ScriptingInternalCall> GetNavMeshPathInternalCalls();
