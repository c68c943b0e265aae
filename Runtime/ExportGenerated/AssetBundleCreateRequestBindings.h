#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The AssetBundleCreateRequest class's internal calls ("TovakEngine.AssetBundleCreateRequest::..."),
// in registration order.
std::span<const ScriptingInternalCall> GetAssetBundleCreateRequestInternalCalls();
void RegisterAssetBundleCreateRequestInternalCalls();
