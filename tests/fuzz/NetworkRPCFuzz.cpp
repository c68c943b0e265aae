// RPCs arriving at a network view on outside bytes: the input follows the view's RPC header as the
// call's parameter bits (its first byte choosing the mode and relay bit) and goes to every RPC
// method of a script that declares one of each supported argument type, on a server and on a
// client. The script runtime runs the build's engine assembly and a fixture compiled from source.
// Whatever the bytes: no crash, no allocation sized by an unchecked count, calls forwarded only by
// the server.
#include "tests/fuzz/FuzzTarget.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetPeer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"

#include <csignal>
#include <memory>

namespace
{
const char* kRPCFuzzSource = R"(
using TovakEngine;
public class Probe : MonoBehaviour
{
    [RPC] void Flag(bool b) {}
    [RPC] void Number(int i, NetworkMessageInfo info) {}
    [RPC] void Real(float f) {}
    [RPC] void Text(string s) {}
    [RPC] void Who(NetworkPlayer p) {}
    [RPC] void View(NetworkViewID v) {}
    [RPC] void Place(Vector3 a, Quaternion q) {}
    [RPC] void Blob(byte[] bytes) {}
    [RPC] void Mixed(NetworkMessageInfo info, int i, string s, byte[] b) {}
}
)";
const char* const kRPCNames[] = {"Flag", "Number", "Real", "Text", "Who", "View", "Place", "Blob", "Mixed"};

struct RPCFuzzWorld
{
    MonoBehaviourTesting::Scripts scripts;
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    FakeKitPeer* serverPeer = nullptr;
    // One probe object per manager, each view in its manager's lists.
    Tovak::GameObject* probes[2] = {};

    RPCFuzzWorld()
    {
        // The runtime takes over SIGABRT; the fuzzer's own handler must stay, to keep the input.
        struct sigaction abortHandler = {};
        sigaction(SIGABRT, nullptr, &abortHandler);
        const bool loaded = scripts.Load(kRPCFuzzSource, false);
        sigaction(SIGABRT, &abortHandler, nullptr);
        if (!loaded)
            TovakFuzz::Fail("the fixture scripts did not load");
        NetworkView::InitializeClass();
        server = Make(&serverPeer);
        FakeKitPeer* ignored = nullptr;
        client = Make(&ignored);
        SetManagerInContext(kNetworkManager, server);
        server->InitializeServer(4, 25000, false);
        NetworkManager* managers[2] = {server, client};
        for (int i = 0; i < 2; ++i)
        {
            SetManagerInContext(kNetworkManager, managers[i]);
            probes[i] = scripts.Behaviour("Probe")->GetGameObject();
            AddComponent(*probes[i], NetworkView::GetClassIDStatic(), nullptr, nullptr);
            probes[i]->QueryComponent<NetworkView>()->m_ViewID.SetSceneID(1);
        }
        SetManagerInContext(kNetworkManager, server);
    }
    static NetworkManager* Make(FakeKitPeer** peer)
    {
        auto* manager = static_cast<NetworkManager*>(
            CreateObjectOfClass(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        auto fake = std::make_unique<FakeKitPeer>();
        *peer = fake.get();
        manager->SetPeer(std::move(fake));
        return manager;
    }
};
} // namespace

TOVAK_FUZZ_TARGET(network_rpc)
{
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    static RPCFuzzWorld world;
    if (size == 0)
        return 0;
    NetworkViewID viewID;
    viewID.SetSceneID(1);
    BitStream call;
    viewID.Write(call);
    call.WriteUnsigned(data[0] & 7u, 3);
    if ((data[0] & 7u) == 3)
        call.WriteBit((data[0] & 8u) != 0);
    call.WriteBytes(data + 1, size - 1);
    for (NetworkManager* manager : {world.server, world.client})
    {
        SetManagerInContext(kNetworkManager, manager);
        for (const char* name : kRPCNames)
        {
            const size_t sentBefore = world.serverPeer->rpcs.size();
            NetRPCParameters parameters;
            parameters.input = call.GetData();
            parameters.numberOfBitsOfData = call.GetNumberOfBitsUsed();
            parameters.sender = SystemAddress::Make("127.0.0.1", 40001);
            parameters.remoteTimestamp = 1000;
            parameters.hasTimestamp = true;
            parameters.functionName = name;
            parameters.userData = manager;
            NetworkView::ReceiveRPC(parameters);
            // Only the server forwards anything.
            if (manager == world.client)
                TOVAK_FUZZ_CHECK(world.serverPeer->rpcs.size() == sentBefore);
        }
    }
    world.serverPeer->rpcs.clear();
    world.serverPeer->sends.clear();
    SetManagerInContext(kNetworkManager, world.server);
    return 0;
}
