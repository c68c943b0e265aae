#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.CharacterController.
std::span<const ScriptingInternalCall> GetCharacterControllerInternalCalls();
