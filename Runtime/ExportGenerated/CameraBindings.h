#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The camera area's internal calls ("TovakEngine.Camera::..."), in registration order.
std::span<const ScriptingInternalCall> GetCameraInternalCalls();
void RegisterCameraInternalCalls();
