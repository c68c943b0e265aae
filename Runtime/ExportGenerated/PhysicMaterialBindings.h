#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of TovakEngine.PhysicMaterial ("TovakEngine.PhysicMaterial::...").
std::span<const ScriptingInternalCall> GetPhysicMaterialInternalCalls();
