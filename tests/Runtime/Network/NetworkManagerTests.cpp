/*
 * Runs NetworkManagers through whole sessions and checks their state, the messages they raise and
 * the lines they log. Session tests put real managers on a VirtualNetwork through
 * ServerAndClients, while packet tests give one manager a FakeKitPeer and queue raw packets for
 * it. Harness time is virtual and moves only when a test runs the harness or advances the network,
 * so timeouts are exact and cost no real waiting; the ping test is the exception, as it waits for
 * a real thread. Raised messages land in one shared list under the manager then in the slot, which
 * is why calls that raise them go through With.
 */
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"
#include "tests/TestSupport/Net/FakeNetSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using Strings = std::vector<std::string>;

} // namespace

TEST(NetworkManager, ServerAndTwoClientsThroughTheirLifeCycle)
{
    // The clients connect in turn, with 200 ms run after each, so the player IDs 1 and 2 are
    // fixed.
    ServerAndClients net(2);
    NetworkManager& server = net.server;
    NetworkManager& first = *net.clients[0];
    NetworkManager& second = *net.clients[1];
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(server.GetPlayerID(), 0);
    ASSERT_TRUE(first.IsClient());
    EXPECT_EQ(first.GetPlayerID(), 1);
    EXPECT_EQ(second.GetPlayerID(), 2);
    // The number after the name is the message's argument: here the player ID, for the disconnect
    // messages below the reason.
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(server),
              (Strings{"OnServerInitialized 0", "OnPlayerConnected 1", "OnPlayerConnected 2"}));
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(first), Strings{"OnConnectedToServer"});
    // Two batches of 50 for each client with the defaults; the server keeps batch 0 without id 0.
    EXPECT_EQ(first.GetViewIDAllocator().GetOwnBatches(), (std::vector<int>{1, 2}));
    // Batch n covers the IDs from n * 50 to n * 50 + 49, so batches 3 and 4 give the second client
    // 150 to 249.
    EXPECT_EQ(second.GetViewIDAllocator().GetOwnBatches(), (std::vector<int>{3, 4}));
    EXPECT_EQ(first.GetViewIDAllocator().AllocateViewID().GetIndex(), 50u);
    // ID 0 is never handed out, so the server's first one is 1.
    EXPECT_EQ(server.GetViewIDAllocator().AllocateViewID().GetIndex(), 1u);
    EXPECT_EQ(server.GetConnectionCount(), 2);
    int players[4] = {};
    EXPECT_EQ(server.GetConnectedPlayers(players, 4), 2);
    // The array has room for four but two entries are filled, in the order of joining.
    EXPECT_EQ(players[1], 2);
    EXPECT_EQ(server.GetPlayerGUID(1), first.GetLocalGUID());
    EXPECT_EQ(server.GetPlayerIP(1), "127.0.0.1");
    EXPECT_EQ(server.GetPlayerPort(1), first.GetPort());

    // The first client leaves: the server drops its record; the second client's server goes away.
    RecordedNetworkMessages().clear();
    net.harness.With(first, [&] { first.Disconnect(200, true); });
    // The leaving side raises its message inside Disconnect, before any update has run; reason 19
    // is an orderly end, 20 a lost connection.
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(first), Strings{"OnDisconnectedFromServer 19"});
    // The server learns of it from the network, so it needs these updates before its own message
    // appears.
    net.harness.Run(50);
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(server), Strings{"OnPlayerDisconnected 1"});
    EXPECT_EQ(server.GetConnectionCount(), 1);
    net.harness.With(server, [&] { server.Disconnect(200, true); });
    net.harness.Run(50);
    // The server's closing reaches the remaining client as the same orderly reason 19.
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(second), Strings{"OnDisconnectedFromServer 19"});
    EXPECT_EQ(second.GetPeerType(), kNetworkDisconnected);
    // A disconnected manager raises nothing when disconnected again.
    RecordedNetworkMessages().clear();
    net.harness.With(second, [&] { second.Disconnect(0, true); });
    EXPECT_TRUE(RecordedNetworkMessages().empty());

    // A new server gives its first client ID 1 again.
    EXPECT_EQ(net.harness.With(server, [&] { return server.InitializeServer(4, 25100, false); }), 0);
    // The second client was player 2 before; getting 1 now shows that the ID count starts afresh
    // with each InitializeServer.
    net.harness.With(second, [&] { second.Connect("127.0.0.1", 25100, 0, ""); });
    net.harness.Run(200);
    EXPECT_EQ(second.GetPlayerID(), 1);
}

// Each block has its own harness, whose destructor destroys the managers and whose constructor
// clears the recorded messages, so no block sees what another left behind.
TEST(NetworkManager, LostServerAndRefusedConnections)
{
    {
        ServerAndClients net(1);
        NetworkManager& client = *net.clients[0];
        // Cutting the link tells neither side anything: both have to notice the silence through
        // their own timeout.
        net.harness.network.CutLink(net.server.GetPeer().GetInternalID(), client.GetPeer().GetInternalID(), true);
        RecordedNetworkMessages().clear();
        // Steps of 100 ms make 111 updates, one at 0 and one after each of the 110 advances. The
        // 11 s must outlast the timeouts of both sides.
        net.harness.Run(11000, 100);
        EXPECT_EQ(NetworkManagerHarness::MessagesOf(client), Strings{"OnDisconnectedFromServer 20"});
        EXPECT_EQ(NetworkManagerHarness::MessagesOf(net.server), Strings{"OnPlayerDisconnected 1"});
    }
    {
        // A silent target fails with 15 after 6 s; a full server with 18.
        LogCapture log;
        NetworkManagerHarness harness;
        NetworkManager& client = harness.Add();
        harness.With(client, [&] { client.Connect("127.0.0.1", 25199, 0, ""); });
        // The extra 100 ms lets the update after the six seconds see the failure.
        harness.Run(6100, 100);
        EXPECT_EQ(NetworkManagerHarness::MessagesOf(client), Strings{"OnFailedToConnect 15"});
        EXPECT_FALSE(client.IsConnecting());
        EXPECT_TRUE(LoggedText(log, "The connection request to 127.0.0.1:25199 failed."));
    }
    {
        // A server with room for 0 connections is full from the start.
        ServerAndClients net(0, 0);
        NetworkManager& client = net.harness.Add();
        net.harness.With(client, [&] { client.Connect("127.0.0.1", 25100, 0, ""); });
        net.harness.Run(200);
        EXPECT_EQ(NetworkManagerHarness::MessagesOf(client), Strings{"OnFailedToConnect 18"});
    }
    {
        ServerAndClients net(0);
        // The password is set on a server that is already running and still applies to the next
        // connection.
        net.server.SetIncomingPassword("gate");
        EXPECT_TRUE(net.server.IsPasswordProtected());
        NetworkManager& client = net.harness.Add();
        net.harness.With(client, [&] { client.Connect("127.0.0.1", 25100, 0, "wall"); });
        net.harness.Run(200);
        EXPECT_EQ(NetworkManagerHarness::MessagesOf(client), Strings{"OnFailedToConnect 23"});
        // The same manager tries again: a refused attempt has to leave it ready for a new Connect.
        net.harness.With(client, [&] { client.Connect("127.0.0.1", 25100, 0, "gate"); });
        net.harness.Run(200);
        EXPECT_TRUE(client.IsClient());
    }
}

TEST(NetworkManager, BusyPortAndHostLists)
{
    LogCapture log;
    NetworkManagerHarness harness;
    NetworkManager& first = harness.Add();
    NetworkManager& second = harness.Add();
    EXPECT_EQ(harness.With(first, [&] { return first.InitializeServer(4, 25101, false); }), 0);
    // The port is held by the first server, so the second returns -2, logs once and does not
    // become a server.
    EXPECT_EQ(harness.With(second, [&] { return second.InitializeServer(4, 25101, false); }), -2);
    EXPECT_EQ(log.Count("Failed to initialize network interface. Is the listen port already in use?"), 1u);
    EXPECT_FALSE(second.IsServer());

    // An empty list touches no peer; one host is Connect.
    auto fake = std::make_unique<FakeKitPeer>();
    FakeKitPeer& peer = *fake;
    NetworkManager& listed = harness.Add(std::move(fake));
    // Clears whatever was recorded while the manager was being set up, so that the empty list
    // below is judged on its own calls.
    peer.startups.clear();
    EXPECT_EQ(harness.With(listed, [&] { return listed.ConnectToHosts({}, 25101, 0, ""); }), -4);
    EXPECT_TRUE(peer.startups.empty());
    EXPECT_TRUE(peer.connects.empty());
    EXPECT_EQ(harness.With(listed, [&] { return listed.ConnectToHosts({"127.0.0.1"}, 25101, 0, "pw"); }), 0);
    ASSERT_EQ(peer.connects.size(), 1u);
    EXPECT_EQ(peer.connects[0].password, "pw");
    // The password and the 12 attempts show that a list of one host takes the ordinary Connect
    // path and not the search over several hosts.
    EXPECT_EQ(peer.connects[0].attempts, 12u);
    EXPECT_EQ(peer.startups.back(), 2u);
    // The fake peer never answers by itself, so the attempt stays open.
    EXPECT_TRUE(listed.IsConnecting());
}

TEST(NetworkManager, ConnectToHostsTakesTheFirstAnswerOrGivesUpAfterFiveSeconds)
{
    NetworkManagerHarness harness;
    // The server gets an address of its own, which lets the client tell the listed hosts apart.
    NetworkManager& server = harness.Add(harness.network.CreatePeer(0, "127.0.0.2"));
    NetworkManager& client = harness.Add();
    EXPECT_EQ(harness.With(server, [&] { return server.InitializeServer(4, 25102, false); }), 0);
    EXPECT_EQ(harness.With(client, [&] {
        return client.ConnectToHosts({"127.0.0.3", "", "127.0.0.2"}, 25102, 0, "");
    }), 0);
    // The first host is silent and the second entry is empty; neither may keep the third from
    // answering, and the address that answered becomes the server address.
    harness.Run(300);
    EXPECT_TRUE(client.IsClient());
    EXPECT_EQ(client.GetServerAddress(), SystemAddress::Make("127.0.0.2", 25102));

    LogCapture log;
    NetworkManager& lonely = harness.Add();
    harness.With(lonely, [&] { lonely.ConnectToHosts({"127.0.0.5", "127.0.0.6"}, 25102, 0, ""); });
    // Nobody listens on either address. The run goes 200 ms past the five seconds after which the
    // search ends with -5.
    harness.Run(5200, 100);
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(lonely), Strings{"OnFailedToConnect -5"});
    EXPECT_EQ(log.Count("Unable to connect internally to NAT target(s), no response."), 1u);
}

TEST(NetworkManager, SettingsQueriesAndNeutralAnswers)
{
    ServerAndClients net(3);
    NetworkManager& server = net.server;
    // -1 sets the limit to the number of players now connected: the server was opened for 4 and
    // has 3, so it becomes 3 and nobody else gets in. The peer must be given the same limit.
    server.SetMaxConnections(-1);
    EXPECT_EQ(server.GetMaxConnections(), 3);
    EXPECT_EQ(server.GetPeer().GetMaximumIncomingConnections(), 3u);
    // Player 9 does not exist. Each query has a fixed answer for that, so callers need not check
    // the ID first.
    EXPECT_EQ(server.GetPlayerGUID(9), "0");
    EXPECT_EQ(server.GetPlayerIP(9), "");
    EXPECT_EQ(server.GetPlayerPort(9), 0);
    EXPECT_EQ(server.GetPlayerIDForAddress(SystemAddress::Make("10.0.0.1", 1)), -1);
    EXPECT_TRUE(server.GetPlayerAddress(9).IsUnassigned());
    EXPECT_EQ(server.GetLastPing(9), -1);
    EXPECT_EQ(server.GetPort(), 25100);
    // Both values come from the same virtual moment because time stands still between harness
    // runs; otherwise an exact comparison could fail.
    EXPECT_DOUBLE_EQ(server.GetTime(), static_cast<double>(server.GetTimestamp()) / 1000.0);

    LogCapture log;
    server.SetSendingEnabled(2, 3, false);
    EXPECT_FALSE(server.GetSendingEnabled(server.GetPlayerAddress(2), 3));
    EXPECT_TRUE(server.GetSendingEnabled(server.GetPlayerAddress(2), 4));
    // Groups run from 0 to 31, and a group outside that range reads as disabled.
    EXPECT_FALSE(server.GetSendingEnabled(server.GetPlayerAddress(2), 32));
    server.SetSendingEnabled(9, 1, true);
    EXPECT_EQ(log.Count("SetSendingEnabled failed because the player is not connected."), 1u);
    server.SetReceivingEnabled(1, 0, false);
    EXPECT_FALSE(server.GetReceivingEnabled(server.GetPlayerAddress(1), 0));
    // Group 40 is out of range and changes nothing. Group 31, the highest one, is still on and can
    // then be switched off.
    server.SetSendingGlobal(40, false);
    EXPECT_TRUE(server.GetSendingGlobal(31));
    server.SetSendingGlobal(31, false);
    EXPECT_FALSE(server.GetSendingGlobal(31));

    // Reset only acts while quitting.
    net.harness.With(server, [&] { server.NetworkReset(); });
    EXPECT_TRUE(server.IsServer());
    // Scene IDs: a scene ID of 0 or an allocated ID is replaced.
    NetworkViewID zero;
    zero.SetSceneID(0);
    // An invalid scene ID is replaced by a free one, here 1, and the repair is logged.
    EXPECT_EQ(server.ValidateSceneViewID(nullptr, zero).GetIndex(), 1u);
    EXPECT_EQ(log.Count("Fixing invalid scene view ID SceneID: 0 Level Prefix: 0"), 1u);
    NetworkViewID kept;
    kept.SetSceneID(7);
    // A scene ID that is already valid comes back unchanged.
    EXPECT_EQ(server.ValidateSceneViewID(nullptr, kept), kept);
}

TEST(NetworkManager, KitEventsOnARecordingPeer)
{
    struct Case
    {
        int event;
        const char* line;
        int failure; // -999: no OnFailedToConnect
    };
    // The proxy and server init messages are unhandled here because the manager has no proxy and
    // has not asked any server for a connection. A failure number of -999 stands for no message,
    // as in the harness's records.
    const Case cases[] = {
        {kNetConnectionAttemptFailed, "The connection request to 127.0.0.1:25000 failed.", 15},
        {kNetAlreadyConnected, "because this system is already connected.", 16},
        {kNetNoFreeIncomingConnections, "The system we attempted to connect to is not accepting new connections.", 18},
        {kNetSecurityMismatch, "We preset an RSA public key which does not match", 21},
        {kNetConnectionBanned, "We are banned from the system we attempted to connect to.", 22},
        {kNetInvalidPassword, "The remote system is using a password and has refused our connection", 23},
        {kNetModifiedPacket, "A packet has been tampered with in transit.", -999},
        {kNetNewIncomingConnection, "New incoming connection but not a server.", -999},
        {kNetNatTargetNotConnected, "NAT target 0 not connected to NAT facilitator 127.0.0.1:25000", 69},
        {kNetNatConnectionToTargetLost, "Connection to target 0 lost", 71},
        {kNetNatPunchthroughFailed, "Receiving NAT punchthrough attempt from target 7 failed", -999},
        {140, "Unhandled message 140 from 127.0.0.1:25000", -999},
        {kNetFromProxyClient, "Unhandled message 135 from 127.0.0.1:25000", -999},
        {kNetProxyService, "Unhandled message 136 from 127.0.0.1:25000", -999},
        {kNetServerInit, "Unhandled message 129 from 127.0.0.1:25000", -999},
    };
    // A new manager for each event keeps one case's state and log lines out of the next.
    for (const Case& c : cases)
    {
        LogCapture log;
        NetworkManagerHarness harness;
        auto fake = std::make_unique<FakeKitPeer>();
        FakeKitPeer& peer = *fake;
        NetworkManager& manager = harness.Add(std::move(fake));
        // The peer is started by hand, so the manager stays neither server nor client.
        peer.Startup(2, 0, 0);
        const SystemAddress from = SystemAddress::Make("127.0.0.1", 25000);
        // The nine zero bytes give each handler a body to read. They are also where target 0 comes
        // from, and a zero flag makes the failed punchthrough one that was received, not
        // initiated.
        std::vector<uint8_t> packet = {static_cast<uint8_t>(c.event), 0, 0, 0, 0, 0, 0, 0, 0, 0};
        peer.QueuePacket(packet, from);
        harness.Run(0);
        EXPECT_TRUE(LoggedText(log, c.line)) << c.event;
        const Strings expected = c.failure == -999 ? Strings{} : Strings{"OnFailedToConnect " + std::to_string(c.failure)};
        EXPECT_EQ(NetworkManagerHarness::MessagesOf(manager), expected) << c.event;
        EXPECT_EQ(manager.GetPeerType(), kNetworkDisconnected) << c.event;
        // A packet that was taken must be handed back to the peer on every path, also when it is
        // unhandled or an error.
        EXPECT_EQ(peer.OutstandingPackets(), 0u);
    }
}

// The packets go out through the client's peer directly, past its manager, because a manager would
// not send them in this state.
TEST(NetworkManager, ForgedHandshakesChangeNothing)
{
    ServerAndClients net(1);
    NetworkManager& server = net.server;
    NetworkManager& client = *net.clients[0];
    LogCapture log;
    // A second 131 from a connected client, and a 129 sent to the server.
    const uint8_t again[] = {kNetClientInit, 0, 0, 0, 1};
    // If this were handled like a first request, the player would be registered twice and the
    // count below would be 2.
    ASSERT_TRUE(client.GetPeer().Send(again, sizeof(again), kNetHighPriority, kNetReliableOrdered, 0,
                                      server.GetPeer().GetInternalID()));
    // The packet names player 9 and one batch, 7. A server that accepted it would lose its player
    // ID 0.
    const uint8_t init[] = {kNetServerInit, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 7};
    ASSERT_TRUE(client.GetPeer().Send(init, sizeof(init), kNetHighPriority, kNetReliableOrdered, 0,
                                      server.GetPeer().GetInternalID()));
    // A 135 from a client, naming another address.
    const uint8_t relayed[] = {kNetFromProxyClient, 0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8, kNetDisconnectionNotification};
    ASSERT_TRUE(client.GetPeer().Send(relayed, sizeof(relayed), kNetHighPriority, kNetReliableOrdered, 0,
                                      server.GetPeer().GetInternalID()));
    net.harness.Run(50);
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(server.GetConnectionCount(), 1);
    EXPECT_EQ(server.GetPlayerID(), 0);
    EXPECT_TRUE(LoggedText(log, "Ignored a second initialization request"));
    EXPECT_TRUE(LoggedText(log, "Unhandled message 129 from"));
    EXPECT_TRUE(LoggedText(log, "Unhandled message 135 from"));
}

TEST(NetworkManager, ServerInitCountIsBoundedByThePacketAndBatchZeroIsRefused)
{
    LogCapture log;
    NetworkManagerHarness harness;
    auto fake = std::make_unique<FakeKitPeer>();
    FakeKitPeer& peer = *fake;
    NetworkManager& client = harness.Add(std::move(fake));
    harness.With(client, [&] { client.Connect("127.0.0.1", 25000, 0, ""); });
    const SystemAddress server = SystemAddress::Make("127.0.0.1", 25000);
    peer.QueuePacket({kNetConnectionRequestAccepted}, server);
    harness.Run(0);
    // The acceptance alone does not make a client: the manager answers with its own init request
    // and waits for the server's init.
    ASSERT_EQ(peer.sends.size(), 1u);
    EXPECT_EQ(peer.sends[0].data, (std::vector<uint8_t>{kNetClientInit, 0, 0, 0, 1}));
    // Claims a billion batches but carries two indexes, one of them batch 0.
    peer.QueuePacket({kNetServerInit, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 50, 0x3B, 0x9A, 0xCA, 0x00, 0, 0, 0,
                      0, 0, 0, 0, 6},
                     server);
    // The count 0x3B9ACA00 is 1,000,000,000, but eight bytes follow, enough for the two indexes 0
    // and 6. Reading has to end with the packet and not with the count.
    harness.Run(0);
    EXPECT_TRUE(client.IsClient());
    EXPECT_EQ(client.GetPlayerID(), 4);
    // Batch 0 belongs to the server, so it is refused without spoiling the rest: batch 6 is kept
    // and the client is connected.
    EXPECT_EQ(client.GetViewIDAllocator().GetOwnBatches(), std::vector<int>{6});
    EXPECT_TRUE(LoggedText(log, "Refused view ID batch 0"));
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(client), Strings{"OnConnectedToServer"});
    // A second 129 changes nothing.
    peer.QueuePacket({kNetServerInit, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 50, 0, 0, 0, 0}, server);
    harness.Run(0);
    // The second init names player 8; a manager that is already a client keeps the ID it has.
    EXPECT_EQ(client.GetPlayerID(), 4);
}

TEST(NetworkManager, ProxyAnswersAndRelayedMessages)
{
    LogCapture log;
    NetworkManagerHarness harness;
    auto fake = std::make_unique<FakeKitPeer>();
    FakeKitPeer& peer = *fake;
    NetworkManager& server = harness.Add(std::move(fake));
    const SystemAddress proxy = SystemAddress::Make("127.0.0.9", 10746);
    server.SetUseProxy(true);
    server.SetProxyAddress(proxy);
    server.SetDebugLevel(2);
    EXPECT_EQ(harness.With(server, [&] { return server.InitializeServer(4, 25000, false); }), 0);
    // With a proxy in use the server holds back OnServerInitialized until the proxy has answered.
    EXPECT_TRUE(NetworkManagerHarness::MessagesOf(server).empty());
    // The proxy offers no relay port: the server stays a server, with player -1.
    peer.QueuePacket({kNetProxyService, 1, 0, 0}, proxy);
    // The last two bytes are the relay port, and 0 means that there is none, reported as player
    // -1.
    harness.Run(0);
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(server), Strings{"OnServerInitialized -1"});
    EXPECT_TRUE(server.IsServer());
    peer.QueuePacket({kNetProxyService, 1, 0x30, 0x39}, proxy);
    harness.Run(0);
    // 0x3039 is 12345. Asking for the port of player -2 gives the relay port as well.
    EXPECT_EQ(server.GetRelayPort(), 12345);
    EXPECT_EQ(server.GetPlayerPort(-2), 12345);
    // A relayed message the server does not handle changes nothing.
    peer.QueuePacket({kNetFromProxyClient, 0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8, 200, 1}, proxy);
    // A relayed client init registers a proxied player.
    peer.QueuePacket({kNetFromProxyClient, 0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8, kNetClientInit, 1, 0, 0, 0, 1}, proxy);
    // Too short for its inner number.
    peer.QueuePacket({kNetFromProxyClient, 1, 2}, proxy);
    // One update takes the three packets in order, so neither the unhandled message before the
    // init nor the short packet after it may disturb the new player.
    harness.Run(0);
    EXPECT_TRUE(LoggedText(log, "Unhandled relayed message 200 from 127.0.0.9:10746"));
    ASSERT_EQ(server.GetConnectionCount(), 1);
    EXPECT_TRUE(server.GetPlayerRecords()[0].proxied);
    EXPECT_EQ(server.GetPlayerRecords()[0].address, SystemAddress::Make("127.0.0.1", 25000));
    ASSERT_FALSE(peer.sends.empty());
    EXPECT_EQ(peer.sends.back().data[0], kNetRelayToClient);
    // The answer goes out wrapped: the relay number in byte 0, the address and port in bytes 1 to
    // 6 and the inner message from byte 7. The short packet above ends before that byte.
    EXPECT_EQ(peer.sends.back().data[7], kNetServerInit);
    EXPECT_TRUE(LoggedText(log, "is too short"));
}

TEST(NetworkManager, TransferFieldsAndThePrefabTable)
{
    NetworkManagerHarness harness;
    NetworkManager& manager = harness.Add();
    TypeTree root;
    // The tree describes the fields that the manager's transfer visits. Their names and types are
    // the serialized layout, so a change here is a change of the stored format.
    TypeTreeTransfer tree(root, 0, &manager, sizeof(manager));
    tree.TransferRoot(manager, "NetworkManager");
    EXPECT_EQ(root.m_Name, "Base");
    const TypeTree* debug = TypeTree::FindChildByPath(root, "m_DebugLevel");
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->m_Type, "int");
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_Sendrate")->m_Type, "float");
    const TypeTree* map = TypeTree::FindChildByPath(root, "m_AssetToPrefab");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_Type, "map");
    EXPECT_EQ(map->m_MetaFlag & 1, 1);
    // The path goes through the map's Array to its data element, a pair whose first is the key and
    // whose second is the value.
    const TypeTree* pair = TypeTree::FindChildByPath(root, "m_AssetToPrefab.Array.data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_AssetToPrefab.Array.data.first")->m_Type, "GUID");
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_AssetToPrefab.Array.data.first.data[3]")->m_Type, "UInt32");
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_AssetToPrefab.Array.data.second")->m_Type, "PPtr<GameObject>");
    // Values of a manager that nothing has configured; its peer exists but has not been started.
    EXPECT_EQ(manager.GetSendRate(), 15.0f);
    EXPECT_EQ(manager.GetDebugLevel(), 0);
    EXPECT_FALSE(manager.GetPeer().IsActive());
}

TEST(NetworkManager, PingsWaitForTheOnePingThread)
{
    NetworkManagerHarness harness;
    NetworkManager& manager = harness.Add();
    FakeNetSystem system;
    // The held system blocks the ping thread inside the first ping, which makes the waiting state
    // below certain and not a matter of timing.
    system.Hold();
    manager.SetNetSystem(&system);
    PingTime* first = new PingTime("127.0.0.1");
    PingTime* second = new PingTime("127.0.0.1");
    // The manager takes a reference of its own for a queued ping, on top of the one the test holds
    // from new.
    manager.QueuePing(first);
    manager.QueuePing(second);
    // The first ping holds the thread: the second waits, also across a frame.
    for (int i = 0; i < 5000 && !system.IsWaiting(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The ping thread runs in real time, so the loop above polls for up to 5000 waits of 1 ms;
    // advancing the virtual clock would not help.
    ASSERT_TRUE(system.IsWaiting());
    // The first ping has left the queue for the thread, so the one still pending is the second.
    EXPECT_EQ(manager.GetPendingPingCount(), 1u);
    EXPECT_EQ(second->GetReferenceCount(), 2);
    // An update must not start a second thread while the first is busy.
    harness.Run(0);
    EXPECT_EQ(manager.GetPendingPingCount(), 1u);
    system.ReleaseHold();
    for (int i = 0; i < 5000 && manager.IsPingThreadRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(manager.IsPingThreadRunning());
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(first->GetTime(), 30);
    // Once the thread has ended, the manager's reference to the first ping is gone and the test's
    // is left.
    EXPECT_EQ(first->GetReferenceCount(), 1);
    // The next frame starts the second.
    harness.Run(0);
    // The update takes the ping out of the queue at once, while its result arrives later from the
    // thread.
    EXPECT_EQ(manager.GetPendingPingCount(), 0u);
    for (int i = 0; i < 5000 && !second->IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(second->IsDone());
    // Gives back the references the test has held since new.
    first->Release();
    second->Release();
}

TEST(NetworkManager, DebugLevelsAndTheStoppedMessageQueue)
{
    for (int level : {-1, 0, 1, 2})
    {
        LogCapture log;
        NetworkManagerHarness harness;
        auto fake = std::make_unique<FakeKitPeer>();
        FakeKitPeer& peer = *fake;
        NetworkManager& manager = harness.Add(std::move(fake));
        manager.SetDebugLevel(level);
        harness.With(manager, [&] { manager.InitializeServer(2, 25000, false); });
        // The start message is information and needs level 1 or higher.
        EXPECT_EQ(log.Count("Running as server. Player ID is 0."), level >= 1 ? 1u : 0u) << level;
        peer.QueuePacket({kNetModifiedPacket}, SystemAddress::Make("127.0.0.1", 1));
        // Two kinds of line are compared in one update: the tampering error appears at all four
        // levels, the unhandled message from level 0 up.
        peer.QueuePacket({150}, SystemAddress::Make("127.0.0.1", 1));
        harness.Run(0);
        // Errors without a log function go out at every level; ErrorLog is silenced below 0.
        EXPECT_EQ(log.Count("A packet has been tampered with in transit."), 1u) << level;
        EXPECT_EQ(log.Count("Unhandled message 150 from 127.0.0.1:1"), level >= 0 ? 1u : 0u) << level;
    }
    NetworkManagerHarness harness;
    auto fake = std::make_unique<FakeKitPeer>();
    FakeKitPeer& peer = *fake;
    NetworkManager& manager = harness.Add(std::move(fake));
    harness.With(manager, [&] { manager.InitializeServer(2, 25000, false); });
    manager.SetMessageQueueRunning(false);
    peer.QueuePacket({150}, SystemAddress::Make("127.0.0.1", 1));
    // Run(0) makes exactly one update, so a complete update adds exactly one to this count.
    const int sleeps = peer.sleeps;
    harness.Run(0);
    // No packet taken, yet the update went on to its end.
    EXPECT_NE(peer.Receive(), nullptr);
    EXPECT_EQ(peer.sleeps, sleeps + 1);
}

TEST(NetworkManager, PunchThroughResultsAndTheResetWhileQuitting)
{
    LogCapture log;
    NetworkManagerHarness harness;
    auto fake = std::make_unique<FakeKitPeer>();
    FakeKitPeer& peer = *fake;
    NetworkManager& manager = harness.Add(std::move(fake));
    manager.SetDebugLevel(1);
    peer.Startup(2, 0, 0);
    const SystemAddress target = SystemAddress::Make("127.0.0.1", 26000);
    // Initiated by this peer: a failure is a failed connection, a success connects to the target.
    peer.QueuePacket({kNetNatPunchthroughFailed, 0x80}, target);
    // 0x80 has the top bit set, which marks the attempt as started by this side. With that bit
    // clear the same event is a received attempt and raises no failure message.
    harness.Run(0);
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(manager), Strings{"OnFailedToConnect 73"});
    EXPECT_TRUE(LoggedText(log, "Initiating NAT punchthrough attempt to target 7 failed"));
    // For a success the flag is the value 1. The manager then connects to the address the packet
    // came from, port 26000.
    peer.QueuePacket({kNetNatPunchthroughSucceeded, 1}, target);
    harness.Run(0);
    ASSERT_EQ(peer.connects.size(), 1u);
    EXPECT_EQ(peer.connects[0].port, 26000);
    EXPECT_EQ(manager.GetServerAddress(), target);
    peer.QueuePacket({kNetNatPunchthroughSucceeded, 0}, target);
    harness.Run(0);
    EXPECT_TRUE(LoggedText(log, "Successfully accepted NAT punchthrough connection from 127.0.0.1:26000"));
    // The accepting side waits for the other one to connect, so the count stays at the one
    // connection made above.
    EXPECT_EQ(peer.connects.size(), 1u);

    // While quitting, the reset disconnects and restores the defaults.
    harness.With(manager, [&] { manager.InitializeServer(4, 25000, false); });
    // Moves settings away from their defaults, so that the checks below can tell a reset from no
    // change.
    manager.SetMinimumAllocatableViewIDs(300);
    manager.SetUseProxy(true);
    InputManager* input = NewTestObject<InputManager>();
    GameManager* previousInput = GetManagerFromContext(kInputManager);
    SetManagerInContext(kInputManager, input);
    // NetworkReset does nothing unless the application is quitting, so an input manager that has
    // been told to quit is put into its slot.
    input->QuitApplication();
    RecordedNetworkMessages().clear();
    harness.With(manager, [&] { manager.NetworkReset(); });
    // The slot is restored before the object is destroyed, so that it never points to a deleted
    // manager.
    SetManagerInContext(kInputManager, previousInput);
    DestroySingleObject(input);
    EXPECT_FALSE(manager.IsServer());
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(manager), Strings{"OnDisconnectedFromServer 19"});
    EXPECT_EQ(peer.shutdowns.back(), 100u);
    EXPECT_EQ(manager.GetMinimumAllocatableViewIDs(), 100);
    EXPECT_FALSE(manager.GetUseProxy());
    // The reset proxy address keeps the port 10746 but names no host.
    EXPECT_EQ(manager.GetProxyAddress(), SystemAddress(0, 10746));
    EXPECT_EQ(manager.GetMaxConnections(), 0);
}

TEST(NetworkManager, AServerReconnectsALostFacilitator)
{
    const SystemAddress facilitator = SystemAddress::Make("127.0.0.1", 50005);
    struct Case
    {
        bool server;
        bool connectResult;
        int event;
        const char* line; // null: no reconnection
    };
    // A server reconnects whether the facilitator was lost or closed the connection, a refused
    // attempt is logged, and a manager that is not a server does nothing.
    const Case cases[] = {
        {true, true, kNetConnectionLost, "Connection lost to NAT facilitator, reconnecting."},
        {true, true, kNetDisconnectionNotification, "Connection lost to NAT facilitator, reconnecting."},
        {true, false, kNetConnectionLost, "Failed to reconnect to NAT facilitator at 127.0.0.1:50005"},
        {false, true, kNetConnectionLost, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        NetworkManagerHarness harness;
        auto fake = std::make_unique<FakeKitPeer>();
        FakeKitPeer& peer = *fake;
        NetworkManager& manager = harness.Add(std::move(fake));
        // The address has to be known beforehand: the manager recognises the facilitator by
        // comparing it with the packet's sender.
        manager.SetFacilitatorAddress(facilitator);
        if (c.server)
            harness.With(manager, [&] { manager.InitializeServer(4, 25000, false); });
        else
            peer.Startup(2, 0, 0);
        // Drops connections made while starting up, so that the one counted below is the
        // reconnection.
        peer.connects.clear();
        peer.connectResult = c.connectResult;
        peer.QueuePacket({static_cast<uint8_t>(c.event)}, facilitator);
        harness.Run(0);
        if (c.line == nullptr)
        {
            EXPECT_TRUE(peer.connects.empty());
            EXPECT_FALSE(LoggedText(log, "NAT facilitator"));
            continue;
        }
        // The fake records the attempt even when connectResult makes it fail, so the refused case
        // counts one as well.
        ASSERT_EQ(peer.connects.size(), 1u) << c.line;
        EXPECT_EQ(peer.connects[0].host, "127.0.0.1");
        EXPECT_EQ(peer.connects[0].port, 50005);
        EXPECT_TRUE(LoggedText(log, c.line)) << c.line;
        // The server stays a server, with no player lost.
        EXPECT_TRUE(manager.IsServer());
        // Losing the facilitator must not look like losing a player: the start message is still
        // the only one.
        EXPECT_TRUE(NetworkManagerHarness::MessagesOf(manager) == (Strings{"OnServerInitialized 0"}));
    }
}

TEST(NetworkManager, ViewIDBatchesAreRequestedBeforeTheStockRunsOut)
{
    ServerAndClients net(1);
    NetworkManager& server = net.server;
    NetworkManager& client = *net.clients[0];
    LogCapture log;
    // The client holds batches 1 and 2 (IDs 50-149): the whole minimum, so nothing is asked yet.
    std::vector<NetworkViewID> ids;
    const auto allocate = [&](NetworkManager& manager) {
        return net.harness.With(manager, [&] { return manager.AllocateViewID(); });
    };
    ids.push_back(allocate(client));
    EXPECT_EQ(ids[0].ToString(), "AllocatedID: 50");
    // The check is made before an ID is taken: 100 are in stock, which is not below the minimum of
    // 100.
    EXPECT_EQ(client.GetViewIDAllocator().GetPendingBatches(), 0);
    // Below the minimum: one batch asked for, the rest served from stock meanwhile.
    for (int i = 1; i < 100; ++i)
        ids.push_back(allocate(client));
    EXPECT_EQ(ids[99].ToString(), "AllocatedID: 149");
    // Two batches fit a rule that counts requested IDs as stock: at 99 left one is asked for, and
    // at 49 left 49 + 50 is below 100 again, so a second follows. With none left, 0 + 100 still
    // meets the minimum.
    EXPECT_EQ(client.GetViewIDAllocator().GetPendingBatches(), 2);
    // Out of IDs before the answers came: unassigned, with the error.
    EXPECT_EQ(allocate(client), NetworkViewID::GetUnassignedViewID());
    // No update has run since the requests, so the server cannot have answered yet.
    EXPECT_TRUE(LoggedText(log, "Failed to allocate view id because no NetworkView's were available to allocate from."));
    net.harness.Run(100);
    EXPECT_EQ(client.GetViewIDAllocator().GetPendingBatches(), 0);
    const NetworkViewID fresh = allocate(client);
    // The client already had batches 1 and 2, so the next free one is 3, which starts at 3 * 50 =
    // 150.
    EXPECT_EQ(fresh.ToString(), "AllocatedID: 150");
    // An ID belongs to the player who was given its batch, which the server can tell although the
    // client did the allocating.
    EXPECT_EQ(server.GetOwner(fresh), 1);
    EXPECT_TRUE(client.WasViewIdAllocatedByMe(fresh));
    EXPECT_FALSE(server.WasViewIdAllocatedByMe(fresh));
    EXPECT_TRUE(server.WasViewIdAllocatedByPlayer(fresh, 1));

    // The server allocates its own batches at once: batch 0 holds IDs 1-49 only.
    const NetworkViewID own = allocate(server);
    EXPECT_EQ(own.ToString(), "AllocatedID: 1");
    EXPECT_TRUE(server.WasViewIdAllocatedByMe(own));
    // With the first one this makes 50 allocations, one more than batch 0 holds, so the server has
    // gone on to another batch of its own.
    for (int i = 0; i < 49; ++i)
        allocate(server);
    EXPECT_EQ(server.GetOwner(allocate(server)), 0);

    // Batch 0 from the server, and a batch sent to the server, are refused.
    log.Clear();
    const uint8_t zero[4] = {0, 0, 0, 0};
    const uint8_t nine[4] = {0, 0, 0, 9};
    const uint64_t stamp = server.GetPeer().GetTime();
    // Remembers the client's stock, since the refused batch must not add a range to it.
    const size_t ranges = client.GetViewIDAllocator().GetAvailableRanges().size();
    // Both calls go straight through the peers, so that only the receiving managers can refuse
    // them.
    ASSERT_TRUE(server.GetPeer().RPC("__RPCReceiveViewIDBatch", zero, 32, kNetHighPriority, kNetReliableOrdered, 0,
                                     client.GetPeer().GetInternalID(), &stamp));
    ASSERT_TRUE(client.GetPeer().RPC("__RPCReceiveViewIDBatch", nine, 32, kNetHighPriority, kNetReliableOrdered, 0,
                                     server.GetPeer().GetInternalID(), &stamp));
    net.harness.Run(100);
    EXPECT_EQ(log.Count("Failed receiving RPC batch index"), 2u);
    EXPECT_EQ(client.GetViewIDAllocator().GetAvailableRanges().size(), ranges);
}

// Kit connections that finish the handshake but never send the join: while they hold every slot a
// player is refused, and after the join timeout they are closed (and told) and the player gets in.
// One that joined stays however long it is quiet.
TEST(NetworkManager, ConnectionsThatNeverJoinAreClosedAfterTheJoinTimeout)
{
    // Five slots: one for the client that joined and four that the idle peers will fill.
    ServerAndClients net(1, 5);
    net.server.SetJoinTimeout(3.0);
    std::vector<std::unique_ptr<NetPeer>> idle;
    std::vector<int> idleEvents;
    for (int i = 0; i < 4; ++i)
    {
        idle.push_back(net.harness.network.CreatePeer());
        ASSERT_TRUE(idle.back()->Startup(2, 0, 0));
        idle.back()->SetOccasionalPing(true);
        ASSERT_TRUE(idle.back()->Connect("127.0.0.1", 25100, "", 0));
    }
    // The idle peers have no manager to read for them, so Run drains them here and notes the first
    // byte of each packet, its message number.
    net.harness.pumps.push_back([&] {
        for (auto& peer : idle)
            while (NetPacket* packet = peer->Receive())
            {
                idleEvents.push_back(packet->data[0]);
                peer->DeallocatePacket(packet);
            }
    });
    // 2.5 s is still inside the 3 s limit: the connections were accepted and none has been closed.
    net.harness.Run(2500, 100);
    EXPECT_EQ(idleEvents, std::vector<int>(4, kNetConnectionRequestAccepted));
    NetworkManager& refused = net.harness.Add();
    net.harness.With(refused, [&] { refused.Connect("127.0.0.1", 25100, 0, ""); });
    net.harness.Run(300, 100);
    // All five slots are taken, so idle connections keep a player out just as real players would.
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(refused), Strings{"OnFailedToConnect 18"});

    idleEvents.clear();
    // 2.5 + 0.3 + 0.5 makes 3.3 s, past the limit. Each idle peer is told of the closing and does
    // not have to find out through a timeout.
    net.harness.Run(500, 100);
    EXPECT_EQ(idleEvents, std::vector<int>(4, kNetDisconnectionNotification));
    for (auto& peer : idle)
        EXPECT_EQ(peer->NumberOfConnections(), 0u);
    NetworkManager& player = net.harness.Add();
    net.harness.With(player, [&] { player.Connect("127.0.0.1", 25100, 0, ""); });
    // Ten quiet seconds are well over the join timeout, which shows that it no longer applies once
    // a player has joined.
    net.harness.Run(10000, 100);
    EXPECT_TRUE(player.IsClient());
    EXPECT_TRUE(net.clients[0]->IsClient());
    EXPECT_EQ(net.server.GetConnectionCount(), 2);
}

// A flood of unhandled messages and calls of unknown RPCs from one player: at most ten lines a
// second about that player reach the log; once a second has passed on the manager's clock, the
// count of the dropped lines goes out before the next line. A remote RPC name is shown escaped and
// cut (30,000 hostile packets once wrote 18,111 lines and 3.4 MB).
TEST(NetworkManager, LinesAboutAFloodingPlayerAreRateLimitedAndItsBytesEscaped)
{
    ServerAndClients net(1);
    NetPeer& client = net.clients[0]->GetPeer();
    const SystemAddress server = net.server.GetPeer().GetInternalID();
    const std::string clientText = client.GetInternalID().ToString();
    // The byte after the message number is the length of the name, matching the 200 bytes added
    // next: an escape byte at each third place and capital letters between.
    std::vector<uint8_t> rpc = {kNetRPC, 200};
    for (int i = 0; i < 200; ++i)
        rpc.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0x1b : 'A' + i % 26));
    rpc.insert(rpc.end(), {0, 0, 0, 0});
    const uint8_t unhandled[] = {200, 1, 2, 3};
    LogCapture log;
    for (int i = 0; i < 500; ++i)
    {
        // With the RPC below this makes 1000 messages, all sent before the server's next update.
        ASSERT_TRUE(client.Send(unhandled, sizeof(unhandled), kNetHighPriority, kNetReliableOrdered, 0, server));
        ASSERT_TRUE(client.Send(rpc.data(), static_cast<uint32_t>(rpc.size()), kNetHighPriority, kNetReliableOrdered,
                                0, server));
    }
    net.harness.Run(900, 100);
    const auto lines = [&](const std::string& text) {
        size_t count = 0;
        for (const auto& entry : log.Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    };
    // Both kinds share one allowance for the player: 10 of the 1000 lines are written and 990 are
    // only counted.
    EXPECT_EQ(lines("Unhandled message 200 from " + clientText) + lines("RPC function '"), 10u);
    for (const auto& entry : log.Entries())
        if (entry.message.find("RPC function '") != std::string::npos)
        {
            // The 30 bytes shown are ten groups of an escape byte and two letters. Each escape
            // byte is written as the four characters \x1b, and the remaining 170 bytes become
            // three dots.
            EXPECT_EQ(entry.message, "RPC function '\\x1bBC\\x1bEF\\x1bHI\\x1bKL\\x1bNO\\x1bQR\\x1bTU\\x1bWX\\x1bZA\\x1bCD...' is not "
                                     "registered");
            break;
        }
    // Still within the flood's second: dropped; a second later it goes out after the count.
    ASSERT_TRUE(client.Send(unhandled, sizeof(unhandled), kNetHighPriority, kNetReliableOrdered, 0, server));
    net.harness.Run(100, 100);
    // Moves the clock without an update, so that the next line about the player arrives when the
    // second is over.
    net.harness.network.AdvanceTime(1000);
    ASSERT_TRUE(client.Send(unhandled, sizeof(unhandled), kNetHighPriority, kNetReliableOrdered, 0, server));
    net.harness.Run(100, 100);
    // 990 from the flood and the one sent just after it make 991.
    EXPECT_EQ(lines("991 lines about messages from " + clientText + " were dropped (more than 10 a second)"), 1u);
    // The count line matches neither text, so 11 is the first ten and the one let through in the
    // new second.
    EXPECT_EQ(lines("Unhandled message 200 from " + clientText) + lines("RPC function '"), 11u);
    EXPECT_LT(log.Count(), 20u);
}
