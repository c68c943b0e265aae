#pragma once

#include <span>

#include <mono/metadata/object.h>

#include "Platform/NetKit/NetTypes.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// "TovakEngine.Network::..." and "TovakEngine.NetworkPlayer::...", in registration order.
std::span<const ScriptingInternalCall> GetNetworkInternalCalls();
std::span<const ScriptingInternalCall> GetNetworkPlayerInternalCalls();
// "TovakEngine.NetworkView::...", "TovakEngine.NetworkViewID::..." and NetworkMessageInfo's one call.
std::span<const ScriptingInternalCall> GetNetworkViewInternalCalls();
// "TovakEngine.MasterServer::..." and "TovakEngine.Ping::...".
std::span<const ScriptingInternalCall> GetMasterServerInternalCalls();
std::span<const ScriptingInternalCall> GetPingInternalCalls();

// A service address set from script text through the kit's conversion; the port is kept, and text
// the conversion refuses changes nothing.
void SetScriptingAddressText(SystemAddress& address, MonoString* text);
// The address as script text; one never set (no host yet) reads as the kit's unassigned text.
MonoString* ScriptingAddressText(const SystemAddress& address, bool withPort);
