/*
 * Passes name and function pairs to Mono one at a time, and joins the tables of several classes
 * into one list. The joined vector copies only the name pointers, so the strings must outlive it.
 */
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <mono/metadata/loader.h>

void AddScriptingInternalCall(const char* name, const void* function)
{
    mono_dangerous_add_raw_internal_call(name, function);
}

void AddScriptingInternalCalls(std::span<const ScriptingInternalCall> calls)
{
    for (const ScriptingInternalCall& call : calls)
        AddScriptingInternalCall(call.name, call.function);
}

std::vector<ScriptingInternalCall> ConcatenateScriptingInternalCalls(
    std::initializer_list<std::span<const ScriptingInternalCall>> classes)
{
    std::vector<ScriptingInternalCall> calls;
    for (std::span<const ScriptingInternalCall> part : classes)
        calls.insert(calls.end(), part.begin(), part.end());
    return calls;
}
