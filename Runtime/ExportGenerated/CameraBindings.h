#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The camera area's internal calls ("TovakEngine.Camera::..."), in registration order: so far
// the projection distances and angle, and what mouse-event dispatch reads of a camera.
std::span<const ScriptingInternalCall> GetCameraInternalCalls();
void RegisterCameraInternalCalls();
