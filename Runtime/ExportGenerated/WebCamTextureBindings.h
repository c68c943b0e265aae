#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The web-camera textures area's internal calls ("TovakEngine.WebCamTexture::...").
std::span<const ScriptingInternalCall> GetWebCamTextureInternalCalls();
void RegisterWebCamTextureInternalCalls();
// Runs between the native device list and the fill of the managed array (tests force a collection).
void SetWebCamDevicesFillHook(void (*hook)());
