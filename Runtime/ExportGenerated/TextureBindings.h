#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The texture classes' internal calls ("TovakEngine.Texture::...", "TovakEngine.Texture2D::...",
// "TovakEngine.Cubemap::..."), each class in registration order.
std::span<const ScriptingInternalCall> GetTextureInternalCalls();
std::span<const ScriptingInternalCall> GetTexture2DInternalCalls();
std::span<const ScriptingInternalCall> GetCubemapInternalCalls();
