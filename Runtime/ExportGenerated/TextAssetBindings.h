#pragma once

#include <cstddef>
#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

struct _MonoString;

// The text-asset area's internal calls ("TovakEngine.TextAsset::..."), in registration order.
std::span<const ScriptingInternalCall> GetTextAssetInternalCalls();
void RegisterTextAssetInternalCalls();

// The text up to the first zero byte as a managed string. Never null: each byte that does not
// start a valid UTF-8 sequence becomes U+FFFD, so text in a legacy encoding still reads.
_MonoString* CreateScriptingStringFromTextBytes(const char* bytes, size_t length);
