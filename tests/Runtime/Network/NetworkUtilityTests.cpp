/*
 * Runs the address helpers, service host settings, checksum code and ping routine against a fake
 * socket layer whose interfaces, failures and echo answers are set per test. Messages are checked
 * through a log capture. Two spots use the real host instead: the closing probe of the local
 * address test and the loopback ping. The outside address and the service hosts outlive a test, so
 * tests that change them put them back before ending.
 */
#include "Platform/NetSys/NetSystem.h"
#include "Runtime/Network/NetworkUtility.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"
#include "tests/TestSupport/Net/FakeNetSystem.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <thread>

namespace
{
// A text that does not parse is reported with its spelling, but the test goes on with the address
// left at 0.
uint32_t Address(const char* dotted)
{
    uint32_t binary = 0;
    EXPECT_TRUE(IPv4FromString(dotted, binary)) << dotted;
    return binary;
}

bool Logged(LogCapture& log, const std::string& prefix)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Messages that end in system error text can then be checked without knowing that text.
    for (const auto& entry : log.Entries())
        if (entry.message.rfind(prefix, 0) == 0)
            return true;
    return false;
}
} // namespace

TEST(NetworkUtility, PublicAddressesAtBothEndsOfEveryRange)
{
    struct Case
    {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"10.0.0.0", true},        {"10.0.0.1", false},       {"10.255.255.254", false},  {"10.255.255.255", true},
        {"169.254.0.0", true},     {"169.254.0.1", false},    {"169.254.255.254", false}, {"169.254.255.255", true},
        {"172.16.0.0", true},      {"172.16.0.1", false},     {"172.31.255.254", false},  {"172.31.255.255", true},
        {"192.168.0.0", true},     {"192.168.0.1", false},    {"192.168.255.254", false}, {"192.168.255.255", true},
        {"127.0.0.1", false},      {"127.0.0.2", true},       {"81.2.3.4", true},         {"192.0.2.2", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPublicAddress(Address(c.address)), c.isPublic) << c.address;
}

TEST(NetworkUtility, InterfaceListAndThePublicCheckOfTheLastAddress)
{
    LogCapture log;
    FakeNetSystem system;
    system.AddInterface("lo", "127.0.0.1");
    system.AddInterface("down0", "81.9.9.9", false);
    system.AddInterface("v6", "81.9.9.8", true, false);
    system.AddInterface("eth0", "192.168.1.5");
    system.AddInterface("eth1", "81.2.3.4");
    char slots[kMaxIPs][kIPSlotSize];
    // Loopback and the two interfaces added with a false flag are left out, which leaves eth0 and
    // eth1 in the order they were added. The assertion stops the test before unfilled slots are
    // compared as strings.
    ASSERT_EQ(GetIPs(slots, system), 2);
    EXPECT_STREQ(slots[0], "192.168.1.5");
    EXPECT_STREQ(slots[1], "81.2.3.4");
    // The array starts uninitialised, so GetIPs itself has to empty the slot after the last
    // address.
    EXPECT_EQ(slots[2][0], '\0');
    EXPECT_TRUE(CheckForPublicAddress(system));
    std::swap(system.interfaces[3], system.interfaces[4]);
    EXPECT_FALSE(CheckForPublicAddress(system));

    // A failing conversion is skipped with its console line; at most 10 are listed.
    system.failTextFor = {"eth0"};
    ASSERT_EQ(GetIPs(slots, system), 1);
    EXPECT_EQ(log.CountInConsole("eth0: inet_ntop failed!\n"), 1);
    system.failTextFor.clear();
    for (int i = 0; i < 12; ++i)
        system.AddInterface("many", ("81.0.0." + std::to_string(i + 1)).c_str());
    // Twelve more interfaces join eth0 and eth1, so 14 qualify and the list stops at 10.
    EXPECT_EQ(GetIPs(slots, system), 10);

    // Only the loopback interface: nothing listed, no public address, no local address.
    FakeNetSystem loopback;
    loopback.AddInterface("lo", "127.0.0.1");
    EXPECT_EQ(GetIPs(slots, loopback), 0);
    EXPECT_FALSE(CheckForPublicAddress(loopback));
    // A failed connect makes GetLocalIP turn to the interface list. That list is empty here, so
    // the answer is 0.0.0.0.
    loopback.fail = FakeNetSystem::Fail::Connect;
    EXPECT_EQ(GetLocalIP(loopback), "0.0.0.0");

    FakeNetSystem broken;
    broken.fail = FakeNetSystem::Fail::Interfaces;
    EXPECT_EQ(GetIPs(slots, broken), 0);
    EXPECT_TRUE(Logged(log, "Error getting interface addresses: "));
}

TEST(NetworkUtility, LocalAddressProbeAndItsFallbacks)
{
    LogCapture log;
    // Copied into a string of its own, so the text survives the next call to SetOutsideAddress and
    // can be put back at the end.
    const std::string saved = GetOutsideAddress();
    SetOutsideAddress("127.0.0.1");
    struct Case
    {
        FakeNetSystem::Fail fail;
        const char* message;
        const char* answer;
    };
    const Case cases[] = {
        {FakeNetSystem::Fail::None, nullptr, "127.0.0.9"},
        {FakeNetSystem::Fail::OpenUdp, "GetLocalIP: Error setting socket: ", "0.0.0.0"},
        {FakeNetSystem::Fail::Connect, "GetLocalIP: Error during connect: ", "192.168.1.5"},
        {FakeNetSystem::Fail::SocketName, "GetLocalIP: Error using getsockname: ", "192.168.1.5"},
    };
    for (const Case& c : cases)
    {
        // Cleared per row, so a message from an earlier row cannot satisfy this one.
        log.Clear();
        FakeNetSystem system;
        system.AddInterface("eth0", "192.168.1.5");
        // Differs from eth0's address, so the result shows whether it came from the probe or from
        // the interface list.
        system.probeAnswer = Address("127.0.0.9");
        system.fail = c.fail;
        EXPECT_EQ(GetLocalIP(system), c.answer);
        if (c.message)
        {
            EXPECT_TRUE(Logged(log, c.message)) << c.message;
        }
        // When the socket could not be opened there is nothing to connect or close. In the other
        // rows it is closed exactly once, also after an error.
        if (c.fail != FakeNetSystem::Fail::OpenUdp)
        {
            EXPECT_EQ(system.connectedPort, 80);
            EXPECT_EQ(system.closed, 1);
        }
    }
    // The host's own probe towards loopback answers loopback.
    EXPECT_EQ(GetLocalIP(), "127.0.0.1");
    SetOutsideAddress(saved.c_str());
}

TEST(NetworkUtility, ServiceAddressIsResolvedFromItsDefaultHostOnlyWhileUnset)
{
    LogCapture log;
    FakeKitPeer peer;
    // The fake peer resolves names from this map, and a name that is not in it fails to resolve.
    peer.hosts["master.example"] = Address("127.0.0.1");
    peer.hosts["tester.example"] = Address("127.0.0.3");
    const NetworkService services[] = {NetworkService::Facilitator, NetworkService::Proxy, NetworkService::Tester,
                                       NetworkService::MasterServer};
    for (NetworkService service : services)
        EXPECT_EQ(GetDefaultServiceHost(service), "127.0.0.1");
    SetDefaultServiceHost(NetworkService::MasterServer, "master.example");
    SetDefaultServiceHost(NetworkService::Tester, "tester.example");

    // Binary address 0 marks the address as unset. Resolving fills in the host and keeps the port,
    // here 23466.
    SystemAddress address(0, 23466);
    EXPECT_TRUE(ResolveServiceAddress(peer, address, NetworkService::MasterServer, "no master"));
    EXPECT_EQ(address, SystemAddress::Make("127.0.0.1", 23466));
    // Each service reads its own setting.
    SystemAddress tester(0, 10737);
    EXPECT_TRUE(ResolveServiceAddress(peer, tester, NetworkService::Tester, "no tester"));
    EXPECT_EQ(tester, SystemAddress::Make("127.0.0.3", 10737));
    SystemAddress set = SystemAddress::Make("127.0.0.2", 1);
    EXPECT_TRUE(ResolveServiceAddress(peer, set, NetworkService::MasterServer, "no master"));
    EXPECT_EQ(set, SystemAddress::Make("127.0.0.2", 1));

    SetDefaultServiceHost(NetworkService::MasterServer, "missing.example");
    SystemAddress unset(0, 5);
    EXPECT_FALSE(ResolveServiceAddress(peer, unset, NetworkService::MasterServer, "Cannot resolve the service"));
    EXPECT_EQ(log.Count("Cannot resolve the service"), 1u);
    // A failed lookup leaves the address at 0, so it still counts as unset.
    EXPECT_EQ(unset.binaryAddress, 0u);

    // Null restores the default.
    SetDefaultServiceHost(NetworkService::MasterServer, nullptr);
    SetDefaultServiceHost(NetworkService::Tester, nullptr);
    for (NetworkService service : services)
        EXPECT_EQ(GetDefaultServiceHost(service), "127.0.0.1");
}

TEST(NetworkUtility, ChecksumAndTheEchoRequest)
{
    // RFC 1071's example words, in memory order.
    const uint8_t words[8] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    // Worked out separately with words read low byte first. The sum is 0x1F2DC, folding the carry
    // gives 0xF2DD, and its complement is 0x0D22.
    uint16_t expected = 0;
    {
        uint32_t sum = 0x0100 + 0x03F2 + 0xF5F4 + 0xF7F6;
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        expected = static_cast<uint16_t>(~sum);
    }
    EXPECT_EQ(InternetChecksum(words, 8), expected);
    const uint8_t odd[3] = {0x01, 0x02, 0x03};
    // A last byte without a partner counts as the low half of a word: 0x0201 + 0x03 = 0x0204,
    // complemented to 0xFDFB.
    EXPECT_EQ(InternetChecksum(odd, 3), static_cast<uint16_t>(~(0x0201 + 0x03)));

    uint8_t packet[kPingPacketSize];
    BuildPingRequest(packet);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(packet[i], 0);
    for (size_t i = 8; i < 63; ++i)
        EXPECT_EQ(packet[i], 'X');
    EXPECT_EQ(packet[63], 0);
    // With the checksum stored inside the packet, the words sum to 0xFFFF and the complement is 0.
    // A receiver checks the packet the same way.
    EXPECT_EQ(InternetChecksum(packet, kPingPacketSize), 0);
}

TEST(NetworkUtility, PingRoutineOutcomes)
{
    struct Case
    {
        const char* what;
        const char* ip;
        FakeNetSystem::Fail fail;
        FakeNetSystem::Echo echo;
        int time;
        bool done;
        const char* line; // an error line, or a console line for end of data
    };
    // A time of -1 has two meanings. After a time-out the record is done, while after the other
    // failures it is not. A failing close comes after the reply, so the time of 30 stands.
    const Case cases[] = {
        {"echo", "127.0.0.1", FakeNetSystem::Fail::None, FakeNetSystem::Echo::Reply, 30, true, nullptr},
        {"time-out", "127.0.0.1", FakeNetSystem::Fail::None, FakeNetSystem::Echo::TimeOut, -1, true,
         "Ping: Error receiving ICMP packet response. Possibly a timeout.: "},
        {"refused", "127.0.0.1", FakeNetSystem::Fail::OpenIcmp, FakeNetSystem::Echo::Reply, -1, false,
         "Ping: Error creating socket: Permission denied"},
        {"no ip", "", FakeNetSystem::Fail::None, FakeNetSystem::Echo::Reply, -1, false,
         "No IP present in PingTime structure."},
        {"end of data", "127.0.0.1", FakeNetSystem::Fail::None, FakeNetSystem::Echo::EndOfData, -1, false, nullptr},
        {"options", "127.0.0.1", FakeNetSystem::Fail::Timeout, FakeNetSystem::Echo::Reply, -1, false,
         "Ping: Error setting socket options: "},
        {"connect", "127.0.0.1", FakeNetSystem::Fail::Connect, FakeNetSystem::Echo::Reply, -1, false,
         "Ping: Error during connect: "},
        {"send", "127.0.0.1", FakeNetSystem::Fail::Send, FakeNetSystem::Echo::Reply, -1, false,
         "Ping: Error sending ICMP packet: "},
        {"close", "127.0.0.1", FakeNetSystem::Fail::Close, FakeNetSystem::Echo::Reply, 30, true,
         "Ping: Error closing socket: "},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        FakeNetSystem system;
        system.fail = c.fail;
        system.echo = c.echo;
        PingTime* record = new PingTime(c.ip);
        // Must come before the call, because PingRoutine gives up one reference on every outcome
        // in the table. The count of 1 checked below is the test's own, which keeps the record
        // readable until the final Release.
        record->Retain(); // the running ping's reference
        PingRoutine(record, system);
        EXPECT_EQ(record->GetReferenceCount(), 1) << c.what;
        EXPECT_EQ(record->GetTime(), c.time) << c.what;
        EXPECT_EQ(record->IsDone(), c.done) << c.what;
        if (c.line)
        {
            EXPECT_TRUE(Logged(log, c.line)) << c.what;
        }
        if (c.echo == FakeNetSystem::Echo::EndOfData)
        {
            EXPECT_EQ(log.CountInConsole("Ping: Nothing to receive\n"), 1);
        }
        if (std::string(c.what) == "echo")
        {
            EXPECT_EQ(system.timeoutSet, 1000);
            EXPECT_EQ(system.connectedTo, Address("127.0.0.1"));
            ASSERT_EQ(system.sent.size(), kPingPacketSize);
            EXPECT_EQ(InternetChecksum(system.sent.data(), kPingPacketSize), 0);
        }
        record->Release();
    }
}

TEST(NetworkUtility, PingTimeIsFreedByWhicheverSideReleasesLast)
{
    // Both orders, each side on its own thread (meaningful under ThreadSanitizer).
    for (int order = 0; order < 2; ++order)
    {
        for (int round = 0; round < 50; ++round)
        {
            PingTime* record = new PingTime("127.0.0.1");
            record->Retain();
            // The reference for this thread was taken before it started, so the record cannot be
            // freed before the thread first touches it.
            std::thread pinger([record, order] {
                if (order == 0)
                    record->SetTime(5);
                record->SetDone(true);
                record->Release();
            });
            (void)record->IsDone();
            (void)record->GetTime();
            // Joining first makes the test's release the last one. In the other order both sides
            // may still be running, and either can be the one that frees the record.
            if (order == 1)
                pinger.join();
            record->Release();
            if (order == 0)
                pinger.join();
        }
    }
}

TEST(NetworkUtility, RealPingToLoopbackWhenTheHostAllowsIt)
{
    NetSystem& host = GetHostNetSystem();
    const int probe = host.OpenIcmpSocket();
    // A negative descriptor means the host refuses such sockets, so the test is skipped rather
    // than failed.
    if (probe < 0)
        GTEST_SKIP() << "unprivileged ICMP sockets are not allowed on this host (net.ipv4.ping_group_range)";
    host.CloseSocket(probe);
    PingTime* record = new PingTime("127.0.0.1");
    record->Retain();
    PingRoutine(record);
    EXPECT_TRUE(record->IsDone());
    EXPECT_GE(record->GetTime(), 0);
    record->Release();
}
