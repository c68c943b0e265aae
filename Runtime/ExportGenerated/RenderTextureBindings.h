#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The render textures' internal calls ("TovakEngine.RenderTexture::...") and the one quality
// setting they read ("TovakEngine.QualitySettings::get_activeColorSpace").
std::span<const ScriptingInternalCall> GetRenderTextureInternalCalls();
std::span<const ScriptingInternalCall> GetQualitySettingsInternalCalls();

class RenderTexture;

// Stores a managed RenderBuffer value: the texture's wrapper (null for none) and the surface.
void WriteScriptingRenderBuffer(void* buffer, RenderTexture* texture, void* surface);
