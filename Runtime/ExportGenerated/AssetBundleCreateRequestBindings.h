#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

class AsyncOperation;
struct _MonoClass;
struct _MonoObject;

// The AssetBundleCreateRequest class's internal calls ("TovakEngine.AssetBundleCreateRequest::..."),
// in registration order.
std::span<const ScriptingInternalCall> GetAssetBundleCreateRequestInternalCalls();
void RegisterAssetBundleCreateRequestInternalCalls();

// A new managed object of an AsyncOperation class (AssetBundleRequest, AssetBundleCreateRequest)
// holding the operation; it takes over the caller's reference (released at once when no object
// can be made). Null without a class or operation.
_MonoObject* NewManagedRequestObject(_MonoClass* klass, AsyncOperation* operation);
