#pragma once

#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

// One internal call of the managed API: its registration name and native body.
struct ScriptingInternalCall
{
    const char* name;
    const void* function;
};

// A value type of 9 to 16 bytes comes back from a native function in two registers, and the
// runtime's reflection and invoke paths then pass a hidden result pointer the function does not
// expect. Such calls hand their result back through a trailing out parameter instead
// (MakeOutSlotInternalCall); every other return stays as it is.
template <typename Result>
constexpr bool ReturnsInTwoRegisters()
{
    if constexpr (std::is_class_v<Result>)
        return sizeof(Result) > 8 && sizeof(Result) <= 16;
    else
        return false;
}

template <typename Result, typename... Arguments>
ScriptingInternalCall MakeScriptingInternalCall(const char* name, Result (*function)(Arguments...))
{
    static_assert(!ReturnsInTwoRegisters<Result>(), "register this call with MakeOutSlotInternalCall");
    return ScriptingInternalCall{name, reinterpret_cast<const void*>(function)};
}

// Adapts a value-returning body to the managed declaration "void Call(arguments..., out Result)".
template <auto Function>
struct OutSlotInternalCall;

template <typename Result, typename... Arguments, Result (*Function)(Arguments...)>
struct OutSlotInternalCall<Function>
{
    static void Call(Arguments... arguments, Result* result) { *result = Function(arguments...); }
};

template <auto Function>
ScriptingInternalCall MakeOutSlotInternalCall(const char* name)
{
    return ScriptingInternalCall{name, reinterpret_cast<const void*>(&OutSlotInternalCall<Function>::Call)};
}

// Registers one call. Engine calls run in the runtime's GC-unsafe state, as managed code does:
// native bodies call into the runtime freely, and a runtime lock they find contended would abort
// the process if the call had entered the GC-safe state on the way in.
void AddScriptingInternalCall(const char* name, const void* function);

// Hands every call to the scripting runtime under its name. Call before TovakEngine.dll is
// loaded: methods compiled earlier keep what they were bound to.
void AddScriptingInternalCalls(std::span<const ScriptingInternalCall> calls);

// The calls of several classes that register as one area, in the order given.
std::vector<ScriptingInternalCall> ConcatenateScriptingInternalCalls(
    std::initializer_list<std::span<const ScriptingInternalCall>> classes);
