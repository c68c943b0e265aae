#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of "TovakEngine.GUIElement::...", "TovakEngine.GUILayer::...",
// "TovakEngine.GUITexture::..." (together the "GUI" area) and "TovakEngine.GUIText::...",
// each in registration order.
std::span<const ScriptingInternalCall> GetGUIElementInternalCalls();
std::span<const ScriptingInternalCall> GetGUILayerInternalCalls();
std::span<const ScriptingInternalCall> GetGUITextureInternalCalls();
std::span<const ScriptingInternalCall> GetGUITextInternalCalls();
