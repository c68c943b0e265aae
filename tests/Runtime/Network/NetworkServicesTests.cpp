// The outside services on the virtual network: the connection tester, the NAT facilitator and the
// proxy, each a fake service driven with the managers on the virtual clock.
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/ConnectivityTester.h"
#include "Runtime/Network/NetworkView.h"
#include "tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "tests/TestSupport/Net/FakeNetServices.h"
#include "tests/TestSupport/Net/FakeNetSystem.h"

#include <gtest/gtest.h>

namespace
{
using Strings = std::vector<std::string>;

// Starts a fake service on a peer of the harness's own network, so that it shares the virtual
// clock with the managers. The caller's holder keeps ownership and the returned reference is only
// a view of it. A failed start is recorded, but the test goes on.
template <class Service>
Service& StartService(NetworkManagerHarness& harness, std::unique_ptr<Service>& holder, uint16_t port)
{
    holder = std::make_unique<Service>(harness.network.CreatePeer());
    EXPECT_TRUE(holder->Start(port));
    Service* service = holder.get();
    // The pump keeps a raw pointer, so the holder must keep the service alive for as long as the
    // harness is run.
    harness.pumps.push_back([service] { service->Pump(); });
    return *service;
}

// A manager whose interfaces are the one address given (public or private).
struct TestedManager
{
    NetworkManagerHarness harness;
    FakeNetSystem system;
    std::unique_ptr<FakeConnectionTester> tester;
    // This initialiser calls into harness, and members are built in declaration order, so harness
    // has to stay declared above manager.
    NetworkManager& manager = harness.Add();

    explicit TestedManager(const char* interfaceAddress, bool withTester = true)
    {
        system.AddInterface("en0", interfaceAddress);
        manager.SetNetSystem(&system);
        if (withTester)
            StartService(harness, tester, 10737);
        // The address is set even when no tester was started. The manager then has a target where
        // nothing answers, which is how the connection failure is produced.
        manager.SetConnectionTesterAddress(SystemAddress::Make("127.0.0.1", 10737));
    }
    // Both starts a test and reads its result: -1 means still running, -2 an error, and other
    // values are the finished status. Time only moves in harness.Run, so calls in a row see the
    // same moment.
    int Test(bool forceNAT = false, bool force = false)
    {
        return harness.With(manager, [&] { return manager.TestConnection(forceNAT, force); });
    }
};
} // namespace

TEST(ConnectivityTester, NatTypesBecomeStatusesAndAnUnknownTypeIsAnError)
{
    // The left number is what the tester reports, the right one what the manager must return: type
    // 3 has to come out as status 5. Type 9 stands for a value outside the known ones and must
    // give -2.
    const struct
    {
        uint8_t type;
        int status;
    } cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {9, -2}};
    for (const auto& c : cases)
    {
        // A fresh capture for each case keeps one case's message from counting in another.
        LogCapture log;
        TestedManager net("10.0.0.2");
        net.tester->SetNatType(c.type);
        EXPECT_EQ(net.Test(), -1);
        // Running: a second call answers -1 and starts nothing new.
        EXPECT_EQ(net.Test(false, true), -1);
        net.harness.Run(500);
        // Once the result is in, an unforced call returns it instead of starting over.
        EXPECT_EQ(net.Test(), c.status) << int(c.type);
        // Compares two booleans, so it also demands that the message is absent for the valid
        // types.
        EXPECT_EQ(LoggedText(log, "Connection Tester returned invalid NAT type."), c.status == -2) << int(c.type);
        // The tester's own peer is shut down once the result is in.
        EXPECT_FALSE(net.manager.GetConnectivityTester()->GetPeer().IsActive());
    }
}

TEST(ConnectivityTester, APublicClientIsDoneAtOnceAndAPublicServerIsTestedFromOutside)
{
    {
        TestedManager net("81.2.69.160");
        // Taken before the call, so the comparison below covers both the call itself and the time
        // run after it.
        const uint64_t sent = net.harness.network.DatagramsSent();
        EXPECT_EQ(net.Test(), 4);
        net.harness.Run(200);
        EXPECT_EQ(net.harness.network.DatagramsSent(), sent);
        EXPECT_TRUE(net.tester->lines.empty());
    }
    // A server: the tester connects back to the game port (2), or reports it cannot (3).
    for (const bool reachable : {true, false})
    {
        TestedManager net("81.2.69.160");
        net.tester->SetConnectBack(reachable);
        // The address is the same as in the block above. Running as a server is what turns the
        // immediate 4 into a real test that begins with -1.
        ASSERT_EQ(net.harness.With(net.manager, [&] { return net.manager.InitializeServer(4, 25100, false); }), 0);
        EXPECT_EQ(net.Test(), -1);
        net.harness.Run(1000);
        EXPECT_EQ(net.Test(), reachable ? 2 : 3) << reachable;
        EXPECT_FALSE(net.tester->lines.empty());
    }
}

TEST(ConnectivityTester, AFailureBlocksNewTestsForAMinuteUnlessTheMinuteIsOver)
{
    LogCapture log;
    // No tester answers: twelve attempts later the test has failed.
    TestedManager net("10.0.0.2", false);
    net.manager.SetDebugLevel(1);
    EXPECT_EQ(net.Test(), -1);
    net.harness.Run(8000);
    EXPECT_EQ(net.Test(), -2);
    EXPECT_TRUE(LoggedText(log, "Failed to connect to connection tester at 127.0.0.1:10737"));
    // Counted after the failure, as the baseline for the blocked calls: neither forced call may
    // send anything, at once or in the time run after it.
    const uint64_t sent = net.harness.network.DatagramsSent();
    EXPECT_EQ(net.Test(false, true), -2);
    net.harness.Run(100);
    EXPECT_EQ(net.Test(true, true), -2);
    net.harness.Run(100);
    EXPECT_EQ(net.harness.network.DatagramsSent(), sent);
    // Past the minute a forced call starts again.
    net.harness.Run(61000, 100);
    EXPECT_EQ(net.Test(false, true), -1);
    net.harness.Run(100);
    // The baseline is still valid here because the blocked calls left the count unchanged, so any
    // growth comes from the new test.
    EXPECT_GT(net.harness.network.DatagramsSent(), sent);
}

TEST(ConnectivityTester, ATestWithoutAnAnswerTimesOutAfterAMinute)
{
    LogCapture log;
    TestedManager net("10.0.0.2");
    // Unlike the case with no tester at all, this one can be reached and takes the request, but
    // never replies. The failure is therefore a time-out and not a failed connection.
    net.tester->SetAnswering(false);
    EXPECT_EQ(net.Test(), -1);
    // Stops just short of the minute to show that the test is still pending. The loop below then
    // adds at most 30 frames of 100, up to 62000 in total, so the time-out must fall between the
    // two.
    net.harness.Run(59000, 100);
    EXPECT_EQ(net.Test(), -1);
    EXPECT_FALSE(LoggedText(log, "Timeout during connection test"));
    // Frame by frame: the frame of the time-out leaves -2 for the script to read.
    for (int frame = 0; frame < 30 && !LoggedText(log, "Timeout during connection test"); ++frame)
        net.harness.Run(100, 100);
    ASSERT_TRUE(LoggedText(log, "Timeout during connection test"));
    // Must be read before the harness runs again, because the next frame replaces this result.
    EXPECT_EQ(net.Test(), -2);
    // It is the manager's result of that frame only: the tester itself did not fail, so the next
    // frame reads its status again and a new test starts at once instead of waiting out a minute.
    net.harness.Run(0);
    const uint64_t sent = net.harness.network.DatagramsSent();
    // The answer -1 alone would not prove a new start, so the datagram count is checked as well.
    // The call is not forced.
    EXPECT_EQ(net.Test(), -1);
    net.harness.Run(200);
    EXPECT_GT(net.harness.network.DatagramsSent(), sent);
    EXPECT_NE(net.tester->lines.back().find("unanswered"), std::string::npos);
}

TEST(NatFacilitator, PunchThroughConnectsAndEachFailureReachesTheScript)
{
    // Each failure answer must arrive as its own number in the script message, for example 69 when
    // the target is not connected.
    const struct
    {
        FakeNatFacilitator::Answer answer;
        const char* clientMessage;
    } cases[] = {
        {FakeNatFacilitator::Answer::kPunchThrough, "OnConnectedToServer"},
        {FakeNatFacilitator::Answer::kTargetNotConnected, "OnFailedToConnect 69"},
        {FakeNatFacilitator::Answer::kConnectionLost, "OnFailedToConnect 71"},
        {FakeNatFacilitator::Answer::kPunchThroughFailed, "OnFailedToConnect 73"},
    };
    for (const auto& c : cases)
    {
        NetworkManagerHarness harness;
        std::unique_ptr<FakeNatFacilitator> holder;
        FakeNatFacilitator& facilitator = StartService(harness, holder, 50005);
        facilitator.SetAnswer(c.answer);
        NetworkManager& server = harness.Add();
        NetworkManager& client = harness.Add();
        // Both sides need the facilitator's address before the server starts and the client asks
        // for it.
        for (NetworkManager* manager : {&server, &client})
            manager->SetFacilitatorAddress(facilitator.GetAddress());
        ASSERT_EQ(harness.With(server, [&] { return server.InitializeServer(4, 25100, true); }), 0);
        harness.Run(200);
        // The client gets only this GUID and no address, so it depends on the facilitator to reach
        // the server.
        const uint64_t guid = server.GetPeer().GetMyGUID().g;
        ASSERT_EQ(harness.With(client, [&] { return client.ConnectToGUID(guid, 0, 0, ""); }), 0);
        harness.Run(500);
        // Comparing the whole list also rules out extra messages, such as a failure followed by a
        // success.
        EXPECT_EQ(NetworkManagerHarness::MessagesOf(client), Strings{c.clientMessage}) << c.clientMessage;
        const bool connected = c.answer == FakeNatFacilitator::Answer::kPunchThrough;
        EXPECT_EQ(client.IsClient(), connected);
        EXPECT_EQ(server.GetConnectionCount(), connected ? 1 : 0);
    }
}

TEST(NatFacilitator, UseNatOffDetachesThePunchThroughClientAndConnectingByGUIDAttachesIt)
{
    NetworkManagerHarness harness;
    NetworkManager& client = harness.Add();
    client.SetFacilitatorAddress(SystemAddress::Make("127.0.0.1", 50005));
    client.SetUseNat(true);
    EXPECT_TRUE(client.IsPunchThroughAttached());
    client.SetUseNat(false);
    EXPECT_FALSE(client.IsPunchThroughAttached());
    // No facilitator runs in this test. The 0 only says that the request was accepted, not that a
    // connection exists.
    EXPECT_EQ(harness.With(client, [&] { return client.ConnectToGUID(77, 0, 0, "secret"); }), 0);
    EXPECT_TRUE(client.IsPunchThroughAttached());
    // NAT use was switched off above, so connecting by GUID must have switched it on again.
    EXPECT_TRUE(client.GetUseNat());
}

TEST(Proxy, AProxiedServerAndAClientBehindTheProxyPlayTogether)
{
    NetworkManagerHarness harness;
    std::unique_ptr<FakeProxy> holder;
    FakeProxy& proxy = StartService(harness, holder, 10746);
    // Differs from the game port 25100, so the port check below can tell which of the two the
    // server reports.
    proxy.SetRelayPort(31000);
    NetworkManager& server = harness.Add();
    NetworkManager& client = harness.Add();
    for (NetworkManager* manager : {&server, &client})
    {
        manager->SetUseProxy(true);
        manager->SetProxyAddress(proxy.GetAddress());
    }
    ASSERT_EQ(harness.With(server, [&] { return server.InitializeServer(4, 25100, false); }), 0);
    harness.Run(200);
    // The relay port names the server to the world: player -2 answers with it.
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(server), Strings{"OnServerInitialized -2"});
    EXPECT_EQ(server.GetPlayerPort(-2), 31000);

    ASSERT_EQ(harness.With(client, [&] { return client.Connect("127.0.0.1", 25100, 0, ""); }), 0);
    harness.Run(300);
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(client), Strings{"OnConnectedToServer"});
    EXPECT_EQ(client.GetPlayerID(), 1);
    EXPECT_EQ(client.GetServerAddress(), proxy.GetAddress());
    ASSERT_EQ(server.GetPlayerRecords().size(), 1u);
    EXPECT_TRUE(server.GetPlayerRecords()[0].proxied);
    // The record holds the client's own internal ID and not the proxy's address, so the server can
    // still tell proxied players apart.
    EXPECT_EQ(server.GetPlayerRecords()[0].address, client.GetPeer().GetInternalID());

    // The client leaving reaches the server as the proxy's notice.
    harness.With(client, [&] { client.Disconnect(200, true); });
    harness.Run(300);
    EXPECT_TRUE(server.GetPlayerRecords().empty());
    const Strings messages = NetworkManagerHarness::MessagesOf(server);
    EXPECT_EQ(messages.back(), "OnPlayerDisconnected 1");
}

TEST(Proxy, AProxiedClientsStateReachesTheServerBehindRelayNumber133)
{
    NetworkManagerHarness harness;
    std::unique_ptr<FakeProxy> holder;
    FakeProxy& proxy = StartService(harness, holder, 10746);
    NetworkManager& server = harness.Add();
    NetworkManager& client = harness.Add();
    for (NetworkManager* manager : {&server, &client})
    {
        manager->SetUseProxy(true);
        manager->SetProxyAddress(proxy.GetAddress());
    }
    ASSERT_EQ(harness.With(server, [&] { return server.InitializeServer(4, 25100, false); }), 0);
    harness.Run(200);
    ASSERT_EQ(harness.With(client, [&] { return client.Connect("127.0.0.1", 25100, 0, ""); }), 0);
    harness.Run(300);
    ASSERT_TRUE(client.IsClient());

    // A view on each side, owned by the client.
    const NetworkViewID id = harness.With(client, [&] { return client.AllocateViewID(); });
    ASSERT_NE(id, NetworkViewID());
    std::vector<std::pair<NetworkManager*, Tovak::GameObject*>> movers;
    for (NetworkManager* manager : {&server, &client})
        harness.With(*manager, [&] {
            // The component names are a variable argument list, and the nullptr marks its end.
            Tovak::GameObject* mover = CreateGameObject("Mover", "Transform", "NetworkView", nullptr);
            mover->QueryComponent<NetworkView>()->SetStateSynchronization(1);
            mover->QueryComponent<NetworkView>()->SetViewID(id);
            // Filled in loop order: movers[0] is the server's object and movers[1] the client's.
            movers.push_back({manager, mover});
        });

    // Kit data datagrams from the client to the proxy: 133 leads, the time-stamped state follows.
    int relayed = 0, direct = 0;
    const SystemAddress from = client.GetPeer().GetInternalID();
    // The tap captures locals by reference, so it is removed again before they go out of scope.
    harness.network.SetTap([&](const SystemAddress& source, const SystemAddress& to, const uint8_t* data, size_t length) {
        // The highest index read below is 21, hence the minimum length of 22.
        if (source != from || length < 22 || data[0] != 0xB1 || (data[1] & 4) != 0)
            return;
        // The relay byte moves everything after it by one: the time stamp's identifier is at 12
        // instead of 11 and the state's at 21 instead of 20, nine bytes behind it in both forms.
        if (data[11] == kNetRelayToServer && data[12] == kNetTimestamp &&
            (data[21] == kNetStateUpdate || data[21] == kNetInitialState))
            relayed += to == proxy.GetAddress() ? 1 : 0;
        // Counted for any destination, so unwrapped state sent to the proxy would fail the test
        // too.
        if (data[11] == kNetTimestamp && (data[20] == kNetStateUpdate || data[20] == kNetInitialState))
            ++direct;
    });
    // Only the client's object is moved, so the server's can reach (7, 0, 0) only through the
    // relayed state.
    movers[1].second->QueryComponent<Transform>()->SetLocalTRS(Vector3f(7, 0, 0), Quaternionf(0, 0, 0, 1),
                                                              Vector3f(1, 1, 1));
    harness.Run(400);
    harness.network.SetTap(nullptr);
    EXPECT_GE(relayed, 1);
    EXPECT_EQ(direct, 0);
    EXPECT_EQ(movers[0].second->QueryComponent<Transform>()->GetLocalPosition(), Vector3f(7, 0, 0));
    for (auto& [manager, mover] : movers)
        harness.With(*manager, [&] { DestroyObjectImmediate(mover); });
}
