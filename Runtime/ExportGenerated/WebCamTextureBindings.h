#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The web-camera textures area's internal calls ("TovakEngine.WebCamTexture::...").
std::span<const ScriptingInternalCall> GetWebCamTextureInternalCalls();
void RegisterWebCamTextureInternalCalls();
