#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// One internal call: its managed name ("TovakEngine.Transform::INTERNAL_get_position") and the
// native body bound to it.
using InternalCallEntry = ScriptingInternalCall;

// A binding area's calls in their registration order. An area whose bindings are not built yet
// has no calls.
struct InternalCallArea
{
    const char* name;
    std::span<const InternalCallEntry> (*calls)();
};

// Every area in registration order.
std::span<const InternalCallArea> GetInternalCallAreas();

// Hands every call of every area, area by area, to the sink; the runtime's start-up passes
// mono_add_internal_call.
using InternalCallSink = void (*)(const char* name, const void* function);
void RegisterAllInternalCalls(InternalCallSink sink);
void RegisterAllInternalCalls();
