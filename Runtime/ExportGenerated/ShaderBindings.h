#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The shaders' internal calls ("TovakEngine.Shader::...").
std::span<const ScriptingInternalCall> GetShaderInternalCalls();
