#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The internal calls of TovakEngine.Collider and of the box, sphere, mesh, capsule and raycast
// colliders ("TovakEngine.Collider::...", "TovakEngine.BoxCollider::..." and so on).
std::span<const ScriptingInternalCall> GetColliderInternalCalls();
