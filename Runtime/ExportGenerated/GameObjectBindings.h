#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The game-object area's internal calls ("TovakEngine.GameObject::..."), in registration order.
std::span<const ScriptingInternalCall> GetGameObjectInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterGameObjectInternalCalls();
