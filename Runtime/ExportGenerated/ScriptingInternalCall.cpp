#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <mono/metadata/loader.h>

void AddScriptingInternalCalls(std::span<const ScriptingInternalCall> calls)
{
    for (const ScriptingInternalCall& call : calls)
        mono_add_internal_call(call.name, call.function);
}

std::vector<ScriptingInternalCall> ConcatenateScriptingInternalCalls(
    std::initializer_list<std::span<const ScriptingInternalCall>> classes)
{
    std::vector<ScriptingInternalCall> calls;
    for (std::span<const ScriptingInternalCall> part : classes)
        calls.insert(calls.end(), part.begin(), part.end());
    return calls;
}
