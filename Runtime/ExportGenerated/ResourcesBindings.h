#pragma once

#include <span>
#include <vector>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

class Object;
struct _MonoArray;

// The Resources class's internal calls ("TovakEngine.Resources::..."), in registration order.
std::span<const ScriptingInternalCall> GetResourcesInternalCalls();
void RegisterResourcesInternalCalls();

// A new managed Object[] of the objects' wrappers in order; objects without one are left out.
_MonoArray* CreateScriptingObjectArrayOfWrappers(const std::vector<Object*>& objects);
