#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.LightProbes, the static TovakEngine.LightmapSettings and
// TovakEngine.LightProbeGroup.
std::span<const ScriptingInternalCall> GetLightProbesInternalCalls();
std::span<const ScriptingInternalCall> GetLightmapSettingsInternalCalls();
std::span<const ScriptingInternalCall> GetLightProbeGroupInternalCalls();
