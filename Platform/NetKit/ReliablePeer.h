#pragma once

#include "Platform/NetKit/NetPeer.h"
#include "Platform/NetKit/NetTransport.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The kit's peer: connections, reliability, ordering, fragmentation and RPCs over any datagram
// transport (a UDP socket, or the virtual network of the tests).
class ReliablePeer final : public NetPeer
{
public:
    static constexpr uint8_t kProtocolVersion = 2;
    static constexpr size_t kNonceBytes = 32;
    static constexpr size_t kDigestBytes = 32;
    static constexpr unsigned kChannelCount = 32;
    // Largest datagram the peer sends; a longer message goes out in fragments.
    static constexpr size_t kMaxDatagram = 1200;
    // Cap on one reassembled message, and on the messages a connection may reassemble at once.
    static constexpr size_t kMaxMessageBytes = 32u << 20;
    static constexpr unsigned kMaxReassemblies = 64;
    // What one connection may hold in fragments, in messages waiting for their turn and in the
    // reliable numbers seen above its first gap, counted at their heap cost (payload and
    // bookkeeping): one whole message of the cap and its fragments fit. A connection past it is
    // dropped with the disconnection notice.
    static constexpr size_t kMaxHeldCost = 48u << 20;
    static constexpr unsigned kDefaultTimeoutMs = 10000;

    ReliablePeer(std::unique_ptr<NetTransport> transport, uint64_t guid);
    ~ReliablePeer() override;

    bool Startup(unsigned maxConnections, int sleepMs, uint16_t localPort) override;
    void Shutdown(unsigned waitMs, uint8_t channel, NetPriority priority) override;
    bool IsActive() const override { return m_Active; }

    unsigned NumberOfConnections() const override;
    unsigned GetMaximumNumberOfPeers() const override { return m_MaxConnections; }
    void SetMaximumIncomingConnections(unsigned count) override { m_MaxIncoming = count; }
    unsigned GetMaximumIncomingConnections() const override { return m_MaxIncoming; }

    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned attempts,
                 unsigned intervalMs) override;
    void CloseConnection(const SystemAddress& address, bool notify, uint8_t channel) override;
    bool IsConnected(const SystemAddress& address) const override;
    std::vector<SystemAddress> GetConnectionList() const override;

    void SetIncomingPassword(const char* password, int length) override;
    std::string GetIncomingPassword() const override { return m_IncomingPassword; }
    void InitializeSecurity() override { m_Security = true; }
    void DisableSecurity() override { m_Security = false; }
    bool IsSecurityOn() const override { return m_Security; }
    void AddToBanList(const char* ip) override;
    void RemoveFromBanList(const char* ip) override;
    bool IsBanned(const char* ip) const override;

    bool Ping(const char* host, uint16_t port) override;
    int GetLastPing(const SystemAddress& address) const override;
    void SetOccasionalPing(bool on) override { m_OccasionalPing = on; }
    void SetTimeoutTime(unsigned milliseconds) override { m_TimeoutMs = milliseconds; }

    using NetPeer::Send;
    bool Send(const uint8_t* data, uint32_t length, NetPriority priority, NetReliability reliability,
              uint8_t channel, const SystemAddress& to) override;
    unsigned GetUnacknowledgedCount(const SystemAddress& address) const override;

    void RegisterRPC(const char* name, NetRPCHandler handler, void* userData) override;
    void UnregisterRPC(const char* name) override;
    bool RPC(const char* name, const uint8_t* bits, uint32_t bitCount, NetPriority priority,
             NetReliability reliability, uint8_t channel, const SystemAddress& to, const uint64_t* timestamp,
             uint8_t relayNumber, const SystemAddress& relayAddress) override;
    std::string ProcessRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender) override;

    NetPacket* Receive() override;
    void DeallocatePacket(NetPacket* packet) override;

    SystemAddress GetInternalID() const override;
    SystemAddress GetExternalID(const SystemAddress& target) const override;
    NetGUID GetMyGUID() const override { return NetGUID(m_GUID); }
    NetGUID GetGuidFromSystemAddress(const SystemAddress& address) const override;

    uint64_t GetTime() const override { return m_Transport->GetTimeMs(); }
    void Sleep(int milliseconds) override { m_Transport->SleepMs(milliseconds); }
    bool Resolve(const char* host, uint32_t& binaryAddress) override { return m_Transport->Resolve(host, binaryAddress); }

    void AttachPlugin(NetPlugin* plugin) override;
    void DetachPlugin(NetPlugin* plugin) override;

    NetPeerStatistics GetStatistics() const override { return m_Statistics; }

    // Handles one datagram as if it had arrived from the address (the fuzz target's entry).
    void HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t length);
    // The heap cost a connection holds against kMaxHeldCost; 0 without the connection.
    size_t GetHeldCost(const SystemAddress& address) const;

private:
    struct Outgoing
    {
        std::vector<uint8_t> datagram;
        uint64_t lastSent = 0;
        unsigned sends = 0;
    };
    struct Reassembly
    {
        uint8_t kind = 0;
        uint8_t channel = 0;
        uint32_t orderIndex = 0;
        uint32_t count = 0;
        size_t bytes = 0;
        size_t cost = 0; // its share of the connection's held cost
        std::map<uint32_t, std::vector<uint8_t>> pieces;
    };
    struct Connection
    {
        SystemAddress address;
        uint64_t guid = 0;
        bool incoming = false;
        bool closing = false;
        bool noticeAcknowledged = false;
        uint64_t closingSince = 0;
        uint64_t lastNoticeSent = 0;
        uint64_t lastReceive = 0;
        uint64_t lastSend = 0;
        uint64_t lastPingSent = 0;
        int lastPing = -1;
        int64_t clockDelta = 0; // local time = remote time + delta
        SystemAddress seenAs;
        uint32_t nextReliable = 0;
        uint32_t nextUnreliable = 0;
        uint32_t nextSplit = 0;
        std::map<uint32_t, Outgoing> unacked;
        std::vector<uint32_t> pendingAcks;
        uint64_t firstPendingAck = 0;
        size_t inFlight = 0; // unacknowledged datagrams sent at least once
        uint64_t lastResendScan = 0;
        uint32_t reliableBase = 0;
        std::set<uint32_t> reliableAbove;
        bool anyUnreliable = false;
        uint32_t unreliableHighest = 0;
        uint64_t unreliableMask = 0;
        uint32_t orderWrite[kChannelCount] = {};
        uint32_t orderRead[kChannelCount] = {};
        uint32_t sequenceWrite[kChannelCount] = {};
        uint32_t sequenceRead[kChannelCount] = {};
        bool sequenceAny[kChannelCount] = {};
        std::map<uint32_t, std::vector<uint8_t>> held[kChannelCount];
        std::map<uint32_t, Reassembly> reassembly;
        // Heap cost of held, reassembly and reliableAbove; past kMaxHeldCost the connection is
        // marked and dropped once its datagram is handled.
        size_t heldCost = 0;
        bool overBound = false;
    };
    struct Attempt
    {
        SystemAddress address;
        std::string password;
        unsigned attemptsLeft = 0;
        unsigned intervalMs = 0;
        uint64_t nextSend = 0;
        // Clock estimate from the challenge's round trip, used once the connection is accepted.
        bool timed = false;
        int lastPing = -1;
        int64_t clockDelta = 0;
    };
    struct Challenge
    {
        SystemAddress address;
        uint64_t created = 0;
        int64_t clockDelta = 0; // from the hello's time
        uint8_t nonce[kNonceBytes] = {};
    };
    struct Handler
    {
        NetRPCHandler function = nullptr;
        void* userData = nullptr;
    };

    Connection* FindConnection(const SystemAddress& address);
    const Connection* FindConnection(const SystemAddress& address) const;
    void RemoveConnection(const SystemAddress& address);
    void PushEvent(uint8_t id, const SystemAddress& from, uint64_t guid, const uint8_t* extra = nullptr,
                   size_t extraLength = 0);
    void PushMessage(Connection& connection, std::vector<uint8_t> message);
    void Pump();
    void Update();
    void SendRaw(const SystemAddress& to, const uint8_t* data, size_t length);
    void SendHello(const Attempt& attempt);
    void SendAnswer(const Attempt& attempt, uint64_t serverGuid, const uint8_t* nonce);
    void SendConnected(Connection& connection, const uint8_t* data, size_t length);
    bool QueueMessage(Connection& connection, const uint8_t* data, size_t length, NetReliability reliability,
                      uint8_t channel);
    void FlushAcks(Connection& connection);
    void HandleUnconnected(const SystemAddress& from, const uint8_t* data, size_t length);
    void HandleHello(const SystemAddress& from, const uint8_t* data, size_t length);
    void HandleConnected(Connection& connection, const uint8_t* data, size_t length);
    void HandleData(Connection& connection, const uint8_t* data, size_t length);
    void Deliver(Connection& connection, uint8_t kind, uint8_t channel, uint32_t orderIndex,
                 std::vector<uint8_t> message);
    bool Hold(Connection& connection, size_t cost);
    void DropOverBound(Connection& connection);
    void Refuse(const SystemAddress& to, uint8_t reason);
    unsigned CountIncoming() const;

    std::unique_ptr<NetTransport> m_Transport;
    uint64_t m_GUID;
    bool m_Active = false;
    unsigned m_MaxConnections = 0;
    unsigned m_MaxIncoming = 0;
    unsigned m_TimeoutMs = kDefaultTimeoutMs;
    bool m_OccasionalPing = false;
    bool m_Security = false;
    std::string m_IncomingPassword;
    std::set<uint32_t> m_Banned;
    std::vector<std::unique_ptr<Connection>> m_Connections;
    std::vector<Attempt> m_Attempts;
    std::vector<Challenge> m_Challenges;
    std::deque<NetPacket*> m_Incoming;
    std::map<std::string, Handler> m_Handlers;
    std::vector<NetPlugin*> m_Plugins;
    std::vector<uint8_t> m_Scratch;
    NetPeerStatistics m_Statistics;
};
