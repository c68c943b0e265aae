/*
 * Implements the script-side networking API as thin adapters over the one network manager.
 * Arguments are converted on the way in (managed strings to std::string, MonoBoolean to bool, ints
 * to 16-bit ports), the manager does the work, and results are converted back. Settings made of an
 * address and a port are changed by reading the whole address, replacing one half and storing it
 * again, so the IP and port properties can be set in either order. Two tables at the end pair the
 * functions with their managed names, and accessors hand them out for registration.
 */
#include "Runtime/ExportGenerated/NetworkManagerBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

// An address given as text, through the kit's conversion; the port is kept.
void SetScriptingAddressText(SystemAddress& address, MonoString* text)
{
    // The named string keeps the characters alive while FromString reads them through the raw
    // pointer.
    const std::string host = ScriptingStringToStdString(text);
    // Parsing works on a copy, so text that fails to parse leaves the caller's address as it was.
    // On success only the binary address is taken over, whatever the parse did to the copy's port.
    SystemAddress parsed = address;
    if (parsed.FromString(host.c_str()))
        address.binaryAddress = parsed.binaryAddress;
}

// An address that was never set (no host yet) reads as the kit's unassigned text.
MonoString* ScriptingAddressText(const SystemAddress& address, bool withPort)
{
    // Only the host part is tested: an address with a port but no host still gives the unassigned
    // text, and its port isn't shown.
    if (address.binaryAddress == 0)
        return CreateScriptingStringFromStd(SystemAddress::Unassigned().ToString(withPort));
    return CreateScriptingStringFromStd(address.ToString(withPort));
}

namespace
{
// Fetched anew on each call, so no function here holds on to a manager reference between script
// calls.
NetworkManager& Manager()
{
    return GetNetworkManager();
}

// Ports keep their low 16 bits.
uint16_t Port(int port)
{
    // The conversion wraps and does not clamp: 70000 becomes 4464 (70000 - 65536), and -1 becomes
    // 65535.
    return static_cast<uint16_t>(port);
}

int Network_CUSTOM_InitializeServer(int connections, int listenPort, MonoBoolean useNat)
{
    return Manager().InitializeServer(connections, listenPort, useNat != 0);
}

// The older form without a NAT argument; it is the same as InitializeServer with useNat false.
int Network_CUSTOM_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    return Manager().InitializeServer(connections, listenPort, false);
}

MonoString* Network_Get_Custom_PropIncomingPassword()
{
    return CreateScriptingStringFromStd(Manager().GetIncomingPassword());
}

void Network_Set_Custom_PropIncomingPassword(MonoString* value)
{
    Manager().SetIncomingPassword(ScriptingStringToStdString(value));
}

int Network_Get_Custom_PropLogLevel()
{
    // The level passes through as a plain int in both directions; no range check happens on this
    // side.
    return Manager().GetDebugLevel();
}

void Network_Set_Custom_PropLogLevel(int value)
{
    Manager().SetDebugLevel(value);
}

void Network_CUSTOM_InitializeSecurity()
{
    Manager().InitializeSecurity();
}

// The int result is the manager's own status, returned to the script unchanged; a failed
// connection attempt raises no exception here.
int Network_CUSTOM_Internal_ConnectToSingleIP(MonoString* ip, int remotePort, int localPort, MonoString* password)
{
    return Manager().Connect(ScriptingStringToStdString(ip), remotePort, localPort,
                             ScriptingStringToStdString(password));
}

// Text that is no unsigned decimal 64-bit number names identifier 0.
uint64_t ReadGUIDText(const std::string& text)
{
    // Twenty digits is the length of the largest 64-bit value, 18446744073709551615. Longer text
    // is refused even if the extra digits are leading zeros.
    if (text.empty() || text.size() > 20)
        return 0;
    // strtoull by itself would accept leading blanks and a sign, and would turn "-1" into the
    // largest value; checking each character first rules those out.
    for (char c : text)
        if (c < '0' || c > '9')
            return 0;
    // strtoull sets errno on overflow but does not clear it on success, so a leftover error would
    // make a good number read as 0.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // Catches what the length check lets through: 99999999999999999999 has 20 digits but
    // overflows, so it gives 0, while "42" gives 42.
    return errno == 0 && end != nullptr && *end == '\0' ? value : 0;
}

int Network_CUSTOM_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    // Malformed text is not rejected here: it reaches the manager as identifier 0, and the
    // manager's result goes back to the script. The script supplies no ports for this form, so
    // both are passed as 0.
    return Manager().ConnectToGUID(ReadGUIDText(ScriptingStringToStdString(guid)), 0, 0,
                                   ScriptingStringToStdString(password));
}

// Several candidate hosts share one remote port, one local port and one password. The managed
// array is copied into native strings in its own order before the manager sees it.
int Network_CUSTOM_Internal_ConnectToIPs(MonoArray* ips, int remotePort, int localPort, MonoString* password)
{
    std::vector<std::string> hosts;
    // A null array is treated like an empty one, so the manager gets an empty host list and
    // decides the result.
    if (ips != nullptr)
        for (uintptr_t i = 0, count = mono_array_length(ips); i < count; ++i)
            hosts.push_back(ScriptingStringToStdString(mono_array_get(ips, MonoString*, i)));
    return Manager().ConnectToHosts(hosts, remotePort, localPort, ScriptingStringToStdString(password));
}

void Network_CUSTOM_Disconnect(int timeout)
{
    // The second argument is fixed to true; scripts can choose only the timeout.
    Manager().Disconnect(timeout, true);
}

void Network_CUSTOM_CloseConnection(int target, MonoBoolean sendNotification)
{
    Manager().CloseConnection(target, sendNotification != 0);
}

MonoArray* Network_Get_Custom_PropConnections()
{
    NetworkManager& manager = Manager();
    // The buffer is sized from the connection count and its size is passed along as the capacity,
    // so the manager knows how many ids fit.
    std::vector<int> players(static_cast<size_t>(manager.GetConnectionCount()));
    // With no connections the query is skipped and the script gets an empty array, not null.
    // Otherwise the returned count, not the buffer size, sets the length of the managed array.
    const int count = players.empty() ? 0 : manager.GetConnectedPlayers(players.data(), static_cast<int>(players.size()));
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Falls back to a plain int array when the common classes or the player class aren't
    // available.
    MonoClass* element = common != nullptr && common->networkPlayer != nullptr ? common->networkPlayer : mono_get_int32_class();
    MonoArray* array = mono_array_new(mono_domain_get(), element, static_cast<uintptr_t>(count));
    // The elements are written as int32_t, with a four-byte step between them. This holds only
    // while the managed player struct is exactly one int wide; another field in it would misplace
    // each element after the first.
    for (int i = 0; i < count; ++i)
        mono_array_set(array, int32_t, i, players[static_cast<size_t>(i)]);
    return array;
}

int Network_CUSTOM_Internal_GetPlayer()
{
    return Manager().GetPlayerID();
}

// The id is a struct and comes back through the pointer, which the managed side must point at its
// own variable.
void Network_CUSTOM_Internal_AllocateViewID(NetworkViewID* viewID)
{
    *viewID = Manager().AllocateViewID();
}

// Position and rotation arrive by pointer and are dereferenced unchecked, so the managed side has
// to pass the addresses of real values; only the prefab is checked for null.
MonoObject* Network_CUSTOM_INTERNAL_CALL_Instantiate(MonoObject* prefab, const Vector3f* position,
                                                    const Quaternionf* rotation, int group)
{
    Object* source = ScriptingObjectToObject(prefab);
    // Covers a null reference as well as a wrapper for which no native object is found. The raise
    // must not return, since source is dereferenced next.
    if (source == nullptr)
        RaiseNullReferenceException();
    // The new native object is given back as its managed wrapper, which is created if there is
    // none yet.
    return GetOrCreateScriptingWrapperOfType(Manager().Instantiate(*source, *position, *rotation, group), nullptr);
}

void Network_CUSTOM_INTERNAL_CALL_Destroy(const NetworkViewID* viewID)
{
    Manager().DestroyViewID(*viewID);
}

void Network_CUSTOM_DestroyPlayerObjects(int player)
{
    Manager().DestroyPlayerObjects(player);
}

// The player, the view id and the mask together select what is removed; they are forwarded as they
// are, and the matching is left to the manager.
void Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs(int player, const NetworkViewID* viewID, uint32_t mask)
{
    Manager().RemoveRPCs(player, *viewID, mask);
}

MonoBoolean Network_Get_Custom_PropIsClient()
{
    return Manager().IsClient() ? 1 : 0;
}

MonoBoolean Network_Get_Custom_PropIsServer()
{
    return Manager().IsServer() ? 1 : 0;
}

// Returned as a plain int, so the managed enum has to use the same numbers as the manager.
int Network_Get_Custom_PropPeerType()
{
    return Manager().GetPeerType();
}

void Network_CUSTOM_SetLevelPrefix(int prefix)
{
    Manager().SetLevelPrefix(prefix);
}

int Network_CUSTOM_GetLastPing(int player)
{
    return Manager().GetLastPing(player);
}

int Network_CUSTOM_GetAveragePing(int player)
{
    return Manager().GetAveragePing(player);
}

float Network_Get_Custom_PropSendRate()
{
    return Manager().GetSendRate();
}

void Network_Set_Custom_PropSendRate(float value)
{
    Manager().SetSendRate(value);
}

MonoBoolean Network_Get_Custom_PropIsMessageQueueRunning()
{
    return Manager().GetMessageQueueRunning() ? 1 : 0;
}

void Network_Set_Custom_PropIsMessageQueueRunning(MonoBoolean value)
{
    Manager().SetMessageQueueRunning(value != 0);
}

void Network_CUSTOM_SetReceivingEnabled(int player, int group, MonoBoolean enabled)
{
    Manager().SetReceivingEnabled(player, group, enabled != 0);
}

// Takes no player, unlike the next function, which sets sending for one player and one group.
void Network_CUSTOM_Internal_SetSendingGlobal(int group, MonoBoolean enabled)
{
    Manager().SetSendingGlobal(group, enabled != 0);
}

void Network_CUSTOM_Internal_SetSendingSpecific(int player, int group, MonoBoolean enabled)
{
    Manager().SetSendingEnabled(player, group, enabled != 0);
}

// The time is written through a pointer as a double rather than returned.
void Network_CUSTOM_Internal_GetTime(double* time)
{
    *time = Manager().GetTime();
}

int Network_Get_Custom_PropMinimumAllocatableViewIDs()
{
    return Manager().GetMinimumAllocatableViewIDs();
}

void Network_Set_Custom_PropMinimumAllocatableViewIDs(int value)
{
    Manager().SetMinimumAllocatableViewIDs(value);
}

MonoBoolean Network_Get_Custom_PropUseNat()
{
    return Manager().GetUseNat() ? 1 : 0;
}

void Network_Set_Custom_PropUseNat(MonoBoolean value)
{
    Manager().SetUseNat(value != 0);
}

// The facilitator's address, unlike the others, reads with its port, resolved first.
MonoString* Network_Get_Custom_PropNatFacilitatorIP()
{
    // The true argument asks for the resolved address; the setters below pass false, so changing
    // one half doesn't start with that step.
    return ScriptingAddressText(Manager().GetFacilitatorAddress(true), true);
}

void Network_Set_Custom_PropNatFacilitatorIP(MonoString* value)
{
    // Starts from the stored address so that the port survives. If the text can't be parsed, the
    // unchanged address is stored again.
    SystemAddress address = Manager().GetFacilitatorAddress(false);
    SetScriptingAddressText(address, value);
    Manager().SetFacilitatorAddress(address);
}

int Network_Get_Custom_PropNatFacilitatorPort()
{
    // Asks for the resolved address as the IP getter does, so the two properties describe the same
    // address.
    return Manager().GetFacilitatorAddress(true).port;
}

void Network_Set_Custom_PropNatFacilitatorPort(int value)
{
    SystemAddress address = Manager().GetFacilitatorAddress(false);
    // Only the port changes here; the host part read above is stored back with it.
    address.port = Port(value);
    Manager().SetFacilitatorAddress(address);
}

// This and the NAT variant differ only in the first argument to TestConnection. Both return the
// manager's status int, and forceTest is passed through.
int Network_CUSTOM_TestConnection(MonoBoolean forceTest)
{
    return Manager().TestConnection(false, forceTest != 0);
}

int Network_CUSTOM_TestConnectionNAT(MonoBoolean forceTest)
{
    return Manager().TestConnection(true, forceTest != 0);
}

MonoString* Network_Get_Custom_PropConnectionTesterIP()
{
    // Without the port, which scripts read through the separate port property.
    return ScriptingAddressText(Manager().GetConnectionTesterAddress(), false);
}

void Network_Set_Custom_PropConnectionTesterIP(MonoString* value)
{
    // Works like the facilitator setter, but this getter takes no resolve argument.
    SystemAddress address = Manager().GetConnectionTesterAddress();
    SetScriptingAddressText(address, value);
    Manager().SetConnectionTesterAddress(address);
}

int Network_Get_Custom_PropConnectionTesterPort()
{
    return Manager().GetConnectionTesterAddress().port;
}

void Network_Set_Custom_PropConnectionTesterPort(int value)
{
    SystemAddress address = Manager().GetConnectionTesterAddress();
    address.port = Port(value);
    Manager().SetConnectionTesterAddress(address);
}

MonoBoolean Network_CUSTOM_HavePublicAddress()
{
    // Answered by a free function of the network utilities, without going through the manager.
    return CheckForPublicAddress() ? 1 : 0;
}

int Network_Get_Custom_PropMaxConnections()
{
    return Manager().GetMaxConnections();
}

void Network_Set_Custom_PropMaxConnections(int value)
{
    Manager().SetMaxConnections(value);
}

MonoString* Network_Get_Custom_PropProxyIP()
{
    // Reads as the unassigned text until a proxy host is set, even if the proxy port already has a
    // value.
    return ScriptingAddressText(Manager().GetProxyAddress(), false);
}

void Network_Set_Custom_PropProxyIP(MonoString* value)
{
    // Read, change and store: writing the proxy IP keeps the proxy port, and a parse failure keeps
    // both.
    SystemAddress address = Manager().GetProxyAddress();
    SetScriptingAddressText(address, value);
    Manager().SetProxyAddress(address);
}

int Network_Get_Custom_PropProxyPort()
{
    return Manager().GetProxyAddress().port;
}

void Network_Set_Custom_PropProxyPort(int value)
{
    SystemAddress address = Manager().GetProxyAddress();
    // Wraps to 16 bits like the other ports, so the getter may return a different number from the
    // one that was set.
    address.port = Port(value);
    Manager().SetProxyAddress(address);
}

MonoBoolean Network_Get_Custom_PropUseProxy()
{
    return Manager().GetUseProxy() ? 1 : 0;
}

// Switching the proxy on or off leaves its address, port and password alone, as each is a separate
// setting.
void Network_Set_Custom_PropUseProxy(MonoBoolean value)
{
    Manager().SetUseProxy(value != 0);
}

MonoString* Network_Get_Custom_PropProxyPassword()
{
    return CreateScriptingStringFromStd(Manager().GetProxyPassword());
}

void Network_Set_Custom_PropProxyPassword(MonoString* value)
{
    Manager().SetProxyPassword(ScriptingStringToStdString(value));
}

// NetworkPlayer: the per-player queries and this system's own answers.
MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(int index)
{
    return CreateScriptingStringFromStd(Manager().GetPlayerIP(index));
}

// Takes the player index from the managed struct, like the IP and GUID queries. The External and
// Local variants take no index, since they describe this system itself.
int NetworkPlayer_CUSTOM_Internal_GetPort(int index)
{
    return Manager().GetPlayerPort(index);
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    return CreateScriptingStringFromStd(Manager().GetExternalIP());
}

int NetworkPlayer_CUSTOM_Internal_GetExternalPort()
{
    return Manager().GetExternalPort();
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP()
{
    // Comes from the network utilities rather than the manager, so it doesn't depend on the
    // manager's state here; the local port below does come from the manager.
    return CreateScriptingStringFromStd(GetLocalIP());
}

int NetworkPlayer_CUSTOM_Internal_GetLocalPort()
{
    return Manager().GetPort();
}

// Gives the same value as Network's Internal_GetPlayer; both ask the manager for this system's
// player id.
int NetworkPlayer_CUSTOM_Internal_GetPlayerIndex()
{
    return Manager().GetPlayerID();
}

// The GUID goes out as text, the form that Internal_ConnectToGuid takes back. Text other than an
// unsigned decimal number would be read there as 0.
MonoString* NetworkPlayer_CUSTOM_Internal_GetGUID(int index)
{
    return CreateScriptingStringFromStd(Manager().GetPlayerGUID(index));
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalGUID()
{
    return CreateScriptingStringFromStd(Manager().GetLocalGUID());
}

// Joins the class prefix and the name at compile time, so the name has to be a string literal.
#define NETWORK_CALL(name, function) MakeScriptingInternalCall("TovakEngine.Network::" name, &function)
// Each string must match the managed extern method, and each function's parameters must match its
// signature. A name that differs is not found when the script first calls it, and a wrong
// signature goes unnoticed by the compiler.
const ScriptingInternalCall kNetworkInternalCalls[] = {
    NETWORK_CALL("InitializeServer", Network_CUSTOM_InitializeServer),
    NETWORK_CALL("Internal_InitializeServerDeprecated", Network_CUSTOM_Internal_InitializeServerDeprecated),
    NETWORK_CALL("get_incomingPassword", Network_Get_Custom_PropIncomingPassword),
    NETWORK_CALL("set_incomingPassword", Network_Set_Custom_PropIncomingPassword),
    NETWORK_CALL("get_logLevel", Network_Get_Custom_PropLogLevel),
    NETWORK_CALL("set_logLevel", Network_Set_Custom_PropLogLevel),
    NETWORK_CALL("InitializeSecurity", Network_CUSTOM_InitializeSecurity),
    NETWORK_CALL("Internal_ConnectToSingleIP", Network_CUSTOM_Internal_ConnectToSingleIP),
    NETWORK_CALL("Internal_ConnectToGuid", Network_CUSTOM_Internal_ConnectToGuid),
    NETWORK_CALL("Internal_ConnectToIPs", Network_CUSTOM_Internal_ConnectToIPs),
    NETWORK_CALL("Disconnect", Network_CUSTOM_Disconnect),
    NETWORK_CALL("CloseConnection", Network_CUSTOM_CloseConnection),
    NETWORK_CALL("get_connections", Network_Get_Custom_PropConnections),
    NETWORK_CALL("Internal_GetPlayer", Network_CUSTOM_Internal_GetPlayer),
    NETWORK_CALL("Internal_AllocateViewID", Network_CUSTOM_Internal_AllocateViewID),
    NETWORK_CALL("INTERNAL_CALL_Instantiate", Network_CUSTOM_INTERNAL_CALL_Instantiate),
    NETWORK_CALL("INTERNAL_CALL_Destroy", Network_CUSTOM_INTERNAL_CALL_Destroy),
    NETWORK_CALL("DestroyPlayerObjects", Network_CUSTOM_DestroyPlayerObjects),
    NETWORK_CALL("INTERNAL_CALL_Internal_RemoveRPCs", Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs),
    NETWORK_CALL("get_isClient", Network_Get_Custom_PropIsClient),
    NETWORK_CALL("get_isServer", Network_Get_Custom_PropIsServer),
    NETWORK_CALL("get_peerType", Network_Get_Custom_PropPeerType),
    NETWORK_CALL("SetLevelPrefix", Network_CUSTOM_SetLevelPrefix),
    NETWORK_CALL("GetLastPing", Network_CUSTOM_GetLastPing),
    NETWORK_CALL("GetAveragePing", Network_CUSTOM_GetAveragePing),
    NETWORK_CALL("get_sendRate", Network_Get_Custom_PropSendRate),
    NETWORK_CALL("set_sendRate", Network_Set_Custom_PropSendRate),
    NETWORK_CALL("get_isMessageQueueRunning", Network_Get_Custom_PropIsMessageQueueRunning),
    NETWORK_CALL("set_isMessageQueueRunning", Network_Set_Custom_PropIsMessageQueueRunning),
    NETWORK_CALL("SetReceivingEnabled", Network_CUSTOM_SetReceivingEnabled),
    NETWORK_CALL("Internal_SetSendingGlobal", Network_CUSTOM_Internal_SetSendingGlobal),
    NETWORK_CALL("Internal_SetSendingSpecific", Network_CUSTOM_Internal_SetSendingSpecific),
    NETWORK_CALL("Internal_GetTime", Network_CUSTOM_Internal_GetTime),
    NETWORK_CALL("get_minimumAllocatableViewIDs", Network_Get_Custom_PropMinimumAllocatableViewIDs),
    NETWORK_CALL("set_minimumAllocatableViewIDs", Network_Set_Custom_PropMinimumAllocatableViewIDs),
    NETWORK_CALL("get_useNat", Network_Get_Custom_PropUseNat),
    NETWORK_CALL("set_useNat", Network_Set_Custom_PropUseNat),
    NETWORK_CALL("get_natFacilitatorIP", Network_Get_Custom_PropNatFacilitatorIP),
    NETWORK_CALL("set_natFacilitatorIP", Network_Set_Custom_PropNatFacilitatorIP),
    NETWORK_CALL("get_natFacilitatorPort", Network_Get_Custom_PropNatFacilitatorPort),
    NETWORK_CALL("set_natFacilitatorPort", Network_Set_Custom_PropNatFacilitatorPort),
    NETWORK_CALL("TestConnection", Network_CUSTOM_TestConnection),
    NETWORK_CALL("TestConnectionNAT", Network_CUSTOM_TestConnectionNAT),
    NETWORK_CALL("get_connectionTesterIP", Network_Get_Custom_PropConnectionTesterIP),
    NETWORK_CALL("set_connectionTesterIP", Network_Set_Custom_PropConnectionTesterIP),
    NETWORK_CALL("get_connectionTesterPort", Network_Get_Custom_PropConnectionTesterPort),
    NETWORK_CALL("set_connectionTesterPort", Network_Set_Custom_PropConnectionTesterPort),
    NETWORK_CALL("HavePublicAddress", Network_CUSTOM_HavePublicAddress),
    NETWORK_CALL("get_maxConnections", Network_Get_Custom_PropMaxConnections),
    NETWORK_CALL("set_maxConnections", Network_Set_Custom_PropMaxConnections),
    NETWORK_CALL("get_proxyIP", Network_Get_Custom_PropProxyIP),
    NETWORK_CALL("set_proxyIP", Network_Set_Custom_PropProxyIP),
    NETWORK_CALL("get_proxyPort", Network_Get_Custom_PropProxyPort),
    NETWORK_CALL("set_proxyPort", Network_Set_Custom_PropProxyPort),
    NETWORK_CALL("get_useProxy", Network_Get_Custom_PropUseProxy),
    NETWORK_CALL("set_useProxy", Network_Set_Custom_PropUseProxy),
    NETWORK_CALL("get_proxyPassword", Network_Get_Custom_PropProxyPassword),
    NETWORK_CALL("set_proxyPassword", Network_Set_Custom_PropProxyPassword),
};
#undef NETWORK_CALL
// Guards the number of entries only; a misspelled name or a swapped function still compiles.
static_assert(std::size(kNetworkInternalCalls) == 58);

// Same scheme as the macro above for the NetworkPlayer class; both are undefined after their table
// so that they don't leak into later code.
#define PLAYER_CALL(name, function) MakeScriptingInternalCall("TovakEngine.NetworkPlayer::" name, &function)
const ScriptingInternalCall kNetworkPlayerInternalCalls[] = {
    PLAYER_CALL("Internal_GetIPAddress", NetworkPlayer_CUSTOM_Internal_GetIPAddress),
    PLAYER_CALL("Internal_GetPort", NetworkPlayer_CUSTOM_Internal_GetPort),
    PLAYER_CALL("Internal_GetExternalIP", NetworkPlayer_CUSTOM_Internal_GetExternalIP),
    PLAYER_CALL("Internal_GetExternalPort", NetworkPlayer_CUSTOM_Internal_GetExternalPort),
    PLAYER_CALL("Internal_GetLocalIP", NetworkPlayer_CUSTOM_Internal_GetLocalIP),
    PLAYER_CALL("Internal_GetLocalPort", NetworkPlayer_CUSTOM_Internal_GetLocalPort),
    PLAYER_CALL("Internal_GetPlayerIndex", NetworkPlayer_CUSTOM_Internal_GetPlayerIndex),
    PLAYER_CALL("Internal_GetGUID", NetworkPlayer_CUSTOM_Internal_GetGUID),
    PLAYER_CALL("Internal_GetLocalGUID", NetworkPlayer_CUSTOM_Internal_GetLocalGUID),
};
#undef PLAYER_CALL
static_assert(std::size(kNetworkPlayerInternalCalls) == 9);
} // namespace

std::span<const ScriptingInternalCall> GetNetworkInternalCalls()
{
    // The span points into a constant table with static lifetime, so callers can keep it without
    // copying the entries.
    return kNetworkInternalCalls;
}

std::span<const ScriptingInternalCall> GetNetworkPlayerInternalCalls()
{
    // Kept apart from the Network table, so a caller that wants both classes has to fetch both
    // spans.
    return kNetworkPlayerInternalCalls;
}
