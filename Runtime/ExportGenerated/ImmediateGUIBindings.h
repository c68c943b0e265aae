#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of the managed immediate-mode GUI: "TovakEngine.GUIClip", "GUIUtility",
// "IDList", "GUIStyle" and "GUISettings" (the GUI internals area), "TovakEngine.GUI" (with the
// graphics) and "TovakEngine.Event" (with the gizmos).
std::span<const ScriptingInternalCall> GetGUIInternalsInternalCalls();
std::span<const ScriptingInternalCall> GetGUIStateInternalCalls();
std::span<const ScriptingInternalCall> GetEventInternalCalls();
