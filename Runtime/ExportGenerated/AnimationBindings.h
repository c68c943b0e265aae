#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The animation classes' internal calls: "TovakEngine.Animation::...", "TovakEngine.AnimationState::...",
// "TovakEngine.AnimationCurve::...", "TovakEngine.AnimationClip::..." and "TovakEngine.AnimationEvent::...".
std::span<const ScriptingInternalCall> GetAnimationInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterAnimationInternalCalls();
