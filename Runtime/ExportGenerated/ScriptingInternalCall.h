#pragma once

// One internal call of the managed API: its registration name and native body.
struct ScriptingInternalCall
{
    const char* name;
    const void* function;
};

template <typename Function>
ScriptingInternalCall MakeScriptingInternalCall(const char* name, Function* function)
{
    return ScriptingInternalCall{name, reinterpret_cast<const void*>(function)};
}
