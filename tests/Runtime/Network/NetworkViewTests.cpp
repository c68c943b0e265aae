/*
 * Checks how network views register, pack and unpack the state of what they observe, and pass
 * remote calls between players. Some tests run a server and clients over a virtual network, others
 * put a recording peer under one server, and others hand packed streams straight from one view to
 * another. Several managers live in one process, so work on a view runs inside harness.With for
 * the manager that owns it. State is packed behind a timestamp, a message number and the view ID,
 * and that ID lets the receiving side find its own copy.
 */
#include "Platform/NetKit/BitStream.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// State packets a peer sent on the virtual network: message number and reliability, read from the
// kit's data datagrams (kind, flags, channel, number, order index, then the payload).
struct StatePacketTap
{
    struct Sent
    {
        SystemAddress to;
        int number;
        int reliability;
    };
    std::vector<Sent> sent;

    // The callback keeps a pointer to this object, so the tap must stay at its address while the
    // network passes packets.
    StatePacketTap(VirtualNetwork& network, const SystemAddress& from)
    {
        network.SetTap([this, from](const SystemAddress& source, const SystemAddress& to, const uint8_t* data,
                                    size_t length) {
            // The payload starts at byte 11 with the timestamp number and its 8 bytes, which puts
            // the message number at byte 20. The length is tested first because that byte is read
            // next. The low two bits of the flags hold the reliability.
            if (source == from && length >= 21 && data[0] == 0xB1 && (data[1] & 4) == 0 && data[11] == kNetTimestamp &&
                (data[20] == kNetStateUpdate || data[20] == kNetInitialState))
                sent.push_back({to, data[20], data[1] & 3});
        });
    }
    int Count(int number) const
    {
        int count = 0;
        for (const Sent& s : sent)
            count += s.number == number ? 1 : 0;
        return count;
    }
};

// Every manager of a server-and-clients set holds its own "Mover" with a Transform and a view.
struct MoverScene
{
    ServerAndClients net;
    // Entry 0 is the server's object and the clients follow in order, so View(1) is the first
    // client's copy. Clients added later go to the end, and entries of clients that left stay.
    std::vector<std::pair<NetworkManager*, Tovak::GameObject*>> movers;

    MoverScene(int clients, int synchronization) : net(clients)
    {
        Add(net.server, synchronization);
        for (NetworkManager* client : net.clients)
            Add(*client, synchronization);
    }
    ~MoverScene()
    {
        // Each object is destroyed under its own manager. The network member is still alive here,
        // because members go after the destructor body.
        for (auto& [manager, gameObject] : movers)
            net.harness.With(*manager, [&] { DestroyObjectImmediate(gameObject); });
    }
    void Add(NetworkManager& manager, int synchronization)
    {
        net.harness.With(manager, [&] {
            Tovak::GameObject* gameObject = CreateGameObject("Mover", "Transform", "NetworkView", nullptr);
            NetworkView& view = *gameObject->QueryComponent<NetworkView>();
            // Set before the ID, while the object is still known to this manager alone. The same
            // scene ID on all peers is what ties the copies together.
            view.SetStateSynchronization(synchronization);
            // As a level's view is read: scene ID 1 on every peer.
            view.m_ViewID.SetSceneID(1);
            movers.push_back({&manager, gameObject});
        });
    }
    NetworkView& View(size_t i) { return *movers[i].second->QueryComponent<NetworkView>(); }
    Transform& TransformOf(size_t i) { return *movers[i].second->QueryComponent<Transform>(); }
};

// A server on a recording peer with two direct players.
struct RecordingStateServer
{
    NetworkManagerHarness harness;
    // Only observes the fake: ownership moves to the harness below, so this pointer is valid as
    // long as the harness keeps the manager.
    FakeKitPeer* peer = nullptr;
    NetworkManager* server = nullptr;
    Tovak::GameObject* mover = nullptr;

    RecordingStateServer()
    {
        auto fake = std::make_unique<FakeKitPeer>();
        peer = fake.get();
        server = &harness.Add(std::move(fake));
        harness.With(*server, [&] {
            server->InitializeServer(8, 25000, false);
            mover = CreateGameObject("Mover", "Transform", "NetworkView", nullptr);
        });
        // No state goes out until the test asks for it.
        server->SetSendRate(0);
        // Two joining clients become players 1 and 2, with scope indices 0 and 1. Their packets
        // are handled by the Run below.
        peer->QueuePacket({kNetClientInit, 0, 0, 0, 1}, SystemAddress::Make("127.0.0.1", 40001));
        peer->QueuePacket({kNetClientInit, 0, 0, 0, 1}, SystemAddress::Make("127.0.0.1", 40002));
        harness.Run(0);
        // Drops what was sent while the players joined, so tests see only what they cause
        // themselves.
        peer->sends.clear();
    }
    ~RecordingStateServer()
    {
        harness.With(*server, [&] { DestroyObjectImmediate(mover); });
    }
    NetworkView& View() { return *mover->QueryComponent<NetworkView>(); }
    std::vector<int> SentNumbers() const
    {
        std::vector<int> numbers;
        for (const auto& send : peer->sends)
            if (send.data.size() > 9 && send.data[0] == kNetTimestamp)
                numbers.push_back(send.data[9]);
        return numbers;
    }
};
} // namespace

TEST(NetworkView, DefaultsObserveTheTransformAndTakeSceneIDs)
{
    NetworkManagerHarness harness;
    NetworkManager& manager = harness.Add();
    LogCapture log;
    // Views get scene IDs while the world is not playing (as when a level is built).
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(false);
    harness.With(manager, [&] {
        Tovak::GameObject* a = CreateGameObject("A", "Transform", "NetworkView", nullptr);
        Tovak::GameObject* b = CreateGameObject("B", "Transform", "NetworkView", nullptr);
        NetworkView& first = *a->QueryComponent<NetworkView>();
        NetworkView& second = *b->QueryComponent<NetworkView>();
        EXPECT_EQ(first.GetObserved(), a->QueryComponent<Transform>());
        EXPECT_EQ(first.GetStateSynchronization(), 1);
        EXPECT_EQ(first.GetGroup(), 0);
        EXPECT_EQ(first.GetViewID().ToString(), "SceneID: 1 Level Prefix: 0");
        EXPECT_EQ(second.GetViewID().ToString(), "SceneID: 2 Level Prefix: 0");
        EXPECT_EQ(manager.GetSynchronisedViews().Count(), 2);
        EXPECT_EQ(manager.ViewIDToNetworkView(second.GetViewID()), &second);

        // A duplicate of an enabled view's ID is fixed; so is scene ID 0.
        EXPECT_EQ(manager.ValidateSceneViewID(&second, first.GetViewID()).GetIndex(), 3u);
        EXPECT_TRUE(LoggedText(log, "Fixing invalid scene view ID SceneID: 1 Level Prefix: 0"));
        // A view's own ID is not a duplicate of itself and comes back unchanged.
        EXPECT_EQ(manager.ValidateSceneViewID(&first, first.GetViewID()), first.GetViewID());

        // Synchronisation 0 moves an enabled view to the other list; a disabled one leaves both.
        second.SetStateSynchronization(0);
        // The lookup by ID covers both lists, so a view that sends no state can still be found,
        // for instance as the target of a remote call.
        EXPECT_EQ(manager.GetSynchronisedViews().Count(), 1);
        EXPECT_EQ(manager.GetNonSynchronisedViews().Count(), 1);
        EXPECT_EQ(manager.ViewIDToNetworkView(second.GetViewID()), &second);
        second.SetEnabled(false);
        EXPECT_EQ(manager.GetNonSynchronisedViews().Count(), 0);
        EXPECT_EQ(manager.ViewIDToNetworkView(second.GetViewID()), nullptr);
        EXPECT_TRUE(LoggedText(log, "View ID SceneID: 2 Level Prefix: 0 not found during lookup. Strange behaviour may occur"));
        // This count includes disabled views, which is why it stays at 2 after the second view has
        // left the lookup lists.
        EXPECT_EQ(manager.GetAllViews().Count(), 2);

        // Groups 0-31 only; scope grows out of scope below the index set.
        first.SetGroup(32);
        EXPECT_TRUE(LoggedText(log, "Groups must be between 0 and 31."));
        // A refused group leaves the former value in place.
        EXPECT_EQ(first.GetGroup(), 0);
        first.SetGroup(31);
        EXPECT_EQ(first.GetGroup(), 31);
        first.SetScope(0, true);
        first.SetScope(1, true);
        // Setting index 5 when only 0 and 1 exist grows the array to six entries. The new ones in
        // between, 2 to 4, start out of scope.
        first.SetScope(5, false);
        EXPECT_EQ(first.GetScopeCount(), 6u);
        for (int i : {2, 3, 4, 5})
            EXPECT_FALSE(first.CheckScope(i)) << i;
        EXPECT_TRUE(first.CheckScope(1));
        EXPECT_TRUE(first.CheckScope(9)); // beyond the array: put in scope first
        // No player is connected, so index 4 belongs to nobody and the call reports failure.
        EXPECT_FALSE(first.SetScopeForPlayer(4, true));
        EXPECT_TRUE(LoggedText(log, "Player index 4 not found when setting scope in network view"));

        DestroyObjectImmediate(a);
        DestroyObjectImmediate(b);
    });
    // The playing flag is global, so it is put back for the tests that follow.
    SetIsWorldPlaying(playing);
    EXPECT_EQ(manager.GetAllViews().Count(), 0);
}

TEST(NetworkView, ReliableDeltaSendsTheInitialStateThenOnlyChanges)
{
    MoverScene scene(2, 1);
    StatePacketTap tap(scene.net.harness.network, scene.net.server.GetPeer().GetInternalID());
    // Set before the first tick, so the initial state already carries this position.
    scene.TransformOf(0).SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    scene.net.harness.Run(300);
    // Each client gets one initial state and nothing more while the mover rests.
    EXPECT_EQ(tap.Count(kNetInitialState), 2);
    EXPECT_EQ(tap.Count(kNetStateUpdate), 0);
    for (size_t i : {1u, 2u})
    {
        EXPECT_TRUE(scene.View(i).HasReceivedInitialState());
        EXPECT_EQ(scene.TransformOf(i).GetLocalPosition(), Vector3f(1, 2, 3));
    }

    // A quarter turn about the y axis: the sine and cosine of 45 degrees are both about 0.7071068.
    const Quaternionf turned(0, 0.7071068f, 0, 0.7071068f);
    // Position, rotation and scale change together, so one update has to carry parts of all three.
    scene.TransformOf(0).SetLocalTRS(Vector3f(4, 2, 3), turned, Vector3f(1, 2, 1));
    scene.net.harness.Run(100);
    // At least one update for each of the two clients.
    EXPECT_GE(tap.Count(kNetStateUpdate), 2);
    for (const auto& s : tap.sent)
        EXPECT_EQ(s.reliability, kNetReliableOrdered);
    for (size_t i : {1u, 2u})
    {
        EXPECT_EQ(scene.TransformOf(i).GetLocalPosition(), Vector3f(4, 2, 3));
        // Compared with a tolerance, while position and scale are compared exactly.
        EXPECT_NEAR(scene.TransformOf(i).GetLocalRotation().y, turned.y, 1e-6f);
        EXPECT_EQ(scene.TransformOf(i).GetLocalScale(), Vector3f(1, 2, 1));
    }
    const int updates = tap.Count(kNetStateUpdate);
    scene.net.harness.Run(300);
    // The changed state was recorded as sent, so a resting mover causes no more traffic.
    EXPECT_EQ(tap.Count(kNetStateUpdate), updates);

    // A player who joins later, on the reused scope index of one who left, starts with 128.
    NetworkManager& first = *scene.net.clients[0];
    scene.net.harness.With(first, [&] { first.Disconnect(200, true); });
    scene.net.harness.Run(300);
    // Cleared so that the counts below belong to the late joiner alone. The client that stayed has
    // nothing new to receive.
    tap.sent.clear();
    // The callback gives the new client its own mover, which becomes entry 3 after the server and
    // the two first clients.
    scene.net.AddClient([&](NetworkManager& late) { scene.Add(late, 1); });
    scene.net.harness.Run(100);
    // The joiner takes over a scope index whose initial state was already sent once. If that mark
    // survived the former player, the newcomer would get updates, which a view in this mode
    // refuses before an initial state.
    EXPECT_EQ(tap.Count(kNetInitialState), 1);
    EXPECT_EQ(tap.Count(kNetStateUpdate), 0);
    EXPECT_EQ(scene.TransformOf(3).GetLocalPosition(), Vector3f(4, 2, 3));
}

TEST(NetworkView, UnreliableSendsEveryTickWithoutAnInitialStateNeeded)
{
    MoverScene scene(1, 2);
    StatePacketTap tap(scene.net.harness.network, scene.net.server.GetPeer().GetInternalID());
    scene.net.harness.Run(1000);
    EXPECT_EQ(tap.Count(kNetInitialState), 1);
    // 15 ticks a second: every tick after the first carries an update, changed or not.
    EXPECT_GE(tap.Count(kNetStateUpdate), 12);
    for (const auto& s : tap.sent)
        EXPECT_EQ(s.reliability, s.number == kNetInitialState ? kNetReliableOrdered : kNetUnreliableSequenced);
}

TEST(NetworkView, ReceivedStateIsCheckedBeforeAnythingIsApplied)
{
    NetworkManagerHarness harness;
    NetworkManager& manager = harness.Add();
    LogCapture log;
    harness.With(manager, [&] {
        Tovak::GameObject* sender = CreateGameObject("Sender", "Transform", "NetworkView", nullptr);
        Tovak::GameObject* receiver = CreateGameObject("Receiver", "Transform", "NetworkView", nullptr);
        NetworkView& from = *sender->QueryComponent<NetworkView>();
        NetworkView& to = *receiver->QueryComponent<NetworkView>();
        Transform& source = *sender->QueryComponent<Transform>();
        Transform& target = *receiver->QueryComponent<Transform>();
        // Passing a record selects the delta form, and passing null selects the raw one. There is
        // no previous state, so the delta is made against nothing.
        const auto pack = [&](uint8_t number, bool delta) {
            auto stream = std::make_unique<BitStream>();
            std::vector<uint8_t> record;
            from.PackState(*stream, nullptr, 0, delta ? &record : nullptr, number);
            return stream;
        };
        const auto unpack = [&](BitStream& stream, uint8_t number) {
            stream.ResetReadPointer();
            // Skips the timestamp number, the timestamp and the message number. The view ID must
            // be read next, because UnpackState expects the stream to stand just behind it.
            stream.IgnoreBits(8 + 64 + 8);
            NetworkViewID id;
            id.Read(stream);
            to.UnpackState(stream, NetworkMessageInfo(), number);
        };
        source.SetLocalTRS(Vector3f(5, 6, 7), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));

        // Synchronisation 1: an update before any initial state is refused.
        auto update = pack(kNetStateUpdate, true);
        // An update holds differences, and without an initial state there is nothing to apply them
        // to.
        unpack(*update, kNetStateUpdate);
        EXPECT_TRUE(LoggedText(log, "but no initial state has ever been sent. Ignoring message."));
        EXPECT_EQ(target.GetLocalPosition(), Vector3f(0, 0, 0));
        auto initial = pack(kNetInitialState, true);
        unpack(*initial, kNetInitialState);
        EXPECT_EQ(target.GetLocalPosition(), Vector3f(5, 6, 7));
        // A copy, for comparing with the record after the damaged packets.
        const std::vector<uint8_t> kept = to.GetLastReceivedState();
        EXPECT_FALSE(kept.empty());

        // A truncated packet, and one carrying NaN, change neither the transform nor the record.
        source.SetLocalTRS(Vector3f(8, 6, 7), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
        auto whole = pack(kNetInitialState, true);
        // Ten bytes are missing at the end, so the values at the front still read well. They must
        // not reach the transform before the rest has been read.
        BitStream cut(whole->GetData(), whole->GetNumberOfBytesUsed() - 10);
        unpack(cut, kNetInitialState);
        // Written straight into the stored position, so the sender really packs a NaN.
        source.GetLocalPositionForWriting().x = std::numeric_limits<float>::quiet_NaN();
        auto poisoned = pack(kNetInitialState, true);
        unpack(*poisoned, kNetInitialState);
        EXPECT_EQ(target.GetLocalPosition(), Vector3f(5, 6, 7));
        // The record has to stay as well. Had it taken over the damaged values, the next delta
        // would be applied to a state the sender does not share.
        EXPECT_EQ(to.GetLastReceivedState(), kept);
        EXPECT_TRUE(LoggedText(log, "Dropped a damaged state update for view ID"));
        // Makes the position finite again, because the raw packet below is packed from the same
        // transform.
        source.GetLocalPositionForWriting().x = 8;

        // Synchronisation 2 reads raw and needs no initial state.
        from.SetStateSynchronization(2);
        to.SetStateSynchronization(2);
        // A view that has received nothing so far, so accepting an update shows that no initial
        // state is needed in this mode.
        Tovak::GameObject* fresh = CreateGameObject("Fresh", "Transform", "NetworkView", nullptr);
        NetworkView& third = *fresh->QueryComponent<NetworkView>();
        third.SetStateSynchronization(2);
        auto raw = pack(kNetStateUpdate, false);
        raw->ResetReadPointer();
        raw->IgnoreBits(8 + 64 + 8);
        NetworkViewID id;
        id.Read(*raw);
        third.UnpackState(*raw, NetworkMessageInfo(), kNetStateUpdate);
        EXPECT_EQ(fresh->QueryComponent<Transform>()->GetLocalPosition(), Vector3f(8, 6, 7));
        // Raw updates carry all their values, so no record is kept for them.
        EXPECT_TRUE(third.GetLastReceivedState().empty());

        // No observed component: nothing is written and nothing changed.
        from.SetObserved(nullptr);
        BitStream empty;
        // The 96 header bits are in the stream all the same. A caller has to go by the return
        // value, not by the length, to know whether there is state to send.
        EXPECT_FALSE(from.PackState(empty, nullptr, 0, nullptr, kNetStateUpdate));
        EXPECT_EQ(empty.GetNumberOfBitsUsed(), 8u + 64u + 8u + 16u);

        DestroyObjectImmediate(sender);
        DestroyObjectImmediate(receiver);
        DestroyObjectImmediate(fresh);
    });
}

TEST(NetworkView, OnlyTheOwnerOrTheServerMayChangeAView)
{
    MoverScene scene(1, 1);
    LogCapture log;
    // Lets the client receive the initial state first, so the later traffic is only what the test
    // provokes.
    scene.net.harness.Run(200);
    NetworkManager& client = *scene.net.clients[0];
    // The client sends state for the server's scene view as if it owned it.
    scene.TransformOf(1).SetLocalTRS(Vector3f(9, 9, 9), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    // Called directly, so the client sends even though the view is not its own. The server then
    // has to notice the wrong sender by itself.
    scene.net.harness.With(client, [&] { scene.View(1).SendState(client.GetServerAddress(), false); });
    scene.net.harness.Run(100);
    // A scene view belongs to the server, so a state for it from player 1 is dropped and the
    // server's transform stays at the origin.
    EXPECT_TRUE(LoggedText(log, "State update for view ID SceneID: 1 Level Prefix: 0 from player 1, who does not own it, was ignored"));
    EXPECT_EQ(scene.TransformOf(0).GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST(NetworkView, ARefusedInitialStateIsRetriedOnTheNextTick)
{
    RecordingStateServer net;
    // From here on the fake peer reports its sends as failed but still records them.
    net.peer->sendResult = false;
    net.server->SetSendRate(15);
    // At 15 ticks a second a tick takes about 67 ms, so 50 ms holds one tick and yields one packet
    // for each of the two players.
    net.harness.Run(50);
    EXPECT_EQ(net.SentNumbers(), (std::vector<int>{kNetInitialState, kNetInitialState}));
    // The initial state is marked as sent only after a successful send. Marking it earlier would
    // leave the player with updates it has to refuse.
    EXPECT_FALSE(net.View().HasSentInitialState(0));
    net.peer->sends.clear();
    net.peer->sendResult = true;
    net.harness.Run(50);
    // The second attempt is again a full initial state, not an update.
    EXPECT_EQ(net.SentNumbers(), (std::vector<int>{kNetInitialState, kNetInitialState}));
    EXPECT_TRUE(net.View().HasSentInitialState(0));
    EXPECT_TRUE(net.View().HasSentInitialState(1));
    // Resting afterwards: nothing more.
    net.peer->sends.clear();
    net.harness.Run(300);
    EXPECT_TRUE(net.SentNumbers().empty());
}

namespace
{
// Scripts stood in by one int argument: packing writes it, invoking records who ran what.
struct NetworkViewRPCCall
{
    NetworkManager* manager;
    std::string object;
    std::string name;
    int32_t value;
    SystemAddress sender;
};
std::vector<NetworkViewRPCCall>& NetworkViewRPCCalls()
{
    // Shared by all tests in the process, so a scene empties it when it is built, and tests empty
    // it between steps.
    static std::vector<NetworkViewRPCCall> calls;
    return calls;
}

bool PackOneInt(NetworkView&, const std::string&, BitStream& stream, ScriptingObjectPtr arguments)
{
    // The argument is really the address of an int32_t, as passed by the callers below. It is read
    // during the call, so a local variable is enough.
    stream.Write(*reinterpret_cast<int32_t*>(arguments));
    return true;
}

void InvokeOneInt(NetworkView& view, const std::string& name, BitStream& stream, const SystemAddress& sender,
                  const NetworkViewID&, uint64_t)
{
    int32_t value = 0;
    stream.Read(value);
    // The current manager tells which peer ran the call, since all peers share this one function.
    NetworkViewRPCCalls().push_back({GetNetworkManagerPtr(), view.GetGameObject()->GetName(), name, value, sender});
}

// A greeter view (scene ID 2, not synchronised) on a server and its clients, with "Hello" known
// to every kit.
struct GreeterScene
{
    NetworkViewScripting scripting;
    // Read before the constructor body installs the scene's own hooks, so it still holds the
    // former ones.
    const NetworkViewScripting* previous = GetNetworkViewScripting();
    ServerAndClients net;
    std::vector<std::pair<NetworkManager*, Tovak::GameObject*>> greeters;

    // Starts without clients, because the hooks and the server's greeter have to be in place
    // before a client joins and may receive calls.
    explicit GreeterScene(int clients) : net(0)
    {
        scripting.packArguments = &PackOneInt;
        scripting.invoke = &InvokeOneInt;
        SetNetworkViewScripting(&scripting);
        NetworkViewRPCCalls().clear();
        Add(net.server);
        for (int i = 0; i < clients; ++i)
            net.AddClient([&](NetworkManager& client) { Add(client); });
    }
    ~GreeterScene()
    {
        for (auto& [manager, gameObject] : greeters)
            net.harness.With(*manager, [&] { DestroyObjectImmediate(gameObject); });
        // The installed pointer leads into this object, so the former hooks go back before the
        // member disappears.
        SetNetworkViewScripting(previous);
    }
    void Add(NetworkManager& manager)
    {
        net.harness.With(manager, [&] {
            Tovak::GameObject* gameObject = CreateGameObject("Greeter", "Transform", "NetworkView", nullptr);
            NetworkView& view = *gameObject->QueryComponent<NetworkView>();
            view.SetStateSynchronization(0);
            view.m_ViewID.SetSceneID(2);
            // Remote calls are found by name in each manager's own peer, so every manager
            // registers the name for itself.
            manager.RegisterRPC("Hello", &NetworkView::ReceiveRPC);
            greeters.push_back({&manager, gameObject});
        });
    }
    NetworkView& View(NetworkManager& manager)
    {
        for (auto& [owner, gameObject] : greeters)
            if (owner == &manager)
                return *gameObject->QueryComponent<NetworkView>();
        // A manager without a greeter gets the server's view, the first one added.
        return *greeters[0].second->QueryComponent<NetworkView>();
    }
    void Call(NetworkManager& manager, int mode, int32_t value)
    {
        // The value is a parameter of this function, so its address holds for the duration of
        // RPCCall, which packs it before returning.
        net.harness.With(manager, [&] { View(manager).RPCCall("Hello", mode, reinterpret_cast<ScriptingObjectPtr>(&value)); });
    }
    // Keeps who ran a call and with what value, which is enough to compare a whole list at once.
    std::vector<std::pair<NetworkManager*, int32_t>> Calls() const
    {
        std::vector<std::pair<NetworkManager*, int32_t>> out;
        for (const auto& call : NetworkViewRPCCalls())
            out.push_back({call.manager, call.value});
        return out;
    }
};
} // namespace

TEST(NetworkView, RPCsByModeReachTheirPlayersAndTheBufferReachesLateJoiners)
{
    GreeterScene scene(2);
    NetworkManager& server = scene.net.server;
    NetworkManager& first = *scene.net.clients[0];
    NetworkManager& second = *scene.net.clients[1];
    // All, buffered, from a client: it runs at once there, then on the server and the other client.
    scene.Call(first, 6, 41);
    // Before the network has run, only the caller's own copy has executed the call.
    EXPECT_EQ(scene.Calls(), (std::vector<std::pair<NetworkManager*, int32_t>>{{&first, 41}}));
    scene.net.harness.Run(100);
    auto calls = scene.Calls();
    // Three runs in all: the caller, the server and the other client. A server that sent the call
    // back to its origin would make four.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(&server, 41)), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(&second, 41)), 1);
    ASSERT_EQ(server.GetRPCBuffer().size(), 1u);
    // The buffered entry names the client that made the call, not the server that stored it.
    EXPECT_EQ(server.GetRPCBuffer()[0].senderPlayerID, 1);

    // Server mode from the server reaches every client.
    NetworkViewRPCCalls().clear();
    scene.Call(server, 0, 7);
    scene.net.harness.Run(100);
    calls = scene.Calls();
    // The server does not run the call itself in this case, so there are two runs for two clients.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(&first, 7)), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(&second, 7)), 1);

    // A late joiner gets the buffered call right after its initialisation.
    NetworkViewRPCCalls().clear();
    NetworkManager& late = scene.net.AddClient([&](NetworkManager& client) { scene.Add(client); });
    // AddClient has already run the network far enough for the call to arrive. The older peers do
    // not run it again.
    EXPECT_EQ(scene.Calls(), (std::vector<std::pair<NetworkManager*, int32_t>>{{&late, 41}}));
}

TEST(NetworkView, OnePlayerRPCsAreRelayedByTheServerOnly)
{
    GreeterScene scene(2);
    NetworkManager& server = scene.net.server;
    NetworkManager& first = *scene.net.clients[0];
    NetworkManager& second = *scene.net.clients[1];
    LogCapture log;
    int32_t value = 5;
    scene.net.harness.With(first, [&] {
        // A client is connected to the server alone, so the call for player 2 takes two hops.
        // Player 9 does not exist, which the server notices when it should pass the call on.
        scene.View(first).SendRPCToPlayer("Hello", 2, reinterpret_cast<ScriptingObjectPtr>(&value));
        scene.View(first).SendRPCToPlayer("Hello", 9, reinterpret_cast<ScriptingObjectPtr>(&value));
    });
    scene.net.harness.Run(100);
    // The server passes the call on without running it, and the sender does not run it either.
    EXPECT_EQ(scene.Calls(), (std::vector<std::pair<NetworkManager*, int32_t>>{{&second, 5}}));
    EXPECT_TRUE(LoggedText(log, "Couldn't relay RPC call 'Hello' because the player 9 is not connected"));

    // A server without that player refuses; a disconnected peer sends nothing.
    scene.net.harness.With(server, [&] {
        scene.View(server).SendRPCToPlayer("Hello", 9, reinterpret_cast<ScriptingObjectPtr>(&value));
    });
    EXPECT_TRUE(LoggedText(log, "Can't send RPC function because the target is not connected to the server."));
    NetworkManager& alone = scene.net.harness.Add();
    scene.Add(alone);
    scene.Call(alone, 2, 1);
    EXPECT_TRUE(LoggedText(log, "Can't send RPC function since no connection was started."));

    // A call asking a client to relay is dropped there; one for a missing view is named.
    BitStream relayed;
    // Built by hand in the order a relayed call is read: view ID, mode in three bits, the relay
    // bit, the target player, then the parameters.
    scene.View(first).GetViewID().Write(relayed);
    relayed.WriteUnsigned(3, 3);
    relayed.Write1();
    relayed.Write(int32_t(1));
    relayed.Write(int32_t(5));
    NetRPCParameters parameters;
    // Points into the stream's buffer without copying it, so the stream has to outlive the call.
    parameters.input = relayed.GetData();
    parameters.numberOfBitsOfData = relayed.GetNumberOfBitsUsed();
    parameters.sender = first.GetServerAddress();
    parameters.functionName = "Hello";
    // Names the manager that receives the call.
    parameters.userData = &second;
    NetworkViewRPCCalls().clear();
    scene.net.harness.With(second, [&] { NetworkView::ReceiveRPC(parameters); });
    EXPECT_TRUE(LoggedText(log, "only the server relays calls"));
    BitStream missing;
    NetworkViewID nowhere;
    nowhere.SetSceneID(77);
    nowhere.Write(missing);
    // The mode is enough here, because the missing view ends the call before any parameters are
    // needed.
    missing.WriteUnsigned(2, 3);
    parameters.input = missing.GetData();
    parameters.numberOfBitsOfData = missing.GetNumberOfBitsUsed();
    scene.net.harness.With(second, [&] { NetworkView::ReceiveRPC(parameters); });
    EXPECT_TRUE(LoggedText(log, "Could't invoke RPC function 'Hello' because the networkView 'SceneID: 77 Level Prefix: 0' doesn't exist"));
    // Neither of the two packets reached the invoke hook.
    EXPECT_TRUE(scene.Calls().empty());
}

TEST(NetworkView, AnimationStatesTravelInTheirOrder)
{
    NetworkManagerHarness harness;
    NetworkManager& manager = harness.Add();
    harness.With(manager, [&] {
        Tovak::GameObject* sender = CreateGameObject("Sender", "Transform", "Animation", "NetworkView", nullptr);
        Tovak::GameObject* receiver = CreateGameObject("Receiver", "Transform", "Animation", "NetworkView", nullptr);
        Animation& from = *sender->QueryComponent<Animation>();
        Animation& to = *receiver->QueryComponent<Animation>();
        NetworkView& out = *sender->QueryComponent<NetworkView>();
        NetworkView& in = *receiver->QueryComponent<NetworkView>();
        // By default a view observes the transform, so both views are pointed at the animation
        // instead.
        out.SetObserved(&from);
        in.SetObserved(&to);

        // Without clips there are no states: only the header goes out and nothing changed.
        BitStream stream;
        std::vector<uint8_t> record;
        EXPECT_FALSE(out.PackState(stream, nullptr, 0, &record, kNetStateUpdate));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 8u + 64u + 8u + 16u);

        // Both sides get the same states in the same order, because the values are matched by
        // position.
        for (Animation* animation : {&from, &to})
        {
            animation->CreateState("walk", nullptr, 0);
            animation->CreateState("run", nullptr, 0);
        }
        // Only the second state is changed. The first one, checked to be still disabled, would
        // reveal values that slipped by one place.
        from.GetStateAtIndex(1)->SetEnabled(true);
        from.GetStateAtIndex(1)->SetWeight(0.75f);
        from.GetStateAtIndex(1)->SetTime(1.5f);
        record.clear();
        // The same stream is packed a second time and then read from bit 0, so this relies on
        // PackState starting it afresh.
        EXPECT_TRUE(out.PackState(stream, nullptr, 0, &record, kNetInitialState));
        stream.ResetReadPointer();
        stream.IgnoreBits(8 + 64 + 8);
        NetworkViewID id;
        id.Read(stream);
        in.UnpackState(stream, NetworkMessageInfo(), kNetInitialState);
        EXPECT_FALSE(to.GetStateAtIndex(0)->IsEnabled());
        EXPECT_TRUE(to.GetStateAtIndex(1)->IsEnabled());
        EXPECT_FLOAT_EQ(to.GetStateAtIndex(1)->GetWeight(), 0.75f);
        // Compared exactly: 1.5 and 0.75 have exact float forms, so nothing is lost on the way.
        EXPECT_DOUBLE_EQ(to.GetStateAtIndex(1)->GetTime(), 1.5);
        DestroyObjectImmediate(sender);
        DestroyObjectImmediate(receiver);
    });
}

TEST(NetworkView, BodiesSendPositionRotationAndBothVelocitiesWithTheirEpsilons)
{
    // The fake kit must be installed before physics starts, and the physics manager must be in its
    // place before the bodies are created.
    FakePhysicsKit kit;
    kit.Install();
    InitializePhysics();
    PhysicsManager* physics = NewTestObject<PhysicsManager>();
    SetManagerInContext(kPhysicsManager, physics);
    NetworkManagerHarness harness;
    NetworkManager& manager = harness.Add();
    LogCapture log;
    harness.With(manager, [&] {
        Tovak::GameObject* sender = CreateGameObject("Sender", "Transform", "Rigidbody", "NetworkView", nullptr);
        Tovak::GameObject* receiver = CreateGameObject("Receiver", "Transform", "Rigidbody", "NetworkView", nullptr);
        Rigidbody& from = *sender->QueryComponent<Rigidbody>();
        Rigidbody& to = *receiver->QueryComponent<Rigidbody>();
        NetworkView& out = *sender->QueryComponent<NetworkView>();
        NetworkView& in = *receiver->QueryComponent<NetworkView>();
        out.SetObserved(&from);
        in.SetObserved(&to);
        // 0.6 and 0.8 give a unit quaternion, so normalising would not noticeably change the
        // values.
        const Quaternionf turned(0, 0.6f, 0, 0.8f);
        from.SetPosition(Vector3f(1, 2, 3));
        from.SetRotation(turned);
        from.SetVelocity(Vector3f(4, 5, 6));
        from.SetAngularVelocity(Vector3f(7, 8, 9));
        // Timestamp number, timestamp, message number and the short view ID make 96 bits.
        const size_t header = 8 + 64 + 8 + 16;

        // Raw: thirteen floats in the order position, rotation, velocity, angular velocity.
        BitStream raw;
        EXPECT_TRUE(out.PackState(raw, nullptr, 0, nullptr, kNetStateUpdate));
        // 96 + 13 * 32 = 512 bits. The length is checked before the floats are read one by one.
        ASSERT_EQ(raw.GetNumberOfBitsUsed(), header + 13 * 32);
        raw.ResetReadPointer();
        raw.IgnoreBits(static_cast<int>(header));
        std::vector<float> floats(13);
        for (float& f : floats)
            ASSERT_TRUE(raw.Read(f));
        EXPECT_EQ(floats, (std::vector<float>{1, 2, 3, 0, 0.6f, 0, 0.8f, 4, 5, 6, 7, 8, 9}));

        // Delta: the initial state against an empty record, then a change below each epsilon (rotation
        // 1e-4, the rest 1e-5) sends only change bits; one velocity above it sends that float alone.
        BitStream initial;
        // Filled with the state as sent, and used below as the base for the next deltas.
        std::vector<uint8_t> record;
        EXPECT_TRUE(out.PackState(initial, nullptr, 0, &record, kNetInitialState));
        initial.ResetReadPointer();
        initial.IgnoreBits(8 + 64 + 8);
        NetworkViewID id;
        id.Read(initial);
        in.UnpackState(initial, NetworkMessageInfo(), kNetInitialState);
        EXPECT_EQ(to.GetPosition(), Vector3f(1, 2, 3));
        EXPECT_FLOAT_EQ(to.GetRotation().y, 0.6f);
        EXPECT_EQ(to.GetVelocity(), Vector3f(4, 5, 6));
        EXPECT_EQ(to.GetAngularVelocity(), Vector3f(7, 8, 9));

        // The rotation moves by 0.00005 and the velocity by 0.000005, each half of its epsilon.
        from.SetRotation(Quaternionf(0, 0.60005f, 0, 0.8f));
        from.SetVelocity(Vector3f(4.000005f, 5, 6));
        BitStream still;
        // Kept apart from the first record, which is still needed as the previous state for the
        // later packets.
        std::vector<uint8_t> next;
        EXPECT_FALSE(out.PackState(still, record.data(), static_cast<int>(record.size()), &next, kNetStateUpdate));
        // One change bit per float and no values: 96 + 13 = 109 bits. The result is false, so
        // nothing has to be sent.
        EXPECT_EQ(still.GetNumberOfBitsUsed(), header + 13);
        from.SetVelocity(Vector3f(4, 5.5f, 6));
        BitStream moved;
        next.clear();
        EXPECT_TRUE(out.PackState(moved, record.data(), static_cast<int>(record.size()), &next, kNetStateUpdate));
        // The same 109 bits plus one float make 141. The y velocity is the sole value whose change
        // exceeds its epsilon.
        EXPECT_EQ(moved.GetNumberOfBitsUsed(), header + 13 + 32);
        moved.ResetReadPointer();
        moved.IgnoreBits(8 + 64 + 8);
        id.Read(moved);
        in.UnpackState(moved, NetworkMessageInfo(), kNetStateUpdate);
        EXPECT_EQ(to.GetVelocity(), Vector3f(4, 5.5f, 6));
        // A value whose change bit is clear comes from the last received state, so the position
        // stays as it was.
        EXPECT_EQ(to.GetPosition(), Vector3f(1, 2, 3));

        // A truncated update changes no part of the body and keeps the last received state.
        const std::vector<uint8_t> kept = in.GetLastReceivedState();
        from.SetPosition(Vector3f(9, 9, 9));
        from.SetAngularVelocity(Vector3f(0, 0, 1));
        BitStream whole;
        next.clear();
        // Measured against the first record, seven floats differ: three of position, the y
        // velocity and three of angular velocity. That makes 109 + 7 * 32 = 333 bits, or 42 bytes.
        EXPECT_TRUE(out.PackState(whole, record.data(), static_cast<int>(record.size()), &next, kNetStateUpdate));
        // 40 bytes hold six of the seven floats in full. The new position therefore arrives
        // undamaged and must still not be applied, because the last float is cut short.
        BitStream cut(whole.GetData(), whole.GetNumberOfBytesUsed() - 2);
        cut.IgnoreBits(8 + 64 + 8);
        id.Read(cut);
        in.UnpackState(cut, NetworkMessageInfo(), kNetStateUpdate);
        EXPECT_EQ(to.GetPosition(), Vector3f(1, 2, 3));
        EXPECT_EQ(to.GetAngularVelocity(), Vector3f(7, 8, 9));
        // With the record unchanged, the next delta still starts from the state that was last
        // accepted.
        EXPECT_EQ(in.GetLastReceivedState(), kept);
        EXPECT_TRUE(LoggedText(log, "Dropped a damaged state update for view ID"));

        DestroyObjectImmediate(sender);
        DestroyObjectImmediate(receiver);
    });
    // The manager leaves the context before it is destroyed, so nothing can look up a dead
    // pointer. Physics shuts down last, after the bodies and the manager.
    SetManagerInContext(kPhysicsManager, nullptr);
    DestroySingleObject(physics);
    CleanupPhysics();
}

TEST(NetworkView, ProxiedPlayersAndRelayedCallsGoThroughTheProxyAndTheServer)
{
    RecordingStateServer net;
    const SystemAddress proxy = SystemAddress::Make("127.0.0.9", 10746);
    const SystemAddress proxied = SystemAddress::Make("127.0.0.1", 40003);
    net.server->SetUseProxy(true);
    net.server->SetProxyAddress(proxy);
    // The proxy wraps the client's own packet behind a number and six address bytes. The server
    // takes the player's address from those bytes, since the sender is the proxy.
    net.peer->QueuePacket({kNetFromProxyClient, 0x80, 0xFF, 0xFF, 0xFE, 0x9C, 0x43, kNetClientInit, 1, 0, 0, 0, 1}, proxy);
    net.harness.Run(0);
    net.peer->sends.clear();
    net.server->SetSendRate(15);
    net.harness.Run(50);
    // The proxied player's initial state is 134, its address, then the state packet, to the proxy.
    std::vector<std::vector<uint8_t>> relayed;
    // The two direct players get their states as well, so only what went to the proxy is picked
    // out.
    for (const auto& send : net.peer->sends)
        if (send.to == proxy)
            relayed.push_back(send.data);
    ASSERT_EQ(relayed.size(), 1u);
    ASSERT_GT(relayed[0].size(), 16u);
    // The wrapper takes 7 bytes: its number and the 6-byte address. The state packet starts at 7,
    // and after its number and 8 bytes of time the message number is at 16.
    EXPECT_EQ(relayed[0][0], kNetRelayToClient);
    EXPECT_EQ(relayed[0][7], kNetTimestamp);
    EXPECT_EQ(relayed[0][16], kNetInitialState);
    BitStream address(relayed[0].data() + 1, 6);
    SystemAddress to;
    ReadEngineAddress(address, to);
    EXPECT_EQ(to, proxied);

    // A call for player 2 with the relay bit reaches it from the server with the bit clear and the
    // same parameter bits.
    BitStream call;
    net.View().GetViewID().Write(call);
    call.WriteUnsigned(3, 3);
    call.Write1();
    call.Write(int32_t(2));
    // Eleven bits, so the parameters do not end on a byte boundary and must be copied bit by bit
    // with their exact count.
    call.WriteUnsigned(0x5A5, 11);
    NetRPCParameters parameters;
    parameters.input = call.GetData();
    parameters.numberOfBitsOfData = call.GetNumberOfBitsUsed();
    // The call comes from the first direct player and is meant for the second.
    parameters.sender = SystemAddress::Make("127.0.0.1", 40001);
    parameters.functionName = "Hello";
    parameters.userData = net.server;
    net.peer->rpcs.clear();
    net.harness.With(*net.server, [&] { NetworkView::ReceiveRPC(parameters); });
    // One send: neither the caller nor the proxied player gets a copy.
    ASSERT_EQ(net.peer->rpcs.size(), 1u);
    EXPECT_EQ(net.peer->rpcs[0].to, SystemAddress::Make("127.0.0.1", 40002));
    BitStream expected;
    net.View().GetViewID().Write(expected);
    expected.WriteUnsigned(3, 3);
    // The target player is left out along with the relay bit's value, so after the view ID 15 bits
    // remain of the 47 that came in.
    expected.Write0();
    expected.WriteUnsigned(0x5A5, 11);
    EXPECT_EQ(net.peer->rpcs[0].bitCount, expected.GetNumberOfBitsUsed());
    EXPECT_EQ(net.peer->rpcs[0].bits,
              std::vector<uint8_t>(expected.GetData(), expected.GetData() + expected.GetNumberOfBytesUsed()));
}

TEST(NetworkView, AClientOwnedViewReachesTheOtherClientThroughTheServer)
{
    MoverScene scene(2, 1);
    NetworkManager& server = scene.net.server;
    NetworkManager& owner = *scene.net.clients[0];
    // The first client allocates the view's ID; every peer assigns it to its copy.
    const NetworkViewID id = scene.net.harness.With(owner, [&] { return owner.AllocateViewID(); });
    for (size_t i = 0; i < scene.movers.size(); ++i)
        scene.net.harness.With(*scene.movers[i].first, [&] { scene.View(i).SetViewID(id); });
    EXPECT_EQ(scene.View(1).GetOwnerAddress(), owner.GetPeer().GetInternalID());
    EXPECT_EQ(scene.View(0).GetOwnerAddress(), server.GetPlayerAddress(1));
    // The other client cannot tell which player owns the view, only that it does not, so it gets
    // the unassigned address.
    EXPECT_EQ(scene.View(2).GetOwnerAddress(), SystemAddress(0, 0));

    // Watches what the server sends, which is the second half of the way from the owner to the
    // other client.
    StatePacketTap tap(scene.net.harness.network, server.GetPeer().GetInternalID());
    // Moved on the owner's side, so the change has to travel to the server and from there to the
    // second client.
    scene.TransformOf(1).SetLocalTRS(Vector3f(7, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    scene.net.harness.Run(400);
    EXPECT_EQ(scene.TransformOf(0).GetLocalPosition(), Vector3f(7, 0, 0));
    EXPECT_EQ(scene.TransformOf(2).GetLocalPosition(), Vector3f(7, 0, 0));
    // The server never sends the owner its own state back.
    for (const auto& s : tap.sent)
        EXPECT_NE(s.to, owner.GetPeer().GetInternalID());
    // Without this the loop above would also pass if the server had sent nothing at all.
    EXPECT_GE(tap.sent.size(), 1u);
}
