#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The AssetBundle class's internal calls ("TovakEngine.AssetBundle::..."), in registration order.
std::span<const ScriptingInternalCall> GetAssetBundleInternalCalls();
void RegisterAssetBundleInternalCalls();
