#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// "TovakEngine.Network::..." and "TovakEngine.NetworkPlayer::...", in registration order.
std::span<const ScriptingInternalCall> GetNetworkInternalCalls();
std::span<const ScriptingInternalCall> GetNetworkPlayerInternalCalls();
// "TovakEngine.NetworkView::...", "TovakEngine.NetworkViewID::..." and NetworkMessageInfo's one call.
std::span<const ScriptingInternalCall> GetNetworkViewInternalCalls();
