#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of the static Graphics ("TovakEngine.Graphics::...") and GL
// ("TovakEngine.GL::...") classes.
std::span<const ScriptingInternalCall> GetGraphicsClassInternalCalls();
std::span<const ScriptingInternalCall> GetGLInternalCalls();
