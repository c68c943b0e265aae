// The master-server client on outside bytes: a registered host and a querying client get the
// input as a packet from the master server's address, as it is and behind each number the client
// reads (78 with the input as the table, 79, 80, 200, 201, 202). Whatever the bytes: no crash,
// every address of the host list within its 16-byte slot, no record without its port.
#include "tests/fuzz/FuzzTarget.h"

#include "Platform/NetKit/LightweightDatabase.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"
#include "tests/TestSupport/Net/FakeNetSystem.h"
#include "tests/TestSupport/TestObjects.h"

#include <vector>

namespace
{
// Drives a master-server client through two roles, first a registered host and then a querying
// client, and checks its host list after each packet. The packets are built once and replayed in
// the same order for both roles. Each role gets its own MasterDriven, which publishes its managers
// in the global context and withdraws them when it goes out of scope, so the second role starts
// without the first one's state. Within a role the state carries over from packet to packet.
void IgnoreMasterMessage(const MessageIdentifier&, int, bool)
{
}

// The managers are destroyed by this struct, but the peers belong to the managers, so the peer
// pointers are valid only while those live.
struct MasterDriven
{
    NetworkManager* manager;
    MasterServerInterface* master;
    FakeKitPeer* peer;
    FakeKitPeer* queryPeer;
    // The manager keeps its address. As a member it is destroyed after the destructor body, and so
    // after the manager.
    FakeNetSystem system;

    MasterDriven()
    {
        manager = NewTestObject<NetworkManager>();
        auto fake = std::make_unique<FakeKitPeer>();
        // Taken before the move, which leaves the unique pointer empty.
        peer = fake.get();
        manager->SetPeer(std::move(fake));
        system.AddInterface("en0", "10.0.0.5");
        manager->SetNetSystem(&system);
        master = NewTestObject<MasterServerInterface>();
        auto query = std::make_unique<FakeKitPeer>();
        queryPeer = query.get();
        master->SetQueryPeer(std::move(query));
        SetManagerInContext(kNetworkManager, manager);
        SetManagerInContext(kMasterServerInterface, master);
    }
    ~MasterDriven()
    {
        DestroySingleObject(master);
        SetManagerInContext(kMasterServerInterface, nullptr);
        DestroySingleObject(manager);
        SetManagerInContext(kNetworkManager, nullptr);
    }
    void Check() const
    {
        // An empty list passes; the longest dotted IPv4 address has 15 characters and fits.
        for (const HostRecord& record : master->PollHostList())
        {
            TOVAK_FUZZ_CHECK(record.port != 0);
            for (const std::string& ip : record.ip)
                TOVAK_FUZZ_CHECK(ip.size() <= 16);
        }
    }
};
} // namespace

TOVAK_FUZZ_TARGET(masterserver_reply)
{
    static const bool ready = (TovakFuzz::QuietEngineOutput(), EnsureObjectModelInitialized(),
                               SetNetworkMessageSink(&IgnoreMasterMessage), true);
    (void)ready;
    const SystemAddress address = SystemAddress::Make("127.0.0.1", MasterServerInterface::kDefaultPort);
    std::vector<std::vector<uint8_t>> variants;
    variants.emplace_back(data, data + size);
    // With the bare input this makes seven packets. Input bytes 5 and 6 behind 200 become 200, 5,
    // 6.
    for (int number : {int(kDatabaseQueryReply), int(kDatabaseUnknownTable), int(kDatabaseIncorrectPassword), 200, 201, 202})
    {
        std::vector<uint8_t> packet = {static_cast<uint8_t>(number)};
        packet.insert(packet.end(), data, data + size);
        variants.push_back(packet);
    }
    for (const bool hosting : {true, false})
    {
        MasterDriven driven;
        driven.master->SetAddress(address);
        if (hosting)
        {
            // The server must run and the fake peer must list the master as connected before
            // RegisterHost, because registration is expected to be complete right after it.
            TOVAK_FUZZ_CHECK(driven.manager->InitializeServer(4, 25000, false) == 0);
            driven.peer->connected[address] = 0;
            driven.master->RegisterHost("Game", "A game", "");
            TOVAK_FUZZ_CHECK(driven.master->IsRegistered());
        }
        else
        {
            // The query comes before the connection is listed, the reverse of the hosting branch,
            // so the packets reach a client that has already asked for a list.
            driven.master->QueryHostList("Game");
            driven.queryPeer->connected[address] = 0;
        }
        for (const auto& variant : variants)
        {
            NetPacket packet;
            // The packet owns a copy, so a handler that writes to it cannot change the variant for
            // the next role. The data pointer must be taken after this assignment.
            packet.storage = variant;
            packet.data = packet.storage.data();
            packet.length = static_cast<uint32_t>(packet.storage.size());
            packet.bitSize = packet.length * 8;
            packet.systemAddress = address;
            driven.master->HandlePacket(packet);
            driven.Check();
            // Redirections move the address: keep reading from the same one.
            driven.master->SetAddress(address);
        }
    }
    return 0;
}
