// The master-server client against the fake master server on the virtual network: hosts register
// and update their rows over their network manager's peer, clients query over the client's own
// peer, each side with its network manager in slot 15 and its master-server client in slot 16.
#include "Platform/NetKit/NetWire.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "tests/TestSupport/Net/FakeNetServices.h"
#include "tests/TestSupport/Net/FakeNetSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using Strings = std::vector<std::string>;

// Serves as the clock callback handed to SetClock, with the virtual network as its context
// pointer. Now() counts milliseconds, and the cast comes before the division so that fractions
// survive: 60250 gives 60.25, not 60.
double MasterVirtualSeconds(void* network)
{
    return static_cast<double>(static_cast<VirtualNetwork*>(network)->Now()) / 1000.0;
}

// A peer of the game: its network manager and master-server client, driven together.
struct MasterSide
{
    // The harness makes and keeps the manager, so a side merely borrows it; the lambda in Run
    // finds a side again by comparing this pointer.
    NetworkManager* manager;
    // Created in MasterServerNet::Add and destroyed in ~MasterServerNet, not by this struct,
    // because its destruction needs the right managers in their slots.
    MasterServerInterface* master;
    // The manager is given the address of this member, so a MasterSide must not move once Add has
    // set it up. That is why the sides are held through unique_ptr.
    FakeNetSystem system;
};

// Owns the virtual network, one fake master server and any number of game peers, and drives them
// all from one virtual clock. Tests add peers with Add or Host, make calls through With, and let
// packets and timers proceed with Run; nothing is exchanged between peers until Run is called.
struct MasterServerNet
{
    // Must stay declared before server, whose initializer already creates a peer on this harness's
    // network.
    NetworkManagerHarness harness;
    std::unique_ptr<FakeMasterServer> server = std::make_unique<FakeMasterServer>(harness.network.CreatePeer());
    std::vector<std::unique_ptr<MasterSide>> sides;

    MasterServerNet()
    {
        // Listening on the default port lets a client find this server both through the explicit
        // address set in Add and through the lookup of the default host.
        EXPECT_TRUE(server->Start(MasterServerInterface::kDefaultPort));
        // Registration intervals count from a clock that has run a while.
        harness.network.AdvanceTime(60000);
    }
    ~MasterServerNet()
    {
        for (auto& side : sides)
        {
            // Each client is destroyed with itself in slot 16 and its own manager in slot 15, the
            // same surroundings it had while running.
            SetManagerInContext(kMasterServerInterface, side->master);
            harness.With(*side->manager, [&] { DestroySingleObject(side->master); });
        }
        // The slot still points at the last destroyed client here, so it is emptied before a later
        // test can read it.
        SetManagerInContext(kMasterServerInterface, nullptr);
    }
    // Makes a peer with one fake network interface, or with none when interfaceAddress is null.
    // The returned reference stays valid when further sides are added, since growing the vector
    // moves the unique_ptrs and not the objects behind them.
    MasterSide& Add(const char* interfaceAddress = "10.0.0.5")
    {
        auto side = std::make_unique<MasterSide>();
        side->manager = &harness.Add();
        if (interfaceAddress != nullptr)
            side->system.AddInterface("en0", interfaceAddress);
        side->manager->SetNetSystem(&side->system);
        side->master = NewTestObject<MasterServerInterface>();
        side->master->SetQueryPeer(harness.network.CreatePeer());
        side->master->SetClock(&MasterVirtualSeconds, &harness.network);
        side->master->SetAddress(server->GetAddress());
        sides.push_back(std::move(side));
        return *sides.back();
    }
    // Runs fn with the side's managers in slots 15 and 16 (16 is left empty otherwise, so that
    // managers made later do not unregister another side's host).
    template <class Fn>
    auto With(MasterSide& side, Fn fn)
    {
        SetManagerInContext(kMasterServerInterface, side.master);
        // A guard object rather than a plain call after fn: the slot is emptied after fn's result
        // has been computed, and also on an early exit, while the result can still be returned
        // directly.
        struct Clear
        {
            ~Clear() { SetManagerInContext(kMasterServerInterface, nullptr); }
        } clear;
        return harness.With(*side.manager, fn);
    }
    // Updates every peer, pumps the server, then advances the clock, with one more round than
    // there are advances. Run(300) makes 31 rounds and advances 30 times by 10 ms, so what falls
    // due at the last moment is still handled. A time that is no multiple of step is rounded up:
    // 25 becomes 30. A step of 0 would not end unless milliseconds is 0.
    void Run(unsigned milliseconds, unsigned step = 10)
    {
        for (unsigned elapsed = 0;; elapsed += step)
        {
            for (NetworkManager* manager : harness.managers)
            {
                // Stays null for managers added straight to the harness, such as a joining player.
                // They are updated with slot 16 empty and without a master-server client.
                MasterServerInterface* master = nullptr;
                for (auto& side : sides)
                    if (side->manager == manager)
                        master = side->master;
                SetManagerInContext(kMasterServerInterface, master);
                harness.With(*manager, [&] {
                    // The manager is updated before its client because the host's master-server
                    // traffic goes over the manager's peer, so packets it receives in this round
                    // can be handled in the same round.
                    manager->NetworkUpdate();
                    if (master != nullptr)
                        master->NetworkUpdate();
                });
            }
            SetManagerInContext(kMasterServerInterface, nullptr);
            // The server is pumped after all the peers, so its answers are picked up by them in
            // the next round at the earliest.
            server->Pump();
            if (elapsed >= milliseconds)
                break;
            harness.network.AdvanceTime(step);
        }
    }
    MasterSide& Host(int connections = 4)
    {
        MasterSide& host = Add();
        EXPECT_EQ(With(host, [&] { return host.manager->InitializeServer(connections, 25100, false); }), 0);
        return host;
    }
    // Counts the row updates the server has received so far, first registrations as well as
    // periodic ones. Queries and other requests are left out.
    size_t Updates() const
    {
        size_t count = 0;
        for (const DatabaseRequest& request : server->requests)
            count += request.message == kDatabaseUpdateRow ? 1 : 0;
        return count;
    }
};

// The 13 cells of a valid row, then changed by the caller.
std::vector<DatabaseCell> ValidRow(const char* name, int port)
{
    // Cells 0 to 3 keep their default value; the game's own data starts at cell 4. The cells of an
    // update request line up with these four places further on: players are cell 2 there and cell
    // 6 here, addresses 5 and 9.
    std::vector<DatabaseCell> cells(FakeMasterServer::kRowCells);
    // Addresses lie in slots of 16 bytes. The initializer fills the rest of the array with zeros,
    // which ends the first address, and the copy to offset 16 takes 12 bytes: eleven characters
    // and their NUL.
    char slots[32] = "10.0.0.7";
    std::memcpy(slots + 16, "192.168.1.2", 12);
    cells[4] = DatabaseCell::Numeric(0);
    cells[5] = DatabaseCell::Text(name);
    cells[6] = DatabaseCell::Numeric(2);
    cells[7] = DatabaseCell::Numeric(8);
    cells[8] = DatabaseCell::Numeric(1);
    cells[9] = DatabaseCell::Binary(slots, sizeof(slots));
    cells[10] = DatabaseCell::Numeric(port);
    cells[11] = DatabaseCell::Text("hello");
    cells[12] = DatabaseCell::Text("1234");
    return cells;
}
} // namespace

// Follows one row through its whole life: registered by a host, found by a client, kept in the
// client's list through two failed queries, and finally removed.
TEST(MasterServer, AHostRegistersAndAClientFindsIt)
{
    MasterServerNet net;
    LogCapture log;
    MasterSide& host = net.Host(4);
    host.manager->SetDebugLevel(2);
    net.With(host, [&] { host.master->RegisterHost("TovakDemo", "Tovak Demo", "terrain"); });
    // No round has run since the call, so the request is merely noted; connecting and sending
    // happen in the updates that Run makes.
    EXPECT_TRUE(host.master->IsRegistrationPending());
    net.Run(300);
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(*host.manager), (Strings{"OnServerInitialized 0", "OnMasterServerEvent 3"}));
    EXPECT_EQ(host.master->GetRowIdentifier(), 1);
    // The 1 is the host counting itself, and the 5 is its four connections plus itself. The same
    // two numbers come back to the client below as connectedPlayers and playerLimit.
    EXPECT_TRUE(LoggedText(log, "Sent host registration to master server, registering a non-NAT assisted game as\n "
                                "\"Tovak Demo\", 1, 5, not password protected, \"terrain\""));
    // A second registration within two seconds says and sends nothing.
    const size_t updates = net.Updates();
    // About 300 ms of virtual time have passed since the first registration, well inside the two
    // seconds. The new name would show as another update, so an unchanged count proves that it was
    // dropped.
    net.With(host, [&] { host.master->RegisterHost("TovakDemo", "Other", ""); });
    net.Run(100);
    EXPECT_EQ(net.Updates(), updates);
    ASSERT_EQ(net.server->RowCount("TovakDemo"), 1u);

    MasterSide& client = net.Add();
    EXPECT_TRUE(net.With(client, [&] { return client.master->PollHostList(); }).empty());
    net.With(client, [&] { client.master->QueryHostList("TovakDemo"); });
    EXPECT_TRUE(client.master->IsQueryPending());
    // While the query peer connects a second query is dropped.
    net.With(client, [&] { client.master->QueryHostList("Other"); });
    net.Run(300);
    // Counting at the server shows that the second query never reached the wire, rather than
    // merely having its answer ignored.
    size_t queries = 0;
    for (const DatabaseRequest& request : net.server->requests)
        queries += request.message == kDatabaseQuery ? 1 : 0;
    EXPECT_EQ(queries, 1u);
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(*client.manager), Strings{"OnMasterServerEvent 4"});
    const std::vector<HostRecord> hosts = client.master->PollHostList();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].gameType, "TovakDemo");
    EXPECT_EQ(hosts[0].gameName, "Tovak Demo");
    EXPECT_EQ(hosts[0].comment, "terrain");
    EXPECT_EQ(hosts[0].port, 25100);
    EXPECT_EQ(hosts[0].connectedPlayers, 1);
    EXPECT_EQ(hosts[0].playerLimit, 5);
    EXPECT_EQ(hosts[0].ip, Strings{"10.0.0.5"});
    EXPECT_EQ(hosts[0].guid, std::to_string(host.manager->GetPeer().GetMyGUID().g));

    // An unknown game type.
    net.With(client, [&] { client.master->QueryHostList("Nothing"); });
    net.Run(200);
    EXPECT_TRUE(LoggedText(log, "Unkown game type"));
    EXPECT_EQ(client.master->PollHostList().size(), 1u);
    // A master server that wants a password the client does not send: only the error; the list is kept as well.
    net.server->SetPassword("secret");
    net.With(client, [&] { client.master->QueryHostList("TovakDemo"); });
    net.Run(200);
    EXPECT_TRUE(LoggedText(log, "Incorrect master server password"));
    EXPECT_EQ(client.master->PollHostList().size(), 1u);
    net.server->SetPassword("");

    // Unregistering removes the row.
    net.With(host, [&] { host.master->UnregisterHost(); });
    net.Run(200);
    EXPECT_EQ(net.server->RowCount("TovakDemo"), 0u);
    EXPECT_EQ(host.master->GetRowIdentifier(), -1);
}

TEST(MasterServer, AHostWithoutAddressesStillRegistersAtTheDefaultMasterServer)
{
    // The host is started by hand here because Host() would give it an interface address.
    MasterServerNet net;
    LogCapture log;
    MasterSide& host = net.Add(nullptr);
    ASSERT_EQ(net.With(host, [&] { return host.manager->InitializeServer(4, 25100, false); }), 0);
    // No address set: the default host is looked up, where the fake listens on the default port.
    host.master->SetAddress(SystemAddress(0, MasterServerInterface::kDefaultPort));
    net.With(host, [&] { host.master->RegisterHost("TovakDemo", "Tovak Demo", ""); });
    net.Run(300);
    EXPECT_EQ(host.master->GetAddress(), net.server->GetAddress());
    EXPECT_TRUE(LoggedText(log, "Could not retrieve internal IP address. Host registration failed."));
    ASSERT_EQ(net.Updates(), 1u);
    // Despite the logged failure the row is sent with an empty binary cell for the addresses, and
    // the server still numbers it.
    const DatabaseCell& ip = net.server->requests.back().cells[5].cell;
    EXPECT_EQ(ip.type, kDatabaseBinary);
    EXPECT_TRUE(ip.bytes.empty());
    EXPECT_EQ(host.master->GetRowIdentifier(), 1);
    // A row without addresses is of no use to clients.
    MasterSide& client = net.Add();
    net.With(client, [&] { client.master->QueryHostList("TovakDemo"); });
    net.Run(300);
    EXPECT_TRUE(client.master->PollHostList().empty());
    EXPECT_TRUE(LoggedText(log, "Received malformed data in the host list from the master server"));
}

TEST(MasterServer, RegistrationsThatCannotBeMade)
{
    const struct
    {
        bool running;
        const char* type;
        const char* name;
        const char* error;
        const char* event;
    } cases[] = {
        {true, "", "", "Empty game type given during host registration, aborting", "OnMasterServerEvent 0"},
        {true, "TovakDemo", "", "Empty game name given during host registration, aborting", "OnMasterServerEvent 1"},
        {false, "TovakDemo", "Tovak Demo", "It's not possible to register a host until it is running.",
         "OnMasterServerEvent 2"},
    };
    for (const auto& c : cases)
    {
        MasterServerNet net;
        LogCapture log;
        // The third case takes a peer that never called InitializeServer, so its type and name are
        // in order and the missing server alone stops it.
        MasterSide& side = c.running ? net.Host() : net.Add();
        // Host() has already recorded an OnServerInitialized message. Clearing the record leaves
        // exactly the event of the refused registration to compare.
        RecordedNetworkMessages().clear();
        net.With(side, [&] { side.master->RegisterHost(c.type, c.name, ""); });
        net.Run(200);
        EXPECT_TRUE(LoggedText(log, c.error)) << c.error;
        EXPECT_EQ(NetworkManagerHarness::MessagesOf(*side.manager), Strings{c.event}) << c.error;
        EXPECT_EQ(net.Updates(), 0u);
    }
}

TEST(MasterServer, PeriodicUpdatesGoOutOnlyForChangedCells)
{
    // The three cases differ in whether the change made later is sent. A one-character name and a
    // rate of 0 both still allow the first registration, but no periodic update follows it.
    const struct
    {
        const char* name;
        int rate;
        bool updates;
    } cases[] = {{"Tovak Demo", 10, true}, {"T", 10, false}, {"Tovak Demo", 0, false}};
    for (const auto& c : cases)
    {
        MasterServerNet net;
        MasterSide& host = net.Host();
        host.master->SetUpdateRate(c.rate);
        net.With(host, [&] { host.master->RegisterHost("TovakDemo", c.name, ""); });
        net.Run(500);
        ASSERT_EQ(net.Updates(), 1u) << c.name;
        // Nothing changed: past the rate nothing goes out.
        net.Run(12000, 100);
        EXPECT_EQ(net.Updates(), 1u) << c.name;
        // A player joins: the next update carries the row ID.
        NetworkManager& player = net.harness.Add();
        net.harness.With(player, [&] { player.Connect("127.0.0.1", 25100, 0, ""); });
        net.Run(12000, 100);
        EXPECT_EQ(net.Updates(), c.updates ? 2u : 1u) << c.name << " " << c.rate;
        if (c.updates)
        {
            // With the row ID the server changes row 1 instead of adding another. Cell 2 has gone
            // from 1 to 2 players, the host and the one who joined.
            EXPECT_TRUE(net.server->requests.back().hasRowID);
            EXPECT_EQ(net.server->requests.back().rowID, 1u);
            EXPECT_EQ(net.server->requests.back().cells[2].cell.number, 2.0);
        }
    }
}

TEST(MasterServer, HostListRowsAreCheckedOneByOne)
{
    MasterServerNet net;
    LogCapture log;
    MasterSide& client = net.Add();
    // Seven rows are injected in all: these three, then one without a port, one with a NaN player
    // count and two with unusual addresses. Five are taken, and their order is kept, so the odd
    // addresses end up at hosts[3] and the full slot at hosts[4].
    for (int port : {25001, 25002, 25003})
        net.server->InjectRow("Game", ValidRow("valid", port));
    std::vector<DatabaseCell> noPort = ValidRow("no port", 0);
    noPort[10] = DatabaseCell();
    net.server->InjectRow("Game", noPort);
    std::vector<DatabaseCell> nanPlayers = ValidRow("nan", 25004);
    nanPlayers[6] = DatabaseCell::Numeric(std::numeric_limits<double>::quiet_NaN());
    net.server->InjectRow("Game", nanPlayers);
    // Twenty bytes of addresses without NUL: the row is taken, its address list left empty.
    std::vector<DatabaseCell> oddAddresses = ValidRow("odd", 25005);
    // Twenty is not a multiple of the 16-byte slot, so the block cannot be split into addresses.
    // That costs the row its addresses but not its place in the list.
    oddAddresses[9] = DatabaseCell::Binary("12345678901234567890", 20);
    net.server->InjectRow("Game", oddAddresses);
    // Sixteen bytes without NUL: one address of sixteen characters.
    std::vector<DatabaseCell> fullSlot = ValidRow("full", 25006);
    // A full slot has no room for a NUL, so the reader has to stop at the slot's end and not
    // search for a terminator beyond it.
    fullSlot[9] = DatabaseCell::Binary("1234567890123456", 16);
    net.server->InjectRow("Game", fullSlot);

    net.With(client, [&] { client.master->QueryHostList("Game"); });
    net.Run(300);
    const std::vector<HostRecord> hosts = client.master->PollHostList();
    ASSERT_EQ(hosts.size(), 5u);
    // One event is sent for each accepted row, and none for the two rejected ones.
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(*client.manager), Strings(5, "OnMasterServerEvent 4"));
    int malformed = 0;
    for (const auto& entry : log.Entries())
        malformed += entry.message.find("Received malformed data in the host list from the master server") !=
                             std::string::npos
                         ? 1
                         : 0;
    EXPECT_EQ(malformed, 2);
    EXPECT_EQ(hosts[0].ip, (Strings{"10.0.0.7", "192.168.1.2"}));
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].connectedPlayers, 2);
    EXPECT_EQ(hosts[0].comment, "hello");
    EXPECT_TRUE(hosts[3].ip.empty());
    EXPECT_TRUE(LoggedText(log, "Malformed data inside IP information packet. Size was 20.000000"));
    EXPECT_EQ(hosts[4].ip, Strings{"1234567890123456"});

    // A table that cannot be read empties the list and says so once.
    RecordedNetworkMessages().clear();
    const SystemAddress queryPeer = client.master->GetQueryPeer().GetInternalID();
    // The packet goes to the port of the query peer itself, which is still open from the query. It
    // starts like a query reply, but the bytes behind that do not form a readable table.
    net.server->SendRaw(SystemAddress::Make("127.0.0.1", queryPeer.port), {kDatabaseEnvelope, kDatabaseQueryReply, 0, 0, 0, 9});
    net.Run(100);
    EXPECT_TRUE(client.master->PollHostList().empty());
    EXPECT_EQ(NetworkManagerHarness::MessagesOf(*client.manager), Strings{"OnMasterServerEvent 4"});

    // The query peer closes after twenty idle seconds.
    EXPECT_TRUE(client.master->GetQueryPeer().IsActive());
    // Twenty-one seconds without traffic pass the limit of twenty. The check before it shows that
    // neither the answer nor the unreadable table had closed the peer.
    net.Run(21000, 100);
    EXPECT_FALSE(client.master->GetQueryPeer().IsActive());
}

// A host list of a hundred malformed rows makes ten lines within its second, and the next
// answer a second later first counts the ninety dropped.
TEST(MasterServer, LinesAboutAFloodOfMalformedRowsAreRateLimited)
{
    MasterServerNet net;
    LogCapture log;
    MasterSide& client = net.Add();
    std::vector<DatabaseCell> noPort = ValidRow("no port", 0);
    noPort[10] = DatabaseCell();
    for (int i = 0; i < 100; ++i)
        net.server->InjectRow("Game", noPort);
    // Counts log entries that contain the text, not occurrences, so an entry holding it twice
    // counts once.
    const auto lines = [&](const std::string& text) {
        int count = 0;
        for (const auto& entry : log.Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    };
    const std::string malformed = "Received malformed data in the host list from the master server";
    net.With(client, [&] { client.master->QueryHostList("Game"); });
    net.Run(300);
    EXPECT_EQ(lines(malformed), 10);
    // Lets the one-second window of the first answer run out. Without it the second answer would
    // fall under the limit already used up, and the count would stay at 10.
    net.Run(1000, 100);
    net.With(client, [&] { client.master->QueryHostList("Game"); });
    net.Run(300);
    EXPECT_EQ(lines(malformed), 20);
    // The 90 are the hundred rows less the ten lines written. The summary comes once, and the
    // second answer then writes ten lines of its own, which makes 20.
    EXPECT_EQ(lines("90 lines about messages from the master server "), 1);
    EXPECT_EQ(lines("were dropped (more than 10 a second)"), 1);
}

TEST(MasterServer, ARedirectionWhileHostingRegistersAfreshAtTheNewAddress)
{
    MasterServerNet net;
    LogCapture log;
    FakeMasterServer second(net.harness.network.CreatePeer());
    ASSERT_TRUE(second.Start(23467));
    MasterSide& host = net.Host();
    host.manager->SetDebugLevel(1);
    net.With(host, [&] { host.master->RegisterHost("TovakDemo", "Tovak Demo", ""); });
    net.Run(300);
    ASSERT_EQ(host.master->GetRowIdentifier(), 1);
    const SystemAddress hostAddress = SystemAddress::Make("127.0.0.1", 25100);
    net.server->SendRedirection(hostAddress, second.GetAddress(), SystemAddress::Make("127.0.0.1", 50006));
    // Run pumps net.server alone, so the second server is pumped by hand. Fifty turns of Run(10)
    // pass 500 ms and give it a turn after every 10 ms.
    for (int i = 0; i < 50; ++i)
    {
        net.Run(10);
        second.Pump();
    }
    EXPECT_EQ(host.master->GetAddress(), second.GetAddress());
    EXPECT_TRUE(LoggedText(log, "Redirecting master server host updates to 127.0.0.1:23467"));
    EXPECT_TRUE(LoggedText(log, "Changing facilitator location to 127.0.0.1:50006"));
    ASSERT_FALSE(second.requests.empty());
    // Row 1 belongs to the first server, so the host must not send that number to the second. The
    // ID checked below is 1 again because the second server counts its own rows; the missing row
    // ID here is what shows a fresh registration.
    EXPECT_FALSE(second.requests.front().hasRowID);
    EXPECT_EQ(second.RowCount("TovakDemo"), 1u);
    EXPECT_EQ(host.master->GetRowIdentifier(), 1);
    EXPECT_EQ(host.manager->GetFacilitatorAddress(false), SystemAddress::Make("127.0.0.1", 50006));
}

TEST(MasterServer, ServerMessagesAreReadOnlyWithinThePacket)
{
    MasterServerNet net;
    LogCapture log;
    MasterSide& host = net.Host();
    net.With(host, [&] { host.master->RegisterHost("TovakDemo", "Tovak Demo", ""); });
    net.Run(300);
    const SystemAddress hostAddress = SystemAddress::Make("127.0.0.1", 25100);
    net.server->SendServerMessage(hostAddress, "maintenance at noon");
    // A length of 2^31 - 1 in a ten-byte packet, and a negative one.
    net.server->SendRaw(hostAddress, {202, 0x7F, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd', 'e'});
    net.server->SendRaw(hostAddress, {202, 0xFF, 0xFF, 0xFF, 0xFE, 'a'});
    net.server->SendRaw(hostAddress, {199});
    net.Run(200);
    EXPECT_TRUE(LoggedText(log, "Message from master server: maintenance at noon"));
    int damaged = 0;
    for (const auto& entry : log.Entries())
        damaged += entry.message.find("Received a damaged message from the master server") != std::string::npos ? 1 : 0;
    EXPECT_EQ(damaged, 2);
    EXPECT_TRUE(LoggedText(log, "Unknown message from master server (127.0.0.1:23466) 199"));
}

TEST(MasterServer, AHostThatLostTheMasterServerRegistersAgainAsANewRow)
{
    MasterServerNet net;
    LogCapture log;
    MasterSide& host = net.Host();
    host.manager->SetDebugLevel(1);
    net.With(host, [&] { host.master->RegisterHost("TovakDemo", "Tovak Demo", ""); });
    net.Run(300);
    ASSERT_EQ(host.master->GetRowIdentifier(), 1);
    const SystemAddress hostAddress = SystemAddress::Make("127.0.0.1", 25100);
    net.harness.network.CutLink(hostAddress, net.server->GetAddress(), true);
    const char* lost = "Lost connection to master server, reconnecting and resending host info";
    // Each turn advances 100 ms, so the host gets up to 20 virtual seconds to notice the loss, and
    // the loop ends as soon as the line is logged.
    for (int step = 0; step < 200 && !LoggedText(log, lost); ++step)
        net.Run(100, 100);
    ASSERT_TRUE(LoggedText(log, lost));
    EXPECT_EQ(host.master->GetRowIdentifier(), -1);
    net.harness.network.CutLink(hostAddress, net.server->GetAddress(), false);
    // Remembers the position so that requests[before] is the first request after the link is
    // restored. The assertion that the list has grown must come before that index is used.
    const size_t before = net.server->requests.size();
    net.Run(2000);
    ASSERT_GT(net.server->requests.size(), before);
    EXPECT_EQ(net.server->requests[before].message, kDatabaseUpdateRow);
    EXPECT_FALSE(net.server->requests[before].hasRowID);
    // The lost row's number was dropped with the connection, so the server treats this as a new
    // host and hands out the next number.
    EXPECT_EQ(host.master->GetRowIdentifier(), 2);
}

TEST(MasterServer, AResetForgetsTheRegistrationTheListAndTheSettings)
{
    MasterServerNet net;
    MasterSide& host = net.Host();
    // Both settings are moved away from their defaults, 10 and false, so that the checks after the
    // reset can tell a restored value from an untouched one.
    host.master->SetUpdateRate(0);
    host.master->SetDedicatedServer(true);
    net.With(host, [&] { host.master->RegisterHost("TovakDemo", "Tovak Demo", ""); });
    net.Run(300);
    ASSERT_EQ(host.master->GetRowIdentifier(), 1);
    // The host queries for its own row, which gives one client a registration, a list and an open
    // query peer for the reset to undo.
    net.With(host, [&] { host.master->QueryHostList("TovakDemo"); });
    net.Run(300);
    ASSERT_EQ(host.master->PollHostList().size(), 1u);
    // Dedicated: the host does not count itself.
    EXPECT_EQ(host.master->PollHostList()[0].connectedPlayers, 0);
    // No Run follows, so the checks below require the reset to take effect at once, including the
    // closing of the query peer.
    net.With(host, [&] { host.master->NetworkReset(); });
    EXPECT_TRUE(host.master->PollHostList().empty());
    EXPECT_EQ(host.master->GetAddress(), SystemAddress(0, MasterServerInterface::kDefaultPort));
    EXPECT_EQ(host.master->GetRowIdentifier(), -1);
    EXPECT_FALSE(host.master->IsRegistered());
    EXPECT_FALSE(host.master->IsRegistrationPending());
    EXPECT_FALSE(host.master->IsQueryPending());
    EXPECT_EQ(host.master->GetUpdateRate(), 10);
    EXPECT_FALSE(host.master->GetDedicatedServer());
    EXPECT_FALSE(host.master->GetQueryPeer().IsActive());
}
