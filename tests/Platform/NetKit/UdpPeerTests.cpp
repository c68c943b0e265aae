/*
 * Runs ReliablePeer objects over real UDP sockets on the loopback interface, all from the test's
 * own thread. Peers start on port 0 and the server's bound port is read back, so no fixed port
 * number is needed. The tests act on a peer, then hand the peers to PumpUntil, which drains their
 * packets into per-peer lists until a condition on those lists or on the peers' counters holds.
 * Lists are cleared between phases, so each wait sees new packets.
 */
#include "Platform/NetKit/ReliablePeer.h"
#include "Platform/NetKit/UdpTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
std::unique_ptr<NetPeer> UdpPeer(uint64_t guid)
{
    return std::make_unique<ReliablePeer>(std::make_unique<UdpTransport>(), guid);
}

// Pumps the peers until the condition holds or ten seconds pass; the packets' first bytes are
// collected per peer.
bool PumpUntil(std::vector<NetPeer*> peers, std::vector<std::vector<std::vector<uint8_t>>>& received,
               const std::function<bool()>& done)
{
    // Resizing before the first check lets the condition index received by peer even after the
    // caller has cleared it. Packets collected by an earlier call stay in place unless the caller
    // clears them.
    received.resize(peers.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        for (size_t i = 0; i < peers.size(); ++i)
            while (NetPacket* packet = peers[i]->Receive())
            {
                // The bytes are copied before the packet goes back to the peer that issued it,
                // because packet->data must not be read after DeallocatePacket.
                received[i].emplace_back(packet->data, packet->data + packet->length);
                peers[i]->DeallocatePacket(packet);
            }
        // Checked after every peer has been drained, so a condition that spans several peers sees
        // the whole round.
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
} // namespace

TEST(NetKitUdp, ConnectExchangeAndDisconnectOverLoopback)
{
    auto server = UdpPeer(1);
    auto client = UdpPeer(2);
    ASSERT_TRUE(server->Startup(4, 1, 0));
    server->SetMaximumIncomingConnections(2);
    ASSERT_TRUE(client->Startup(2, 1, 0));
    const SystemAddress serverAddress = server->GetInternalID();
    EXPECT_EQ(serverAddress.ToString(false), "127.0.0.1");
    EXPECT_NE(serverAddress.port, 0);

    // The listen port is now busy for anyone else.
    auto other = UdpPeer(3);
    EXPECT_FALSE(other->Startup(2, 1, serverAddress.port));

    std::vector<std::vector<std::vector<uint8_t>>> received;
    ASSERT_TRUE(client->Connect("127.0.0.1", serverAddress.port, "", 0));
    ASSERT_TRUE(PumpUntil({server.get(), client.get()}, received,
                          [&] { return !received[0].empty() && !received[1].empty(); }));
    // Indices are peer, packet, byte, and peers follow the order passed to PumpUntil: 0 is the
    // server, 1 the client.
    EXPECT_EQ(received[1][0][0], kNetConnectionRequestAccepted);
    EXPECT_EQ(received[0][0][0], kNetNewIncomingConnection);
    received.clear();

    // 5000 bytes do not fit a usual 1500-byte Ethernet frame. The values run from 130 to 226 and
    // repeat every 97 bytes, so pieces joined in the wrong order would show up in the comparison.
    std::vector<uint8_t> message(5000);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t>(130 + i % 97);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(client->Send(message.data(), static_cast<uint32_t>(message.size()), kNetHighPriority,
                                 kNetReliableOrdered, 0, serverAddress));
    // Arrival alone is not enough: the client must also have seen its sends acknowledged. The
    // count of exactly 20 relies on the earlier clear, as the connection notice would otherwise
    // make it 21.
    ASSERT_TRUE(PumpUntil({server.get(), client.get()}, received, [&] {
        return received[0].size() == 20 && client->GetUnacknowledgedCount(serverAddress) == 0;
    }));
    for (const auto& bytes : received[0])
        EXPECT_EQ(bytes, message);
    received.clear();

    client->Shutdown(200);
    EXPECT_FALSE(client->IsActive());
    // The client is not pumped after Shutdown, so the server has to learn of the disconnection
    // without further Receive calls on the client.
    ASSERT_TRUE(PumpUntil({server.get()}, received, [&] { return !received[0].empty(); }));
    EXPECT_EQ(received[0][0][0], kNetDisconnectionNotification);
    EXPECT_EQ(server->NumberOfConnections(), 0u);
}

TEST(NetKitUdp, DatagramsFromARawSocketAreDroppedWithoutHarm)
{
    auto server = UdpPeer(1);
    ASSERT_TRUE(server->Startup(4, 1, 0));
    server->SetMaximumIncomingConnections(2);
    const int raw = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(raw, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server->GetInternalID().port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<std::vector<uint8_t>> datagrams = {
        {0xA1},       {0xA1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1},  {0xB1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200},
        {0xB2, 0, 1}, {0xA4, 1, 2, 3},                       std::vector<uint8_t>(2000, 0xB1),
        {0xFF},       {0xB5, 0},
    };
    for (const auto& d : datagrams)
        ::sendto(raw, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    std::vector<std::vector<std::vector<uint8_t>>> received;
    // Waiting until the counter reaches the number of datagrams sent gives the checks below their
    // meaning: by then each one has been handled, so an empty packet list is not just an early
    // look.
    ASSERT_TRUE(PumpUntil({server.get()}, received,
                          [&] { return server->GetStatistics().malformedDropped >= datagrams.size(); }));
    EXPECT_TRUE(received[0].empty());
    EXPECT_EQ(server->NumberOfConnections(), 0u);
    ::close(raw);
}
