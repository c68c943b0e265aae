#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of the managed audio classes, one table per class, each registered under
// "TovakEngine.<Class>::<member>".
std::span<const ScriptingInternalCall> GetAudioListenerInternalCalls();
std::span<const ScriptingInternalCall> GetAudioClipInternalCalls();
std::span<const ScriptingInternalCall> GetAudioSettingsInternalCalls();
std::span<const ScriptingInternalCall> GetMicrophoneInternalCalls();
std::span<const ScriptingInternalCall> GetAudioSourceInternalCalls();
std::span<const ScriptingInternalCall> GetAudioReverbZoneInternalCalls();
// The six filter classes, one after another.
std::span<const ScriptingInternalCall> GetAudioFilterInternalCalls();
