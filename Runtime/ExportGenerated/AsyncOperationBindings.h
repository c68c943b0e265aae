#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

struct _MonoClass;
struct _MonoObject;
class AsyncOperation;

// The asynchronous-operation area's internal calls ("TovakEngine.AsyncOperation::..."), in
// registration order.
std::span<const ScriptingInternalCall> GetAsyncOperationInternalCalls();
void RegisterAsyncOperationInternalCalls();

// The native operation a managed AsyncOperation holds (its first field); null when it holds none.
AsyncOperation* GetManagedAsyncOperationPointer(_MonoObject* managed);
// Wraps an operation for a script in a new AsyncOperation, or an object of a class derived from
// it: the managed object takes over the caller's reference. Without the class the reference is
// released and the result is null.
_MonoObject* NewManagedAsyncOperation(AsyncOperation* operation);
_MonoObject* NewManagedAsyncOperation(AsyncOperation* operation, _MonoClass* klass);
