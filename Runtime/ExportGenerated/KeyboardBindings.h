#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The twin on-screen keyboard classes' internal calls ("TovakEngine.TouchScreenKeyboard::..." and
// "TovakEngine.iPhoneKeyboard::..."), the same bodies under each class's name.
std::span<const ScriptingInternalCall> GetTouchScreenKeyboardInternalCalls();
std::span<const ScriptingInternalCall> GetiPhoneKeyboardInternalCalls();
