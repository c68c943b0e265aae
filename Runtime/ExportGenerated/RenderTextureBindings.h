#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The render textures' internal calls ("TovakEngine.RenderTexture::...").
std::span<const ScriptingInternalCall> GetRenderTextureInternalCalls();

class RenderTexture;

// Stores a managed RenderBuffer value: the texture's wrapper (null for none) and the surface.
void WriteScriptingRenderBuffer(void* buffer, RenderTexture* texture, void* surface);
