// The network manager's side of remote procedure calls: sending by mode, relaying through the
// server (and the proxy), and the buffer that later players receive after their initialisation.
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"

// Hands the stream's bits to the peer as high priority, reliable ordered, channel 0; sharing one
// ordered channel keeps calls to the same peer in sending order. The packet travels to 'to', while
// relayAddress names the far end when it goes through the proxy.
bool NetworkManager::KitRPC(const std::string& name, BitStream& stream, const SystemAddress& to,
                            const uint64_t* timestamp, uint8_t relayNumber, const SystemAddress& relayAddress)
{
    return m_Peer->RPC(name.c_str(), stream.GetData(), stream.GetNumberOfBitsUsed(), kNetHighPriority,
                       kNetReliableOrdered, 0, to, timestamp, relayNumber, relayAddress);
}

void NetworkManager::RegisterRPC(const char* name, NetRPCHandler handler)
{
    // The manager itself is the user data: NetworkView::ReceiveRPC casts parameters.userData back
    // to NetworkManager, so another pointer here would break it.
    m_Peer->RegisterRPC(name, handler, this);
}

// Sends a call that starts on this peer. A client passes it to the server, whose RelayRPC then
// spreads and buffers it; a server broadcasts it and may buffer it itself.
void NetworkManager::PerformRPC(const std::string& name, int mode, BitStream& stream, const NetworkViewID& viewID,
                                int group)
{
    const uint64_t timestamp = m_Peer->GetTime();
    if (IsClient())
    {
        if (m_UseProxy && GetSendingEnabled(m_ServerAddress, group))
        {
            FullLog(nullptr, "Performing proxied RPC '%s' to server %s", name.c_str(), m_ServerAddress.ToString().c_str());
            if (!KitRPC(name, stream, m_ProxyAddress, &timestamp, kNetRelayToServer, m_ServerAddress))
                ErrorLog(nullptr, "Couldn't send proxied RPC function '%s' to proxy server\n", name.c_str());
        }
        else if (!KitRPC(name, stream, m_ServerAddress, &timestamp))
            ErrorLog(nullptr, "Couldn't send RPC function '%s' to server\n", name.c_str());
        return;
    }
    if (!IsServer())
        return;
    BroadcastRPC(name, stream, kNetHighPriority, SystemAddress(), &timestamp, group);
    InfoLog(nullptr, "Sent RPC call '%s' to all connected clients\n", name.c_str());
    // Bit 4 asks for buffering, apart from the low two bits: mode 6 gives 6 & 4 = 4 and is
    // buffered, mode 2 gives 0 and is not.
    if (mode & 4)
        AddRPCToBuffer(name, m_PlayerID, viewID, group, stream);
}

void NetworkManager::BroadcastRPC(const std::string& name, BitStream& stream, NetPriority, const SystemAddress& excluded,
                                  const uint64_t* timestamp, int group)
{
    // A copy: a send failure's log line must not see the records change under it.
    const std::vector<PlayerRecord> players = m_Players;
    for (const PlayerRecord& record : players)
    {
        // On a relay the excluded address is the original sender; PerformRPC passes a default
        // address because it has nobody to leave out.
        if (record.address == excluded || record.disconnecting || !GetSendingEnabled(record.address, group))
            continue;
        if (record.proxied)
        {
            if (!KitRPC(name, stream, m_ProxyAddress, timestamp, kNetRelayToClient, record.address))
                ErrorLog(nullptr, "Couldn't send RPC function '%s' through proxy\n", name.c_str());
        }
        else if (!KitRPC(name, stream, record.address, timestamp))
            ErrorLog(nullptr, "Couldn't send RPC function '%s'\n", name.c_str());
    }
}

// The record need not be the final target: NetworkView::SendRPCToPlayer passes the server's record
// when a client does not know the player. A disabled group drops the call without a log line.
void NetworkManager::SendRPCToPlayer(const std::string& name, const PlayerRecord& record, BitStream& stream, int group)
{
    const uint64_t timestamp = m_Peer->GetTime();
    if (!GetSendingEnabled(record.address, group))
        return;
    bool sent;
    if (IsClient() && m_UseProxy)
    {
        FullLog(nullptr, "Client sending specific target RPC '%s' to %s", name.c_str(), record.address.ToString().c_str());
        sent = KitRPC(name, stream, m_ProxyAddress, &timestamp, kNetRelayToServer, record.address);
    }
    else if (IsServer() && record.proxied)
    {
        FullLog(nullptr, "Server sending specific target RPC '%s' to %s", name.c_str(), record.address.ToString().c_str());
        sent = KitRPC(name, stream, m_ProxyAddress, &timestamp, kNetRelayToClient, record.address);
    }
    else
        sent = KitRPC(name, stream, record.address, &timestamp);
    if (!sent)
        ErrorLog(nullptr, "Couldn't send RPC function '%s'\n", name.c_str());
}

// ReceiveRPC calls this on whichever peer it runs; a non-server stops after the log line. The
// sender's timestamp is passed on unchanged.
void NetworkManager::RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group,
                              uint64_t senderTimestamp, const SystemAddress& sender, BitStream& stream)
{
    FullLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    // Modes 1 and 2 go to the other players, without the sender, which for mode 2 already ran the
    // call in RPCCall. Mode 5 gives 5 & 3 = 1, so it is broadcast here and, through 5 & 4,
    // buffered below.
    if ((mode & 3) == 1 || (mode & 3) == 2)
        BroadcastRPC(name, stream, kNetHighPriority, sender, &senderTimestamp, group);
    // The buffer records the originating player, not the server, so that RemoveRPCs can later
    // match the call by that player's ID.
    if (mode & 4)
        AddRPCToBuffer(name, GetPlayerIDForAddress(sender), viewID, group, stream);
}

// Delivers the stream that ReceiveRPC rebuilt with its relay bit cleared, so the target runs the
// call instead of forwarding it.
void NetworkManager::RelayTargetedRPC(const std::string& name, BitStream& stream, int targetPlayerID)
{
    PlayerRecord* record = FindPlayer(targetPlayerID);
    if (record == nullptr)
    {
        ErrorLog(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(),
                 targetPlayerID);
        return;
    }
    const uint64_t timestamp = m_Peer->GetTime();
    bool sent;
    if (record->proxied)
    {
        FullLog(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                record->address.ToString().c_str());
        sent = KitRPC(name, stream, m_ProxyAddress, &timestamp, kNetRelayToClient, record->address);
    }
    else
        sent = KitRPC(name, stream, record->address, &timestamp);
    if (!sent)
        ErrorLog(nullptr, "Couldn't relay RPC call '%s'", name.c_str());
}

void NetworkManager::AddRPCToBuffer(const std::string& name, int senderPlayerID, const NetworkViewID& viewID, int group,
                                    BitStream& stream)
{
    BufferedRPC buffered;
    buffered.name = name;
    buffered.viewID = viewID;
    buffered.senderPlayerID = senderPlayerID;
    buffered.group = group;
    // Copied because the caller's stream is a local that ends with the call. The bytes include the
    // header, so ReceiveRPC decodes a replayed call like a live one.
    buffered.bits.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    buffered.bitCount = stream.GetNumberOfBytesUsed() * 8;
    m_RPCBuffer.push_back(std::move(buffered));
    InfoLog(nullptr, "Added RPC '%s' to buffer.", name.c_str());
}

// Removes buffered calls that match all three filters; an unassigned view ID and player ID -1
// match anything. A client sends the filters to the server instead.
void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        BitStream stream;
        stream.Write(static_cast<uint8_t>(kNetRemoveRPCs));
        stream.Write(static_cast<int32_t>(playerID));
        if (!viewID.Write(stream))
        {
            ErrorLog(nullptr, "Failed to send remove RPCs command to network");
            return;
        }
        stream.Write(groupMask);
        if (m_Peer->Send(stream, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress))
            InfoLog(nullptr, "Sent remove RPCs player command to server");
        else
            ErrorLog(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    const NetworkViewID unassigned;
    int removed = 0;
    for (size_t i = 0; i < m_RPCBuffer.size();)
    {
        const BufferedRPC& rpc = m_RPCBuffer[i];
        // The range is checked first because shifting by a negative count or by 32 and more is
        // undefined. With groupMask 5, group 2 gives 5 & 4 = 4 and matches, while group 1 gives 5
        // & 2 = 0 and stays.
        const bool inMask = rpc.group >= 0 && rpc.group < 32 && (groupMask & (1u << rpc.group)) != 0;
        if (inMask && (viewID == unassigned || viewID == rpc.viewID) && (playerID == -1 || playerID == rpc.senderPlayerID))
        {
            // Logged before the erase, which leaves the reference rpc invalid.
            InfoLog(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", rpc.name.c_str(),
                    rpc.viewID.ToString().c_str(), rpc.senderPlayerID, rpc.group);
            m_RPCBuffer.erase(m_RPCBuffer.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
            // The next entry has moved into slot i, so advancing would skip it.
            continue;
        }
        ++i;
    }
    InfoLog(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

// Replays calls in the order they were buffered. The entries hold no timestamp, so they carry the
// time of this replay.
void NetworkManager::SendRPCBuffer(const PlayerRecord& record)
{
    const uint64_t timestamp = m_Peer->GetTime();
    for (const BufferedRPC& rpc : m_RPCBuffer)
    {
        if (record.proxied)
        {
            if (!m_Peer->RPC(rpc.name.c_str(), rpc.bits.data(), rpc.bitCount, kNetHighPriority, kNetReliableOrdered, 0,
                             m_ProxyAddress, &timestamp, kNetRelayToClient, record.address))
                ErrorString("Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(rpc.name.c_str(), rpc.bits.data(), rpc.bitCount, kNetHighPriority, kNetReliableOrdered, 0,
                              record.address, &timestamp))
            ErrorString("Couldn't send buffered RPCs to client");
    }
}
