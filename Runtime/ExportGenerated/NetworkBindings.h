#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The networking classes' internal calls ("TovakEngine.BitStream::..."), in registration order.
std::span<const ScriptingInternalCall> GetBitStreamInternalCalls();
void RegisterBitStreamInternalCalls();
