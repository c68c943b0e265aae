// Network instantiation and destruction between a server and clients on the virtual network.
#include "Platform/NetKit/BitStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "tests/Runtime/Network/NetworkManagerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Built by a lambda so that the constant can be filled word by word. The value is arbitrary, but
// WritePayloadClaiming must send the same one that List enters for the marker prefab.
const GUID kMarkerGUID = [] {
    GUID guid;
    guid.data[0] = 0x11;
    guid.data[1] = 0x22;
    guid.data[2] = 0x33;
    guid.data[3] = 0x44;
    return guid;
}();
const GUID kPlainGUID = [] {
    GUID guid;
    guid.data[0] = 7;
    return guid;
}();

// Prefabs of no manager's lists: "Marker" with a view on its root and one on a child, and
// "Plain" without any; every manager lists both.
struct PrefabScene
{
    ServerAndClients net;
    Tovak::GameObject* marker = nullptr;
    Tovak::GameObject* markerChild = nullptr;
    Tovak::GameObject* plain = nullptr;
    // Read by its initializer before the constructor body switches the world to playing, so the
    // destructor can restore the earlier state.
    bool wasPlaying = IsWorldPlaying();

    // The network starts without clients because each must have the prefabs in its list, and the
    // prefabs do not exist until the body has run. Clients are therefore added last, each listed
    // through the callback.
    explicit PrefabScene(int clients) : net(0)
    {
        SetIsWorldPlaying(true);
        GameManager* slot = GetManagerFromContext(kNetworkManager);
        // The slot is emptied while the prefabs are made so that their views do not register with
        // a manager, and is put back right afterwards.
        SetManagerInContext(kNetworkManager, nullptr);
        marker = CreateGameObject("Marker", "Transform", "NetworkView", nullptr);
        markerChild = CreateGameObject("Marker Part", "Transform", "NetworkView", nullptr);
        markerChild->QueryComponent<Transform>()->SetParent(marker->QueryComponent<Transform>());
        plain = CreateGameObject("Plain", "Transform", nullptr);
        SetManagerInContext(kNetworkManager, slot);
        List(net.server);
        for (int i = 0; i < clients; ++i)
            net.AddClient([this](NetworkManager& client) { List(client); });
    }
    // Clones go first, each with its own manager in the slot, and the prefabs after them. A clone
    // that a test has already destroyed no longer resolves from its instance ID and is skipped.
    // The marker's child goes with its parent.
    ~PrefabScene()
    {
        for (auto& [manager, clone] : clones)
            net.harness.With(*manager, [&] {
                if (Object* object = PPtrToAnyObject(clone))
                    DestroyObjectImmediate(static_cast<Tovak::GameObject*>(object));
            });
        DestroyObjectImmediate(plain);
        DestroyObjectImmediate(marker);
        SetIsWorldPlaying(wasPlaying);
    }
    void List(NetworkManager& manager)
    {
        manager.m_AssetToPrefab[kMarkerGUID] = PPtr<Tovak::GameObject>(marker);
        manager.m_AssetToPrefab[kPlainGUID] = PPtr<Tovak::GameObject>(plain);
        manager.AfterLoad(0);
    }
    // The game object of the view with the ID on that peer, remembered for clean-up.
    Tovak::GameObject* Find(NetworkManager& manager, const NetworkViewID& viewID)
    {
        // Returns null when the peer has no view with this ID. The result is the view's own
        // object, which may be a child, while the topmost parent is what gets remembered, since
        // destroying it removes the whole clone.
        NetworkView* view = net.harness.With(manager, [&] { return manager.ViewIDToNetworkView(viewID); });
        if (view == nullptr)
            return nullptr;
        Tovak::GameObject* root = view->GetGameObject();
        while (Transform* parent = root->QueryComponent<Transform>()->GetParent())
            root = parent->GetGameObject();
        Keep(manager, root);
        return view->GetGameObject();
    }
    void Keep(NetworkManager& manager, Tovak::GameObject* gameObject)
    {
        // Looking up the root and the child of one clone leads here twice with the same root, so a
        // pair already present is not added again.
        for (auto& [m, id] : clones)
            if (m == &manager && id == gameObject->GetInstanceID())
                return;
        clones.push_back({&manager, gameObject->GetInstanceID()});
    }
    Object* Instantiate(NetworkManager& manager, Object& prefab, const Vector3f& position = Vector3f(1, 2, 3))
    {
        Object* clone = net.harness.With(
            manager, [&] { return manager.Instantiate(prefab, position, Quaternionf(0, 0, 0, 1), 0); });
        // Instantiating a component returns a component, so its game object is looked up before it
        // is remembered. A refused call returns null and leaves nothing to clean up.
        if (Tovak::GameObject* gameObject = clone != nullptr ? GetGameObjectOfObject(clone) : nullptr)
            Keep(manager, gameObject);
        return clone;
    }
    // Holds instance IDs instead of pointers, because tests destroy clones over the network while
    // they are still listed here.
    std::vector<std::pair<NetworkManager*, int>> clones;
};

NetworkViewID ViewIDOf(Tovak::GameObject& gameObject)
{
    return gameObject.QueryComponent<NetworkView>()->GetViewID();
}

const BufferedRPC* BufferedInstantiation(NetworkManager& server, size_t index = 0)
{
    size_t seen = 0;
    // The counter moves for entries with the matching name alone, since && skips the increment for
    // others; index 0 is the first instantiation. The result points into the server's buffer, so
    // it should not be kept while calls are added or removed.
    for (const BufferedRPC& entry : server.GetRPCBuffer())
        if (entry.name == "__RPCNetworkInstantiate" && seen++ == index)
            return &entry;
    return nullptr;
}

// A payload of the prefab with the given view-ID count and no IDs behind it.
void WritePayloadClaiming(BitStream& stream, int32_t count)
{
    // The fields must be written in the order the receiver reads them: group, the GUID's words,
    // component index, position, rotation, count. Each goes through a local variable because the
    // packer takes references that it can also read into.
    StatePacker writer(stream, false);
    uint32_t group = 0;
    writer.PackInt(group);
    GUID guid = kMarkerGUID;
    for (uint32_t& word : guid.data)
        writer.PackInt(word);
    // Stands for the whole game object; a component of the prefab would send its index here
    // instead.
    int8_t whole = -1;
    writer.PackByte(whole);
    Vector3f position(0, 0, 0);
    writer.PackVector3(position, 0.0f);
    Quaternionf rotation(0, 0, 0, 1);
    writer.PackQuaternion(rotation, 0.0f);
    // The cast keeps the bits, so -1 travels as 4294967295 and the receiver sees a huge count.
    uint32_t n = static_cast<uint32_t>(count);
    writer.PackInt(n);
}
} // namespace

// A client instantiates, and the server and the other client must each build their own copy under
// the same IDs. The object is then destroyed everywhere and a third client joins, which shows that
// the buffered call outlives the object.
TEST(NetworkInstantiate, AClientsCloneReachesEveryPeerWithTheSameViewIDsAndStaysBuffered)
{
    PrefabScene scene(2);
    NetworkManager& server = scene.net.server;
    NetworkManager& first = *scene.net.clients[0];
    NetworkManager& second = *scene.net.clients[1];
    auto* clone = static_cast<Tovak::GameObject*>(scene.Instantiate(first, *scene.marker, Vector3f(4, 5, 6)));
    ASSERT_NE(clone, nullptr);
    const NetworkViewID rootID = ViewIDOf(*clone);
    Transform* part = clone->QueryComponent<Transform>()->GetChild(0);
    ASSERT_NE(part, nullptr);
    const NetworkViewID partID = ViewIDOf(*part->GetGameObject());
    // Two IDs of the client's own batches, in walk order.
    EXPECT_EQ(server.GetOwner(rootID), first.GetPlayerID());
    EXPECT_EQ(partID.GetIndex(), rootID.GetIndex() + 1);
    scene.net.harness.Run(200);

    for (NetworkManager* peer : {&server, &second})
    {
        Tovak::GameObject* copy = scene.Find(*peer, rootID);
        ASSERT_NE(copy, nullptr);
        // All peers share one process, so a lookup that reached the wrong manager could return the
        // sender's clone. Differing pointers rule that out.
        EXPECT_NE(copy, clone);
        EXPECT_EQ(copy->QueryComponent<Transform>()->GetLocalPosition(), Vector3f(4, 5, 6));
        EXPECT_NE(scene.Find(*peer, partID), nullptr);
    }
    // Buffered under the client with the unassigned view ID: only player or group filters remove it.
    const BufferedRPC* entry = BufferedInstantiation(server);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->senderPlayerID, first.GetPlayerID());
    EXPECT_EQ(entry->viewID, NetworkViewID::GetUnassignedViewID());

    // Destruction everywhere leaves the buffered call, which still reaches a later client.
    scene.net.harness.With(first, [&] { first.DestroyViewID(rootID); });
    scene.net.harness.Run(200);
    for (NetworkManager* peer : {&server, &first, &second})
        EXPECT_EQ(scene.net.harness.With(*peer, [&] { return peer->ViewIDToNetworkView(rootID); }), nullptr);
    EXPECT_NE(BufferedInstantiation(server), nullptr);
    // The late client's prefabs are listed in the callback, since it has to resolve the prefab
    // when the buffered call arrives.
    NetworkManager& late = scene.net.AddClient([&](NetworkManager& client) { scene.List(client); });
    EXPECT_NE(scene.Find(late, rootID), nullptr);
}

TEST(NetworkInstantiate, PrefabsWithoutViewsAndComponentsOfPrefabs)
{
    PrefabScene scene(1);
    NetworkManager& server = scene.net.server;
    NetworkManager& client = *scene.net.clients[0];
    LogCapture log;
    // No views: count 0, buffered with the unassigned ID.
    Object* plain = scene.Instantiate(server, *scene.plain);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, scene.plain);
    const BufferedRPC* entry = BufferedInstantiation(server);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->viewID, NetworkViewID::GetUnassignedViewID());
    EXPECT_EQ(entry->senderPlayerID, 0);

    // A component: its index travels and the receiver's clone is of that component. The server's
    // first ID is 1.
    NetworkView& view = *scene.marker->QueryComponent<NetworkView>();
    Object* clone = scene.Instantiate(server, view);
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->IsDerivedFrom(NetworkView::GetClassIDStatic()));
    const NetworkViewID id = static_cast<NetworkView*>(clone)->GetViewID();
    // The plain prefab before it has no views and so used no ID, which leaves the first one for
    // this clone.
    EXPECT_EQ(id.GetIndex(), 1u);
    scene.net.harness.Run(200);
    Tovak::GameObject* copy = scene.Find(client, id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->QueryComponent<NetworkView>()->GetViewID(), id);

    // The errors of the sending side.
    Tovak::GameObject* unlisted = CreateGameObject("Unlisted", "Transform", nullptr);
    EXPECT_EQ(scene.Instantiate(server, *unlisted), nullptr);
    EXPECT_TRUE(LoggedText(log, "The object Unlisted must be a prefab in the project view."));
    // Destroyed by hand: the refused call made no clone, and the scene knows nothing of this
    // object.
    DestroyObjectImmediate(unlisted);
    // A harness of its own provides a manager that has neither started a server nor connected. The
    // plain prefab is not listed there either, yet the error expected is the one about the
    // connection.
    NetworkManagerHarness alone;
    NetworkManager& disconnected = alone.Add();
    EXPECT_EQ(alone.With(disconnected, [&] {
        return disconnected.Instantiate(*scene.plain, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0);
    }), nullptr);
    EXPECT_TRUE(LoggedText(log, "Failed Network.Instantiate because we are not connected."));
}

TEST(NetworkInstantiate, ACountTheBitsCannotHoldIsRefusedWithoutAClone)
{
    PrefabScene scene(0);
    NetworkManager& server = scene.net.server;
    LogCapture log;
    // The payload ends after the count, so even 3 asks for more bits than remain. The count has to
    // be checked against those bits before space is reserved or a clone is made from it.
    for (int32_t count : {1000000000, -1, 3})
    {
        SCOPED_TRACE(count);
        BitStream payload;
        WritePayloadClaiming(payload, count);
        Object* clone = scene.net.harness.With(
            server, [&] { return server.InstantiateFromPayload(payload, SystemAddress(), 0); });
        EXPECT_EQ(clone, nullptr);
        EXPECT_TRUE(LoggedText(log, "Network.Instantiate received non-matching number of view id's as contained in "
                                    "prefab"));
    }
    // Fewer IDs than views: the clone stays, numbered as far as the IDs reach.
    BitStream one;
    WritePayloadClaiming(one, 1);
    NetworkViewID id;
    // One ID for a prefab with two views. The root is numbered first and gets 60, and its child
    // keeps the unassigned ID.
    id.SetAllocatedID(60);
    id.Write(one);
    Object* clone = scene.net.harness.With(server, [&] { return server.InstantiateFromPayload(one, SystemAddress(), 0); });
    ASSERT_NE(clone, nullptr);
    auto* root = static_cast<Tovak::GameObject*>(clone);
    // This clone did not come through the scene's Instantiate, so it is remembered here for
    // clean-up.
    scene.Keep(server, root);
    EXPECT_EQ(ViewIDOf(*root).GetIndex(), 60u);
    EXPECT_EQ(ViewIDOf(*root->QueryComponent<Transform>()->GetChild(0)->GetGameObject()),
              NetworkViewID::GetUnassignedViewID());
}

TEST(NetworkInstantiate, PlayersDestroyTheirOwnObjectsOnly)
{
    PrefabScene scene(1);
    NetworkManager& server = scene.net.server;
    NetworkManager& client = *scene.net.clients[0];
    LogCapture log;
    auto* mine = static_cast<Tovak::GameObject*>(scene.Instantiate(client, *scene.marker));
    auto* theirs = static_cast<Tovak::GameObject*>(scene.Instantiate(server, *scene.marker));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    const NetworkViewID mineID = ViewIDOf(*mine);
    const NetworkViewID theirsID = ViewIDOf(*theirs);
    scene.net.harness.Run(200);
    ASSERT_NE(scene.Find(server, mineID), nullptr);

    // Player 0 is the server, so the client is refused and the server's clone must survive on both
    // peers, which the loop below confirms along with the loss of the client's own.
    scene.net.harness.With(client, [&] { client.DestroyPlayerObjects(0); });
    EXPECT_TRUE(LoggedText(log, "A client can only destroy his own player objects, 0 is a remote player"));
    scene.net.harness.With(client, [&] { client.DestroyPlayerObjects(client.GetPlayerID()); });
    scene.net.harness.Run(200);
    for (NetworkManager* peer : {&server, &client})
    {
        EXPECT_EQ(scene.net.harness.With(*peer, [&] { return peer->ViewIDToNetworkView(mineID); }), nullptr);
        EXPECT_NE(scene.net.harness.With(*peer, [&] { return peer->ViewIDToNetworkView(theirsID); }), nullptr);
    }
    // No player 5 ever joined, so the server finds nothing to destroy and says so.
    scene.net.harness.With(server, [&] { server.DestroyPlayerObjects(5); });
    EXPECT_TRUE(LoggedText(log, "No objects for the given player ID were deleted 5"));
}
