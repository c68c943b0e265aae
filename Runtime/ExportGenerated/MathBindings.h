#pragma once

#include <span>

// One internal call of the managed API: its registration name and native body.
struct MathInternalCall
{
    const char* name;
    const void* function;
};

// The math area's internal calls (Vector3, Quaternion, Bounds and Mathf), in registration order.
std::span<const MathInternalCall> GetMathInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterMathInternalCalls();
