// Network views on a server with four clients on the virtual network.
//   BM_StateSendingDeltaAgainstUnreliable: SendStateToAllButOwner of 1000 Transform views that do
//     not move, reliable delta (synchronisation 1) against unreliable full state (synchronisation 2)
//     in the same iterations: "delta_bytes_ratio" (aimed at 0.05 or less) and "delta_time_ratio"
//     (aimed at 1.5 or less).
//   BM_ViewLookup: NetworkManager::ViewIDToNetworkView of 1000 IDs over 1000 views against a hash
//     index kept beside the lists: "lookup_linear_over_hash" (reported only).
#include <benchmark/benchmark.h>

#include "Platform/NetKit/VirtualNetwork.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <unordered_map>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kViews = 1000;
// The managers vector holds one more than this, five in all, with the server at index 0 and the
// clients at 1 to 4.
constexpr int kClients = 4;

// Clock callback for the managers; data is the VirtualNetwork given to SetClock along with it. The
// network's milliseconds become seconds, so 2500 reads as 2.5. Managers thus see time move only
// when the network is advanced.
double VirtualSeconds(void* data)
{
    return static_cast<double>(static_cast<VirtualNetwork*>(data)->Now()) / 1000.0;
}

// Message sink that drops what it is given, so that reporting adds no output or cost to the runs.
void IgnoreMessage(const MessageIdentifier&, int, bool)
{
}

// A server and its clients; the server's views move nothing. Clients only drain their kit, so the
// measured work is the server's.
struct ViewServer
{
    // The managers' clocks point at this member and the tap captures the struct itself, so a
    // ViewServer must stay where it was built and not be copied or moved.
    VirtualNetwork network{1};
    std::vector<NetworkManager*> managers;
    std::vector<Tovak::GameObject*> objects;
    // A running total that only the tap adds to and that is never reset; Tick works with
    // differences.
    uint64_t bytesFromServer = 0;
    SystemAddress serverAddress;

    ViewServer()
    {
        // Each benchmark builds its own ViewServer, sometimes more than once, while class
        // registration must happen once per process. The static initialiser sees to that.
        static const bool initialized = [] {
            RegisterAllClasses();
            Object::InitializeAllClasses();
            SetNetworkMessageSink(&IgnoreMessage);
            return true;
        }();
        (void)initialized;
        for (int i = 0; i <= kClients; ++i)
        {
            auto* manager = static_cast<NetworkManager*>(
                CreateObjectOfClass(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            manager->SetPeer(network.CreatePeer());
            manager->SetClock(&VirtualSeconds, &network);
            managers.push_back(manager);
        }
        With(0, [&] { managers[0]->InitializeServer(kClients + 1, 25300, false); });
        for (int i = 1; i <= kClients; ++i)
        {
            With(i, [&] { managers[i]->Connect("127.0.0.1", 25300, 0, ""); });
            // Each client gets its own stretch of virtual time, with all managers updating, before
            // the next one starts to connect.
            Pump(300, true);
        }
        serverAddress = managers[0]->GetPeer().GetInternalID();
        // Set only after the clients have had their time to connect, so that traffic is not
        // counted. The sender is compared, so what clients send back to the server is left out
        // too.
        network.SetTap([this](const SystemAddress& from, const SystemAddress&, const uint8_t*, size_t length) {
            if (from == serverAddress)
                bytesFromServer += length;
        });
        // The views are created with the server as the manager in context, so they belong to its
        // side.
        With(0, [&] {
            for (int v = 0; v < kViews; ++v)
            {
                Tovak::GameObject* object = CreateGameObject("Crate", "Transform", "NetworkView", nullptr);
                // Scene IDs run from 1 to 1000, so they are distinct and none is zero.
                object->QueryComponent<NetworkView>()->m_ViewID.SetSceneID(static_cast<uint32_t>(v + 1));
                object->QueryComponent<Transform>()->SetLocalTRS(Vector3f(static_cast<float>(v), 0, 1),
                                                                 Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
                objects.push_back(object);
            }
        });
    }
    // Makes one manager current while fn runs, since code that looks up the manager through the
    // context would otherwise reach the server. Afterwards the server is put back, not whichever
    // manager was current before, so do not nest calls for different clients.
    template <class Fn>
    void With(int index, Fn fn)
    {
        SetManagerInContext(kNetworkManager, managers[static_cast<size_t>(index)]);
        fn();
        SetManagerInContext(kNetworkManager, managers[0]);
    }
    // Runs the managers (or, after set-up, only drains the clients' kits) for the virtual time.
    void Pump(unsigned milliseconds, bool managersToo)
    {
        // The bound is inclusive, so one more step runs than the division suggests: Pump(10) makes
        // two rounds and moves the clock by 20 ms, Pump(200) makes 21 rounds and moves it by 210
        // ms.
        for (unsigned elapsed = 0; elapsed <= milliseconds; elapsed += 10)
        {
            // Starts at 0, so without manager updates the server's peer is drained as well.
            // Packets taken that way are released unread and no manager sees them.
            for (size_t i = 0; i < managers.size(); ++i)
            {
                if (managersToo)
                    With(static_cast<int>(i), [&] { managers[i]->NetworkUpdate(); });
                else
                    while (NetPacket* packet = managers[i]->GetPeer().Receive())
                        managers[i]->GetPeer().DeallocatePacket(packet);
            }
            network.AdvanceTime(10);
        }
    }
    void SetSynchronization(int mode)
    {
        for (Tovak::GameObject* object : objects)
            object->QueryComponent<NetworkView>()->SetStateSynchronization(mode);
    }
    // One send tick of every view; the bytes it put on the wire.
    uint64_t Tick(Clock::duration& time)
    {
        // The total before sending; the result is what was added since, so 7000 before and 7400
        // after gives 400.
        const uint64_t before = bytesFromServer;
        const Clock::time_point start = Clock::now();
        for (Tovak::GameObject* object : objects)
            object->QueryComponent<NetworkView>()->SendStateToAllButOwner();
        // The clock stops before the pump, so only the sending calls are timed. The byte count is
        // taken after it and therefore includes what the server's peer puts out while being
        // pumped.
        time += Clock::now() - start;
        Pump(10, false);
        return bytesFromServer - before;
    }
};

void BM_StateSendingDeltaAgainstUnreliable(benchmark::State& state)
{
    ViewServer server;
    Clock::duration ignored{};
    // Every client first gets each view's initial state.
    server.SetSynchronization(1);
    // Sends the first full state outside the measurement; its time goes to a variable that is
    // never reported and its byte count is dropped. Without this the first delta tick would carry
    // every view's initial state.
    server.Tick(ignored);
    server.Pump(200, false);
    uint64_t deltaBytes = 0;
    uint64_t fullBytes = 0;
    Clock::duration deltaTime{};
    Clock::duration fullTime{};
    for (auto _ : state)
    {
        // Set again in each iteration because the previous one ended in mode 2. The switch happens
        // before Tick reads the clock, so it is not timed.
        server.SetSynchronization(1);
        deltaBytes += server.Tick(deltaTime);
        server.SetSynchronization(2);
        fullBytes += server.Tick(fullTime);
    }
    // 500 delta bytes against 20000 full bytes gives 0.025. If nothing was counted for the full
    // sends, 0 is reported instead of dividing by zero.
    state.counters["delta_bytes_ratio"] =
        fullBytes ? static_cast<double>(deltaBytes) / static_cast<double>(fullBytes) : 0.0;
    state.counters["delta_time_ratio"] =
        fullTime.count() > 0 ? static_cast<double>(deltaTime.count()) / static_cast<double>(fullTime.count()) : 0.0;
}
BENCHMARK(BM_StateSendingDeltaAgainstUnreliable)->Unit(benchmark::kMillisecond);

void BM_ViewLookup(benchmark::State& state)
{
    ViewServer server;
    NetworkManager& manager = *server.managers[0];
    std::unordered_map<uint64_t, NetworkView*> index;
    std::vector<NetworkViewID> ids;
    for (Tovak::GameObject* object : server.objects)
    {
        NetworkView* view = object->QueryComponent<NetworkView>();
        const NetworkViewID& id = view->GetViewID();
        // Packs both parts of the ID into one key, the number in the upper 32 bits and the type in
        // the lower: number 3 with type 0 becomes 12884901888. The cast comes before the shift so
        // that the shift is done in 64 bits. The lookup below must build its key the same way.
        index[static_cast<uint64_t>(id.m_ID) << 32 | id.m_Type] = view;
        ids.push_back(id);
    }
    Clock::duration linearTime{};
    Clock::duration hashTime{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (const NetworkViewID& id : ids)
            benchmark::DoNotOptimize(manager.ViewIDToNetworkView(id));
        const Clock::time_point middle = Clock::now();
        // Every ID in the list was put into the index in the same loop, so find has an entry to
        // dereference for each of them. Building the key is part of the timed work.
        for (const NetworkViewID& id : ids)
            benchmark::DoNotOptimize(index.find(static_cast<uint64_t>(id.m_ID) << 32 | id.m_Type)->second);
        const Clock::time_point end = Clock::now();
        linearTime += middle - start;
        hashTime += end - middle;
    }
    // 500 µs for the manager's lookups against 10 µs for the hash gives 50. Both passes look up
    // the same IDs in the same order.
    state.counters["lookup_linear_over_hash"] =
        hashTime.count() > 0 ? static_cast<double>(linearTime.count()) / static_cast<double>(hashTime.count()) : 0.0;
}
BENCHMARK(BM_ViewLookup)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
