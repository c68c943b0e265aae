#pragma once

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class NetPeer;

// What an RPC handler is given: the parameter bits, the sender and its time stamp (already in the
// receiver's clock when the call arrived directly), and the function's name.
struct NetRPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    uint64_t remoteTimestamp = 0;
    bool hasTimestamp = false;
    const char* functionName = "";
    NetPeer* peer = nullptr;
    void* userData = nullptr;
};
using NetRPCHandler = void (*)(const NetRPCParameters& parameters);

// A plug-in sees every packet before the peer's owner does and runs on every Receive.
class NetPlugin
{
public:
    virtual ~NetPlugin() = default;
    virtual void OnAttach(NetPeer&) {}
    virtual void OnDetach(NetPeer&) {}
    virtual void Update(NetPeer&) {}
    // True when the plug-in consumed the packet (it is then released without reaching the owner).
    virtual bool OnReceive(NetPeer&, NetPacket&) { return false; }
};

struct NetPeerStatistics
{
    uint64_t datagramsSent = 0;
    uint64_t datagramsReceived = 0;
    uint64_t resends = 0;
    // Datagrams that were short, malformed or came from no connection that could send them.
    uint64_t malformedDropped = 0;
    // Fragments with impossible indices or totals, or past the reassembly caps.
    uint64_t fragmentsDropped = 0;
};

// One peer of the networking kit. A peer runs no threads: it does its work inside its calls, and
// Receive pumps the socket and the retransmission timers. Creating a peer opens nothing.
class NetPeer
{
public:
    static constexpr unsigned kDefaultConnectAttempts = 12;
    static constexpr unsigned kDefaultConnectIntervalMs = 500;

    virtual ~NetPeer() = default;

    // One socket on the local port (0: any). False when the port cannot be bound or the peer runs.
    virtual bool Startup(unsigned maxConnections, int sleepMs, uint16_t localPort) = 0;
    // Sends the disconnection notices within the wait (none for 0) and leaves the peer inactive.
    virtual void Shutdown(unsigned waitMs, uint8_t channel = 0, NetPriority priority = kNetLowPriority) = 0;
    virtual bool IsActive() const = 0;

    virtual unsigned NumberOfConnections() const = 0;
    virtual unsigned GetMaximumNumberOfPeers() const = 0;
    virtual void SetMaximumIncomingConnections(unsigned count) = 0;
    virtual unsigned GetMaximumIncomingConnections() const = 0;

    // False when refused at once (inactive peer, unresolvable host, no free slot, already connected
    // to or connecting to that address); the outcome arrives as an event.
    virtual bool Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                         unsigned attempts = kDefaultConnectAttempts,
                         unsigned intervalMs = kDefaultConnectIntervalMs) = 0;
    virtual void CloseConnection(const SystemAddress& address, bool notify, uint8_t channel = 0) = 0;
    // Live connections only (not attempts, not connections being closed).
    virtual bool IsConnected(const SystemAddress& address) const = 0;
    // Every live connection's address, in connection order.
    virtual std::vector<SystemAddress> GetConnectionList() const = 0;

    virtual void SetIncomingPassword(const char* password, int length) = 0;
    virtual std::string GetIncomingPassword() const = 0;
    virtual void InitializeSecurity() = 0;
    virtual void DisableSecurity() = 0;
    virtual bool IsSecurityOn() const = 0;
    virtual void AddToBanList(const char* ip) = 0;
    virtual void RemoveFromBanList(const char* ip) = 0;
    virtual bool IsBanned(const char* ip) const = 0;

    // An unconnected ping; the answer comes as a pong event from that address.
    virtual bool Ping(const char* host, uint16_t port) = 0;
    // Round trip in ms of the last connected ping; -1 without a connection.
    virtual int GetLastPing(const SystemAddress& address) const = 0;
    virtual void SetOccasionalPing(bool on) = 0;
    // Silence after which a connection counts as lost.
    virtual void SetTimeoutTime(unsigned milliseconds) = 0;

    // False when not queued (inactive, no such connection, nothing to send).
    virtual bool Send(const uint8_t* data, uint32_t length, NetPriority priority, NetReliability reliability,
                      uint8_t channel, const SystemAddress& to) = 0;
    bool Send(const BitStream& stream, NetPriority priority, NetReliability reliability, uint8_t channel,
              const SystemAddress& to)
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, to);
    }
    // Reliable messages to the address not yet acknowledged.
    virtual unsigned GetUnacknowledgedCount(const SystemAddress& address) const = 0;

    virtual void RegisterRPC(const char* name, NetRPCHandler handler, void* userData = nullptr) = 0;
    virtual void UnregisterRPC(const char* name) = 0;
    // Sends bitCount bits as a call of the named function. With a relay number (133 or 134) the
    // packet starts with that number, followed for 134 by the relay address, then the call.
    virtual bool RPC(const char* name, const uint8_t* bits, uint32_t bitCount, NetPriority priority,
                     NetReliability reliability, uint8_t channel, const SystemAddress& to, const uint64_t* timestamp,
                     uint8_t relayNumber = 0, const SystemAddress& relayAddress = SystemAddress()) = 0;
    // Runs the handler of an RPC packet (from its time stamp mark or number on); the error text, or
    // empty on success.
    virtual std::string ProcessRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender) = 0;

    // The next packet (RPC packets unprocessed), or null. Release it with DeallocatePacket.
    virtual NetPacket* Receive() = 0;
    virtual void DeallocatePacket(NetPacket* packet) = 0;

    virtual SystemAddress GetInternalID() const = 0;
    // This peer's address as the target sees it (the internal one when unknown).
    virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
    virtual NetGUID GetMyGUID() const = 0;
    virtual NetGUID GetGuidFromSystemAddress(const SystemAddress& address) const = 0;

    virtual uint64_t GetTime() const = 0;
    virtual void Sleep(int milliseconds) = 0;
    virtual bool Resolve(const char* host, uint32_t& binaryAddress) = 0;

    virtual void AttachPlugin(NetPlugin* plugin) = 0;
    virtual void DetachPlugin(NetPlugin* plugin) = 0;

    virtual NetPeerStatistics GetStatistics() const = 0;
};

// The kit's peer factory. It makes peers over UDP unless a test installed its own.
using NetPeerFactory = std::function<std::unique_ptr<NetPeer>()>;
std::unique_ptr<NetPeer> CreateNetPeer();
// Returns the factory it replaces; an empty one restores the UDP factory.
NetPeerFactory SetNetPeerFactory(NetPeerFactory factory);
