#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The LayerMask struct's internal calls ("TovakEngine.LayerMask::..."), in registration order.
std::span<const ScriptingInternalCall> GetLayerMaskInternalCalls();
void RegisterLayerMaskInternalCalls();
