// Network instantiation and destruction: prefabs cloned on every peer with agreed view IDs, and
// view objects destroyed everywhere, through the built-in RPCs.
#include "Runtime/Network/NetworkManager.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetPeer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/TempRemapTable.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <vector>

namespace
{
// Travels in the int8_t componentIndex field, where it is stored as -1; the receiver's cast back
// to uint8_t gives 255 again. Any other value is an index into the prefab's component list.
constexpr uint8_t kWholeGameObject = 255;
// A view ID takes at least 16 bits in its compact form.
constexpr uint32_t kMinimumViewIDBits = 16;
constexpr int kInstantiateMode = 6;

// Copies an RPC's raw argument bits into a stream that can be read, rewound and sent on. An RPC
// without data leaves the stream empty.
void FillParameterStream(BitStream& stream, const NetRPCParameters& parameters)
{
    if (parameters.input != nullptr && parameters.numberOfBitsOfData > 0)
        stream.WriteBits(parameters.input, parameters.numberOfBitsOfData, false);
}

// What one instantiate RPC carries. The view IDs follow the head on the wire, in the order
// AssignViewIDs visits the views, so position alone ties an ID to its view.
struct InstantiatePayload
{
    uint32_t group = 0;
    GUID asset;
    int8_t componentIndex = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    std::vector<NetworkViewID> viewIDs;
};

// Serves both directions: the packer either writes the fields or fills them in, so sender and
// receiver cannot disagree on the order. The group must stay first, because NetworkInstantiateRPC
// reads it alone from the front of the stream before anything else is decoded. On reading, count
// is an output that the caller has to check before using it.
void PackPayloadHead(StatePacker& packer, InstantiatePayload& payload, uint32_t& count)
{
    packer.PackInt(payload.group);
    for (uint32_t& word : payload.asset.data)
        packer.PackInt(word);
    packer.PackByte(payload.componentIndex);
    packer.PackVector3(payload.position, 0.0f);
    packer.PackQuaternion(payload.rotation, 0.0f);
    packer.PackInt(count);
}

// The visiting order is part of the protocol: the sender numbers its view IDs by it and the
// receiver hands them out by it, so a change here must reach every peer at once. The visitor is
// passed down by reference, so state it captures, such as a running index, carries on through the
// children. Empty component slots and null children are skipped.
template <class Visit>
void WalkComponents(Transform& transform, Visit&& visit)
{
    Tovak::GameObject* gameObject = transform.GetGameObject();
    if (gameObject != nullptr)
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Tovak::Component* component = gameObject->GetComponentPtrAtIndex(i))
                visit(*component);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            WalkComponents(*child, visit);
}
} // namespace

// When counting, viewIDs is not read and may be null. When assigning, a surplus stays in count: 3
// IDs for 2 views leave 1, while 2 IDs for 3 views end at -1. The caller therefore sees any
// mismatch as a value other than 0.
void NetworkManager::AssignViewIDs(Transform& root, const NetworkViewID* viewIDs, int& count, bool assign)
{
    int next = 0;
    WalkComponents(root, [&](Tovak::Component& component) {
        if (!component.IsDerivedFrom(NetworkView::GetClassIDStatic()))
            return;
        if (!assign)
        {
            ++count;
            return;
        }
        // Also catches the -1 set by an earlier view, so the shortage mark survives the rest of
        // the walk.
        if (count <= 0)
        {
            // Out of IDs: this view and every later one keep theirs.
            count = -1;
            return;
        }
        static_cast<NetworkView&>(component).SetViewID(viewIDs[next++]);
        --count;
    });
}

// Tells every script on the new object and its children who instantiated it and when. Scripts that
// do not define the method are passed over, and a missing script is logged without ending the
// walk.
void NetworkManager::CallOnNetworkInstantiate(Transform& root, const SystemAddress& sender, uint64_t timestamp)
{
    NetworkMessageInfo info;
    // Milliseconds become seconds: 2500 gives 2.5.
    info.timestamp = static_cast<double>(timestamp) / 1000.0;
    info.sender = GetPlayerIDForAddress(sender);
    info.viewID = NetworkViewID::GetUnassignedViewID();
    WalkComponents(root, [&](Tovak::Component& component) {
        if (!component.IsDerivedFrom(MonoBehaviour::GetClassIDStatic()))
            return;
        auto& script = static_cast<MonoBehaviour&>(component);
        if (script.GetScript() == nullptr)
        {
            ErrorLog(&script, "Network instantiated object, %s, has a missing script component attached",
                     script.GetName());
            return;
        }
        if (MonoMethod* method = script.GetMethod(kScriptOnNetworkInstantiate))
        {
            // Each script gets its own copy, so a change one makes to its argument does not show
            // up in the next.
            NetworkMessageInfo argument = info;
            void* arguments[] = {&argument};
            script.InvokeMethodWithArgs(method, arguments);
        }
    });
}

// Sends first, then builds the local clone by reading back the same stream, so the caller's object
// goes through the same decoding and checks as the remote ones. Null is returned on any failure.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kNetworkDisconnected)
    {
        ErrorLog(nullptr, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    Tovak::GameObject* gameObject = nullptr;
    InstantiatePayload payload;
    payload.componentIndex = static_cast<int8_t>(kWholeGameObject);
    if (prefab.IsDerivedFrom(Tovak::GameObject::GetClassIDStatic()))
        gameObject = static_cast<Tovak::GameObject*>(&prefab);
    else if (prefab.IsDerivedFrom(Tovak::Component::GetClassIDStatic()))
    {
        auto& component = static_cast<Tovak::Component&>(prefab);
        gameObject = component.GetGameObject();
        // An index above 127 turns negative here and is restored by the receiver's unsigned cast:
        // 200 is stored as -56 and read as 200.
        if (gameObject != nullptr)
            payload.componentIndex = static_cast<int8_t>(gameObject->GetComponentIndex(&component));
    }
    if (gameObject == nullptr)
    {
        ErrorLog(nullptr, "The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    // The table is keyed by the game object, so a component is looked up through its owner. An
    // object that is not in the table has no GUID the other peers could find it by, and is
    // refused.
    const auto asset = m_PrefabToAsset.find(gameObject->GetInstanceID());
    Transform* root = gameObject->QueryComponent<Transform>();
    if (asset == m_PrefabToAsset.end() || root == nullptr)
    {
        ErrorLog(nullptr, "The object %s must be a prefab in the project view.", gameObject->GetName());
        return nullptr;
    }
    int count = 0;
    // A first walk only counts, so that exactly one ID per view is allocated. It starts at the
    // game object's Transform even when the prefab was given as a component.
    AssignViewIDs(*root, nullptr, count, false);
    payload.viewIDs.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        payload.viewIDs.push_back(AllocateViewID());

    payload.group = static_cast<uint32_t>(group);
    payload.asset = asset->second;
    payload.position = position;
    payload.rotation = rotation;
    BitStream stream;
    StatePacker writer(stream, false);
    uint32_t written = static_cast<uint32_t>(count);
    PackPayloadHead(writer, payload, written);
    for (NetworkViewID& viewID : payload.viewIDs)
        writer.PackViewID(viewID);
    // Checked before the RPC goes out, so an ID that cannot be written stops the call with nothing
    // sent and nothing cloned.
    if (writer.HasWriteError())
    {
        ErrorLog(nullptr, "Network.Instantiate failed because view ID %s cannot be sent",
                 writer.GetUnwritableViewID().ToString().c_str());
        return nullptr;
    }
    // The first view's ID stands for the whole object in the RPC; a prefab without views uses the
    // unassigned ID.
    PerformRPC("__RPCNetworkInstantiate", kInstantiateMode, stream,
               payload.viewIDs.empty() ? NetworkViewID::GetUnassignedViewID() : payload.viewIDs.front(), group);
    // Decoding has to start at the group again, at the front of the payload.
    stream.ResetReadPointer();
    return InstantiateFromPayload(stream, m_Peer->GetInternalID(), m_Peer->GetTime());
}

// Shared by the local call and the RPC handler. Everything read from the stream is checked before
// the clone is made, so a rejected payload leaves no object behind.
Object* NetworkManager::InstantiateFromPayload(BitStream& stream, const SystemAddress& sender, uint64_t timestamp)
{
    StatePacker reader(stream, true);
    InstantiatePayload payload;
    uint32_t count = 0;
    PackPayloadHead(reader, payload, count);
    // Read as signed so that a count such as 0xFFFFFFFF becomes -1 and is refused below.
    const int32_t signedCount = static_cast<int32_t>(count);
    // The count comes from the packet: it may not claim more IDs than the bits left can hold.
    const uint32_t unread = stream.GetNumberOfUnreadBits();
    // With 40 unread bits at most 40 / 16 = 2 IDs can follow, so a count of 3 fails. The test
    // comes before the resize, which keeps the allocation in proportion to the packet.
    bool matching = reader.IsOk() && signedCount >= 0 && static_cast<uint32_t>(signedCount) <= unread / kMinimumViewIDBits;
    if (matching)
    {
        payload.viewIDs.resize(static_cast<size_t>(signedCount));
        for (NetworkViewID& viewID : payload.viewIDs)
            reader.PackViewID(viewID);
        // The bit test above is only a lower bound: IDs that take more than 16 bits can still run
        // past the end, which shows up here.
        matching = reader.IsOk();
    }
    if (!matching)
    {
        ErrorLog(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
        return nullptr;
    }
    const auto found = m_AssetToPrefab.find(payload.asset);
    if (found == m_AssetToPrefab.end())
    {
        ErrorLog(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in "
                          "the project");
        return nullptr;
    }
    Tovak::GameObject* prefab = found->second.Resolve();
    if (prefab == nullptr)
    {
        ErrorLog(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    const uint8_t componentIndex = static_cast<uint8_t>(payload.componentIndex);
    if (componentIndex != kWholeGameObject)
    {
        // The index is compared with this peer's own prefab, and an empty slot is treated like an
        // index out of range.
        Tovak::Component* component =
            componentIndex < prefab->GetComponentCount() ? prefab->GetComponentPtrAtIndex(componentIndex) : nullptr;
        if (component == nullptr)
        {
            ErrorLog(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = component;
    }

    // Collects the cloned objects so that they can be awakened later, once their view IDs are in
    // place.
    TempRemapTable clones;
    Object* clone = CloneAndPlace(*source, payload.position, payload.rotation, clones);
    // The clone may be a component or a game object; either way the walks below need the Transform
    // of the game object it belongs to.
    Tovak::GameObject* cloneObject = GetGameObjectOfObject(clone);
    Transform* root = cloneObject != nullptr ? cloneObject->QueryComponent<Transform>() : nullptr;
    if (root != nullptr)
    {
        int remaining = signedCount;
        AssignViewIDs(*root, payload.viewIDs.data(), remaining, true);
        // A positive rest means the prefab has fewer views than IDs sent, -1 that it has more. The
        // mismatch is only logged: the clone is kept and still awakened.
        if (remaining != 0)
            ErrorLog(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    // Must follow the ID assignment, so that the clones wake with the agreed IDs, and come before
    // the callback, so that scripts are awake when it reaches them.
    AwakeClones(clones);
    if (root != nullptr)
        CallOnNetworkInstantiate(*root, sender, timestamp);
    return clone;
}

// Peeks at the group, rewinds to instantiate, then rewinds again to relay the payload unchanged.
void NetworkManager::NetworkInstantiateRPC(const NetRPCParameters& parameters)
{
    NetworkManager* self = static_cast<NetworkManager*>(parameters.userData);
    if (self == nullptr)
        return;
    BitStream stream;
    FillParameterStream(stream, parameters);
    StatePacker reader(stream, true);
    uint32_t group = 0;
    reader.PackInt(group);
    // Returning here also skips the relay, so a payload in a group disabled for this sender goes
    // no further.
    if (!self->GetReceivingEnabled(parameters.sender, static_cast<int>(group)))
    {
        self->InfoLog(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // Without a timestamp from the sender, this peer's current time stands in, both for the
    // callback and for the relay.
    const uint64_t timestamp = parameters.hasTimestamp ? parameters.remoteTimestamp : self->m_Peer->GetTime();
    stream.ResetReadPointer();
    self->InstantiateFromPayload(stream, parameters.sender, timestamp);
    // Instantiating consumed the stream, and the relay needs it whole. Its result is not looked
    // at, so the relay goes ahead even when no clone could be made here.
    stream.ResetReadPointer();
    self->RelayRPC("__RPCNetworkInstantiate", kInstantiateMode, NetworkViewID::GetUnassignedViewID(),
                   static_cast<int>(group), timestamp, parameters.sender, stream);
}

// Requests the local destruction first, then tells the others. A view that is not found here ends
// the call, and nothing is sent.
void NetworkManager::DestroyViewID(const NetworkViewID& viewID)
{
    if (m_DebugLevel > 0)
        LogString(FormatString("Destroying object with view ID '%s'", viewID.ToString().c_str()).c_str());
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        ErrorString("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Taken from the view before its object is given up for destruction, since the RPC below still
    // needs it.
    const int group = view->GetGroup();
    if (Tovak::GameObject* gameObject = view->GetGameObject())
        DestroyObjectDelayed(gameObject->GetInstanceID(), -1.0f);

    BitStream stream;
    NetworkViewID written = viewID;
    if (!written.Write(stream))
    {
        ErrorLog(nullptr, "Network.Destroy failed because view ID %s cannot be sent", viewID.ToString().c_str());
        return;
    }
    if (IsClient())
    {
        // A client sends to the server alone, player 0; the server's NetworkDestroyRPC passes it
        // on to the others.
        if (PlayerRecord* server = FindPlayer(0))
        {
            // A copy, so the reference handed to the send does not depend on the player list
            // staying unchanged.
            const PlayerRecord record = *server;
            SendRPCToPlayer("__RPCNetworkDestroy", record, stream, group);
        }
        return;
    }
    BroadcastRPC("__RPCNetworkDestroy", stream, kNetHighPriority, SystemAddress::Unassigned(), nullptr, group);
}

// Destroys the object on this peer and, on the server, forwards the same bits to everyone but the
// sender, which has already dealt with its own copy.
void NetworkManager::NetworkDestroyRPC(const NetRPCParameters& parameters)
{
    NetworkManager* self = static_cast<NetworkManager*>(parameters.userData);
    if (self == nullptr)
        return;
    BitStream stream;
    FillParameterStream(stream, parameters);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        self->ErrorLog(nullptr, "Couldn't perform remote Network.Destroy because the view ID could not be read.");
        return;
    }
    self->FullLog(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    // Stays 0 when the view is not found. The server still forwards the request in that case,
    // since another peer may have the view.
    int group = 0;
    if (NetworkView* view = self->ViewIDToNetworkView(viewID))
    {
        group = view->GetGroup();
        if (Tovak::GameObject* gameObject = view->GetGameObject())
            DestroyObjectDelayed(gameObject->GetInstanceID(), -1.0f);
    }
    else
        self->ErrorLog(nullptr,
                       "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                       viewID.ToString().c_str());
    if (self->IsServer())
    {
        // Reading the view ID moved the read pointer, so it goes back to the front before the ID
        // is sent on.
        stream.ResetReadPointer();
        self->BroadcastRPC("__RPCNetworkDestroy", stream, kNetHighPriority, parameters.sender, nullptr, group);
    }
}

// Walks the enabled views, synchronised and not, and destroys those whose view ID was allocated to
// the player. A client may do this for its own ID only. Each match goes through DestroyViewID, so
// the other peers are told view by view.
void NetworkManager::DestroyPlayerObjects(int playerID)
{
    if (IsClient() && playerID != m_PlayerID)
    {
        ErrorLog(nullptr, "A client can only destroy his own player objects, %d is a remote player", playerID);
        return;
    }
    InfoLog(nullptr, "Destroying objects belonging to player %d", playerID);
    bool destroyed = false;
    for (LinkedList<NetworkView>* list : {&m_Sources, &m_NonSyncSources})
    {
        // Moved aside, each view back in its list before it is visited: a destruction during the
        // walk unlinks only what it destroys.
        LinkedList<NetworkView> aside;
        aside.Swap(*list);
        while (!aside.IsEmpty())
        {
            NetworkView& view = **aside.begin();
            // Linking the node into the list takes it out of aside, which is what brings the loop
            // to its end. A view added to the list during the walk is not in aside and is not
            // visited.
            list->PushBack(view.GetListNode());
            if (GetOwner(view.GetViewID()) == playerID)
            {
                DestroyViewID(view.GetViewID());
                destroyed = true;
            }
        }
    }
    if (!destroyed)
        LogString(FormatString("No objects for the given player ID were deleted %d", playerID).c_str());
}
