#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <mono/metadata/loader.h>

void AddScriptingInternalCalls(std::span<const ScriptingInternalCall> calls)
{
    for (const ScriptingInternalCall& call : calls)
        mono_add_internal_call(call.name, call.function);
}
