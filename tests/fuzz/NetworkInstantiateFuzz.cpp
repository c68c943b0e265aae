// Network instantiation on outside bytes: the input is the payload of "__RPCNetworkInstantiate"
// from the connected peer, delivered to a server and to a client that both list a prefab with two
// views. Whatever the bytes: no crash, no allocation sized by an unchecked count, and a clone only
// when the payload's view-ID count matches the prefab's views.
#include "tests/fuzz/FuzzTarget.h"

#include "Platform/NetKit/NetPeer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"
#include "tests/TestSupport/TestObjects.h"

#include <vector>

namespace
{
void IgnoreMessage(const MessageIdentifier&, int, bool)
{
}

GUID PrefabGUID()
{
    GUID guid;
    guid.data[0] = 1;
    guid.data[1] = 2;
    guid.data[2] = 3;
    guid.data[3] = 4;
    return guid;
}

int CountViews(NetworkManager& manager)
{
    return manager.GetAllViews().Count();
}

struct InstantiateWorld
{
    Tovak::GameObject* prefab = nullptr;

    InstantiateWorld()
    {
        TovakFuzz::QuietEngineOutput();
        EnsureObjectModelInitialized();
        SetNetworkMessageSink(&IgnoreMessage);
        SetIsWorldPlaying(true);
        SetManagerInContext(kNetworkManager, nullptr);
        prefab = CreateGameObject("Prefab", "Transform", "NetworkView", nullptr);
        Tovak::GameObject* child = CreateGameObject("Prefab Part", "Transform", "NetworkView", nullptr);
        child->QueryComponent<Transform>()->SetParent(prefab->QueryComponent<Transform>());
    }
};

// Delivers the payload to the manager's handler; destroys whatever it cloned.
void Deliver(NetworkManager& manager, const SystemAddress& from, const uint8_t* data, size_t size)
{
    NetRPCParameters parameters;
    parameters.input = data;
    parameters.numberOfBitsOfData = static_cast<uint32_t>(size * 8);
    parameters.sender = from;
    parameters.hasTimestamp = true;
    parameters.remoteTimestamp = 1000;
    parameters.userData = &manager;
    const int before = CountViews(manager);
    NetworkManager::NetworkInstantiateRPC(parameters);
    const int added = CountViews(manager) - before;
    // The prefab has two views: a clone brings both or there is none.
    TOVAK_FUZZ_CHECK(added == 0 || added == 2);
    std::vector<Tovak::GameObject*> clones;
    for (NetworkView* view : manager.GetAllViews())
        if (Tovak::GameObject* gameObject = view->GetGameObject())
            if (Transform* transform = gameObject->QueryComponent<Transform>(); transform->GetParent() == nullptr)
                clones.push_back(gameObject);
    for (Tovak::GameObject* clone : clones)
        DestroyObjectImmediate(clone);
}
} // namespace

TOVAK_FUZZ_TARGET(network_instantiate)
{
    static InstantiateWorld world;
    const SystemAddress client = SystemAddress::Make("127.0.0.1", 40001);
    const SystemAddress server = SystemAddress::Make("127.0.0.1", 25000);
    for (bool asServer : {true, false})
    {
        NetworkManager* manager = NewTestObject<NetworkManager>();
        auto fake = std::make_unique<FakeKitPeer>();
        FakeKitPeer* peer = fake.get();
        manager->SetPeer(std::move(fake));
        SetManagerInContext(kNetworkManager, manager);
        manager->m_AssetToPrefab[PrefabGUID()] = PPtr<Tovak::GameObject>(world.prefab);
        manager->AfterLoad(0);
        if (asServer)
        {
            TOVAK_FUZZ_CHECK(manager->InitializeServer(4, 25000, false) == 0);
            peer->QueuePacket({kNetClientInit, 0, 0, 0, 1}, client);
        }
        else
        {
            manager->Connect("127.0.0.1", 25000, 0, "");
            peer->QueuePacket({kNetConnectionRequestAccepted}, server);
        }
        manager->NetworkUpdate();
        Deliver(*manager, asServer ? client : server, data, size);
        DestroySingleObject(manager);
        SetManagerInContext(kNetworkManager, nullptr);
    }
    return 0;
}
