// The kit's datagram decoder on outside bytes: the input arrives as one datagram from a stranger
// and from a connected peer, then as a run of length-prefixed datagrams from that peer (hello,
// acknowledgements, fragments, pings, data), and the same bytes go through ProcessRPCPacket.
// Whatever they hold: no crash, no read past a datagram, no packet that poses as a kit event, no
// connection holding more than its bound.
#include "tests/fuzz/FuzzTarget.h"

#include "Platform/NetKit/ReliablePeer.h"
#include "Platform/NetKit/VirtualNetwork.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
void CheckRPC(const NetRPCParameters& parameters)
{
    // The handler's bits lie inside the packet it was given.
    const size_t bytes = (parameters.numberOfBitsOfData + 7) / 8;
    TOVAK_FUZZ_CHECK(bytes == 0 || parameters.input != nullptr);
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; ++i)
        sum = static_cast<uint8_t>(sum + parameters.input[i]);
    (void)sum;
}

// Only events the kit raises itself, or remote messages in user numbers and RPCs.
void CheckPacket(const NetPacket& packet)
{
    TOVAK_FUZZ_CHECK(packet.length > 0 && packet.data != nullptr);
    uint8_t number = packet.data[0];
    if (number == kNetTimestamp)
    {
        TOVAK_FUZZ_CHECK(packet.length > 9);
        number = packet.data[9];
    }
    const bool event = number == kNetNewIncomingConnection || number == kNetDisconnectionNotification ||
                       number == kNetConnectionLost || number == kNetConnectionRequestAccepted ||
                       number == kNetPong || number == kNetConnectionAttemptFailed;
    TOVAK_FUZZ_CHECK(event || number == kNetRPC || number >= kNetFirstUserMessage);
}

void Drain(NetPeer& peer)
{
    while (NetPacket* packet = peer.Receive())
    {
        CheckPacket(*packet);
        peer.DeallocatePacket(packet);
    }
}
} // namespace

TOVAK_FUZZ_TARGET(netkit_datagram)
{
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    VirtualNetwork network(1);
    auto serverTransport = network.CreateTransport();
    ReliablePeer server(std::move(serverTransport), 11);
    std::unique_ptr<NetPeer> client = network.CreatePeer();
    if (!server.Startup(4, 0, 0) || !client->Startup(2, 0, 0))
        TovakFuzz::Fail("start-up");
    server.SetMaximumIncomingConnections(2);
    server.RegisterRPC("Fuzz", &CheckRPC, nullptr);
    client->Connect("127.0.0.1", server.GetInternalID().port, "", 0);
    for (int i = 0; i < 3; ++i)
    {
        Drain(server);
        Drain(*client);
        network.AdvanceTime(10);
    }
    const SystemAddress connected = client->GetInternalID();
    TOVAK_FUZZ_CHECK(server.IsConnected(connected));
    const SystemAddress stranger = SystemAddress::Make("127.0.0.1", 61001);

    server.HandleDatagram(stranger, data, size);
    server.HandleDatagram(connected, data, size);
    Drain(server);
    for (size_t at = 0; at + 2 <= size;)
    {
        const size_t length = static_cast<size_t>(data[at]) << 8 | data[at + 1];
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        std::vector<uint8_t> datagram(data + at, data + at + take);
        server.HandleDatagram(connected, datagram.data(), datagram.size());
        // What the connection holds, bookkeeping counted, stays within its bound.
        TOVAK_FUZZ_CHECK(server.GetHeldCost(connected) <= ReliablePeer::kMaxHeldCost);
        at += take;
    }
    Drain(server);
    network.AdvanceTime(20000);
    Drain(server);

    std::vector<uint8_t> copy(data, data + size);
    (void)server.ProcessRPCPacket(copy.data(), static_cast<uint32_t>(copy.size()), connected);
    return 0;
}
