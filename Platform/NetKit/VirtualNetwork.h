#pragma once

#include "Platform/NetKit/NetPeer.h"
#include "Platform/NetKit/NetTransport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

// An in-memory network for tests: datagrams between transports of one process, on a shared clock
// that moves only when the test advances it. Latency, loss, duplication and reordering are seeded,
// so a run repeats exactly; each transport may see the clock shifted, as another machine would.
class VirtualNetwork
{
public:
    explicit VirtualNetwork(uint64_t seed = 1);
    ~VirtualNetwork();
    VirtualNetwork(const VirtualNetwork&) = delete;
    VirtualNetwork& operator=(const VirtualNetwork&) = delete;

    // A transport on this network at the host address (dotted text), its clock shifted by the offset.
    std::unique_ptr<NetTransport> CreateTransport(int64_t clockOffsetMs = 0, const char* host = "127.0.0.1");
    // A kit peer over such a transport, with a GUID drawn from the network's seed.
    std::unique_ptr<NetPeer> CreatePeer(int64_t clockOffsetMs = 0, const char* host = "127.0.0.1");
    // Makes CreateNetPeer build peers on this network until the returned value is destroyed.
    class FactoryScope
    {
    public:
        explicit FactoryScope(NetPeerFactory previous) : m_Previous(std::move(previous)) {}
        ~FactoryScope() { SetNetPeerFactory(std::move(m_Previous)); }
        FactoryScope(const FactoryScope&) = delete;
        FactoryScope& operator=(const FactoryScope&) = delete;

    private:
        NetPeerFactory m_Previous;
    };
    std::unique_ptr<FactoryScope> InstallAsFactory();

    uint64_t Now() const { return m_Now; }
    void AdvanceTime(uint64_t milliseconds) { m_Now += milliseconds; }

    void SetLatency(unsigned milliseconds) { m_Latency = milliseconds; }
    void SetLoss(double probability) { m_Loss = probability; }
    void SetDuplication(double probability) { m_Duplication = probability; }
    // With the probability a datagram is held back by up to maxExtraMs more.
    void SetReordering(double probability, unsigned maxExtraMs)
    {
        m_Reorder = probability;
        m_ReorderExtra = maxExtraMs;
    }
    // Drops everything between the two addresses while cut.
    void CutLink(const SystemAddress& a, const SystemAddress& b, bool cut);
    // Names the resolver answers besides dotted text.
    void RegisterHost(const char* name, const char* dotted);

    // Puts a datagram on the wire as if the address had sent it.
    void Inject(const SystemAddress& from, const SystemAddress& to, const uint8_t* data, size_t length);

    // Sees every datagram a transport sends (before loss), e.g. to keep them as fuzz seeds.
    using Tap = std::function<void(const SystemAddress& from, const SystemAddress& to, const uint8_t* data, size_t length)>;
    void SetTap(Tap tap) { m_Tap = std::move(tap); }

    uint64_t DatagramsSent() const { return m_Sent; }
    uint64_t DatagramsDropped() const { return m_Dropped; }

    class Endpoint;

private:
    friend class Endpoint;
    struct InFlight
    {
        uint64_t deliverAt;
        uint64_t order;
        SystemAddress from;
        SystemAddress to;
        std::vector<uint8_t> data;
    };
    bool Bind(Endpoint* endpoint, uint32_t host, uint16_t& port);
    void Unbind(const SystemAddress& address);
    void Send(const SystemAddress& from, const SystemAddress& to, const uint8_t* data, size_t length);
    bool Take(const SystemAddress& at, SystemAddress& from, std::vector<uint8_t>& data);
    bool Resolve(const char* host, uint32_t& binary) const;
    bool Chance(double probability);

    uint64_t m_Now = 1000000;
    std::mt19937_64 m_Random;
    unsigned m_Latency = 0;
    double m_Loss = 0;
    double m_Duplication = 0;
    double m_Reorder = 0;
    unsigned m_ReorderExtra = 0;
    uint16_t m_NextPort = 40000;
    uint64_t m_Order = 0;
    uint64_t m_Sent = 0;
    uint64_t m_Dropped = 0;
    std::map<SystemAddress, Endpoint*> m_Bound;
    std::vector<InFlight> m_Wire;
    std::set<std::pair<SystemAddress, SystemAddress>> m_Cut;
    std::map<std::string, uint32_t> m_Hosts;
    Tap m_Tap;
};
