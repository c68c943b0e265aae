// The connection tester and the manager's NAT events on outside bytes: a tester in its NAT test
// and in its public-address test gets the input as packets from the tester's address (as they
// come from the kit and behind each number it handles), and a client and a server get them behind
// each NAT event number from the facilitator's address; the NAT plug-ins read them as their
// services' answers. Whatever the bytes: no crash, every packet released, a status within the
// tester statuses.
#include "tests/fuzz/FuzzTarget.h"

#include "Platform/NetKit/NatPlugins.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Network/ConnectivityTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"
#include "tests/TestSupport/Net/FakeNetSystem.h"
#include "tests/TestSupport/TestObjects.h"

#include <vector>

namespace
{
// Feeds one input to the network manager and the NAT plug-ins through fake peers whose incoming
// packets the target queues itself. TesterPrefixed turns the input into a list of packets, and a
// TesterDrivenManager supplies a manager wired to a fake main peer, a factory for the tester's
// peer and a fake network system. FeedTester starts a test, queues one packet and runs one update
// before it checks the outcome. It reaches the tester's peer through g_FuzzTesterPeer, which the
// factory fills, so the factory must have run before a packet is queued. The plug-ins are called
// directly, with no manager between.
void IgnoreTesterMessage(const MessageIdentifier&, int, bool)
{
}

bool KnownTesterStatus(int status)
{
    // The range has a gap: 0 and 1 are refused, as is anything below -2 or above 8.
    return status == -2 || status == -1 || (status >= 2 && status <= 8);
}

// Not an owner: the factory's caller owns the peer, and this points at the last one made.
FakeKitPeer* g_FuzzTesterPeer = nullptr;

std::unique_ptr<NetPeer> FuzzTesterPeer(void*)
{
    auto peer = std::make_unique<FakeKitPeer>();
    g_FuzzTesterPeer = peer.get();
    return peer;
}

std::vector<std::vector<uint8_t>> TesterPrefixed(const uint8_t* data, size_t size, std::initializer_list<int> numbers)
{
    // The plain input comes first, then one packet per number: input {5, 6} with numbers {16, 17}
    // gives {5, 6}, {16, 5, 6} and {17, 5, 6}. Empty input still gives an empty packet and the
    // one-byte packets.
    std::vector<std::vector<uint8_t>> variants;
    variants.emplace_back(data, data + size);
    for (int number : numbers)
    {
        std::vector<uint8_t> packet = {static_cast<uint8_t>(number)};
        packet.insert(packet.end(), data, data + size);
        variants.push_back(packet);
    }
    return variants;
}

struct TesterDrivenManager
{
    NetworkManager* manager;
    FakeKitPeer* peer;
    // Outlives the manager that was given its address, because the destructor body runs before the
    // members are destroyed.
    FakeNetSystem system;

    explicit TesterDrivenManager(const char* interfaceAddress)
    {
        manager = NewTestObject<NetworkManager>();
        auto fake = std::make_unique<FakeKitPeer>();
        peer = fake.get();
        manager->SetPeer(std::move(fake));
        manager->SetPeerFactory(&FuzzTesterPeer, nullptr);
        system.AddInterface("en0", interfaceAddress);
        manager->SetNetSystem(&system);
        SetManagerInContext(kNetworkManager, manager);
    }
    ~TesterDrivenManager()
    {
        DestroySingleObject(manager);
        SetManagerInContext(kNetworkManager, nullptr);
        // Cleared so that FeedTester's null check cannot pass on a peer left over from an earlier
        // input.
        g_FuzzTesterPeer = nullptr;
    }
};

void FeedTester(TesterDrivenManager& driven, bool publicTest, const std::vector<uint8_t>& packet)
{
    const SystemAddress tester = SystemAddress::Make("127.0.0.1", 10737);
    NetworkManager& manager = *driven.manager;
    manager.SetConnectionTesterAddress(tester);
    TOVAK_FUZZ_CHECK(g_FuzzTesterPeer != nullptr);
    manager.TestConnection(!publicTest, true);
    g_FuzzTesterPeer->QueuePacket(packet, tester);
    manager.NetworkUpdate();
    // One update must have handed the packet back, even when its bytes made no sense.
    TOVAK_FUZZ_CHECK(g_FuzzTesterPeer->OutstandingPackets() == 0);
    TOVAK_FUZZ_CHECK(KnownTesterStatus(manager.GetConnectivityTester()->GetStatus()));
    TOVAK_FUZZ_CHECK(KnownTesterStatus(manager.TestConnection(false, false)));
}
} // namespace

TOVAK_FUZZ_TARGET(connection_tester)
{
    static const bool ready = (TovakFuzz::QuietEngineOutput(), EnsureObjectModelInitialized(),
                               SetNetworkMessageSink(&IgnoreTesterMessage), true);
    (void)ready;
    const SystemAddress facilitator = SystemAddress::Make("127.0.0.1", 50005);
    const auto testerPackets = TesterPrefixed(data, size,
                                        {kNetConnectionRequestAccepted, kNetConnectionAttemptFailed, kNetAlreadyConnected,
                                         kNetNoFreeIncomingConnections, kNetDisconnectionNotification, kNetConnectionLost,
                                         kNetConnectionBanned, kNetNatTypeDetectionResult,
                                         ConnectivityTester::kCannotConnectBack, kNatTypeAnswer});
    {
        // A NAT test (private address) and a public-address test on a server.
        TesterDrivenManager nat("10.0.0.2");
        for (const auto& packet : testerPackets)
            FeedTester(nat, false, packet);
        // Built after the NAT loop, because its constructor takes over the manager slot in the
        // context and its factory call redirects g_FuzzTesterPeer.
        TesterDrivenManager open("81.2.69.160");
        TOVAK_FUZZ_CHECK(open.manager->InitializeServer(4, 25000, false) == 0);
        for (const auto& packet : testerPackets)
            FeedTester(open, true, packet);
    }
    const auto natPackets = TesterPrefixed(data, size,
                                     {kNetNatTargetNotConnected, kNetNatConnectionToTargetLost, kNetNatPunchthroughFailed,
                                      kNetNatPunchthroughSucceeded, kNetConnectionRequestAccepted, kNetConnectionLost});
    for (const bool server : {false, true})
    {
        TesterDrivenManager driven("10.0.0.2");
        NetworkManager& manager = *driven.manager;
        manager.SetFacilitatorAddress(facilitator);
        if (server)
            TOVAK_FUZZ_CHECK(manager.InitializeServer(4, 25000, true) == 0);
        else
            TOVAK_FUZZ_CHECK(manager.ConnectToGUID(77, 0, 0, "") == 0);
        for (const auto& packet : natPackets)
        {
            driven.peer->QueuePacket(packet, facilitator);
            manager.NetworkUpdate();
            TOVAK_FUZZ_CHECK(driven.peer->OutstandingPackets() == 0);
            // Rules out the opposite role only, so a packet that ends the session still passes.
            TOVAK_FUZZ_CHECK(manager.GetPeerType() != (server ? kNetworkClient : kNetworkServer));
        }
    }
    // The plug-ins read their services' answers.
    {
        FakeKitPeer peer;
        peer.Startup(2, 0, 0);
        peer.connected[facilitator] = 0;
        NatPunchthroughClient punch;
        NatTypeDetectionClient detection;
        punch.OnAttach(peer);
        detection.OnAttach(peer);
        // Both requests are made first, so the answers below reach plug-ins that have asked for
        // them.
        punch.OpenNAT(NetGUID(77), facilitator);
        detection.DetectNATType(facilitator);
        for (const auto& variant : TesterPrefixed(data, size, {kNatOpenOutcome, kNatTypeAnswer}))
        {
            NetPacket packet;
            packet.storage = variant;
            packet.data = packet.storage.data();
            packet.length = static_cast<uint32_t>(packet.storage.size());
            packet.bitSize = packet.length * 8;
            packet.systemAddress = facilitator;
            NetPacket copy = packet;
            // Aimed at the copy's own bytes, so the two plug-ins do not share a buffer.
            copy.data = copy.storage.data();
            // A plug-in that declines a packet must leave it whole for the next reader.
            if (!punch.OnReceive(peer, packet))
                TOVAK_FUZZ_CHECK(packet.data == packet.storage.data() && packet.length == packet.storage.size());
            if (!detection.OnReceive(peer, copy))
                TOVAK_FUZZ_CHECK(copy.length == copy.storage.size());
        }
    }
    return 0;
}
