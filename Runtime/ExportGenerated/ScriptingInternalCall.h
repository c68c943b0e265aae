#pragma once

#include <initializer_list>
#include <span>
#include <vector>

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

// Hands every call to the scripting runtime under its name. Call before TovakEngine.dll is
// loaded: methods compiled earlier keep what they were bound to.
void AddScriptingInternalCalls(std::span<const ScriptingInternalCall> calls);

// The calls of several classes that register as one area, in the order given.
std::vector<ScriptingInternalCall> ConcatenateScriptingInternalCalls(
    std::initializer_list<std::span<const ScriptingInternalCall>> classes);
