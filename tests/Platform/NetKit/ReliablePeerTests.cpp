/*
 * Runs NetPeer objects against each other over a VirtualNetwork and checks the events, messages
 * and statistics that come out, including the raw datagrams on the wire. Time passes only inside
 * NetKitPeers::Run, so a send or connect takes full effect only once the test runs the clock and
 * the peers are drained into their received lists. Events reads such a list without clearing it
 * while Take empties it, so leftovers from one step show up in the next check unless they are
 * taken. Message and IndexOf write and read a sequence number in the payload, which lets the
 * delivery tests judge order, loss and duplicates. RecordRPC plays the registered handler and
 * copies each call into a vector for later checks.
 */
#include "Platform/NetKit/NetWire.h"
#include "Platform/NetKit/ReliablePeer.h"
#include "tests/Platform/NetKit/NetKitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// A server on port 0 and a connected client (peers 0 and 1).
void ConnectPair(NetKitPeers& net, const char* password = "", unsigned incoming = 4)
{
    // The order of the two Add calls fixes the indices that the tests use later: 0 for the server
    // and 1 for the client. A failed ASSERT in this helper returns from the helper only, and the
    // calling test goes on.
    NetPeer& server = net.Add();
    NetPeer& client = net.Add();
    ASSERT_TRUE(server.Startup(incoming + 2, 1, 0));
    server.SetMaximumIncomingConnections(incoming);
    ASSERT_TRUE(client.Startup(2, 1, 0));
    // The server started on port 0, so its real port is known only after Startup and has to be
    // read back here before the client can connect.
    const SystemAddress to = server.GetInternalID();
    ASSERT_TRUE(client.Connect("127.0.0.1", to.port, password, static_cast<int>(std::strlen(password))));
    net.Run(100);
    ASSERT_EQ(net.Events(1), std::vector<int>{kNetConnectionRequestAccepted});
    ASSERT_EQ(net.Events(0), std::vector<int>{kNetNewIncomingConnection});
    // Both lists are emptied so that a later Events call shows only what the test itself caused,
    // without the two handshake events.
    net.Take(0);
    net.Take(1);
}

// Builds a test payload: the event number in byte 0, the index in bytes 1 to 4 with the high byte
// first, then filler that depends on index and position. Index 258 gives 0, 0, 1, 2, and byte 5 is
// (258 * 31 + 35) mod 256 = 97. The size must be at least 1 because byte 0 is written
// unconditionally; under 5 bytes the index is not stored.
std::vector<uint8_t> Message(uint8_t number, uint32_t index, size_t size)
{
    std::vector<uint8_t> bytes(size);
    bytes[0] = number;
    for (size_t i = 1; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(index * 31 + i * 7);
    if (size >= 5)
    {
        bytes[1] = static_cast<uint8_t>(index >> 24);
        bytes[2] = static_cast<uint8_t>(index >> 16);
        bytes[3] = static_cast<uint8_t>(index >> 8);
        bytes[4] = static_cast<uint8_t>(index);
    }
    return bytes;
}

// Reverses the index part of Message and so needs at least 5 bytes. The first byte is widened to
// uint32_t before the shift by 24, since as a promoted int a value of 128 or more would reach the
// sign bit.
uint32_t IndexOf(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint32_t>(bytes[1]) << 24 | bytes[2] << 16 | bytes[3] << 8 | bytes[4];
}
} // namespace

TEST(NetKit, ConnectAcceptAndGuidsAreSeenOnBothSides)
{
    NetKitPeers net;
    ConnectPair(net);
    NetPeer& server = *net.peers[0];
    NetPeer& client = *net.peers[1];
    EXPECT_TRUE(client.IsConnected(server.GetInternalID()));
    EXPECT_TRUE(server.IsConnected(client.GetInternalID()));
    EXPECT_EQ(server.GetGuidFromSystemAddress(client.GetInternalID()), client.GetMyGUID());
    EXPECT_EQ(client.GetGuidFromSystemAddress(server.GetInternalID()), server.GetMyGUID());
    EXPECT_EQ(client.GetExternalID(server.GetInternalID()), client.GetInternalID());
    EXPECT_EQ(server.NumberOfConnections(), 1u);
    // A second connect to the same address is refused at once, as is one on an inactive peer.
    EXPECT_FALSE(client.Connect("127.0.0.1", server.GetInternalID().port, "", 0));
    // Adding a peer grows the vector, but server and client stay valid because it holds
    // unique_ptrs and the NetPeer objects do not move.
    NetPeer& idle = net.Add();
    EXPECT_FALSE(idle.Connect("127.0.0.1", server.GetInternalID().port, "", 0));
    EXPECT_FALSE(idle.IsActive());
    ASSERT_TRUE(idle.Startup(1, 0, 0));
    EXPECT_FALSE(idle.Connect("no-such-host.invalid", 1, "", 0));
    // Connect returns true although no peer was started on port 1: the result only says that an
    // attempt has begun, and its outcome would arrive later as an event.
    ASSERT_TRUE(idle.Connect("127.0.0.1", 1, "", 0));
    EXPECT_FALSE(idle.Connect("127.0.0.1", 2, "", 0)); // its one slot is taken
    // Pings keep the last round trip current.
    net.Run(2500);
    EXPECT_GE(client.GetLastPing(server.GetInternalID()), 0);
    // No connection exists to port 9, and -1 marks that case apart from a measured time, which may
    // be 0.
    EXPECT_EQ(client.GetLastPing(SystemAddress::Make("127.0.0.1", 9)), -1);
}

TEST(NetKit, ReliableOrderedSurvivesLossReorderingAndDuplication)
{
    NetKitPeers net(7);
    ConnectPair(net);
    // The faults are switched on after ConnectPair, so the handshake runs undisturbed and its
    // exact event checks hold.
    net.network.SetLatency(5);
    net.network.SetLoss(0.2);
    net.network.SetDuplication(0.1);
    net.network.SetReordering(0.3, 40);
    NetPeer& client = *net.peers[1];
    const SystemAddress server = net.AddressOf(0);
    const uint32_t count = 300;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Every tenth message is 3000 bytes long, the others 40. Multiples of ten are even, so all
        // 30 long messages go to channel 0, mixed with short ones, and channel 1 carries short
        // ones only.
        const std::vector<uint8_t> bytes = Message(130, i, i % 10 == 0 ? 3000 : 40);
        ASSERT_TRUE(client.Send(bytes.data(), static_cast<uint32_t>(bytes.size()), kNetHighPriority,
                                kNetReliableOrdered, static_cast<uint8_t>(i % 2), server));
        // The clock moves 10 ms after every twentieth send, so new messages are queued while
        // earlier ones are still being delivered, acknowledged or repeated.
        if (i % 20 == 0)
            net.Run(10);
    }
    net.Run(8000);
    const auto received = net.Take(0);
    ASSERT_EQ(received.size(), count);
    // Order is promised per channel, not across the two. Channel 0 must yield 0, 2, 4 and so on,
    // channel 1 must yield 1, 3, 5; each match raises the expected index by 2, so a gap, a repeat
    // or a swap fails at once.
    uint32_t next[2] = {0, 1};
    for (const auto& r : received)
    {
        const uint32_t index = IndexOf(r.data);
        ASSERT_EQ(index, next[index % 2]) << "channel " << index % 2;
        next[index % 2] += 2;
        EXPECT_EQ(r.data, Message(130, index, index % 10 == 0 ? 3000 : 40));
    }
    EXPECT_EQ(client.GetUnacknowledgedCount(server), 0u);
    // Guards the test itself: without a single resend the loss setting would have had no effect,
    // and the checks above would prove little.
    EXPECT_GT(client.GetStatistics().resends, 0u);
}

TEST(NetKit, ReliableUnorderedAndSequencedDelivery)
{
    NetKitPeers net(3);
    ConnectPair(net);
    net.network.SetReordering(0.5, 30);
    net.network.SetDuplication(0.3);
    NetPeer& client = *net.peers[1];
    const SystemAddress server = net.AddressOf(0);
    for (uint32_t i = 0; i < 200; ++i)
    {
        // Numbers 131 and 132 mark the two delivery kinds, because both streams carry the same
        // indices and end up in one received list.
        const std::vector<uint8_t> bytes = Message(131, i, 16);
        ASSERT_TRUE(client.Send(bytes.data(), 16, kNetHighPriority, kNetUnreliableSequenced, 3, server));
        const std::vector<uint8_t> reliable = Message(132, i, 16);
        ASSERT_TRUE(client.Send(reliable.data(), 16, kNetHighPriority, kNetReliable, 4, server));
        // One millisecond passes after each pair, in a single step, so the messages are spread
        // over 200 ms rather than sent in one burst.
        net.Run(1, 1);
    }
    net.Run(3000);
    std::vector<uint32_t> sequenced;
    std::vector<uint32_t> reliable;
    for (const auto& r : net.Take(0))
        (r.data[0] == 131 ? sequenced : reliable).push_back(IndexOf(r.data));
    // Never an older sequenced packet after a newer one, never one twice.
    EXPECT_TRUE(std::is_sorted(sequenced.begin(), sequenced.end()));
    // is_sorted accepts equal neighbours, so 5, 5, 7 would pass it; this second check rejects the
    // repeat. Together they demand strictly rising indices.
    EXPECT_EQ(std::adjacent_find(sequenced.begin(), sequenced.end()), sequenced.end());
    // Sequenced messages may be dropped as outdated, so their number is not fixed; an empty list,
    // however, would let both checks above pass without testing anything.
    EXPECT_FALSE(sequenced.empty());
    // Every reliable one exactly once, in whatever order.
    std::sort(reliable.begin(), reliable.end());
    // With exactly 200 entries that equal 0 to 199 after sorting, none can be missing and none can
    // be doubled.
    ASSERT_EQ(reliable.size(), 200u);
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(reliable[i], i);
}

TEST(NetKit, LargeMessageIsFragmentedAndReassembled)
{
    NetKitPeers net(11);
    ConnectPair(net);
    net.network.SetLoss(0.1);
    net.network.SetReordering(0.2, 20);
    // The payload is 102400 bytes and goes from server to client, the opposite direction to the
    // delivery tests above.
    const std::vector<uint8_t> big = Message(200, 9, 100 * 1024);
    const uint64_t before = net.network.DatagramsSent();
    ASSERT_TRUE(net.peers[0]->Send(big.data(), static_cast<uint32_t>(big.size()), kNetLowPriority, kNetReliableOrdered,
                                   0, net.AddressOf(1)));
    // The count is read before the clock moves, so it covers what Send itself puts on the network
    // and not later repeats. More than 80 datagrams means that no single one carries a large share
    // of the message.
    EXPECT_GT(net.network.DatagramsSent() - before, 80u);
    net.Run(5000);
    const auto received = net.Take(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, big);
}

TEST(NetKit, RefusalsReachTheClientAsTheirEvents)
{
    // One handshake setup and the event it must produce at the client. The lambdas capture
    // nothing, which is what lets them convert to the plain function pointer in prepare.
    struct Case
    {
        const char* what;
        void (*prepare)(NetPeer& server, NetPeer& client);
        const char* password;
        int event;
    };
    // The last two rows are accepted connections. They show that a password or security on the
    // server is not refused as such, only when the client does not match it.
    const Case cases[] = {
        {"full", [](NetPeer& server, NetPeer&) { server.SetMaximumIncomingConnections(0); }, "", kNetNoFreeIncomingConnections},
        {"wrong password", [](NetPeer& server, NetPeer&) { server.SetIncomingPassword("gate", 4); }, "wall",
         kNetInvalidPassword},
        {"banned", [](NetPeer& server, NetPeer&) { server.AddToBanList("127.0.0.1"); }, "", kNetConnectionBanned},
        {"security", [](NetPeer& server, NetPeer&) { server.InitializeSecurity(); }, "", kNetSecurityMismatch},
        {"right password", [](NetPeer& server, NetPeer&) { server.SetIncomingPassword("gate", 4); }, "gate",
         kNetConnectionRequestAccepted},
        {"both secure", [](NetPeer& server, NetPeer& client) { server.InitializeSecurity(); client.InitializeSecurity(); },
         "", kNetConnectionRequestAccepted},
    };
    for (const Case& c : cases)
    {
        NetKitPeers net;
        NetPeer& server = net.Add();
        NetPeer& client = net.Add();
        ASSERT_TRUE(server.Startup(4, 1, 0));
        server.SetMaximumIncomingConnections(2);
        ASSERT_TRUE(client.Startup(2, 1, 0));
        // prepare has to follow SetMaximumIncomingConnections(2): the "full" row sets the limit to
        // 0, and the earlier call would otherwise undo it and let the client in.
        c.prepare(server, client);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, c.password,
                                   static_cast<int>(std::strlen(c.password))));
        net.Run(200);
        EXPECT_EQ(net.Events(1), std::vector<int>{c.event}) << c.what;
        if (c.event != kNetConnectionRequestAccepted)
        {
            // A refused attempt leaves no trace among the server's events; only the client learns
            // of it.
            EXPECT_TRUE(net.Events(0).empty()) << c.what;
            EXPECT_FALSE(client.IsConnected(server.GetInternalID())) << c.what;
        }
    }
}

TEST(NetKit, ThePasswordNeverCrossesTheWireAndAnAnswerServesOneNonce)
{
    struct Datagram
    {
        SystemAddress from, to;
        std::vector<uint8_t> bytes;
    };
    NetKitPeers net(5);
    std::vector<Datagram> wire;
    // The tap is installed before either peer starts, so wire holds the whole handshake. It copies
    // the bytes and therefore does not depend on how long the network keeps its buffer.
    net.network.SetTap([&](const SystemAddress& from, const SystemAddress& to, const uint8_t* data, size_t length) {
        wire.push_back({from, to, std::vector<uint8_t>(data, data + length)});
    });
    const std::string password = "correct horse battery";
    NetPeer& server = net.Add();
    NetPeer& client = net.Add();
    ASSERT_TRUE(server.Startup(4, 1, 0));
    server.SetMaximumIncomingConnections(2);
    server.SetIncomingPassword(password.data(), static_cast<int>(password.size()));
    ASSERT_TRUE(client.Startup(2, 1, 0));
    // A quarter of the datagrams lost: hellos are repeated, and the handshake still ends.
    net.network.SetLoss(0.25);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, password.data(),
                               static_cast<int>(password.size())));
    net.Run(6000);
    // Loss is turned off before the replay steps because they count single replies, and a dropped
    // datagram would upset those counts.
    net.network.SetLoss(0);
    ASSERT_EQ(net.Events(1), std::vector<int>{kNetConnectionRequestAccepted});
    for (const Datagram& d : wire)
        EXPECT_EQ(std::search(d.bytes.begin(), d.bytes.end(), password.begin(), password.end()), d.bytes.end());
    const auto answer = std::find_if(wire.begin(), wire.end(), [](const Datagram& d) { return d.bytes[0] == 0xA7; });
    ASSERT_NE(answer, wire.end());
    // The bytes are copied out because the tap keeps appending to wire, and a reallocation would
    // leave the answer iterator dangling.
    const std::vector<uint8_t> captured = answer->bytes;

    // Someone else replays the captured answer: against no challenge it is dropped, against a
    // fresh nonce it is a wrong password.
    const SystemAddress stranger = SystemAddress::Make("127.0.0.1", 61002);
    // Counts over the whole recording and not since the last step, so an unchanged count means
    // that no further reply was sent.
    const auto sentTo = [&](const SystemAddress& to, uint8_t kind) {
        return std::count_if(wire.begin(), wire.end(),
                             [&](const Datagram& d) { return d.to == to && d.bytes[0] == kind; });
    };
    net.network.Inject(stranger, server.GetInternalID(), captured.data(), captured.size());
    net.Run(20);
    EXPECT_EQ(sentTo(stranger, 0xA3), 0);
    // The first 19 bytes of the answer, with only the leading number changed to 0xA1, are accepted
    // as a hello. The single 0xA6 sent back to the stranger confirms this and gives the server a
    // fresh nonce to judge the replay against.
    std::vector<uint8_t> hello(captured.begin(), captured.begin() + 19);
    hello[0] = 0xA1;
    net.network.Inject(stranger, server.GetInternalID(), hello.data(), hello.size());
    net.Run(20);
    ASSERT_EQ(sentTo(stranger, 0xA6), 1);
    net.network.Inject(stranger, server.GetInternalID(), captured.data(), captured.size());
    net.Run(20);
    const auto refusal = std::find_if(wire.begin(), wire.end(),
                                      [&](const Datagram& d) { return d.to == stranger && d.bytes[0] == 0xA3; });
    ASSERT_NE(refusal, wire.end());
    EXPECT_EQ(refusal->bytes[1], kNetInvalidPassword);
    EXPECT_FALSE(server.IsConnected(stranger));
    // The list still holds just the event of the genuine client, which was never taken, so the
    // stranger's datagrams raised none of their own.
    EXPECT_EQ(net.Events(0), std::vector<int>{kNetNewIncomingConnection});
    // The nonce was spent by the wrong answer: a second try is dropped, not judged again.
    net.network.Inject(stranger, server.GetInternalID(), captured.data(), captured.size());
    net.Run(20);
    // The count stays at 1 from the earlier refusal; a second judgement of the same answer would
    // have made it 2.
    EXPECT_EQ(sentTo(stranger, 0xA3), 1);
}

// A round trip longer than the hello interval: the second hello reaches the server before the
// answer to the first challenge does. That answer is still the right one.
TEST(NetKit, AHelloRepeatedWhileTheChallengeTravelsKeepsItsNonce)
{
    for (const char* password : {"", "gate"})
    {
        NetKitPeers net;
        NetPeer& server = net.Add();
        NetPeer& client = net.Add();
        ASSERT_TRUE(server.Startup(4, 1, 0));
        server.SetMaximumIncomingConnections(2);
        server.SetIncomingPassword(password, static_cast<int>(std::strlen(password)));
        ASSERT_TRUE(client.Startup(2, 1, 0));
        int hellos = 0;
        net.network.SetTap([&](const SystemAddress&, const SystemAddress&, const uint8_t* data, size_t length) {
            // Adds 1 for a datagram whose first byte is 0xA1. The length is tested first so that
            // an empty datagram is not read.
            hellos += length > 0 && data[0] == 0xA1;
        });
        net.network.SetLatency(400);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, password,
                                   static_cast<int>(std::strlen(password))));
        net.Run(3000);
        // Without at least two hellos the repeat never happened, and the event checks below would
        // pass without touching the case under test.
        EXPECT_GE(hellos, 2) << password;
        EXPECT_EQ(net.Events(1), std::vector<int>{kNetConnectionRequestAccepted}) << password;
        EXPECT_EQ(net.Events(0), std::vector<int>{kNetNewIncomingConnection}) << password;
    }
}

TEST(NetKit, AConnectionStillHeldFromThatAddressIsAlreadyConnected)
{
    NetKitPeers net;
    ConnectPair(net);
    // The client vanishes without a notice and comes back on the same port with a new identity.
    const uint16_t port = net.AddressOf(1).port;
    // Shutdown(0) must come before the new peer starts, because a port in use makes Startup fail.
    // The old peer stays in the list at index 1, so the new one gets index 2.
    net.peers[1]->Shutdown(0);
    NetPeer& again = net.Add();
    ASSERT_TRUE(again.Startup(2, 1, port));
    ASSERT_TRUE(again.Connect("127.0.0.1", net.AddressOf(0).port, "", 0));
    net.Run(200);
    EXPECT_EQ(net.Events(2), std::vector<int>{kNetAlreadyConnected});
}

TEST(NetKit, SilentTargetFailsAfterTwelveAttempts)
{
    NetKitPeers net;
    NetPeer& client = net.Add();
    ASSERT_TRUE(client.Startup(2, 1, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", 4444, "", 0));
    // Taken after Connect, which has already sent the first hello, so the difference below counts
    // only the repeats: 12 attempts less 1 is 11.
    const uint64_t sentBefore = net.network.DatagramsSent();
    // The two runs bracket the moment of failure: nothing is reported by 5900 ms, and the event is
    // there by 6100 ms. Peer 0 is the client here, as it is the only one added.
    net.Run(5900, 100);
    EXPECT_TRUE(net.Events(0).empty());
    net.Run(200, 100);
    EXPECT_EQ(net.Events(0), std::vector<int>{kNetConnectionAttemptFailed});
    EXPECT_EQ(net.received[0][0].from, SystemAddress::Make("127.0.0.1", 4444));
    EXPECT_EQ(net.network.DatagramsSent() - sentBefore, 11u); // the first hello went out with Connect
}

TEST(NetKit, CutLinkIsLostAndShutdownNotifiesTheOtherSide)
{
    {
        NetKitPeers net;
        ConnectPair(net);
        net.network.CutLink(net.AddressOf(0), net.AddressOf(1), true);
        // Brackets the timeout in the same way: the server still reports nothing after 9000 ms of
        // silence, and both sides report the loss by 10500 ms.
        net.Run(9000, 100);
        EXPECT_TRUE(net.Events(0).empty());
        net.Run(1500, 100);
        EXPECT_EQ(net.Events(0), std::vector<int>{kNetConnectionLost});
        EXPECT_EQ(net.Events(1), std::vector<int>{kNetConnectionLost});
    }
    {
        NetKitPeers net;
        ConnectPair(net);
        net.peers[1]->Shutdown(200);
        // The peer is inactive as soon as Shutdown returns, before the clock has moved, and yet
        // its notice still reaches the server in the run that follows.
        EXPECT_FALSE(net.peers[1]->IsActive());
        net.Run(50);
        EXPECT_EQ(net.Events(0), std::vector<int>{kNetDisconnectionNotification});
        EXPECT_EQ(net.peers[0]->NumberOfConnections(), 0u);
    }
    {
        // CloseConnection with notice: the data queued before arrives first, then the notice.
        NetKitPeers net;
        ConnectPair(net);
        const std::vector<uint8_t> last = Message(140, 1, 3000);
        ASSERT_TRUE(net.peers[0]->Send(last.data(), 3000, kNetHighPriority, kNetReliableOrdered, 0, net.AddressOf(1)));
        net.peers[0]->CloseConnection(net.AddressOf(1), true);
        // The connection counts as closed at once for the caller, although the 3000 bytes queued
        // just before are still to be delivered ahead of the notice.
        EXPECT_FALSE(net.peers[0]->IsConnected(net.AddressOf(1)));
        net.Run(500);
        EXPECT_EQ(net.Events(1), (std::vector<int>{140, kNetDisconnectionNotification}));
        // The side that closes gets no event about it; only the other side is notified.
        EXPECT_TRUE(net.Events(0).empty());
        EXPECT_EQ(net.peers[0]->NumberOfConnections(), 0u);
    }
}

TEST(NetKit, UnconnectedPingIsAnsweredWithAPong)
{
    NetKitPeers net;
    NetPeer& a = net.Add();
    NetPeer& b = net.Add();
    ASSERT_TRUE(a.Startup(2, 1, 0));
    ASSERT_TRUE(b.Startup(2, 1, 0));
    // Names resolve through the virtual network's own table, which is why the registered one can
    // be pinged and the unknown one at the end makes Ping return false.
    net.network.RegisterHost("keep.example", "127.0.0.1");
    ASSERT_TRUE(a.Ping("keep.example", b.GetInternalID().port));
    net.Run(20);
    ASSERT_EQ(net.Events(0), std::vector<int>{kNetPong});
    EXPECT_EQ(net.received[0][0].from, b.GetInternalID());
    EXPECT_EQ(net.received[0][0].guid, b.GetMyGUID());
    // Answering a ping is handled inside the kit, so the pinged peer's owner sees no event.
    EXPECT_TRUE(net.Events(1).empty());
    EXPECT_FALSE(a.Ping("unknown.example", 1));
}

TEST(NetKit, StartupOnABusyPortFails)
{
    NetKitPeers net;
    NetPeer& a = net.Add();
    NetPeer& b = net.Add();
    ASSERT_TRUE(a.Startup(2, 1, 25004));
    EXPECT_FALSE(b.Startup(2, 1, 25004));
    EXPECT_FALSE(b.IsActive());
    EXPECT_FALSE(a.Startup(2, 1, 0)); // already running
    a.Shutdown(0);
    // The earlier failed Startup left b usable, and the Shutdown of a freed the port, so the same
    // call now succeeds.
    EXPECT_TRUE(b.Startup(2, 1, 25004));
}

namespace
{
// One handled call, held as copies so that it can be examined after the handler has returned.
struct NetKitRPCCall
{
    std::string name;
    std::vector<uint8_t> bits;
    uint32_t bitCount = 0;
    SystemAddress sender;
    uint64_t timestamp = 0;
    bool hasTimestamp = false;
};

// userData is the vector given to RegisterRPC, so that vector must live for as long as calls can
// be processed.
void RecordRPC(const NetRPCParameters& parameters)
{
    auto* calls = static_cast<std::vector<NetKitRPCCall>*>(parameters.userData);
    NetKitRPCCall call;
    call.name = parameters.functionName;
    call.bitCount = parameters.numberOfBitsOfData;
    // Rounds the bit count up to whole bytes: 10 bits give 17 / 8 = 2 bytes, 8 bits give 1 and 0
    // bits give none.
    call.bits.assign(parameters.input, parameters.input + (parameters.numberOfBitsOfData + 7) / 8);
    call.sender = parameters.sender;
    call.timestamp = parameters.remoteTimestamp;
    call.hasTimestamp = parameters.hasTimestamp;
    calls->push_back(call);
}
} // namespace

TEST(NetKit, RPCsDirectAndThroughRelayNumbers)
{
    NetKitPeers net;
    ConnectPair(net);
    std::vector<NetKitRPCCall> calls;
    NetPeer& server = *net.peers[0];
    NetPeer& client = *net.peers[1];
    server.RegisterRPC("Hit", &RecordRPC, &calls);
    // Only 10 bits are sent: all of 0xAB and the top two bits of 0xC0. The remaining six are zero,
    // so the received bytes can be compared whole.
    const uint8_t bits[2] = {0xAB, 0xC0};
    const uint64_t stamp = client.GetTime();
    ASSERT_TRUE(client.RPC("Hit", bits, 10, kNetHighPriority, kNetReliableOrdered, 0, net.AddressOf(0), &stamp));
    net.Run(20);
    // A call arrives as an ordinary packet, and the handler does not run until ProcessRPCPacket is
    // given its bytes.
    ASSERT_EQ(net.received[0].size(), 1u);
    const std::vector<uint8_t> packet = net.received[0][0].data;
    EXPECT_EQ(packet[0], kNetTimestamp);
    // The timestamp number takes byte 0 and the 64-bit time bytes 1 to 8, which puts the call
    // number at byte 9.
    EXPECT_EQ(packet[9], kNetRPC);
    EXPECT_EQ(server.ProcessRPCPacket(packet.data(), static_cast<uint32_t>(packet.size()), net.AddressOf(1)), "");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "Hit");
    EXPECT_EQ(calls[0].bitCount, 10u);
    EXPECT_EQ(calls[0].bits, (std::vector<uint8_t>{0xAB, 0xC0}));
    EXPECT_TRUE(calls[0].hasTimestamp);
    // The stamp comes through unchanged because both peers were added with clock offset 0.
    EXPECT_EQ(calls[0].timestamp, stamp);
    EXPECT_EQ(calls[0].sender, net.AddressOf(1));
    net.Take(0);

    // Relay numbers: 133 leads the call; 134 is followed by the 48-bit address. The bytes from
    // byte 7 of a relayed packet (as a proxy wraps it) are a call the kit runs with the given sender.
    const SystemAddress relayTo = SystemAddress::Make("10.1.2.3", 4567);
    ASSERT_TRUE(client.RPC("Hit", bits, 16, kNetHighPriority, kNetReliableOrdered, 0, net.AddressOf(0), &stamp, 133));
    ASSERT_TRUE(client.RPC("Hit", bits, 8, kNetHighPriority, kNetReliableOrdered, 0, net.AddressOf(0), nullptr, 134,
                           relayTo));
    net.Run(20);
    ASSERT_EQ(net.received[0].size(), 2u);
    const auto& relay133 = net.received[0][0].data;
    EXPECT_EQ(relay133[0], 133);
    EXPECT_EQ(relay133[1], kNetTimestamp);
    const auto& relay134 = net.received[0][1].data;
    EXPECT_EQ(relay134[0], 134);
    NetWireReader in(relay134.data() + 1, 6);
    SystemAddress address;
    ASSERT_TRUE(NetWireReadAddress(in, address));
    EXPECT_EQ(address, relayTo);
    // Number 134 and the 6 address bytes fill bytes 0 to 6. This call was sent without a
    // timestamp, so the call number follows directly at byte 7.
    EXPECT_EQ(relay134[7], kNetRPC);

    // As the proxy delivers it: 135, the client's address, the client's packet from byte 7.
    std::vector<uint8_t> wrapped = {135, 0, 0, 0, 0, 0, 0};
    // Drops the leading 133 and puts the rest behind the 7 wrapper bytes. The timestamp number
    // lands at 7 and the call number at 7 + 9 = 16. The zero address bytes are not read here, as
    // processing starts at byte 7 and the sender is passed in separately.
    wrapped.insert(wrapped.end(), relay133.begin() + 1, relay133.end());
    EXPECT_EQ(wrapped[7], kNetTimestamp);
    EXPECT_EQ(wrapped[16], kNetRPC);
    const SystemAddress proxied = SystemAddress::Make("192.168.0.9", 1200);
    calls.clear();
    EXPECT_EQ(server.ProcessRPCPacket(wrapped.data() + 7, static_cast<uint32_t>(wrapped.size() - 7), proxied), "");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sender, proxied);
    EXPECT_EQ(calls[0].bitCount, 16u);

    // Errors come back as text.
    const std::vector<uint8_t> unknown(relay134.begin() + 7, relay134.end());
    server.UnregisterRPC("Hit");
    EXPECT_NE(server.ProcessRPCPacket(unknown.data(), static_cast<uint32_t>(unknown.size()), proxied), "");
    const uint8_t shortPacket[3] = {kNetRPC, 5, 'H'};
    EXPECT_NE(server.ProcessRPCPacket(shortPacket, 3, proxied), "");
    EXPECT_NE(server.ProcessRPCPacket(nullptr, 0, proxied), "");
}

TEST(NetKit, TimestampsArriveInTheReceiversClock)
{
    NetKitPeers net;
    NetPeer& server = net.Add(0);
    NetPeer& client = net.Add(10000); // the client's clock runs 10 s ahead
    ASSERT_TRUE(server.Startup(4, 1, 0));
    server.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(client.Startup(2, 1, 0));
    net.network.SetLatency(20);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, "", 0));
    net.Run(3000);
    net.Take(0);
    net.Take(1);
    EXPECT_EQ(client.GetTime(), server.GetTime() + 10000);

    // Builds a stamped message by hand: number, 8 bytes of client time, then 200 at byte 9, where
    // it must still be after the stamp has been converted.
    NetWireWriter out;
    out.U8(kNetTimestamp);
    out.U64(client.GetTime());
    out.U8(200);
    // The server's clock is read at the moment of sending and serves as the reference for both
    // stamps. Left in the client's clock, they would be about 10000 off instead of at most 20.
    const uint64_t sentAtServerTime = server.GetTime();
    ASSERT_TRUE(client.Send(out.Data(), static_cast<uint32_t>(out.Size()), kNetHighPriority, kNetReliableOrdered, 0,
                            server.GetInternalID()));
    std::vector<NetKitRPCCall> calls;
    server.RegisterRPC("Stamp", &RecordRPC, &calls);
    const uint64_t stamp = client.GetTime();
    ASSERT_TRUE(client.RPC("Stamp", nullptr, 0, kNetHighPriority, kNetReliableOrdered, 0, server.GetInternalID(), &stamp));
    net.Run(100);
    const auto received = net.Take(0);
    ASSERT_EQ(received.size(), 2u);
    NetWireReader in(received[0].data.data() + 1, 8);
    uint64_t arrived = 0;
    in.U64(arrived);
    // Within the latency of the send time in the server's own clock.
    EXPECT_LE(arrived > sentAtServerTime ? arrived - sentAtServerTime : sentAtServerTime - arrived, 20u);
    EXPECT_EQ(received[0].data[9], 200);
    server.ProcessRPCPacket(received[1].data.data(), static_cast<uint32_t>(received[1].data.size()),
                            client.GetInternalID());
    ASSERT_EQ(calls.size(), 1u);
    // The larger value is always the minuend because the times are unsigned: with 2990 against
    // 3000, a plain difference would wrap to a huge number and fail the check.
    EXPECT_LE(calls[0].timestamp > sentAtServerTime ? calls[0].timestamp - sentAtServerTime
                                                    : sentAtServerTime - calls[0].timestamp,
              20u);
}

TEST(NetKit, KitNumbersFromARemotePeerNeverPoseAsEvents)
{
    NetKitPeers net;
    ConnectPair(net);
    NetPeer& client = *net.peers[1];
    const SystemAddress server = net.AddressOf(0);
    // A disconnection notice, a stamped connection-lost event and a stamp without a number.
    const std::vector<std::vector<uint8_t>> forged = {
        {kNetDisconnectionNotification}, {kNetTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, kNetConnectionLost},
        {kNetTimestamp, 0, 0, 0, 0, 0, 0, 0, 1}};
    // Send accepts these messages, so the filtering under test happens at the receiving server,
    // which must count all three as malformed and keep the connection.
    for (const auto& bytes : forged)
        ASSERT_TRUE(client.Send(bytes.data(), static_cast<uint32_t>(bytes.size()), kNetHighPriority, kNetReliable, 0,
                                server));
    net.Run(50);
    EXPECT_TRUE(net.Events(0).empty());
    EXPECT_EQ(net.peers[0]->GetStatistics().malformedDropped, 3u);
    EXPECT_TRUE(net.peers[0]->IsConnected(net.AddressOf(1)));
}

TEST(NetKit, MalformedDatagramsAreDroppedAndCounted)
{
    NetKitPeers net;
    ConnectPair(net);
    const SystemAddress server = net.AddressOf(0);
    const SystemAddress client = net.AddressOf(1);
    const SystemAddress stranger = SystemAddress::Make("127.0.0.1", 61000);
    // Each malformed one from the connected client and from a stranger.
    const std::vector<std::vector<uint8_t>> datagrams = {
        {},
        {0xB1},                                                    // data without its header
        {0xB1, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x'},              // unknown flag bits
        {0xB1, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 3, 'x'}, // fragment 5 of 3
        {0xB1, 0x0C, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}, // huge total
        {0xB1, 0x0B, 40, 0, 0, 0, 2, 0, 0, 0, 0, 'x'},             // channel 40
        {0xB2, 0, 9, 0, 0, 0, 1},                                  // ack count past the datagram
        {0xA1, 1, 0, 0},                                           // short hello
        {0xA1, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, // password past the end
        {0xA2, 1, 2, 3},                                           // short accept
        {0x00, 1, 2},
        {0xB3, 1},                                                 // short ping
    };
    for (const auto& d : datagrams)
    {
        net.network.Inject(client, server, d.data(), d.size());
        net.network.Inject(stranger, server, d.data(), d.size());
    }
    net.Run(50);
    EXPECT_TRUE(net.Events(0).empty());
    const NetPeerStatistics stats = net.peers[0]->GetStatistics();
    // The 12 rows injected from two addresses make 24 datagrams, so at least 22 must be counted.
    // The two counters are added because bad fragments go into one of their own.
    EXPECT_GE(stats.malformedDropped + stats.fragmentsDropped, datagrams.size() * 2 - 2);
    EXPECT_GE(stats.fragmentsDropped, 2u);
    EXPECT_TRUE(net.peers[0]->IsConnected(client));
    // The connection still carries messages.
    const std::vector<uint8_t> bytes = Message(150, 3, 20);
    ASSERT_TRUE(net.peers[1]->Send(bytes.data(), 20, kNetHighPriority, kNetReliableOrdered, 0, server));
    net.Run(50);
    EXPECT_EQ(net.Events(0), std::vector<int>{150});
}

// What a connection makes its peer hold, whichever of its queues it fills: the fragments of
// messages it never finishes, or ordered messages sent ahead of a gap. The held cost counts the
// bookkeeping with the bytes and never passes the bound; the connection asking for more is dropped
// with the disconnection notice, on both sides. Fragments shorter than full but for a message's
// last are refused before they hold anything (a million one-byte fragments once cost a hundred
// times the bytes counted).
TEST(NetKit, AConnectionHoldsNoMoreThanItsBoundInEitherQueue)
{
    // 11 is the size of the data header written below: three single bytes and two 32-bit numbers.
    // 12 is the split header of three more 32-bit numbers. A fragment of this payload therefore
    // fills a datagram exactly.
    constexpr size_t kFragmentPayload = ReliablePeer::kMaxDatagram - 11 - 12; // data and split headers
    struct Case
    {
        const char* name;
        bool fragment;
        size_t payload;
        bool dropped;
    };
    const Case cases[] = {
        {"full fragments of unfinished messages", true, kFragmentPayload, true},
        {"ordered messages ahead of a gap", false, ReliablePeer::kMaxDatagram - 11, true},
        {"one-byte fragments", true, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetKitPeers net;
        ConnectPair(net);
        // GetHeldCost and the limits are reached through ReliablePeer. The cast to a reference
        // throws if the peer is of another type, so it cannot yield null.
        auto& server = dynamic_cast<ReliablePeer&>(*net.peers[0]);
        const SystemAddress serverAddress = net.AddressOf(0);
        const SystemAddress client = net.AddressOf(1);
        // Number of full datagrams that would add up to twice the bound. It ends the loop even if
        // the connection is never dropped, and the check on IsConnected then fails instead of the
        // test hanging.
        const uint32_t limit = static_cast<uint32_t>(2 * ReliablePeer::kMaxHeldCost / ReliablePeer::kMaxDatagram);
        constexpr uint32_t kSplitCount = 2000;
        size_t most = 0;
        uint32_t sent = 0;
        while (sent < (c.dropped ? limit : 20000u) && server.IsConnected(client))
        {
            // Datagrams go in by the thousand, followed by a drain without moving the clock, so
            // what builds up comes from these datagrams and not from the passing of time.
            for (int k = 0; k < 1000; ++k, ++sent)
            {
                NetWireWriter out;
                out.U8(0xB1);
                out.U8(static_cast<uint8_t>((c.fragment ? kNetReliable | 4 : kNetReliableOrdered) | 8));
                out.U8(0);
                out.U32(sent);
                // Ordered messages are numbered from 1, so with 0 missing none can be handed over
                // and each has to be held.
                out.U32(c.fragment ? 0 : sent + 1); // order index 0 never comes
                if (c.fragment)
                {
                    // Every fragment of a message but its last.
                    out.U32(sent / (kSplitCount - 1));
                    // With 2000 fragments per message only indices 0 to 1998 are sent. Datagram
                    // 1998 is fragment 1998 of message 0, and datagram 1999 is fragment 0 of
                    // message 1. Index 1999 never appears, so no message is completed and
                    // released.
                    out.U32(sent % (kSplitCount - 1));
                    out.U32(kSplitCount);
                }
                out.U8(150);
                // Starts at 1 because the number 150 is already the first payload byte; the
                // one-byte case adds nothing more.
                for (size_t i = 1; i < c.payload; ++i)
                    out.U8(static_cast<uint8_t>(i));
                net.network.Inject(client, serverAddress, out.Data(), out.Size());
            }
            net.Drain(0);
            // Keeps the peak over all batches, since the cost held for the client may fall again
            // once its connection is dropped.
            most = std::max(most, server.GetHeldCost(client));
        }
        EXPECT_LE(most, ReliablePeer::kMaxHeldCost);
        EXPECT_EQ(!server.IsConnected(client), c.dropped);
        net.Run(50);
        const std::vector<int> events = {kNetDisconnectionNotification};
        if (c.dropped)
        {
            // The peak must come within 1 MiB of the bound, which shows that the connection was
            // dropped for filling it and not much earlier for some other reason.
            EXPECT_GT(most, ReliablePeer::kMaxHeldCost - (1u << 20)) << "filled to the bound";
            EXPECT_EQ(net.Events(0), events);
            EXPECT_EQ(net.Events(1), events);
            EXPECT_FALSE(net.peers[1]->IsConnected(serverAddress));
        }
        else
        {
            EXPECT_EQ(most, 0u);
            // All 20000 short fragments must be counted as dropped, and together with the zero
            // peak this shows that they were refused rather than stored and released.
            EXPECT_EQ(server.GetStatistics().fragmentsDropped, sent);
            EXPECT_TRUE(net.Events(0).empty());
        }
    }
}

// A message of the largest size fits the bound with its fragments' bookkeeping.
TEST(NetKit, AMessageOfTheLargestSizeStillArrives)
{
    NetKitPeers net(5);
    ConnectPair(net);
    net.network.SetLoss(0.02);
    // The largest message the peer's own constant allows, sent with 2% loss so that some fragments
    // have to be repeated while the others are held.
    const std::vector<uint8_t> big = Message(200, 4, ReliablePeer::kMaxMessageBytes);
    ASSERT_TRUE(net.peers[1]->Send(big.data(), static_cast<uint32_t>(big.size()), kNetLowPriority,
                                   kNetReliableOrdered, 0, net.AddressOf(0)));
    net.Run(3000);
    const auto received = net.Take(0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].data == big);
    // Passing the bound would have cost the connection, so this confirms that a legitimate message
    // of full size stays within it.
    EXPECT_TRUE(net.peers[0]->IsConnected(net.AddressOf(1)));
}
