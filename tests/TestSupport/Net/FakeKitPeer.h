/*
 * Stands in for a network peer in tests by logging requests and answering from fields the test
 * sets. Startup turns the peer active, and until then Connect, Send, RPC and Ping answer false,
 * though they still log their arguments. Nothing sent comes back: incoming traffic is what the
 * test puts in with QueuePacket, which Receive hands out and DeallocatePacket takes back.
 * Connections are scripted too, since the connected map is filled by the test and this class just
 * removes entries from it.
 */
#pragma once

#include "Platform/NetKit/NetPeer.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A kit peer that talks to nobody: tests script the packets it hands out and read back every
// send, RPC and connect it was asked for, with their arguments.
class FakeKitPeer final : public NetPeer
{
public:
    struct SendRecord
    {
        std::vector<uint8_t> data;
        NetPriority priority;
        NetReliability reliability;
        uint8_t channel;
        SystemAddress to;
    };
    struct RPCRecord
    {
        std::string name;
        std::vector<uint8_t> bits;
        uint32_t bitCount;
        NetPriority priority;
        NetReliability reliability;
        uint8_t channel;
        SystemAddress to;
        // Tells a call without a timestamp from one whose timestamp is 0, as both leave 0 in the
        // next field.
        bool hasTimestamp;
        uint64_t timestamp;
        uint8_t relayNumber;
        SystemAddress relayAddress;
    };
    struct ConnectRecord
    {
        std::string host;
        uint16_t port;
        std::string password;
        unsigned attempts;
        unsigned intervalMs;
    };

    // Answers the calls give: set them to script refusals.
    bool startupResult = true;
    bool connectResult = true;
    bool sendResult = true;
    bool rpcResult = true;
    // Stands still until the test changes it; Sleep does not move it on.
    uint64_t time = 1000;
    SystemAddress internalID = SystemAddress::Make("127.0.0.1", 25000);
    NetGUID guid = NetGUID(42);
    // Names Resolve knows, with the binary address it gives for each; they are looked up before
    // the text is parsed as an IPv4 address.
    std::map<std::string, uint32_t> hosts;
    // Addresses IsConnected answers true for, with their last ping.
    std::map<SystemAddress, int> connected;

    // The logs below grow in call order and are not cleared by Shutdown, so a test that restarts
    // the peer sees both runs.
    std::vector<SendRecord> sends;
    std::vector<RPCRecord> rpcs;
    std::vector<ConnectRecord> connects;
    std::vector<std::pair<SystemAddress, bool>> closes;
    std::vector<std::pair<std::string, uint16_t>> pings;
    std::vector<unsigned> shutdowns;
    std::vector<unsigned> startups; // max connections of each start
    int sleeps = 0;

    // Queues a packet that Receive hands out next.
    void QueuePacket(const std::vector<uint8_t>& data, const SystemAddress& from, NetGUID sender = NetGUID(7))
    {
        auto packet = std::make_unique<NetPacket>();
        packet->storage = data;
        // Must follow the copy into storage, as it points into that buffer. Moving the unique_ptr
        // into the queue leaves the packet where it is, so the pointer stays good.
        packet->data = packet->storage.data();
        packet->length = static_cast<uint32_t>(data.size());
        // Whole bytes: 3 bytes of data give 24 bits.
        packet->bitSize = packet->length * 8;
        packet->systemAddress = from;
        packet->guid = sender;
        m_Queue.push_back(std::move(packet));
    }
    // Packets received and not yet deallocated; those still queued do not count. A test can expect
    // 0 here to show that its code gave each one back.
    size_t OutstandingPackets() const { return m_Out.size(); }

    bool Startup(unsigned maxConnections, int, uint16_t localPort) override
    {
        // Logged before the refusal check, so a refused start shows up as well, while the active
        // flag and the maximum keep their earlier values.
        startups.push_back(maxConnections);
        if (!startupResult)
            return false;
        m_Active = true;
        m_Max = maxConnections;
        // Port 0 leaves the scripted internalID port, 25000 by default; another value, say 26000,
        // replaces it for GetInternalID and GetExternalID.
        if (localPort != 0)
            internalID.port = localPort;
        return true;
    }
    void Shutdown(unsigned waitMs, uint8_t, NetPriority) override
    {
        shutdowns.push_back(waitMs);
        m_Active = false;
        // The connections go, but queued packets, RPC handlers, the password, bans and plug-ins
        // outlast a shutdown.
        connected.clear();
    }
    bool IsActive() const override { return m_Active; }
    unsigned NumberOfConnections() const override { return static_cast<unsigned>(connected.size()); }
    unsigned GetMaximumNumberOfPeers() const override { return m_Max; }
    void SetMaximumIncomingConnections(unsigned count) override { m_MaxIncoming = count; }
    unsigned GetMaximumIncomingConnections() const override { return m_MaxIncoming; }
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned attempts,
                 unsigned intervalMs) override
    {
        // The password is taken by its length, so zero bytes inside it survive; a null pointer or
        // a length of 0 or less is logged as an empty string.
        connects.push_back({host ? host : "", port,
                            password && passwordLength > 0 ? std::string(password, static_cast<size_t>(passwordLength))
                                                           : std::string(),
                            attempts, intervalMs});
        // True means the request was accepted, not that a connection exists: the test adds the
        // address to connected when it wants IsConnected to agree.
        return m_Active && connectResult;
    }
    void CloseConnection(const SystemAddress& address, bool notify, uint8_t) override
    {
        // Logged even for an address that is not connected, where the erase does nothing.
        closes.push_back({address, notify});
        connected.erase(address);
    }
    bool IsConnected(const SystemAddress& address) const override { return connected.count(address) != 0; }
    std::vector<SystemAddress> GetConnectionList() const override
    {
        // Comes in the map's address order, not the order in which the test added the connections.
        std::vector<SystemAddress> list;
        for (const auto& [address, ping] : connected)
            list.push_back(address);
        return list;
    }
    void SetIncomingPassword(const char* password, int length) override
    {
        m_Password = password && length > 0 ? std::string(password, static_cast<size_t>(length)) : std::string();
    }
    std::string GetIncomingPassword() const override { return m_Password; }
    void InitializeSecurity() override { m_Security = true; }
    void DisableSecurity() override { m_Security = false; }
    bool IsSecurityOn() const override { return m_Security; }
    void AddToBanList(const char* ip) override { m_Banned.insert(ip); }
    void RemoveFromBanList(const char* ip) override { m_Banned.erase(ip); }
    bool IsBanned(const char* ip) const override { return m_Banned.count(ip) != 0; }
    bool Ping(const char* host, uint16_t port) override
    {
        pings.push_back({host ? host : "", port});
        return m_Active;
    }
    int GetLastPing(const SystemAddress& address) const override
    {
        auto found = connected.find(address);
        // -1 stands for an address that is not in connected.
        return found == connected.end() ? -1 : found->second;
    }
    void SetOccasionalPing(bool on) override { occasionalPing = on; }
    // The overrides below bring one Send into this class, which would hide the base's other
    // overloads from callers without the using line.
    void SetTimeoutTime(unsigned) override {}
    using NetPeer::Send;
    bool Send(const uint8_t* data, uint32_t length, NetPriority priority, NetReliability reliability,
              uint8_t channel, const SystemAddress& to) override
    {
        // Copies the bytes, so the caller may reuse its buffer at once.
        sends.push_back({std::vector<uint8_t>(data, data + length), priority, reliability, channel, to});
        return m_Active && sendResult;
    }
    unsigned GetUnacknowledgedCount(const SystemAddress&) const override { return 0; }
    void RegisterRPC(const char* name, NetRPCHandler handler, void* userData) override
    {
        // Registering a name again replaces its earlier handler and user data.
        m_Handlers[name] = {handler, userData};
    }
    void UnregisterRPC(const char* name) override { m_Handlers.erase(name); }
    bool IsRPCRegistered(const std::string& name) const { return m_Handlers.count(name) != 0; }
    bool RPC(const char* name, const uint8_t* bits, uint32_t bitCount, NetPriority priority,
             NetReliability reliability, uint8_t channel, const SystemAddress& to, const uint64_t* timestamp,
             uint8_t relayNumber, const SystemAddress& relayAddress) override
    {
        // Rounds the bits up to whole bytes: 8 bits copy 1 byte, 9 bits copy 2. The exact bitCount
        // is kept beside them, as the last byte may be partly used.
        rpcs.push_back({name, std::vector<uint8_t>(bits, bits + (bitCount + 7) / 8), bitCount, priority, reliability,
                        channel, to, timestamp != nullptr, timestamp ? *timestamp : 0, relayNumber, relayAddress});
        return m_Active && rpcResult;
    }
    // Calls the registered handler with the bits as given; the layout is the real kit's business.
    std::string ProcessRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender) override
    {
        processed.push_back({std::vector<uint8_t>(data, data + length), sender});
        return processResult;
    }
    std::vector<std::pair<std::vector<uint8_t>, SystemAddress>> processed;
    std::string processResult;

    NetPacket* Receive() override
    {
        if (m_Queue.empty())
            return nullptr;
        // Ownership passes from the queue to m_Out, and the caller must return the packet through
        // DeallocatePacket. Receive does not look at the active flag, so packets can be read
        // before Startup or after Shutdown.
        NetPacket* packet = m_Queue.front().release();
        m_Queue.pop_front();
        m_Out.insert(packet);
        return packet;
    }
    void DeallocatePacket(NetPacket* packet) override
    {
        m_Out.erase(packet);
        delete packet;
    }
    SystemAddress GetInternalID() const override { return internalID; }
    SystemAddress GetExternalID(const SystemAddress&) const override { return internalID; }
    NetGUID GetMyGUID() const override { return guid; }
    NetGUID GetGuidFromSystemAddress(const SystemAddress& address) const override
    {
        // The same value as QueuePacket's default sender, so a connected address and a packet
        // queued without a GUID agree.
        return connected.count(address) ? NetGUID(7) : NetGUID::Unassigned();
    }
    uint64_t GetTime() const override { return time; }
    void Sleep(int) override { ++sleeps; }
    bool Resolve(const char* host, uint32_t& binaryAddress) override
    {
        if (host == nullptr)
            return false;
        auto found = hosts.find(host);
        if (found != hosts.end())
        {
            binaryAddress = found->second;
            return true;
        }
        // No name lookup on the network: a host missing from the table must parse as an IPv4
        // address.
        return IPv4FromString(host, binaryAddress);
    }
    // As a real peer: the plug-in hears of it (and can send through this peer from then on).
    void AttachPlugin(NetPlugin* plugin) override
    {
        // Listed before OnAttach runs, so the plug-in is already in plugins if it looks. The peer
        // does not own it.
        plugins.push_back(plugin);
        plugin->OnAttach(*this);
    }
    void DetachPlugin(NetPlugin* plugin) override
    {
        // Removes each entry of the plug-in, even if it was attached twice, and then calls
        // OnDetach once.
        std::erase(plugins, plugin);
        plugin->OnDetach(*this);
    }
    NetPeerStatistics GetStatistics() const override { return {}; }

    bool occasionalPing = false;
    std::vector<NetPlugin*> plugins;

    ~FakeKitPeer() override
    {
        // Frees what was received and never returned; packets still queued go with their
        // unique_ptrs.
        for (NetPacket* packet : m_Out)
            delete packet;
    }

private:
    struct Handler
    {
        NetRPCHandler function;
        void* userData;
    };
    bool m_Active = false;
    unsigned m_Max = 0;
    unsigned m_MaxIncoming = 0;
    bool m_Security = false;
    std::string m_Password;
    std::set<std::string> m_Banned;
    std::map<std::string, Handler> m_Handlers;
    std::deque<std::unique_ptr<NetPacket>> m_Queue;
    // Raw pointers owned here from Receive until DeallocatePacket or the destructor deletes them.
    std::set<NetPacket*> m_Out;
};
