#pragma once

#include "Platform/NetKit/NetTypes.h"
#include "Runtime/Network/NetworkView.h"

#include <mono/metadata/object.h>

#include <string>

class BitStream;
class MonoBehaviour;

// RPC arguments of scripts: the method is found on the view's game object, the supplied managed
// arguments are checked against its declaration and written raw behind the view's RPC header; on
// receipt they are read back by the declared types and the method is invoked.

// 1 found (with the RPC attribute), 0 not on this script, -1 an error (logged).
int FindRPCMethod(Tovak::Component& component, const std::string& name, MonoMethod*& method, NetworkView& view);
bool PackRPCParameters(MonoBehaviour& script, MonoMethod* method, BitStream& stream, MonoArray* arguments,
                       NetworkView& view, bool write);
bool PackRPCToScripts(Tovak::GameObject& gameObject, const std::string& name, BitStream& stream, MonoArray* arguments,
                      NetworkView& view);
bool UnpackAndInvokeRPC(MonoBehaviour& script, MonoMethod* method, BitStream& stream, const SystemAddress& sender,
                        const NetworkViewID& viewID, uint64_t remoteTime, NetworkView& view);
void InvokeRPCOnScripts(Tovak::GameObject& gameObject, const std::string& name, BitStream& stream,
                        const SystemAddress& sender, const NetworkViewID& viewID, uint64_t remoteTime,
                        NetworkView& view);
void WriteRPCString(BitStream& stream, MonoString* text);
// Null when the text cannot be decoded; empty for bytes that are not UTF-8.
MonoString* ReadRPCString(BitStream& stream);

// The scripting side of network views on the embedded runtime (also runs OnSerializeNetworkView).
const NetworkViewScripting& GetMonoNetworkViewScripting();
