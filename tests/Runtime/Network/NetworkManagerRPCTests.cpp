/*
 * Checks where a NetworkManager sends remote calls, what it keeps in its buffer and who may take
 * entries out. The manager runs on a FakeKitPeer: a test queues incoming packets, harness.Run(0)
 * makes one update that handles them, and the results are read from the peer's rpcs and sends
 * lists, the manager's buffer and the captured log. Those lists keep growing, so a test clears
 * them before the step it wants to examine. RPCServer builds the shared starting point; the client
 * test goes through its own handshake.
 */
#include "tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"

#include <gtest/gtest.h>

namespace
{
// A server on a recording peer with players 1 and 2 (direct) and 3 (through the proxy).
struct RPCServer
{
    NetworkManagerHarness harness;
    FakeKitPeer* peer = nullptr;
    NetworkManager* server = nullptr;
    const SystemAddress first = SystemAddress::Make("127.0.0.1", 40001);
    const SystemAddress second = SystemAddress::Make("127.0.0.1", 40002);
    const SystemAddress proxied = SystemAddress::Make("127.0.0.1", 40003);
    const SystemAddress proxy = SystemAddress::Make("127.0.0.9", 10746);

    RPCServer()
    {
        auto fake = std::make_unique<FakeKitPeer>();
        // The raw pointer is taken before the move, which leaves fake empty.
        peer = fake.get();
        server = &harness.Add(std::move(fake));
        server->SetUseProxy(true);
        server->SetProxyAddress(proxy);
        harness.With(*server, [&] { server->InitializeServer(8, 25000, false); });
        // Players get their IDs in the order these packets are queued: first is 1, second is 2 and
        // the proxied one 3.
        peer->QueuePacket({kNetClientInit, 0, 0, 0, 1}, first);
        peer->QueuePacket({kNetClientInit, 0, 0, 0, 1}, second);
        peer->QueuePacket({kNetFromProxyClient, 0x80, 0xFF, 0xFF, 0xFE, 0x9C, 0x43, kNetClientInit, 1, 0, 0, 0, 1}, proxy);
        harness.Run(0);
        peer->rpcs.clear();
    }
    static NetworkViewID View(uint32_t id)
    {
        NetworkViewID viewID;
        viewID.SetAllocatedID(id);
        return viewID;
    }
    std::vector<std::pair<SystemAddress, int>> Targets() const
    {
        std::vector<std::pair<SystemAddress, int>> out;
        // For a relayed call the player is in relayAddress, since to holds the proxy; a
        // relayNumber of 0 means a direct send.
        for (const auto& rpc : peer->rpcs)
            out.push_back({rpc.relayNumber ? rpc.relayAddress : rpc.to, rpc.relayNumber});
        return out;
    }
};
} // namespace

TEST(NetworkManagerRPC, ServerSendsToEveryPlayerBuffersAndSkipsDisabledGroups)
{
    RPCServer net;
    NetworkManager& server = *net.server;
    ASSERT_EQ(server.GetConnectionCount(), 3);
    BitStream stream;
    stream.Write(uint32_t(0xABCD0123));
    // Player 2 stays connected, but group 5 is closed towards it, so second is missing from the
    // targets below.
    server.SetSendingEnabled(2, 5, false);
    server.PerformRPC("Hello", 6, stream, RPCServer::View(7), 5);
    const std::vector<std::pair<SystemAddress, int>> expected = {{net.first, 0}, {net.proxied, 134}};
    EXPECT_EQ(net.Targets(), expected);
    for (const auto& rpc : net.peer->rpcs)
    {
        EXPECT_EQ(rpc.name, "Hello");
        EXPECT_EQ(rpc.bitCount, 32u);
        EXPECT_TRUE(rpc.hasTimestamp);
        EXPECT_EQ(rpc.reliability, kNetReliableOrdered);
        EXPECT_EQ(rpc.priority, kNetHighPriority);
    }
    EXPECT_EQ(net.peer->rpcs[1].to, net.proxy);
    ASSERT_EQ(server.GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server.GetRPCBuffer()[0].senderPlayerID, 0);

    // A player connecting later gets the buffer right after its initialisation, group or not.
    net.peer->rpcs.clear();
    const SystemAddress late = SystemAddress::Make("127.0.0.1", 40004);
    net.peer->QueuePacket({kNetClientInit, 0, 0, 0, 1}, late);
    net.harness.Run(0);
    ASSERT_EQ(net.peer->rpcs.size(), 1u);
    EXPECT_EQ(net.peer->rpcs[0].to, late);
    // The buffered 0xABCD0123 is replayed most significant byte first.
    EXPECT_EQ(net.peer->rpcs[0].bits, (std::vector<uint8_t>{0xAB, 0xCD, 0x01, 0x23}));
    EXPECT_EQ(net.peer->sends.back().data[0], kNetServerInit);
}

TEST(NetworkManagerRPC, RelayingAndTheBufferRules)
{
    LogCapture log;
    RPCServer net;
    NetworkManager& server = *net.server;
    server.SetDebugLevel(1);
    BitStream stream;
    stream.Write(uint8_t(1));
    // A client's all-buffered call: to every other player, buffered under the client's ID.
    server.RelayRPC("Shout", 6, RPCServer::View(60), 2, 1234, net.first, stream);
    const std::vector<std::pair<SystemAddress, int>> others = {{net.second, 0}, {net.proxied, 134}};
    EXPECT_EQ(net.Targets(), others);
    // The caller's time stamp is passed on, not replaced by the server's own time.
    EXPECT_EQ(net.peer->rpcs[0].timestamp, 1234u);
    server.RelayRPC("Quiet", 4, RPCServer::View(61), 3, 1, net.second, stream);
    server.AddRPCToBuffer("Own", 0, RPCServer::View(1), 2, stream);
    // Shout is from player 1 in group 2, Quiet from player 2 in group 3 and Own from the server in
    // group 2; the removals below tell them apart by these values.
    ASSERT_EQ(server.GetRPCBuffer().size(), 3u);
    EXPECT_EQ(server.GetRPCBuffer()[0].senderPlayerID, 1);
    EXPECT_EQ(server.GetRPCBuffer()[1].senderPlayerID, 2);

    // A client's 130: another player's calls are refused, -1 removes only its own.
    net.peer->QueuePacket({kNetRemoveRPCs, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, net.first);
    net.harness.Run(0);
    EXPECT_EQ(server.GetRPCBuffer().size(), 3u);
    EXPECT_EQ(log.Count("Refused to remove the buffered RPCs of player 0 at the request of 127.0.0.1:40001"), 1u);
    // After the message number come the player (0xFFFFFFFF is -1), two bytes of view ID and the
    // group mask. The server takes -1 from a client as that client, so Quiet and Own stay although
    // the mask names all groups.
    net.peer->QueuePacket({kNetRemoveRPCs, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, net.first);
    net.harness.Run(0);
    ASSERT_EQ(server.GetRPCBuffer().size(), 2u);
    EXPECT_EQ(server.GetRPCBuffer()[0].name, "Quiet");
    EXPECT_EQ(log.Count("RPC Shout with AllocatedID: 60, player ID 1 and group 2, removed from RPC buffer."), 1u);

    // The server's own removal is unrestricted: one group only, then everything.
    server.RemoveRPCs(-1, NetworkViewID(), 1u << 3);
    // 1u << 3 is 8, the bit of group 3: Quiet goes, and Own in group 2 stays.
    ASSERT_EQ(server.GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server.GetRPCBuffer()[0].name, "Own");
    server.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(server.GetRPCBuffer().empty());
    // One line for each removal that took a call; the refused request adds none.
    EXPECT_EQ(log.Count("1 RPC function were removed with RemoveRPC"), 3u);

    // Targeted relays: an absent player is logged; a proxied one goes through the proxy.
    net.peer->rpcs.clear();
    server.RelayTargetedRPC("Whisper", stream, 9);
    EXPECT_EQ(log.Count("Couldn't relay RPC call 'Whisper' because the player 9 is not connected"), 1u);
    server.RelayTargetedRPC("Whisper", stream, 3);
    // A single entry also shows that the call for player 9 sent nothing.
    ASSERT_EQ(net.peer->rpcs.size(), 1u);
    EXPECT_EQ(net.peer->rpcs[0].relayNumber, 134);
    EXPECT_EQ(net.peer->rpcs[0].relayAddress, net.proxied);
    // A refused send is logged and the loop goes on.
    net.peer->rpcResult = false;
    net.peer->rpcs.clear();
    server.PerformRPC("Lost", 2, stream, RPCServer::View(5), 0);
    // The fake records a call even when it refuses it, so three entries mean that no refusal ended
    // the loop.
    EXPECT_EQ(net.peer->rpcs.size(), 3u);
    // The newline keeps the direct text from matching the longer proxy line.
    EXPECT_EQ(log.Count("Couldn't send RPC function 'Lost'\n"), 2u);
    EXPECT_EQ(log.Count("Couldn't send RPC function 'Lost' through proxy\n"), 1u);
}

TEST(NetworkManagerRPC, ClientsSendToTheServerAndAskItToRemove)
{
    NetworkManagerHarness harness;
    auto fake = std::make_unique<FakeKitPeer>();
    FakeKitPeer& peer = *fake;
    NetworkManager& client = harness.Add(std::move(fake));
    const SystemAddress server = SystemAddress::Make("127.0.0.1", 25000);
    harness.With(client, [&] { client.Connect("127.0.0.1", 25000, 0, ""); });
    peer.QueuePacket({kNetConnectionRequestAccepted}, server);
    peer.QueuePacket({kNetServerInit, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 0}, server);
    harness.Run(0);
    ASSERT_TRUE(client.IsClient());
    BitStream stream;
    stream.Write1();
    client.PerformRPC("Up", 6, stream, RPCServer::View(51), 0);
    ASSERT_EQ(peer.rpcs.size(), 1u);
    // The same mode 6 that fans out and buffers on a server makes a client send one call to the
    // server and buffer nothing itself.
    EXPECT_EQ(peer.rpcs[0].to, server);
    EXPECT_EQ(peer.rpcs[0].relayNumber, 0);
    EXPECT_TRUE(client.GetRPCBuffer().empty());
    peer.sends.clear();
    client.RemoveRPCs(1, RPCServer::View(51), 0xFFFFFFFFu);
    ASSERT_EQ(peer.sends.size(), 1u);
    EXPECT_EQ(peer.sends[0].to, server);
    // Player 1, view ID 51 packed into two bytes, then the full group mask.
    EXPECT_EQ(peer.sends[0].data, (std::vector<uint8_t>{kNetRemoveRPCs, 0, 0, 0, 1, 0x4C, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF}));
}
