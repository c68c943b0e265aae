#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The projector's, skybox's and lens flare's internal calls ("TovakEngine.Projector::...",
// "TovakEngine.Skybox::...", "TovakEngine.LensFlare::...").
std::span<const ScriptingInternalCall> GetProjectorInternalCalls();
std::span<const ScriptingInternalCall> GetSkyboxInternalCalls();
std::span<const ScriptingInternalCall> GetLensFlareInternalCalls();
