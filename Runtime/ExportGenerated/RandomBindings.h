#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The random area's internal calls ("TovakEngine.Random::..."), in registration order.
std::span<const ScriptingInternalCall> GetRandomInternalCalls();

// Registers every entry with the scripting runtime. Call before TovakEngine.dll is loaded.
void RegisterRandomInternalCalls();

class RandomGenerator;
// The scripts' own generator: seeded from the calendar time (whole seconds) on first use, which
// the area's registration forces before any script runs.
RandomGenerator& GetScriptingRandomGenerator();
