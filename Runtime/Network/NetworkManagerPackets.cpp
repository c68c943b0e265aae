// Packet dispatch of the network manager: the kit's events and the engine's messages 127 to 136,
// and the initialisation handshake between client and server.
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Network/ConnectivityTester.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>

// Decodes the address form made by WriteEngineAddress: four complemented address bytes, then a
// 16-bit port. The 48 bits needed (32 + 16) are checked before anything is read, so on short input
// the function returns false with the address untouched.
bool ReadEngineAddress(BitStream& stream, SystemAddress& address)
{
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint8_t bytes[4];
    for (uint8_t& b : bytes)
    {
        stream.Read(b);
        // Undoes the complement applied on writing: a byte of 127 travels as 128, and 0 travels as
        // 255.
        b = static_cast<uint8_t>(~b);
    }
    uint16_t port = 0;
    stream.Read(port);
    // The bytes are copied in memory order, just as WriteEngineAddress takes them out, so neither
    // side converts the address as an integer.
    std::memcpy(&address.binaryAddress, bytes, 4);
    address.port = port;
    return true;
}

// Must stay the exact mirror of ReadEngineAddress in field order, widths and complementing, since
// both the proxy handshake and relayed messages carry addresses in this form.
void WriteEngineAddress(BitStream& stream, const SystemAddress& address)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&address.binaryAddress);
    for (int i = 0; i < 4; ++i)
        stream.Write(static_cast<uint8_t>(~bytes[i]));
    stream.Write(address.port);
}

namespace
{
std::string GuidText(const NetGUID& guid)
{
    return guid.ToString();
}
} // namespace

// Dispatches the packet in m_Packet, which must be set before the call because it is dereferenced
// at once. A case that deals with its message returns; one that breaks out of the switch ends at
// the error log at the bottom, which is how relay messages from a system other than the proxy are
// turned down.
void NetworkManager::HandlePacket(int messageNumber)
{
    NetPacket& packet = *m_Packet;
    const SystemAddress sender = packet.systemAddress;
    const std::string senderText = sender.ToString();
    switch (messageNumber)
    {
        case kNetUnconnectedPing:
            return;
        case kNetRPC:
        {
            const std::string error = m_Peer->ProcessRPCPacket(packet.data, packet.length, sender);
            if (!error.empty())
                ErrorLog(nullptr, "%s", error.c_str());
            return;
        }
        case kNetConnectionRequestAccepted:
            HandleConnectionAccepted();
            return;
        case kNetConnectionAttemptFailed:
        {
            char text[512];
            std::snprintf(text, sizeof(text),
                          "The connection request to %s failed. Are you sure the server can be connected to?",
                          senderText.c_str());
            ErrorString(text);
            FailedToConnect(kNetConnectionAttemptFailed);
            return;
        }
        case kNetAlreadyConnected:
            ErrorLog(nullptr,
                     "Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     senderText.c_str());
            FailedToConnect(kNetAlreadyConnected);
            return;
        case kNetNewIncomingConnection:
            // The tester reaching the game port is the public-address test's success.
            if (m_Tester && sender == m_TesterAddress)
            {
                // This runs before the server check below, so the test counts as passed even on a
                // peer that then closes the connection for not being a server.
                m_TesterStatus = 2;
                m_Tester->ReportTestSucceeded();
            }
            if (IsServer())
            {
                InfoLog(nullptr, "New connection established (%s)", senderText.c_str());
                // Stores the arrival time of a connection that has not yet become a player.
                // HandleClientInit removes the entry when the client registers directly, and
                // HandleDisconnection removes it if the connection ends. The tester gets no entry.
                if (!(m_Tester && sender == m_TesterAddress))
                    m_AwaitingJoin[sender] = Now();
            }
            else
            {
                m_Peer->CloseConnection(sender, true);
                ErrorLog(nullptr, "New incoming connection but not a server.");
            }
            return;
        case kNetNoFreeIncomingConnections:
            ErrorString("The system we attempted to connect to is not accepting new connections.");
            FailedToConnect(kNetNoFreeIncomingConnections);
            return;
        case kNetDisconnectionNotification:
        case kNetConnectionLost:
            HandleDisconnection(messageNumber);
            return;
        case kNetSecurityMismatch:
            ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
            FailedToConnect(kNetSecurityMismatch);
            return;
        case kNetConnectionBanned:
            ErrorString("We are banned from the system we attempted to connect to.");
            FailedToConnect(kNetConnectionBanned);
            return;
        case kNetInvalidPassword:
            ErrorString(sender == m_ProxyAddress
                            ? "The proxy server is using a password and has refused our connection because we did not "
                              "set it correctly."
                            : "The remote system is using a password and has refused our connection because we did "
                              "not set the correct password.");
            FailedToConnect(kNetInvalidPassword);
            return;
        case kNetModifiedPacket:
            ErrorString("A packet has been tampered with in transit.");
            return;
        case kNetPong:
        {
            LogMessageString("Received pong from " + senderText, 0, TOVAK_FILE, __LINE__, kLogModeLog);
            // The flag is cleared on the first pong, so when several hosts were pinged the first
            // to answer is the one connected to, and later pongs are just logged.
            if (m_PingingHosts)
            {
                m_PingingHosts = false;
                ConnectInternal(sender.ToString(false), sender.port, m_ServerPassword);
            }
            return;
        }
        case kNetNatTargetNotConnected:
        case kNetNatConnectionToTargetLost:
        {
            BitStream stream(packet.data, packet.length);
            // Steps over the message number in the first byte to reach the target's 64-bit GUID.
            stream.IgnoreBits(8);
            uint64_t guid = 0;
            stream.Read(guid);
            char text[512];
            if (messageNumber == kNetNatTargetNotConnected)
                std::snprintf(text, sizeof(text), "NAT target %s not connected to NAT facilitator %s\n",
                              GuidText(NetGUID(guid)).c_str(), senderText.c_str());
            else
                std::snprintf(text, sizeof(text), "Connection to target %s lost\n", GuidText(NetGUID(guid)).c_str());
            ErrorString(text);
            FailedToConnect(messageNumber == kNetNatTargetNotConnected ? 69 : 71);
            return;
        }
        case kNetNatPunchthroughFailed:
        {
            BitStream stream(packet.data, packet.length);
            stream.IgnoreBits(8);
            bool initiated = false;
            stream.ReadBit(initiated);
            char text[512];
            std::snprintf(text, sizeof(text),
                          initiated ? "Initiating NAT punchthrough attempt to target %s failed\n"
                                    : "Receiving NAT punchthrough attempt from target %s failed\n",
                          GuidText(packet.guid).c_str());
            ErrorString(text);
            // The side that started the punchthrough was trying to connect, so it alone reports a
            // failed connection; the receiving side just logs the text.
            if (initiated)
                FailedToConnect(73);
            return;
        }
        case kNetNatPunchthroughSucceeded:
        {
            // The length is tested before byte 1 is touched; a packet holding nothing but its
            // message number counts as not initiated.
            const bool initiated = packet.length > 1 && packet.data[1] != 0;
            if (initiated)
            {
                InfoLog(nullptr, "Successfully performed NAT punchthrough to %s\n", senderText.c_str());
                // The punched address becomes the server address, and a started connection sets
                // m_Connecting. HandleServerInit checks both before it accepts the server's
                // answer.
                m_ServerAddress = sender;
                if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.c_str(),
                                     static_cast<int>(m_ServerPassword.size())))
                    ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too "
                                "many existing connections.");
                else
                    m_Connecting = true;
            }
            else
                InfoLog(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
            return;
        }
        case kNetStateUpdate:
        case kNetInitialState:
            // The stream is left at the message number because HandleStateUpdate reads that byte
            // itself, to tell a timestamped packet from a plain one and to pass the number on.
            m_Stream.Wrap(packet.data, packet.length);
            HandleStateUpdate(sender);
            return;
        case kNetServerInit:
            HandleServerInit();
            return;
        case kNetRemoveRPCs:
            HandleRemoveRPCs();
            return;
        case kNetClientInit:
            m_Stream.Wrap(packet.data, packet.length);
            // Unlike a state update, HandleClientInit expects the stream to stand at the protocol
            // version, so the message number is skipped here.
            m_Stream.IgnoreBits(8);
            // An unassigned address marks a direct client; HandleClientInit then takes the
            // packet's own sender as the client's address.
            HandleClientInit(SystemAddress());
            return;
        case kNetFromProxyClient:
            // Only the proxy may speak for a client: from anyone else the embedded address would be
            // trusted blindly.
            if (m_UseProxy && sender == m_ProxyAddress)
            {
                HandleFromProxyClient();
                return;
            }
            break;
        case kNetProxyService:
            if (m_UseProxy && sender == m_ProxyAddress)
            {
                HandleProxyService();
                return;
            }
            break;
        default:
            break;
    }
    ErrorLog(nullptr, "Unhandled message %d from %s", messageNumber, senderText.c_str());
}

// Decides what an accepted connection is for by comparing the sender with known addresses. The
// facilitator leads to a punchthrough, and a server's link to its proxy leads to a relay request.
// Whatever remains is a client reaching its server, directly or through the proxy, and it sends
// the init request.
void NetworkManager::HandleConnectionAccepted()
{
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    if (sender == m_FacilitatorAddress)
    {
        InfoLog(nullptr, "Connected to facilitator at %s\n", senderText.c_str());
        // A server stays connected to the facilitator without starting anything; a client using
        // NAT goes on to punch through to m_NatTargetGUID.
        if (m_UseNat && !IsServer())
        {
            InfoLog(nullptr, "Doing NAT punch through to %s using %s\n", m_NatTargetGUID.ToString().c_str(),
                    senderText.c_str());
            StartPunchThrough();
        }
        return;
    }
    // A client that connected to the proxy does not match here, because of the IsServer test, and
    // goes on to the init request below.
    if (sender == m_ProxyAddress && IsServer())
    {
        if (!m_UseProxy)
        {
            ErrorString("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // m_Stream is shared between reading and sending, so it must be reset before a message is
        // built. HandleProxyService takes the proxy's answer.
        m_Stream.Reset();
        m_Stream.Write(static_cast<uint8_t>(kNetProxyService));
        m_Stream.Write(static_cast<uint8_t>(1));
        if (!m_Peer->Send(m_Stream, kNetHighPriority, kNetReliableOrdered, 0, m_ProxyAddress))
            ErrorString("Failed to send server init to proxy server.");
        else
            InfoLog(nullptr, "Sending init req. to proxy server at %s", senderText.c_str());
        return;
    }
    m_Stream.Reset();
    SystemAddress target = sender;
    if (m_UseProxy)
    {
        // Through a proxy the request names the real server, since the proxy is the system that
        // receives it. m_ServerAddress therefore has to hold the real server's address at this
        // point; HandleServerInit later replaces it with the proxy's.
        m_Stream.Write(static_cast<uint8_t>(kNetProxyInit));
        m_Stream.Write(static_cast<uint8_t>(1));
        WriteEngineAddress(m_Stream, m_ServerAddress);
        // One bit tells whether a password follows. For \"abc\" the stream gets a set bit, the
        // 32-bit length 3 and three bytes; for an empty password it gets a single clear bit and no
        // length.
        m_Stream.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            m_Stream.Write(static_cast<int32_t>(m_ServerPassword.size()));
            m_Stream.WriteBytes(m_ServerPassword.data(), m_ServerPassword.size());
        }
        m_Stream.WriteBit(m_UseNat);
        m_Stream.Write(static_cast<uint8_t>(1));
        target = m_ProxyAddress;
        InfoLog(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        m_Stream.Write(static_cast<uint8_t>(kNetClientInit));
        m_Stream.Write(static_cast<int32_t>(kProtocolVersion));
        // Remembers who accepted the connection, as HandleServerInit compares the sender of the
        // server's answer with this address.
        m_ServerAddress = sender;
    }
    if (!m_Peer->Send(m_Stream, kNetHighPriority, kNetReliableOrdered, 0, target))
        ErrorString("Failed to send client init to server.");
    InfoLog(nullptr, "Connected to %s\n", senderText.c_str());
}

// Sorts a lost connection by the role of its sender. The helper connections are filtered out
// first, so that what is left when the sender is not the proxy can be treated as a player on the
// server, or as the server itself on a client. The reason is the message number and is handed on
// to the client's notifications.
void NetworkManager::HandleDisconnection(int reason)
{
    const SystemAddress sender = m_Packet->systemAddress;
    // Done before any of the early returns, so a connection that ends without joining leaves no
    // entry behind.
    m_AwaitingJoin.erase(sender);
    if (IsServer() && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress))
        return;
    if (sender == m_TesterAddress)
        return;
    // A server keeps its facilitator link alive by connecting again at once. When that is
    // accepted, HandleConnectionAccepted just logs it, as a server starts no punchthrough.
    if (IsServer() && sender == m_FacilitatorAddress)
    {
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", 0))
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
        else
        {
            char text[256];
            std::snprintf(text, sizeof(text), "Failed to reconnect to NAT facilitator at %s\n",
                          m_FacilitatorAddress.ToString().c_str());
            ErrorString(text);
        }
        return;
    }
    if (sender != m_ProxyAddress)
    {
        if (IsServer())
        {
            // The player ID is looked up for the log before RemovePlayer takes the player away.
            InfoLog(nullptr, "A client has disconnected from this server. Player ID %d, IP %s",
                    GetPlayerIDForAddress(sender), sender.ToString().c_str());
            RemovePlayer(sender);
        }
        else
        {
            LogString("The server has disconnected from the client. Most likely the server has shut down.");
            ClientDisconnected(reason);
        }
        return;
    }
    FullLog(nullptr, "Lost connection to proxy server at %s", sender.ToString().c_str());
    // A client using the proxy reaches its server through it, so losing the proxy is announced as
    // losing the server. A server just logs the loss.
    if (IsClient())
        SendNetworkMessageToAll(kOnDisconnectedFromServer, reason);
}

// Turns an init request into a player: it checks the request, registers the record, answers with
// the IDs and view ID batches, then sends the buffered RPCs and announces the player. m_Stream
// must stand at the protocol version. For a relayed client, proxiedAddress is the client while the
// packet's sender is the proxy.
void NetworkManager::HandleClientInit(const SystemAddress& proxiedAddress)
{
    const SystemAddress address = proxiedAddress.IsUnassigned() ? m_Packet->systemAddress : proxiedAddress;
    // A repeated request would give one connection a second player; only a server answers one.
    if (!IsServer())
    {
        ErrorLog(nullptr, "Unhandled message %d from %s", kNetClientInit, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    if (FindPlayerByAddress(address) != nullptr)
    {
        ErrorLog(nullptr, "Ignored a second initialization request from %s", address.ToString().c_str());
        return;
    }
    // IDs count upwards from the last one given, so 3 is followed by 4. The refusals above come
    // first and use up no ID.
    const int playerID = m_LastPlayerID + 1;
    int32_t version = 0;
    m_Stream.Read(version);
    FullLog(nullptr, "Network protocol version %d connected", version);
    m_LastPlayerID = playerID;

    PlayerRecord record;
    record.playerID = playerID;
    record.scopeIndex = AllocateScopeIndex();
    record.guid = m_Packet->guid.ToString();
    BitStream reply;
    if (!proxiedAddress.IsUnassigned())
    {
        record.address = proxiedAddress;
        record.proxied = true;
        InfoLog(nullptr, "Registering new proxied client %s", proxiedAddress.ToString().c_str());
        // For a proxied client the ordinary init answer is prefixed with a relay number and the
        // client's address. The whole message then goes to the packet's sender, the proxy.
        reply.Write(static_cast<uint8_t>(kNetRelayToClient));
        WriteEngineAddress(reply, proxiedAddress);
    }
    else
    {
        record.address = m_Packet->systemAddress;
        // The connection has become a player and no longer counts as waiting to join.
        m_AwaitingJoin.erase(record.address);
    }
    m_Players.push_back(record);

    const int batchSize = m_Allocator.GetBatchSize();
    const int minimum = m_MinimumAllocatableViewIDs < 1 ? 1 : m_MinimumAllocatableViewIDs;
    // Division rounded up, giving enough batches to cover the minimum: with a batch size of 50, a
    // minimum of 100 gives 99 / 50 + 1 = 2 and 101 gives 3. A minimum below 1 is raised to 1 and
    // still gives one batch. A batch size of 0 gives no batches and avoids dividing by zero.
    const int batchCount = batchSize > 0 ? (minimum - 1) / batchSize + 1 : 0;
    // The order and widths from here on must match the reads in HandleServerInit: version,
    // server's player ID, new player's ID, batch size, batch count, then one 32-bit value per
    // batch.
    reply.Write(static_cast<uint8_t>(kNetServerInit));
    reply.Write(static_cast<int32_t>(kProtocolVersion));
    reply.Write(static_cast<int32_t>(m_PlayerID));
    reply.Write(static_cast<int32_t>(playerID));
    reply.Write(static_cast<int32_t>(batchSize));
    reply.Write(static_cast<int32_t>(batchCount));
    for (int i = 0; i < batchCount; ++i)
        reply.Write(static_cast<int32_t>(m_Allocator.AllocateBatch(playerID)));
    FullLog(nullptr, "Allocated %d batches of size %d for player %d", batchCount, batchSize, playerID);
    if (m_Peer->Send(reply, kNetHighPriority, kNetReliableOrdered, 0, m_Packet->systemAddress))
        InfoLog(nullptr, "Sent initalization to player %d", playerID);
    else
        ErrorString("Failed to send initialization message to new client");
    // The record was copied into m_Players, so the stored one is looked up again rather than
    // passing the local copy. This follows the init answer, which tells the client its own player
    // ID.
    if (PlayerRecord* added = FindPlayer(playerID))
        SendRPCBuffer(*added);
    SendNetworkMessageToAll(kOnPlayerConnected, playerID);
}

// Completes the client's side of the handshake: reads what HandleClientInit wrote, sets up the
// view ID allocator, records the server as a player and switches this peer to client.
void NetworkManager::HandleServerInit()
{
    const SystemAddress sender = m_Packet->systemAddress;
    // Only the system this client is connecting to may make it a client.
    const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // All three conditions guard the switch to client. Since success clears m_Connecting and
    // changes m_PeerType, a second init message is refused and cannot change the player ID.
    if (!m_Connecting || m_PeerType != kNetworkDisconnected || sender != expected)
    {
        ErrorLog(nullptr, "Unhandled message %d from %s", kNetServerInit, sender.ToString().c_str());
        return;
    }
    BitStream stream(m_Packet->data, m_Packet->length);
    stream.IgnoreBits(8);
    if (m_Packet->data[0] == kNetTimestamp)
        stream.IgnoreBits(72);
    int32_t version = 0, serverPlayer = 0, ownPlayer = m_PlayerID, batchSize = 0, batchCount = 0;
    stream.Read(version);
    stream.Read(serverPlayer);
    stream.Read(ownPlayer);
    stream.Read(batchSize);
    stream.Read(batchCount);
    m_PlayerID = ownPlayer;
    // The allocator has to know the batch size and both player IDs before the batches below are
    // fed to it.
    m_Allocator.Initialize(batchSize, m_MinimumAllocatableViewIDs, serverPlayer, ownPlayer);
    // The count comes from the packet: never more indexes than it holds.
    const int64_t present = stream.GetNumberOfUnreadBits() / 32;
    // Clamps the claimed count to what can be read: a count of 1000 with 64 bits left gives 2, and
    // a negative count gives 0.
    const int64_t count = batchCount < 0 ? 0 : (batchCount < present ? batchCount : present);
    for (int64_t i = 0; i < count; ++i)
    {
        int32_t batch = 0;
        stream.Read(batch);
        if (batch <= 0)
        {
            // Batch 0 would hand out id 0, the unassigned view ID.
            ErrorLog(nullptr, "Refused view ID batch %d from the server", batch);
            continue;
        }
        m_Allocator.FeedAvailableBatchOnClient(batch);
    }
    PlayerRecord record;
    record.playerID = serverPlayer;
    record.scopeIndex = 0;
    // With a proxy in use this is the proxy's address, because that is where the server's messages
    // arrive from.
    record.address = sender;
    m_Players.push_back(record);
    // The state is complete before kOnConnectedToServer goes out, so whatever reacts to that
    // message already finds a connected client.
    m_PeerType = kNetworkClient;
    m_Connecting = false;
    m_GlobalSendingGroups = 0xFFFFFFFFu;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendNetworkMessageToAll(kOnConnectedToServer);
    InfoLog(nullptr, "Set player ID to %d\n", m_PlayerID);
}

// Reads the player ID, view ID and mask in that order from its own stream over the packet, leaving
// m_Stream alone.
void NetworkManager::HandleRemoveRPCs()
{
    BitStream stream(m_Packet->data, m_Packet->length);
    stream.IgnoreBits(8);
    int32_t playerID = 0;
    uint32_t mask = 0;
    NetworkViewID viewID;
    stream.Read(playerID);
    viewID.Read(stream);
    stream.Read(mask);
    if (!IsServer())
    {
        ErrorLog(nullptr, "Unhandled message %d from %s", kNetRemoveRPCs, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // A client may remove only its own buffered calls: -1 from it means its own, any other ID is refused.
    const int sender = GetPlayerIDForAddress(m_Packet->systemAddress);
    // A sender of -1 means the address belongs to no player. If player 3 asks for -1 or 3 the
    // request passes; if it asks for 4 it is refused.
    if (sender == -1 || (playerID != -1 && playerID != sender))
    {
        ErrorLog(nullptr, "Refused to remove the buffered RPCs of player %d at the request of %s", playerID,
                 m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // Passes the sender's ID instead of the requested one, which is what makes -1 mean the
    // caller's own calls.
    RemoveRPCs(sender, viewID, mask);
}

// Applies a state update to its view once the view exists, its group may be received from this
// sender, and the sender has the right to change it. m_Stream must stand at the message number,
// which HandlePacket ensures for direct packets and HandleFromProxyClient for relayed ones.
void NetworkManager::HandleStateUpdate(const SystemAddress& sender)
{
    uint8_t number = 0;
    m_Stream.Read(number);
    // Stays at -1 when the packet carries no time; otherwise the time is divided by 1000, so 12500
    // becomes 12.5.
    double timestamp = -1.0;
    if (number == kNetTimestamp)
    {
        uint64_t time = 0;
        if (m_Stream.Read(time))
            timestamp = static_cast<double>(time) / 1000.0;
        // The first byte was just the timestamp marker; the number after the time tells which kind
        // of state follows, and UnpackState needs that one.
        m_Stream.Read(number);
    }
    NetworkViewID viewID;
    viewID.Read(m_Stream);
    const int senderID = GetPlayerIDForAddress(sender);
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        ErrorLog(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist",
                 viewID.ToString().c_str());
        return;
    }
    if (!GetReceivingEnabled(sender, view->GetGroup()))
    {
        InfoLog(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (IsClient())
    {
        // On a client, an owner address other than (0, 0) is taken to mean that this player owns
        // the object, and its own state is not overwritten from the network.
        if (view->GetOwnerAddress() != SystemAddress(0, 0))
        {
            ErrorLog(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // A client takes state from the proxy it uses or from its server, and from no other
        // system.
        if (!(m_UseProxy && sender == m_ProxyAddress) && sender != m_ServerAddress)
        {
            ErrorLog(view, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                     sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && senderID != GetOwner(viewID))
    {
        // Only a view's owner may change it through the server.
        ErrorLog(view, "State update for view ID %s from player %d, who does not own it, was ignored",
                 viewID.ToString().c_str(), senderID);
        return;
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.sender = senderID;
    info.viewID = viewID;
    // The stream now stands just behind the view ID, so the view reads its state from there.
    view->UnpackState(m_Stream, info, number);
}

// Unwraps a message the proxy passes on for a client and handles it as if that client had sent it.
// Byte 0 is the relay number, bytes 1 to 6 the client's address, and byte 7 starts the inner
// message. HandlePacket has already checked that the sender is the proxy.
void NetworkManager::HandleFromProxyClient()
{
    const NetPacket& packet = *m_Packet;
    const bool stamped = packet.length > 7 && packet.data[7] == kNetTimestamp;
    // An inner timestamp puts its marker at byte 7 and the time at bytes 8 to 15, so the real
    // number is at byte 16 and 17 bytes are needed. Without one, 8 bytes are enough.
    if (packet.length < 8 || (stamped && packet.length < 17))
    {
        ErrorLog(nullptr, "Relayed message from %s is too short", packet.systemAddress.ToString().c_str());
        return;
    }
    m_Stream.Wrap(packet.data, packet.length);
    m_Stream.IgnoreBits(8);
    SystemAddress client;
    // The length check above guarantees the 48 bits this needs. Afterwards the stream stands at
    // byte 7, where HandleStateUpdate starts reading.
    ReadEngineAddress(m_Stream, client);
    m_ProxyAddress = packet.systemAddress;
    const int inner = stamped ? packet.data[16] : packet.data[7];
    switch (inner)
    {
        case kNetRPC:
        {
            // The RPC code gets raw bytes rather than the stream, so the 7 bytes of wrapping are
            // cut off by hand from both pointer and length.
            const std::string error = m_Peer->ProcessRPCPacket(packet.data + 7, packet.length - 7, client);
            if (!error.empty())
                ErrorLog(nullptr, "Error receiving proxy RPC: %s", error.c_str());
            return;
        }
        case kNetDisconnectionNotification:
            InfoLog(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                    GetPlayerIDForAddress(client), client.ToString().c_str());
            RemovePlayer(client);
            return;
        case kNetStateUpdate:
        case kNetInitialState:
            FullLog(nullptr, "State update from client %s, through proxy", client.ToString().c_str());
            HandleStateUpdate(client);
            return;
        case kNetClientInit:
        {
            // Skips the inner message number; the proxy's version byte comes next, and once it is
            // read the stream stands at the protocol version, as HandleClientInit requires.
            m_Stream.IgnoreBits(8);
            uint8_t proxyVersion = 0;
            m_Stream.Read(proxyVersion);
            FullLog(nullptr, "Proxy version %d", proxyVersion);
            HandleClientInit(client);
            return;
        }
        default:
            ErrorLog(nullptr, "Unhandled relayed message %d from %s", inner, packet.systemAddress.ToString().c_str());
            return;
    }
}

// Takes the proxy's answer to the relay request a server sends in HandleConnectionAccepted.
void NetworkManager::HandleProxyService()
{
    BitStream stream(m_Packet->data, m_Packet->length);
    stream.IgnoreBits(8);
    uint8_t version = 0;
    uint16_t port = 0;
    stream.Read(version);
    stream.Read(port);
    FullLog(nullptr, "Proxy version %d", version);
    // Port 0 means that no relay port was available, and m_RelayPort then keeps its value. Both
    // outcomes send kOnServerInitialized, with -2 when the relay is ready and -1 when it is not,
    // so receivers must look at the argument to tell them apart.
    if (port != 0)
    {
        m_RelayPort = port;
        FullLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", port);
        SendNetworkMessageToAll(kOnServerInitialized, -2);
    }
    else
    {
        FullLog(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkMessageToAll(kOnServerInitialized, -1);
    }
}
