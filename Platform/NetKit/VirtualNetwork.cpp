/*
 * Simulates datagram traffic between peers of one process. Each open Endpoint registers its
 * address with the network, and what it sends becomes InFlight entries in m_Wire stamped with a
 * delivery time; a receiving Endpoint takes the earliest due entry for its address. Loss,
 * duplication, reordering and peer GUIDs draw from the one generator m_Random, so a changed order
 * of calls changes the run. Endpoints keep a reference to the network, which must outlive them.
 */
#include "Platform/NetKit/VirtualNetwork.h"

#include "Platform/NetKit/ReliablePeer.h"

#include <algorithm>

class VirtualNetwork::Endpoint final : public NetTransport
{
public:
    Endpoint(VirtualNetwork& network, int64_t offset, uint32_t host) : m_Network(network), m_Offset(offset), m_Host(host)
    {
    }
    ~Endpoint() override { Close(); }

    bool Open(uint16_t port) override
    {
        if (m_Open)
            return false;
        // Bind replaces port 0 with the port it chose, so m_Address gets the real one.
        if (!m_Network.Bind(this, m_Host, port))
            return false;
        m_Address = SystemAddress(m_Host, port);
        m_Open = true;
        return true;
    }
    void Close() override
    {
        if (m_Open)
            m_Network.Unbind(m_Address);
        m_Open = false;
    }
    bool IsOpen() const override { return m_Open; }
    SystemAddress GetBoundAddress() const override { return m_Open ? m_Address : SystemAddress(0, 0); }
    bool SendTo(const SystemAddress& to, const uint8_t* data, size_t length) override
    {
        if (!m_Open)
            return false;
        m_Network.Send(m_Address, to, data, length);
        // True even when the network drops the datagram: the sender learns nothing of a loss, as
        // with UDP.
        return true;
    }
    bool ReceiveFrom(SystemAddress& from, std::vector<uint8_t>& datagram) override
    {
        return m_Open && m_Network.Take(m_Address, from, datagram);
    }
    // A negative offset wraps in the cast and the addition wraps back: -500 at 1000000 gives
    // 999500.
    uint64_t GetTimeMs() const override { return m_Network.Now() + static_cast<uint64_t>(m_Offset); }
    void SleepMs(int) override {}
    bool ClockRunsByItself() const override { return false; }
    bool Resolve(const char* host, uint32_t& binaryAddress) override { return m_Network.Resolve(host, binaryAddress); }

private:
    VirtualNetwork& m_Network;
    int64_t m_Offset;
    uint32_t m_Host;
    bool m_Open = false;
    SystemAddress m_Address;
};

VirtualNetwork::VirtualNetwork(uint64_t seed) : m_Random(seed)
{
}

VirtualNetwork::~VirtualNetwork() = default;

std::unique_ptr<NetTransport> VirtualNetwork::CreateTransport(int64_t clockOffsetMs, const char* host)
{
    uint32_t binary = 0;
    IPv4FromString(host, binary);
    return std::make_unique<Endpoint>(*this, clockOffsetMs, binary);
}

std::unique_ptr<NetPeer> VirtualNetwork::CreatePeer(int64_t clockOffsetMs, const char* host)
{
    return std::make_unique<ReliablePeer>(CreateTransport(clockOffsetMs, host), m_Random());
}

std::unique_ptr<VirtualNetwork::FactoryScope> VirtualNetwork::InstallAsFactory()
{
    // SetNetPeerFactory hands back the factory it replaces, which the scope restores when
    // destroyed. The lambda captures this, so the scope must end before the network does.
    return std::make_unique<FactoryScope>(SetNetPeerFactory([this]() { return CreatePeer(); }));
}

void VirtualNetwork::CutLink(const SystemAddress& a, const SystemAddress& b, bool cut)
{
    if (cut)
    {
        // Both directions are stored, since Send looks up the ordered pair of sender and receiver.
        m_Cut.insert({a, b});
        m_Cut.insert({b, a});
    }
    else
    {
        m_Cut.erase({a, b});
        m_Cut.erase({b, a});
    }
}

void VirtualNetwork::RegisterHost(const char* name, const char* dotted)
{
    uint32_t binary;
    if (name != nullptr && IPv4FromString(dotted, binary))
        m_Hosts[name] = binary;
}

bool VirtualNetwork::Resolve(const char* host, uint32_t& binary) const
{
    if (host == nullptr)
        return false;
    if (IPv4FromString(host, binary))
        return true;
    auto found = m_Hosts.find(host);
    if (found == m_Hosts.end())
        return false;
    binary = found->second;
    return true;
}

bool VirtualNetwork::Bind(Endpoint* endpoint, uint32_t host, uint16_t& port)
{
    // The search carries on after the last port tried rather than from the lowest free one. Past
    // 65535 it continues at 1024, and 65536 tries are enough to cover that whole range before
    // giving up.
    if (port == 0)
    {
        for (int tries = 0; tries < 65536; ++tries)
        {
            const uint16_t candidate = m_NextPort;
            m_NextPort = m_NextPort == 65535 ? 1024 : static_cast<uint16_t>(m_NextPort + 1);
            if (!m_Bound.count(SystemAddress(host, candidate)))
            {
                port = candidate;
                break;
            }
        }
        if (port == 0)
            return false;
    }
    const SystemAddress address(host, port);
    if (m_Bound.count(address))
        return false;
    m_Bound[address] = endpoint;
    return true;
}

void VirtualNetwork::Unbind(const SystemAddress& address)
{
    m_Bound.erase(address);
}

bool VirtualNetwork::Chance(double probability)
{
    // A zero probability draws no number, so an effect that is switched off leaves the random
    // sequence of the others unchanged.
    if (probability <= 0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_Random) < probability;
}

void VirtualNetwork::Inject(const SystemAddress& from, const SystemAddress& to, const uint8_t* data, size_t length)
{
    // Due at once, and skips the tap, the loss and the sent count.
    m_Wire.push_back(InFlight{m_Now, m_Order++, from, to, std::vector<uint8_t>(data, data + length)});
}

void VirtualNetwork::Send(const SystemAddress& from, const SystemAddress& to, const uint8_t* data, size_t length)
{
    ++m_Sent;
    if (m_Tap)
        m_Tap(from, to, data, length);
    if (m_Cut.count({from, to}) || Chance(m_Loss))
    {
        ++m_Dropped;
        return;
    }
    const int copies = Chance(m_Duplication) ? 2 : 1;
    for (int i = 0; i < copies; ++i)
    {
        // Each copy gets its own delay. With latency 50 and an extra of 20, a held-back copy is
        // due 51 to 70 ms after sending.
        uint64_t at = m_Now + m_Latency;
        if (m_ReorderExtra > 0 && Chance(m_Reorder))
            at += 1 + m_Random() % m_ReorderExtra;
        m_Wire.push_back(InFlight{at, m_Order++, from, to, std::vector<uint8_t>(data, data + length)});
    }
}

bool VirtualNetwork::Take(const SystemAddress& at, SystemAddress& from, std::vector<uint8_t>& data)
{
    auto best = m_Wire.end();
    for (auto it = m_Wire.begin(); it != m_Wire.end(); ++it)
    {
        if (it->to != at || it->deliverAt > m_Now)
            continue;
        // m_Wire isn't sorted by time, so the whole of it is searched. Equal delivery times fall
        // back to the sending order, which keeps datagrams in sequence while the latency is
        // constant.
        if (best == m_Wire.end() || it->deliverAt < best->deliverAt ||
            (it->deliverAt == best->deliverAt && it->order < best->order))
            best = it;
    }
    if (best == m_Wire.end())
        return false;
    from = best->from;
    data = std::move(best->data);
    m_Wire.erase(best);
    return true;
}
