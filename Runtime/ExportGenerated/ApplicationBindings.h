#pragma once

#include <span>
#include <string>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"
#include "Runtime/Utilities/LogAssert.h"

// The application area's internal calls ("TovakEngine.Application::..."), in registration order.
std::span<const ScriptingInternalCall> GetApplicationInternalCalls();
void RegisterApplicationInternalCalls();

// The log callback SetLogCallbackDefined installs: hands every entry to the managed
// Application.CallLogCallback. Does nothing while no scripting manager exists; a thread that is
// not attached to the runtime is attached for the call, and skipped when no attach slot is free.
void LogCallbackForwarder(const std::string& message, const std::string& stackTrace, LogType type);
