// The network manager's packet dispatch on outside bytes: a server and a connecting client, each
// on a recording peer with one connected system, get the input as one packet from that system,
// with and without a time stamp, behind each engine message number and as the inner packet of a
// relayed message from the proxy. Whatever the bytes: no crash, no read past the packet, no second
// record for a connected address, peer types changed only by the handshake's rules.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"
#include "tests/TestSupport/TestObjects.h"

#include <set>
#include <vector>

namespace
{
void IgnoreMessage(const MessageIdentifier&, int, bool)
{
}

std::vector<std::vector<uint8_t>> Variants(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> variants;
    variants.emplace_back(data, data + size);
    std::vector<uint8_t> stamped = {27, 0, 0, 0, 0, 0, 0, 0, 9};
    stamped.insert(stamped.end(), data, data + size);
    variants.push_back(stamped);
    for (int number = 127; number <= 136; ++number)
    {
        std::vector<uint8_t> packet = {static_cast<uint8_t>(number)};
        packet.insert(packet.end(), data, data + size);
        variants.push_back(packet);
    }
    return variants;
}

void CheckRecords(NetworkManager& manager)
{
    std::set<SystemAddress> seen;
    for (const PlayerRecord& record : manager.GetPlayerRecords())
        TOVAK_FUZZ_CHECK(seen.insert(record.address).second);
}

struct DrivenManager
{
    NetworkManager* manager;
    FakeKitPeer* peer;

    DrivenManager()
    {
        manager = NewTestObject<NetworkManager>();
        auto fake = std::make_unique<FakeKitPeer>();
        peer = fake.get();
        manager->SetPeer(std::move(fake));
        SetManagerInContext(kNetworkManager, manager);
    }
    ~DrivenManager()
    {
        DestroySingleObject(manager);
        SetManagerInContext(kNetworkManager, nullptr);
    }
    void Feed(const std::vector<uint8_t>& packet, const SystemAddress& from)
    {
        peer->QueuePacket(packet, from);
        manager->NetworkUpdate();
        TOVAK_FUZZ_CHECK(peer->OutstandingPackets() == 0);
    }
};
} // namespace

TOVAK_FUZZ_TARGET(network_messages)
{
    static const bool ready = (TovakFuzz::QuietEngineOutput(), EnsureObjectModelInitialized(),
                               SetNetworkMessageSink(&IgnoreMessage), true);
    (void)ready;
    const SystemAddress client = SystemAddress::Make("127.0.0.1", 40001);
    const SystemAddress server = SystemAddress::Make("127.0.0.1", 25000);
    const SystemAddress proxy = SystemAddress::Make("127.0.0.9", 10746);
    const std::vector<std::vector<uint8_t>> variants = Variants(data, size);
    {
        DrivenManager driven;
        NetworkManager& manager = *driven.manager;
        manager.SetUseProxy(true);
        manager.SetProxyAddress(proxy);
        TOVAK_FUZZ_CHECK(manager.InitializeServer(4, 25000, false) == 0);
        driven.Feed({kNetClientInit, 0, 0, 0, 1}, client);
        for (const auto& packet : variants)
        {
            driven.Feed(packet, client);
            TOVAK_FUZZ_CHECK(manager.IsServer());
            CheckRecords(manager);
            std::vector<uint8_t> relayed = {kNetFromProxyClient, 0x80, 0xFF, 0xFF, 0xFE, 0x9C, 0x42};
            relayed.insert(relayed.end(), packet.begin(), packet.end());
            driven.Feed(relayed, proxy);
            TOVAK_FUZZ_CHECK(manager.IsServer());
            CheckRecords(manager);
        }
    }
    {
        DrivenManager driven;
        NetworkManager& manager = *driven.manager;
        manager.Connect("127.0.0.1", 25000, 0, "");
        driven.Feed({kNetConnectionRequestAccepted}, server);
        for (const auto& packet : variants)
        {
            driven.Feed(packet, server);
            TOVAK_FUZZ_CHECK(manager.GetPeerType() != kNetworkServer);
            TOVAK_FUZZ_CHECK(manager.GetConnectionCount() <= 1);
            CheckRecords(manager);
        }
    }
    return 0;
}
