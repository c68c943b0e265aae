/*
 * Runs the game's network session over one peer: starting a server or a client connection,
 * tracking players, handing out view IDs and sending view state. Starting either role first goes
 * through Disconnect, which puts the session fields back to their idle values. After that
 * NetworkUpdate drives everything: it drains the peer's packets one by one, passes each to the
 * master server interface or to HandlePacket, closes connections that never joined and sends view
 * state at the send rate. The packet being handled stays in m_Packet, and the error log uses it to
 * limit lines per sender. Pings run one at a time on a separate thread; the rest wait in a queue
 * that NetworkUpdate empties.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Platform/NetKit/NatPlugins.h"
#include "Runtime/Network/ConnectivityTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Platform/NetSys/NetSystem.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// The default for m_Clock. Without a time manager it stands at 0, so nothing that waits for time
// to pass will expire.
double RealtimeSinceStartup(void*)
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetRealtimeSinceStartup() : 0.0;
}

// Turns a group number into its mask bit, for example group 3 into 8. Only 0 to 31 fit the 32-bit
// masks, and a larger shift would be undefined. On false the bit is left unwritten, so callers
// must test the result before reading it.
bool GroupBit(int group, uint32_t& bit)
{
    if (group < 0 || group >= 32)
        return false;
    bit = 1u << group;
    return true;
}
} // namespace

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Peer(CreateNetPeer()), m_Clock(&RealtimeSinceStartup)
{
    RegisterBuiltinRPCs();
    m_Peer->SetOccasionalPing(true);
    // The peer and the clock are already set by the initializer list, so the ordinary teardown can
    // run here to give the session fields their idle values.
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // The packet belongs to the peer, so it goes back before the peer is shut down.
    if (m_Packet)
        m_Peer->DeallocatePacket(m_Packet);
    m_Packet = nullptr;
    // The ping thread reads members of this object, so it has to end before they are torn down.
    // The records still queued were never handed to it, and their references are released here.
    m_PingThread.StopAndJoin();
    for (PingTime* record : m_PendingPings)
        record->Release();
    m_PendingPings.clear();
    m_Tester.reset();
    // The peer must not keep a pointer to a plugin that is about to be destroyed with this object.
    if (m_Peer && m_PunchThrough)
        m_Peer->DetachPlugin(m_PunchThrough.get());
    if (m_Peer)
        m_Peer->Shutdown(0);
}

// The handlers are static functions, so each gets this object back through its user data. The
// registrations belong to the peer, which is why SetPeer has to repeat them.
void NetworkManager::RegisterBuiltinRPCs()
{
    m_Peer->RegisterRPC("__RPCNetworkInstantiate", &NetworkManager::NetworkInstantiateRPC, this);
    m_Peer->RegisterRPC("__RPCNetworkDestroy", &NetworkManager::NetworkDestroyRPC, this);
    m_Peer->RegisterRPC("__RPCReceiveViewIDBatch", &NetworkManager::ReceiveViewIDBatchRPC, this);
    m_Peer->RegisterRPC("__RPCRequestViewIDBatch", &NetworkManager::RequestViewIDBatchRPC, this);
}

// Tops up the allocator before taking an ID from it. A server creates the missing batches and can
// use them in this same call. A client can only ask for them, so its ID comes from the batches it
// already holds, and the call fails when those have run out.
NetworkViewID NetworkManager::AllocateViewID()
{
    const int batches = m_Allocator.ShouldRequestMoreBatches();
    if (IsServer())
    {
        for (int i = 0; i < batches; ++i)
        {
            const int batch = m_Allocator.AllocateBatch(m_PlayerID);
            if (batch >= 0)
                m_Allocator.FeedAvailableBatchOnServer(batch);
        }
    }
    else if (IsClient() && batches > 0)
    {
        // If two batches are missing, the pending count rises by two and two requests go out.
        // ReceiveViewIDBatchRPC takes one off for each answer it accepts.
        m_Allocator.AddPendingBatches(batches);
        const uint64_t timestamp = m_Peer->GetTime();
        BitStream empty;
        for (int i = 0; i < batches; ++i)
            if (!KitRPC("__RPCRequestViewIDBatch", empty, m_ServerAddress, &timestamp))
                ErrorLog(nullptr, "Failed to request view id batch");
    }
    const NetworkViewID viewID = m_Allocator.AllocateViewID();
    if (viewID == NetworkViewID::GetUnassignedViewID())
        ErrorLog(nullptr, "Failed to allocate view id because no NetworkView's were available to allocate from. You "
                          "should increase the minimum client NetworkViewID count.");
    InfoLog(nullptr, "Allocating view ID %s.\n", viewID.ToString().c_str());
    return viewID;
}

void NetworkManager::RequestViewIDBatchRPC(const NetRPCParameters& parameters)
{
    NetworkManager* self = static_cast<NetworkManager*>(parameters.userData);
    // Batches are the server's to hand out.
    if (self == nullptr || !self->IsServer())
        return;
    // A batch is allocated under a player ID, so a sender without a player record can't be given
    // one.
    PlayerRecord* record = self->FindPlayerByAddress(parameters.sender);
    if (record == nullptr)
    {
        self->ErrorLog(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int playerID = record->playerID;
    const int batch = self->m_Allocator.AllocateBatch(playerID);
    BitStream answer;
    answer.Write(static_cast<int32_t>(batch));
    const uint64_t timestamp = self->m_Peer->GetTime();
    // A negative batch means none was allocated, and then nothing is sent. A proxied player is
    // answered through the proxy, with the relay flag and the player's own address as the final
    // target; other players are answered directly.
    const bool sent = batch >= 0 && (record->proxied ? self->KitRPC("__RPCReceiveViewIDBatch", answer,
                                                                     self->m_ProxyAddress, &timestamp,
                                                                     kNetRelayToClient, record->address)
                                                     : self->KitRPC("__RPCReceiveViewIDBatch", answer,
                                                                     record->address, &timestamp));
    if (sent)
        self->FullLog(nullptr, "Sent batch %d of size %d to %d\n", batch, self->m_Allocator.GetBatchSize(), playerID);
    else
        self->ErrorLog(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::ReceiveViewIDBatchRPC(const NetRPCParameters& parameters)
{
    NetworkManager* self = static_cast<NetworkManager*>(parameters.userData);
    if (self == nullptr)
        return;
    BitStream stream;
    if (parameters.input != nullptr && parameters.numberOfBitsOfData > 0)
        stream.WriteBits(parameters.input, parameters.numberOfBitsOfData, false);
    int32_t batch = 0;
    // Batch 0 would hand out id 0, the unassigned view ID.
    if (stream.Read(batch) && batch > 0 && self->IsClient() && parameters.sender == self->m_ServerAddress)
    {
        self->m_Allocator.FeedAvailableBatchOnClient(batch);
        // The check keeps the count from going below zero when more answers arrive than requests
        // were counted.
        if (self->m_Allocator.GetPendingBatches() > 0)
            self->m_Allocator.AddPendingBatches(-1);
        return;
    }
    self->ErrorLog(nullptr, "Failed receiving RPC batch index");
}

// Swaps the transport underneath the manager. The old peer lets go of the plugin and shuts down
// before it is replaced, and the new one gets the same setup as in the constructor. The new peer
// must not be null, since it is used at once.
void NetworkManager::SetPeer(std::unique_ptr<NetPeer> peer)
{
    if (m_Peer)
    {
        if (m_PunchThrough)
            m_Peer->DetachPlugin(m_PunchThrough.get());
        m_Peer->Shutdown(0);
    }
    m_Peer = std::move(peer);
    RegisterBuiltinRPCs();
    m_Peer->SetOccasionalPing(true);
    if (m_UseNat && m_PunchThrough)
        m_Peer->AttachPlugin(m_PunchThrough.get());
}

// Just these three settings are stored with the object. The reverse map, m_PrefabToAsset, is
// derived data that AfterLoad rebuilds from m_AssetToPrefab.
template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", kMetaFlagHidden);
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

void NetworkManager::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset.emplace(prefab.GetInstanceID(), guid); // a prefab listed twice keeps its first GUID
}

double NetworkManager::Now() const
{
    return m_Clock ? m_Clock(m_ClockData) : 0.0;
}

// Level 0 is for errors, 1 for information and 2 for full detail. With m_DebugLevel at 1, levels 0
// and 1 are written and level 2 is dropped. Only errors pass through the per-sender limit. Text
// longer than the buffer is cut off.
void NetworkManager::LogAtLevel(int level, int mode, Object* context, const char* format, va_list arguments)
{
    if (m_DebugLevel < level || (level == 0 && !AllowLineAboutSender()))
        return;
    char text[10240];
    std::vsnprintf(text, sizeof(text), format, arguments);
    LogMessage(text, 0, TOVAK_FILE, __LINE__, mode, context ? context->GetInstanceID() : 0);
}

// With no packet in hand the line is about something local and isn't limited. Otherwise it counts
// against the packet's sender. If one peer causes 25 errors within a second, 10 are logged and 15
// dropped, and its next error in a later second is preceded by a warning that gives the 15.
bool NetworkManager::AllowLineAboutSender()
{
    if (m_Packet == nullptr)
        return true;
    int dropped = 0;
    if (!m_LogLimiter.Allow(m_Packet->systemAddress, Now(), dropped))
        return false;
    if (dropped > 0)
        WarningString(FormatString("%d lines about messages from %s were dropped (more than %d a second)", dropped,
                                   m_Packet->systemAddress.ToString().c_str(), NetworkLogLimiter::kLinesPerSecond)
                          .c_str());
    return true;
}

void NetworkManager::ErrorLog(Object* context, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogAtLevel(0, kLogModeError, context, format, arguments);
    va_end(arguments);
}

void NetworkManager::InfoLog(Object* context, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogAtLevel(1, kLogModeLog, context, format, arguments);
    va_end(arguments);
}

void NetworkManager::FullLog(Object* context, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogAtLevel(2, kLogModeLog, context, format, arguments);
    va_end(arguments);
}

// Starts the local peer as a server and gives the server player ID 0. The result reports the local
// startup; trouble starting the facilitator or proxy connection is logged.
int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // False keeps the security layer and the incoming password, because both are set up before the
    // server starts. Connect passes true and drops them.
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // The ranges are checked before the casts, since port 65536 would turn into 0 and a negative
    // count into a huge one. For 32 players the peer gets 34 slots while incoming connections are
    // limited to 32, which leaves room for connections this peer opens itself, such as those to
    // the facilitator and the proxy.
    if (connections < 0 || listenPort < 0 || listenPort > 65535 ||
        !m_Peer->Startup(static_cast<unsigned>(connections) + 2, 1, static_cast<uint16_t>(listenPort)))
    {
        ErrorString("Failed to initialize network interface. Is the listen port already in use?");
        return kNetCreateSocketOrThreadFailure;
    }
    m_Peer->SetMaximumIncomingConnections(static_cast<unsigned>(connections));
    m_PlayerID = 0;
    m_GlobalSendingGroups = 0xFFFFFFFFu;
    m_LastPlayerID = 0;
    m_Allocator.Initialize(50, m_MinimumAllocatableViewIDs, 0, -1);
    // The server takes its first batch under its own player ID right away, so it has view IDs
    // before any client joins.
    m_Allocator.FeedAvailableBatchOnServer(m_Allocator.AllocateBatch(0));
    m_PeerType = kNetworkServer;
    InfoLog(nullptr, "Running as server. Player ID is 0.");
    if (m_UseNat && !m_Peer->IsConnected(m_FacilitatorAddress))
    {
        ResolveFacilitatorAddress();
        if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", 0))
            ErrorString("Failed to connect to NAT facilitator\n");
    }
    // Without a proxy the server is ready now, and the message goes out before this call returns.
    // With one, this function just starts the proxy connection and leaves the message unsent.
    if (!m_UseProxy)
    {
        SendNetworkMessageToAll(kOnServerInitialized, 0);
        return kNetNoError;
    }
    ResolveProxyAddress();
    if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                         static_cast<int>(m_ProxyPassword.size())))
    {
        char text[256];
        std::snprintf(text, sizeof(text), "Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str());
        ErrorString(text);
    }
    return kNetNoError;
}

int NetworkManager::Connect(const std::string& host, int remotePort, int localPort, const std::string& password)
{
    Disconnect(200, true);
    if (localPort < 0 || localPort > 65535 || !m_Peer->Startup(2, 1, static_cast<uint16_t>(localPort)))
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return kNetCreateSocketOrThreadFailure;
    }
    return ConnectInternal(host, remotePort, password);
}

// Needs a peer that has been started already. Success means that an attempt is under way and
// m_Connecting is set, not that the connection exists.
int NetworkManager::ConnectInternal(const std::string& host, int remotePort, const std::string& password)
{
    SetUseNat(false);
    if (remotePort < 0 || remotePort > 65535)
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                    "connections.");
        return kNetIncorrectParameters;
    }
    // With a proxy the connection goes to the proxy itself. The real server's address and password
    // are stored in m_ServerAddress and m_ServerPassword instead of being used here.
    if (m_UseProxy)
    {
        ResolveProxyAddress();
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             static_cast<int>(m_ProxyPassword.size())))
        {
            char text[256];
            std::snprintf(text, sizeof(text), "Failed to connect to proxy server at %s\n",
                          m_ProxyAddress.ToString().c_str());
            ErrorString(text);
            return kNetCreateSocketOrThreadFailure;
        }
        InfoLog(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        uint32_t binary = 0;
        if (m_Peer->Resolve(host.c_str(), binary))
            m_ServerAddress = SystemAddress(binary, static_cast<uint16_t>(remotePort));
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (!m_Peer->Connect(host.c_str(), static_cast<uint16_t>(remotePort), password.c_str(),
                              static_cast<int>(password.size())))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                    "connections.");
        return kNetIncorrectParameters;
    }
    m_Connecting = true;
    InfoLog(nullptr, "Running as client. No player ID set yet.");
    return kNetNoError;
}

// A single host is connected to directly. With several, each is pinged and no connection is opened
// here; if the wait isn't ended first, NetworkUpdate reports a failure after about five seconds.
int NetworkManager::ConnectToHosts(const std::vector<std::string>& hosts, int remotePort, int localPort,
                                   const std::string& password)
{
    if (hosts.size() == 1)
        return Connect(hosts[0], remotePort, localPort, password);
    if (hosts.empty())
    {
        ErrorString("Empty host IP list given in Connect\n");
        return kNetEmptyConnectTarget;
    }
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& host : hosts)
    {
        if (host.empty())
            continue;
        // The first usable host starts the peer, and the later ones find it active and share it.
        if (!m_Peer->IsActive() &&
            (localPort < 0 || localPort > 65535 || !m_Peer->Startup(2, 1, static_cast<uint16_t>(localPort))))
        {
            ErrorString("Failed to initialize network connection before connecting.");
            return kNetCreateSocketOrThreadFailure;
        }
        m_Peer->Ping(host.c_str(), static_cast<uint16_t>(remotePort));
        m_PingingHosts = true;
        // The start is kept in whole seconds, so the wait can be up to a second shorter than five.
        // A ping at 12.9 is stored as 12 and times out once the clock passes 17.0.
        m_PingStart = static_cast<int>(Now());
    }
    return kNetNoError;
}

// Ends whatever session there is and resets its state; it may also be called when nothing is
// running. The timeout is in milliseconds, and a negative one counts as 0.
void NetworkManager::Disconnect(int timeoutMs, bool resetSecurity)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        // Unregistering uses this manager's peer, so it has to happen before the shutdown below.
        master->UnregisterHost();
        master->GetQueryPeer().Shutdown(0);
    }
    m_Peer->Shutdown(timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0u);
    // This depends on m_PeerType still holding the old role, so it must stay ahead of the reset.
    // Handlers of the message still find the player list filled.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        SendNetworkMessageToAll(kOnDisconnectedFromServer, kNetDisconnectionNotification);
    if (resetSecurity)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_AwaitingJoin.clear();
    m_LogLimiter.Clear();
    m_PeerType = kNetworkDisconnected;
    // A queue left stopped would keep the next session from receiving anything.
    m_MessageQueueRunning = true;
    m_GlobalSendingGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = SystemAddress();
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_LastPlayerID = 0;
    m_PingingHosts = false;
    // Lets the first state update go out without a wait. At 15 updates a second the next one is
    // due after -1 + 1/15, about -0.93, which a clock starting at 0 has already passed.
    m_LastStateSendTime = -1.0;
    m_ScopeIndexes.Resize(0);
    m_Connecting = false;
    m_RPCBuffer.clear();
    // The views keep per-player state by scope index. Those indexes were just discarded, so the
    // state has to go with them.
    for (NetworkView* view : m_AllNetworkViews)
        view->ClearNetworkState();
}

// The record stays in the list, marked as disconnecting, while the message is handled, so handlers
// can still ask for the player's address or GUID.
void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    PlayerRecord* record = FindPlayerByAddress(address);
    if (record == nullptr)
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    record->disconnecting = true;
    const int playerID = record->playerID;
    SendNetworkMessageToAll(kOnPlayerDisconnected, playerID);
    // The message may have changed the records: look the player up again.
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].playerID != playerID)
            continue;
        const int scope = m_Players[i].scopeIndex;
        // Clearing the bit frees the index for AllocateScopeIndex to give to a later player.
        if (scope >= 0 && static_cast<size_t>(scope) < m_ScopeIndexes.Count())
            m_ScopeIndexes.Clear(static_cast<size_t>(scope));
        m_Players.erase(m_Players.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
}

void NetworkManager::ClientDisconnected(int reason)
{
    // Sent before the role changes, so handlers still see this side as a client.
    SendNetworkMessageToAll(kOnDisconnectedFromServer, reason);
    m_PeerType = kNetworkDisconnected;
    m_Players.clear();
}

void NetworkManager::CloseConnection(int playerID, bool sendNotification)
{
    PlayerRecord* record = FindPlayer(playerID);
    if (record == nullptr)
    {
        ErrorString("Couldn't close connection because the player is not connected.");
        return;
    }
    // This only asks the peer to close the connection. The player record is not touched here;
    // RemovePlayer is what erases it.
    m_Peer->CloseConnection(record->address, sendNotification);
}

void NetworkManager::InitializeSecurity()
{
    // Security can be set up only while the peer is inactive, so this call belongs before
    // InitializeServer.
    if (m_Peer->IsActive())
    {
        ErrorString("You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity();
}

// -1 means the number of players now connected, which closes the door to newcomers: with 3 players
// the limit becomes 3. Other negative values become 0.
void NetworkManager::SetMaxConnections(int connections)
{
    if (connections == -1)
        connections = static_cast<int>(m_Players.size());
    if (connections < 0)
        connections = 0;
    m_Peer->SetMaximumIncomingConnections(static_cast<unsigned>(connections));
    m_MaxConnections = connections;
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    // An empty password is passed as null, which leaves the server without one.
    m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.c_str(), static_cast<int>(password.size()));
}

std::string NetworkManager::GetIncomingPassword() const
{
    return m_Peer->GetIncomingPassword();
}

bool NetworkManager::IsPasswordProtected() const
{
    return !m_Peer->GetIncomingPassword().empty();
}

void NetworkManager::SetMinimumAllocatableViewIDs(int count)
{
    // Kept as well as passed on, because InitializeServer sets up the allocator again from this
    // value.
    m_MinimumAllocatableViewIDs = count;
    m_Allocator.SetMinimumAvailable(count);
}

// Changes one group's bit in the mask that NetworkUpdate checks before it sends a view's state. On
// a fresh server all bits are set, and disabling group 3 gives 0xFFFFFFF7. Groups outside 0 to 31
// are ignored.
void NetworkManager::SetSendingGlobal(int group, bool enabled)
{
    uint32_t bit;
    if (!GroupBit(group, bit))
        return;
    m_GlobalSendingGroups = enabled ? (m_GlobalSendingGroups | bit) : (m_GlobalSendingGroups & ~bit);
}

bool NetworkManager::GetSendingGlobal(int group) const
{
    uint32_t bit;
    return GroupBit(group, bit) && (m_GlobalSendingGroups & bit) != 0;
}

// Works like SetSendingGlobal, but on the mask of one player. An unknown player is an error, while
// a group out of range changes nothing.
void NetworkManager::SetSendingEnabled(int playerID, int group, bool enabled)
{
    PlayerRecord* record = FindPlayer(playerID);
    if (record == nullptr)
    {
        ErrorString("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    InfoLog(nullptr, enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d",
            group, playerID);
    uint32_t bit;
    if (GroupBit(group, bit))
        record->sendGroups = enabled ? (record->sendGroups | bit) : (record->sendGroups & ~bit);
}

// An unknown address counts as disabled, so nothing is treated as allowed for a peer without a
// player record.
bool NetworkManager::GetSendingEnabled(const SystemAddress& address, int group)
{
    PlayerRecord* record = FindPlayerByAddress(address);
    if (record == nullptr)
    {
        InfoLog(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                address.ToString().c_str());
        return false;
    }
    uint32_t bit;
    return GroupBit(group, bit) && (record->sendGroups & bit) != 0;
}

void NetworkManager::SetReceivingEnabled(int playerID, int group, bool enabled)
{
    PlayerRecord* record = FindPlayer(playerID);
    if (record == nullptr)
    {
        ErrorString("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    uint32_t bit;
    if (GroupBit(group, bit))
        record->receiveGroups = enabled ? (record->receiveGroups | bit) : (record->receiveGroups & ~bit);
}

bool NetworkManager::GetReceivingEnabled(const SystemAddress& address, int group)
{
    PlayerRecord* record = FindPlayerByAddress(address);
    uint32_t bit;
    return record != nullptr && GroupBit(group, bit) && (record->receiveGroups & bit) != 0;
}

// Writes at most capacity IDs and returns how many it wrote. With 5 players and room for 3, the
// result is 3 and the last two are left out.
int NetworkManager::GetConnectedPlayers(int* buffer, int capacity) const
{
    int count = 0;
    for (const PlayerRecord& record : m_Players)
    {
        if (count >= capacity)
            break;
        buffer[count++] = record.playerID;
    }
    return count;
}

// The pointer leads into m_Players and is valid only until that list changes. Code that sends
// messages in between must look the player up again, as RemovePlayer does.
PlayerRecord* NetworkManager::FindPlayer(int playerID)
{
    for (PlayerRecord& record : m_Players)
        if (record.playerID == playerID)
            return &record;
    return nullptr;
}

PlayerRecord* NetworkManager::FindPlayerByAddress(const SystemAddress& address)
{
    for (PlayerRecord& record : m_Players)
        if (record.address == address)
            return &record;
    return nullptr;
}

int NetworkManager::GetPlayerIDForAddress(const SystemAddress& address)
{
    PlayerRecord* record = FindPlayerByAddress(address);
    return record ? record->playerID : -1;
}

// On a server that uses a proxy, -2 selects the address at which the proxy relays for it: the
// proxy's IP with m_RelayPort. GetPlayerIP, GetPlayerPort and GetPlayerGUID treat -2 in the same
// way. An unknown player gives an unassigned address.
SystemAddress NetworkManager::GetPlayerAddress(int playerID)
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return SystemAddress(m_ProxyAddress.binaryAddress, m_RelayPort);
    PlayerRecord* record = FindPlayer(playerID);
    return record ? record->address : SystemAddress();
}

std::string NetworkManager::GetPlayerIP(int playerID)
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    PlayerRecord* record = FindPlayer(playerID);
    return record ? record->address.ToString(false) : std::string();
}

int NetworkManager::GetPlayerPort(int playerID)
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_RelayPort;
    PlayerRecord* record = FindPlayer(playerID);
    return record ? record->address.port : 0;
}

std::string NetworkManager::GetPlayerGUID(int playerID)
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    PlayerRecord* record = FindPlayer(playerID);
    // An unknown player gives the text "0" rather than an empty string.
    return record ? record->guid : std::string("0");
}

int NetworkManager::GetAveragePing(int playerID)
{
    return GetLastPing(playerID);
}

int NetworkManager::GetLastPing(int playerID)
{
    PlayerRecord* record = FindPlayer(playerID);
    return record ? m_Peer->GetLastPing(record->address) : -1;
}

std::string NetworkManager::GetLocalAddress() const
{
    return m_Peer->GetInternalID().ToString(false);
}

int NetworkManager::GetPort() const
{
    // An inactive peer has no bound port to report, so the result is 0.
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(m_ServerAddress).ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(m_ServerAddress).port;
}

std::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetMyGUID().ToString();
}

uint64_t NetworkManager::GetTimestamp() const
{
    return m_Peer->GetTime();
}

double NetworkManager::GetTime() const
{
    // The peer counts in milliseconds, so a timestamp of 12500 becomes 12.5 seconds.
    return static_cast<double>(GetTimestamp()) / 1000.0;
}

void NetworkManager::AddToAllViews(NetworkView& view)
{
    m_AllNetworkViews.PushBack(view.GetAllViewsNode());
}

// The list decides whether NetworkUpdate sends the view's state: it walks m_Sources and leaves
// m_NonSyncSources alone. Lookups by view ID search both. Membership in m_AllNetworkViews is
// separate and uses another node of the view.
void NetworkManager::AddNetworkView(NetworkView& view, bool synchronised)
{
    (synchronised ? m_Sources : m_NonSyncSources).PushBack(view.GetListNode());
}

// Returns null when no listed view has the ID, which can happen when a message names a view that
// is gone, so callers must check. The error line counts against the sender if a packet is being
// handled.
NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& viewID)
{
    for (LinkedList<NetworkView>* list : {&m_Sources, &m_NonSyncSources})
        for (NetworkView* view : *list)
            if (view->GetViewID() == viewID)
                return view;
    ErrorLog(nullptr, "View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return nullptr;
}

// Goes one past the highest scene index in use and doesn't fill gaps: with 1, 2 and 7 taken the
// next is 8. With no scene views it starts at 1, because ValidateSceneViewID rejects index 0.
NetworkViewID NetworkManager::GetNextSceneViewID()
{
    uint32_t highest = 0;
    for (NetworkView* view : m_AllNetworkViews)
        if (view->GetViewID().IsSceneID() && view->GetViewID().GetIndex() > highest)
            highest = view->GetViewID().GetIndex();
    NetworkViewID id;
    id.SetSceneID(highest + 1);
    return id;
}

// Returns the ID unchanged if it is a scene ID, isn't 0 and no other listed view has it. Otherwise
// it returns a new one: if another view already holds 4 and the highest in use is 9, the result is
// 10. The view itself is not modified.
NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView* view, const NetworkViewID& viewID)
{
    bool unique = true;
    for (LinkedList<NetworkView>* list : {&m_Sources, &m_NonSyncSources})
        for (NetworkView* other : *list)
            if (other != view && other->GetViewID() == viewID)
                unique = false;
    if (viewID.IsSceneID() && viewID.GetIndex() != 0 && unique)
        return viewID;
    LogMessageString("Fixing invalid scene view ID " + viewID.ToString(), 0, TOVAK_FILE, __LINE__, kLogModeLog);
    return GetNextSceneViewID();
}

// Takes the lowest free index. With indexes 0 and 2 in use it reuses 1; with 0 and 1 in use it
// grows the set and returns 2. The index is then marked in scope for every view.
int NetworkManager::AllocateScopeIndex()
{
    size_t index = 0;
    while (index < m_ScopeIndexes.Count() && m_ScopeIndexes.Test(index))
        ++index;
    const bool reused = index < m_ScopeIndexes.Count();
    if (!reused)
        m_ScopeIndexes.Resize(index + 1);
    m_ScopeIndexes.Set(index);
    // A reused index belonged to a player who left: the newcomer gets its views' initial states.
    for (NetworkView* view : m_AllNetworkViews)
    {
        view->SetScope(static_cast<int>(index), true);
        if (reused)
            view->SetInitialStateSent(static_cast<int>(index), false);
    }
    return static_cast<int>(index);
}

void NetworkManager::QueuePing(PingTime* record)
{
    if (record == nullptr)
        return;
    // This reference keeps the record alive while it waits or is being pinged, even if the caller
    // lets go of it.
    record->Retain();
    if (m_PingThread.IsRunning())
        m_PendingPings.push_back(record);
    else
        StartPingThread(record);
}

void NetworkManager::StartPingThread(PingTime* record)
{
    // Both callers have seen that the thread isn't running, so this just collects one that has
    // finished.
    m_PingThread.StopAndJoin(false);
    // Read by the thread only: written before it starts, replaced only after it was joined.
    m_RunningPing = record;
    m_PingThread.Start(&NetworkManager::PingThreadEntry, this);
}

// Runs on the ping thread. It reads m_RunningPing and m_NetSystem without a lock, so neither may
// change while the thread runs.
void* NetworkManager::PingThreadEntry(void* data)
{
    NetworkManager* self = static_cast<NetworkManager*>(data);
    PingRoutine(self->m_RunningPing, self->m_NetSystem ? *self->m_NetSystem : GetHostNetSystem());
    return nullptr;
}

void NetworkManager::FailedToConnect(int error)
{
    // Cleared before the message, because a handler may call Connect again, and clearing it
    // afterwards would wipe out the new attempt.
    m_Connecting = false;
    SendNetworkMessageToAll(kOnFailedToConnect, error);
}

void NetworkManager::NetworkUpdate()
{
    if (m_Packet)
    {
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = nullptr;
    }
    // While the queue is stopped nothing is taken from the peer, and the packets wait there.
    m_Packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;

    if (m_PingingHosts && Now() - m_PingStart > 5.0)
    {
        m_PingingHosts = false;
        ErrorString("Unable to connect internally to NAT target(s), no response.");
        FailedToConnect(kNetInternalDirectConnectFailed);
    }
    if (m_Tester)
        m_TesterStatus = m_Tester->Update();
    // Starts at most one waiting ping per update, and only once the previous one has finished.
    if (!m_PendingPings.empty() && !m_PingThread.IsRunning())
    {
        PingTime* record = m_PendingPings.front();
        m_PendingPings.pop_front();
        StartPingThread(record);
    }

    while (m_Packet)
    {
        // An empty packet carries no number to dispatch on.
        if (m_Packet->length > 0 && m_Packet->data != nullptr)
        {
            // A packet with a timestamp starts with the kNetTimestamp byte and eight bytes of
            // time, so its real message number is at index 9. The length check keeps that read
            // inside the packet; a shorter one is dispatched under kNetTimestamp itself.
            int number = m_Packet->data[0];
            if (number == kNetTimestamp && m_Packet->length > 9)
                number = m_Packet->data[9];
            MasterServerInterface* master = GetMasterServerInterfacePtr();
            // The sender's address alone decides the route: whatever comes from the master server
            // goes to its interface and not to HandlePacket.
            if (master != nullptr && m_Packet->systemAddress == master->GetAddress())
                master->HandlePacket(*m_Packet);
            else
                HandlePacket(number);
        }
        // Tested again because handling a message may have left m_Packet null.
        if (m_Packet)
            m_Peer->DeallocatePacket(m_Packet);
        // The flag is read again for each packet, so a handler that stops the queue takes effect
        // at once and the remaining packets wait.
        m_Packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    }

    // A handler may have ended the session in the loop above, and then there is nothing to send.
    if (!m_Peer->IsActive())
        return;
    CloseConnectionsThatDidNotJoin();
    const double now = Now();
    // At a send rate of 15 the updates are at least 1/15 of a second apart, about 67 ms. A rate of
    // 0 turns them off, and testing it first also avoids dividing by zero.
    if (m_Sendrate > 0 && now > m_LastStateSendTime + 1.0 / m_Sendrate && !m_Players.empty())
    {
        const SystemAddress own = m_Peer->GetInternalID();
        for (NetworkView* view : m_Sources)
        {
            if (!GetSendingGlobal(view->GetGroup()))
                continue;
            // The server sends each view to everyone except its owner. A client sends just the
            // views it owns, and to the server alone.
            if (IsServer())
                view->SendStateToAllButOwner();
            else if (IsClient() && view->GetOwnerAddress() == own)
                view->SendState(m_ServerAddress, false);
        }
        // Set to the present time instead of moved on by one interval, so a long frame is followed
        // by one update and not by a burst to catch up.
        m_LastStateSendTime = now;
    }
    m_Peer->Sleep(0);
}

// m_AwaitingJoin holds, for each connected address that hasn't joined yet, the time its wait
// began. An entry that reaches m_JoinTimeout is closed with a notification and removed, so that a
// silent connection can't hold its slot for good.
void NetworkManager::CloseConnectionsThatDidNotJoin()
{
    // A join still waiting in the stopped queue is not late.
    if (!m_MessageQueueRunning || m_AwaitingJoin.empty())
        return;
    const double now = Now();
    for (auto it = m_AwaitingJoin.begin(); it != m_AwaitingJoin.end();)
    {
        if (now - it->second < m_JoinTimeout)
        {
            ++it;
            continue;
        }
        InfoLog(nullptr, "Closed the connection from %s: it did not join within %g seconds",
                it->first.ToString().c_str(), m_JoinTimeout);
        m_Peer->CloseConnection(it->first, true);
        it = m_AwaitingJoin.erase(it);
    }
}

// Does nothing unless the input manager says the game should quit, so a running session survives
// other resets. When quitting, it disconnects and puts the addresses, the proxy settings and the
// limits back to their starting values.
void NetworkManager::NetworkReset()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !input->ShouldQuit())
        return;
    Disconnect(100, true);
    SetMinimumAllocatableViewIDs(100);
    SetUseNat(false);
    m_FacilitatorAddress = SystemAddress(0, kDefaultFacilitatorPort);
    m_TesterAddress = SystemAddress(0, kDefaultTesterPort);
    m_TesterStatus = -1;
    m_Tester.reset();
    m_MaxConnections = 0;
    // Waits for a ping still running, so that no thread is left working after the reset.
    m_PingThread.StopAndJoin();
    m_ProxyAddress = SystemAddress(0, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// For callers that know the manager exists; where it may be missing, use GetNetworkManagerPtr and
// check for null.
NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

NetworkManager* GetNetworkManagerPtr()
{
    // The cast is unchecked and relies on this slot of the manager table holding a NetworkManager.
    return static_cast<NetworkManager*>(GetManagerFromContext(kNetworkManager));
}

void RegisterNetworkManagerClass()
{
    RegisterClassAfterBase<NetworkManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterNetworkManagerCallbacks()
{
    RegisterClassCallbacks(NetworkManager::GetClassIDStatic(), &RegisterNetworkManagerClass, nullptr, nullptr);
}
