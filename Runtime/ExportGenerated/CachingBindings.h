#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The web cache's internal calls ("TovakEngine.Caching::..."), in registration order. All act on
// the caching manager and its current cache; main thread.
std::span<const ScriptingInternalCall> GetCachingInternalCalls();
void RegisterCachingInternalCalls();
