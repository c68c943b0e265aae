#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

struct _MonoObject;
class AsyncOperation;

// The asynchronous-operation area's internal calls ("TovakEngine.AsyncOperation::..."), in
// registration order.
std::span<const ScriptingInternalCall> GetAsyncOperationInternalCalls();
void RegisterAsyncOperationInternalCalls();

// The native operation a managed AsyncOperation holds (its first field); null when it holds none.
AsyncOperation* GetManagedAsyncOperationPointer(_MonoObject* managed);
// Wraps an operation for a script: the managed object takes over the caller's reference.
_MonoObject* NewManagedAsyncOperation(AsyncOperation* operation);
