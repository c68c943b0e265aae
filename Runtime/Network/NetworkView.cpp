/*
 * Synchronises the state of one observed component between peers and carries script RPCs under a
 * shared view ID. To send state, SendState sorts players into those due an update and those still
 * owed an initial state, PackState builds the packet and SendStatePacket delivers it; UnpackState
 * is the receiving end. Both directions run through SerializeObserved, which keeps their field
 * order the same. RPCs leave through the network manager and come back in at the static
 * ReceiveRPC, which relays them and runs them on the view. Script code is reached through the
 * s_Scripting table.
 */
#include "Runtime/Network/NetworkView.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetPeer.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
constexpr int kNotEditableMetaFlag = 16;
constexpr float kPositionEpsilon = 1e-5f;
constexpr float kRotationEpsilon = 1e-4f;
constexpr float kAnimationEpsilon = 0.01f;
constexpr int kAfterLoadFromFileBit = 1;

// Stays null until a table is set or InitializeClass installs the Mono one, so the users of its
// functions test it first.
const NetworkViewScripting* s_Scripting = nullptr;

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A rotation that SetLocalTRS and the bodies can take: finite and not the zero quaternion.
bool UsableRotation(const Quaternionf& q)
{
    // This is the squared length, so the 1e-12 limit means a length of about 1e-6. The identity
    // (0, 0, 0, 1) gives 1 and passes; a NaN component makes the sum NaN and fails isfinite.
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return std::isfinite(norm) && norm > 1e-12f;
}
} // namespace

// Keeps the pointer and not a copy, so the table must outlive its use here.
void SetNetworkViewScripting(const NetworkViewScripting* scripting)
{
    s_Scripting = scripting;
}

const NetworkViewScripting* GetNetworkViewScripting()
{
    return s_Scripting;
}

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Node(this), m_AllNode(this)
{
}

// Unlinks the view from both lists, which would otherwise keep nodes inside a destroyed object.
NetworkView::~NetworkView()
{
    m_Node.RemoveFromList();
    m_AllNode.RemoveFromList();
}

template <class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kNotEditableMetaFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

void NetworkView::InitializeClass()
{
    SetRPCNameHook(&NetworkView::RegisterRPCName);
    // A table that was set earlier is kept, so a replacement can be installed before the class is
    // initialised.
    if (s_Scripting == nullptr)
        s_Scripting = &GetMonoNetworkViewScripting();
}

// Each name gets the same handler, ReceiveRPC, which learns from its parameters which function was
// called. Without a manager the name is not registered.
void NetworkView::RegisterRPCName(const char* name)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name, &NetworkView::ReceiveRPC);
}

// The order matters: the scene ID is settled first, then the level prefix is put on it, and a
// prefab asset loses its ID last, whatever the earlier steps gave it.
void NetworkView::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    manager->AddToAllViews(*this);
    if (IsActive())
        SetupSceneViewID();
    // The prefix goes just onto scene IDs that came from a file; an ID that is not a scene ID
    // keeps its value.
    if ((mode & kAfterLoadFromFileBit) && m_ViewID.IsSceneID())
        m_ViewID.SetLevelPrefix(static_cast<uint32_t>(manager->GetLevelPrefix()));
    if (IsPrefabAsset())
        m_ViewID = NetworkViewID::GetUnassignedViewID();
}

// Works outside play mode: an object without an ID gets the next scene ID, and one that has an ID
// takes whatever ValidateSceneViewID returns for it, which may differ from the old one.
void NetworkView::SetupSceneViewID()
{
    if (IsWorldPlaying())
        return;
    NetworkManager& manager = GetNetworkManager();
    if (m_ViewID == NetworkViewID::GetUnassignedViewID())
    {
        manager.InfoLog(this, "Allocating scene view ID to new object");
        m_ViewID = manager.GetNextSceneViewID();
    }
    else
        m_ViewID = manager.ValidateSceneViewID(this, m_ViewID);
}

void NetworkView::ResetDefaults()
{
    Super::ResetDefaults();
    // An observed component that still resolves is kept; otherwise the view falls back to the
    // Transform on its own game object.
    if (m_Observed.Resolve() == nullptr)
        if (Tovak::GameObject* gameObject = GetGameObject())
            m_Observed = gameObject->QueryComponent<Transform>();
}

void NetworkView::AddToUpdateLists()
{
    // The flag picks the list: a view with synchronisation mode 0 is added as one that sends no
    // state.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->AddNetworkView(*this, m_StateSynchronization != 0);
}

void NetworkView::RemoveFromUpdateLists()
{
    // Just the update node is unlinked. m_AllNode stays in its list until the destructor runs.
    m_Node.RemoveFromList();
}

void NetworkView::SetObserved(Tovak::Component* component)
{
    m_Observed = component;
}

Tovak::Component* NetworkView::GetObserved() const
{
    return m_Observed.Resolve();
}

void NetworkView::SetGroup(int group)
{
    // Groups index the bits of 32-bit masks, as in RemoveRPCs, so 31 is the highest that fits. A
    // bad value is logged and the old group stays.
    if (group < 0 || group > 31)
    {
        GetNetworkManager().ErrorLog(this, "Groups must be between 0 and 31.");
        return;
    }
    m_Group = static_cast<uint8_t>(group);
}

void NetworkView::SetStateSynchronization(int mode)
{
    m_StateSynchronization = mode;
    // A change of kind moves an enabled view to the other list.
    if (IsAddedToManager())
        AddToUpdateLists();
}

// Works out the owner along with the ID. An ID allocated here belongs to this peer, and the server
// can look up the owner of others; a client cannot, so it stores the zero address.
void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager& manager = GetNetworkManager();
    manager.FullLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                    viewID.ToString().c_str());
    if (manager.WasViewIdAllocatedByMe(viewID))
        m_OwnerAddress = manager.GetPeer().GetInternalID();
    else if (manager.IsServer())
        m_OwnerAddress = manager.GetPlayerAddress(manager.GetOwner(viewID));
    else
        m_OwnerAddress = SystemAddress(0, 0);
    // The fill value true makes players in scope by default, until SetScope takes them out.
    m_InScope.Resize(manager.GetScopeIndexCount(), true);
    m_ViewID = viewID;
}

bool NetworkView::SetScopeForPlayer(int playerID, bool inScope)
{
    NetworkManager& manager = GetNetworkManager();
    PlayerRecord* record = manager.FindPlayer(playerID);
    // A connected player can still lack a scope index, shown by -1; there is then no bit to set
    // and the call fails like one for an unknown player.
    if (record == nullptr || record->scopeIndex == -1)
    {
        manager.ErrorLog(this, "Player index %d not found when setting scope in network view %s", playerID,
                         m_ViewID.ToString().c_str());
        return false;
    }
    SetScope(record->scopeIndex, inScope);
    return true;
}

void NetworkView::SetScope(int index, bool inScope)
{
    if (index < 0)
        return;
    NetworkManager& manager = GetNetworkManager();
    const size_t at = static_cast<size_t>(index);
    if (at < m_InScope.Count())
    {
        m_InScope.Assign(at, inScope);
        manager.InfoLog(this, "Scope index %d is now %s scope for %s", index, inScope ? "in" : "out of",
                        m_ViewID.ToString().c_str());
        return;
    }
    // The index lies past the end, so the bits grow to just hold it: index 4 needs 5 bits.
    m_InScope.Resize(at + 1, false);
    m_InScope.Assign(at, inScope);
    manager.InfoLog(this, "New scope index %d is now %s scope for %s", index, inScope ? "in" : "out of",
                    m_ViewID.ToString().c_str());
}

// Not a pure query: an index that has no bit yet is put in scope and stored, which also makes the
// Test below valid. A negative index is out of scope.
bool NetworkView::CheckScope(int index)
{
    if (index < 0)
        return false;
    if (static_cast<size_t>(index) >= m_InScope.Count())
        SetScope(index, true);
    return m_InScope.Test(static_cast<size_t>(index));
}

// Records whether a player has been given the initial state, which decides between an initial
// packet and an update in SendState.
void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0)
        return;
    const size_t at = static_cast<size_t>(index);
    if (at < m_InitialStateSent.Count())
    {
        m_InitialStateSent.Assign(at, sent);
        GetNetworkManager().InfoLog(this, "Initial state being sent to index %d", index);
        return;
    }
    // Clearing a bit that was never stored needs no growth, because HasSentInitialState already
    // answers false past the end.
    if (!sent)
        return;
    m_InitialStateSent.Resize(at + 1, false);
    m_InitialStateSent.Set(at);
}

bool NetworkView::HasSentInitialState(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_InitialStateSent.Count() &&
           m_InitialStateSent.Test(static_cast<size_t>(index));
}

void NetworkView::ClearNetworkState()
{
    // Without these bits each player counts as new, so SendState gives it an initial state again.
    m_InitialStateSent.Resize(0);
    m_OwnerAddress = SystemAddress(0, 0);
}

// Packs or applies the observed component, depending on the packer's direction. The result means
// 'something changed' when writing and 'state was applied' when reading; unsupported tells a
// missing or unknown component apart from an unchanged or damaged one.
bool NetworkView::SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool& unsupported)
{
    unsupported = false;
    Tovak::Component* observed = m_Observed.Resolve();
    const bool reading = packer.IsReading();
    if (observed == nullptr)
    {
        unsupported = true;
        if (reading)
            LogString("Receiving state for an object whose network view exists but the observed object no longer exists");
        return false;
    }
    NetworkManager& manager = GetNetworkManager();
    // Reading goes into temporaries that are applied only when the whole packet was read and
    // every value is usable; a truncated or damaged packet changes nothing.
    if (observed->IsDerivedFrom(kClassRigidbody))
    {
        Rigidbody& body = static_cast<Rigidbody&>(*observed);
        Vector3f position = body.GetPosition();
        Quaternionf rotation = body.GetRotation();
        Vector3f velocity = body.GetVelocity();
        Vector3f angular = body.GetAngularVelocity();
        // The order of these calls is the packet layout, and reading runs the same lines; a
        // reordering would make peers with the old order misread the values.
        packer.PackVector3(position, kPositionEpsilon);
        packer.PackQuaternion(rotation, kRotationEpsilon);
        packer.PackVector3(velocity, kPositionEpsilon);
        packer.PackVector3(angular, kPositionEpsilon);
        if (!reading)
            return packer.HasChanged();
        // Tested before the first setter, so the body takes either the whole state or none of it.
        if (!packer.IsOk() || !Finite(position) || !UsableRotation(rotation) || !Finite(velocity) || !Finite(angular))
            return false;
        body.SetPosition(position);
        body.SetRotation(rotation);
        body.SetVelocity(velocity);
        body.SetAngularVelocity(angular);
        return true;
    }
    if (observed->IsDerivedFrom(kClassTransform))
    {
        Transform& transform = static_cast<Transform&>(*observed);
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.PackVector3(position, kPositionEpsilon);
        packer.PackQuaternion(rotation, kRotationEpsilon);
        packer.PackVector3(scale, kPositionEpsilon);
        if (!reading)
            return packer.HasChanged();
        if (!packer.IsOk() || !Finite(position) || !UsableRotation(rotation) || !Finite(scale))
            return false;
        // Position, rotation and scale go in with one call, after the checks on all three.
        transform.SetLocalTRS(position, rotation, scale);
        return true;
    }
    if (observed->IsDerivedFrom(kClassAnimation))
    {
        Animation& animation = static_cast<Animation&>(*observed);
        // The states must exist before they are counted, as the count sizes the buffer and bounds
        // the loops.
        animation.BuildStatesIfNeeded();
        // The count is not sent. Reading therefore relies on both peers having the same animation
        // states in the same order.
        const int count = animation.GetStateCount();
        struct Values
        {
            bool enabled;
            float weight;
            float time;
        };
        std::vector<Values> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            AnimationState& state = *animation.GetStateAtIndex(i);
            Values& v = values[static_cast<size_t>(i)];
            // The time is narrowed to float here, and the packet carries that value.
            v = {state.IsEnabled(), state.GetWeight(), static_cast<float>(state.GetTime())};
            packer.PackBool(v.enabled);
            packer.PackFloat(v.weight, kAnimationEpsilon);
            packer.PackFloat(v.time, kAnimationEpsilon);
        }
        if (!reading)
            return packer.HasChanged();
        if (!packer.IsOk())
            return false;
        // A separate pass over all values, so that a bad last state is found before the first one
        // is set.
        for (const Values& v : values)
            if (!std::isfinite(v.weight) || !std::isfinite(v.time))
                return false;
        for (int i = 0; i < count; ++i)
        {
            AnimationState& state = *animation.GetStateAtIndex(i);
            const Values& v = values[static_cast<size_t>(i)];
            state.SetEnabled(v.enabled);
            state.SetWeight(v.weight);
            state.SetTime(v.time);
        }
        return true;
    }
    if (observed->IsDerivedFrom(kClassMonoBehaviour))
    {
        // The script does its own packing here. Without a scripting table ran is false, which
        // reads as unchanged when writing and as not applied when reading.
        const bool ran = s_Scripting != nullptr && s_Scripting->serializeState != nullptr &&
                         s_Scripting->serializeState(*observed, packer, info);
        if (!reading)
            return ran && packer.HasChanged();
        return ran && packer.IsOk();
    }
    unsupported = true;
    if (reading)
        manager.ErrorLog(this, "Network View synchronization error. Received packet but the observed class is not "
                               "supported as a synchronization type");
    else
        manager.ErrorLog(this,
                         "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                         Object::ClassName(*observed).c_str());
    return false;
}

// Builds a complete state packet: an optional relay byte, the timestamp, the message number, the
// view ID and then the values. The result says whether the state changed, so a failed write is
// reported separately through writeFailed; otherwise it would look like an unchanged state.
bool NetworkView::PackState(BitStream& stream, const uint8_t* previous, int previousSize,
                            std::vector<uint8_t>* newRecord, uint8_t messageNumber, bool* writeFailed)
{
    NetworkManager& manager = GetNetworkManager();
    if (writeFailed)
        *writeFailed = false;
    // SendState uses one stream for the update and the initial packet, so what the first left
    // behind must go.
    stream.Reset();
    // A client behind the proxy puts the relay byte ahead of everything else, so the packet is
    // marked for forwarding to the server.
    if (manager.IsClient() && manager.GetUseProxy())
        stream.Write(static_cast<uint8_t>(kNetRelayToServer));
    stream.Write(static_cast<uint8_t>(kNetTimestamp));
    stream.Write(static_cast<uint64_t>(manager.GetPeer().GetTime()));
    stream.Write(messageNumber);
    if (!m_ViewID.Write(stream))
    {
        manager.ErrorLog(this, "State of view ID %s dropped: the ID cannot be sent", m_ViewID.ToString().c_str());
        if (writeFailed)
            *writeFailed = true;
        return false;
    }
    // With a record the packer compares against the previous one and fills in the new one; without
    // it there is no baseline. An initial delta state passes a record but a null previous, so it
    // is written against nothing.
    StatePacker packer = newRecord != nullptr ? StatePacker(stream, newRecord, previous, previousSize, false)
                                              : StatePacker(stream, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    bool unsupported = false;
    const bool changed = SerializeObserved(packer, info, unsupported);
    // The state itself may contain a view ID that cannot be written. The half-built packet is then
    // dropped, and the caller keeps its last record.
    if (packer.HasWriteError())
    {
        manager.ErrorLog(this, "State of view ID %s dropped: view ID %s cannot be sent", m_ViewID.ToString().c_str(),
                         packer.GetUnwritableViewID().ToString().c_str());
        if (writeFailed)
            *writeFailed = true;
        return false;
    }
    return changed;
}

// Sends one packed state to one player and logs the caller's text on failure. The result lets
// SendState mark an initial state as sent just when the peer accepted it.
bool NetworkView::SendStatePacket(const BitStream& stream, const PlayerRecord& player, int reliability,
                                  const char* failure, const char* relayFailure, const char* relayLog)
{
    NetworkManager& manager = GetNetworkManager();
    NetPeer& peer = manager.GetPeer();
    const NetReliability kind = static_cast<NetReliability>(reliability);
    if (player.proxied)
    {
        // The proxy needs the destination in the packet, so the finished state is wrapped behind a
        // relay byte and the player's address; the original stream stays untouched for the next
        // player.
        BitStream relay;
        relay.Write(static_cast<uint8_t>(kNetRelayToClient));
        WriteEngineAddress(relay, player.address);
        relay.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
        manager.FullLog(this, relayLog, player.address.ToString().c_str());
        if (peer.Send(relay, kNetHighPriority, kind, 0, manager.GetProxyAddress()))
            return true;
        manager.ErrorLog(this, "%s", relayFailure);
        return false;
    }
    if (peer.Send(stream, kNetHighPriority, kind, 0, player.address))
        return true;
    manager.ErrorLog(this, "%s", failure);
    return false;
}

// With broadcast the address is the one to leave out, without it the one to send to. Each chosen
// player gets either an update or an initial state from one call, not both.
void NetworkView::SendState(const SystemAddress& address, bool broadcast)
{
    NetworkManager& manager = GetNetworkManager();
    // The two lists below hold pointers into this copy, so it must stay unchanged while they are
    // used.
    const std::vector<PlayerRecord> players = manager.GetPlayerRecords();
    std::vector<const PlayerRecord*> updates;
    std::vector<const PlayerRecord*> initials;
    for (const PlayerRecord& player : players)
    {
        if (!manager.IsClient())
        {
            // For players A and B and address A, broadcast skips A and sends to B, while a call
            // without broadcast skips B and sends to A.
            if (broadcast ? player.address == address : player.address != address)
                continue;
            if (!manager.GetSendingEnabled(player.address, m_Group))
                continue;
        }
        // A record whose scope index is still -1 fails this check and gets no state yet.
        if (!CheckScope(player.scopeIndex))
            continue;
        (HasSentInitialState(player.scopeIndex) ? updates : initials).push_back(&player);
    }
    const char* broadcastText = broadcast ? "on" : "off";
    // Mode 1 sends differences, each built on the one before, so its updates go reliable ordered.
    // Other modes pack the full state, where a lost packet is made up for by a later one, and use
    // unreliable sequenced.
    const bool delta = m_StateSynchronization == 1;
    BitStream stream;
    if (!updates.empty())
    {
        std::vector<uint8_t> record;
        bool failed = false;
        const bool changed =
            delta ? PackState(stream, m_LastSentState.data(), static_cast<int>(m_LastSentState.size()), &record,
                              kNetStateUpdate, &failed)
                  : PackState(stream, nullptr, 0, nullptr, kNetStateUpdate, &failed);
        // Returning before the swap keeps m_LastSentState as the baseline, since nothing was sent.
        // It also puts off the initial states to a later call.
        if (failed)
            return;
        // The update is packed once and shared by the players in the list, as the view keeps a
        // single last record and not one for each player.
        if (changed)
            for (const PlayerRecord* player : updates)
                SendStatePacket(stream, *player, delta ? kNetReliableOrdered : kNetUnreliableSequenced,
                                "Failed to send state update", "Failed to send relayed state update",
                                "Sending state update relay message through proxy, destination is %s");
        manager.FullLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                        m_ViewID.ToString().c_str());
        // The fresh record becomes the baseline for the next difference.
        if (delta)
            m_LastSentState.swap(record);
    }
    if (!initials.empty())
    {
        std::vector<uint8_t> record;
        bool failed = false;
        // The result is ignored on purpose: a new player needs the initial state even when nothing
        // changed.
        if (delta)
            PackState(stream, nullptr, 0, &record, kNetInitialState, &failed);
        else
            PackState(stream, nullptr, 0, nullptr, kNetInitialState, &failed);
        if (failed)
            return;
        // The bit is set only once the kit took the packet: a refused initial state is retried
        // on the next tick instead of leaving the player rejecting every update.
        for (const PlayerRecord* player : initials)
            if (SendStatePacket(stream, *player, kNetReliableOrdered, "Failed to send initial update",
                                "Failed to send relayed initial update",
                                "Sending initial state relay message through proxy, destination is %s"))
                SetInitialStateSent(player->scopeIndex, true);
        manager.FullLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcastText,
                        m_ViewID.ToString().c_str());
        // Later updates to these players are differences from the state just sent, so that record
        // must be the baseline.
        if (delta)
            m_LastSentState.swap(record);
    }
}

void NetworkView::SendStateToAllButOwner()
{
    // The owner is the source of this state, so sending it back would be pointless.
    SendState(m_OwnerAddress, true);
}

void NetworkView::UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageNumber)
{
    NetworkManager& manager = GetNetworkManager();
    const bool initial = messageNumber == kNetInitialState;
    // In mode 1 an update is a difference and cannot be read without the initial state as its
    // base. Other modes carry full values, so they are accepted at once.
    if (!initial && !m_InitialStateReceived && m_StateSynchronization == 1)
    {
        manager.ErrorLog(this,
                         "Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                         "message.\n",
                         m_ViewID.ToString().c_str());
        return;
    }
    const bool delta = m_StateSynchronization == 1;
    std::vector<uint8_t> record;
    // An initial state is always read against an empty record, as it was written.
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& previous = initial ? none : m_LastReceivedState;
    StatePacker packer = delta ? StatePacker(stream, &record, previous.data(), static_cast<int>(previous.size()), true)
                               : StatePacker(stream, true);
    bool unsupported = false;
    const bool applied = SerializeObserved(packer, info, unsupported);
    // The return keeps m_LastReceivedState as it was. An unsupported or missing component is no
    // damage and goes on below with an empty record.
    if (!applied && !unsupported)
    {
        manager.ErrorLog(this, "Dropped a damaged state update for view ID %s; nothing was applied",
                         m_ViewID.ToString().c_str());
        return;
    }
    if (initial)
        m_InitialStateReceived = true;
    manager.FullLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // A record is worth keeping just when a difference was applied; otherwise the swap leaves an
    // empty baseline.
    if (!applied || !delta)
        record.clear();
    m_LastReceivedState.swap(record);
}

bool NetworkView::WriteRPCHeader(BitStream& stream, const std::string& name, int mode)
{
    if (!m_ViewID.Write(stream))
    {
        GetNetworkManager().ErrorLog(this, "RPC %s dropped: view ID %s cannot be sent", name.c_str(),
                                     m_ViewID.ToString().c_str());
        return false;
    }
    // Three bits hold the whole mode: 6 is binary 110, the low two bits choosing the recipients
    // and the high one the buffering. ReceiveRPC reads the same width, so both must change
    // together.
    stream.WriteUnsigned(static_cast<uint64_t>(mode & 7), 3);
    return true;
}

// A test before anything is packed. A missing connection is an error, while a disabled group is a
// normal setting and is logged as information.
bool NetworkView::CanSendRPC(const std::string& name)
{
    NetworkManager& manager = GetNetworkManager();
    if (manager.GetPeerType() == kNetworkDisconnected)
    {
        manager.ErrorLog(this, "Can't send RPC function since no connection was started.");
        return false;
    }
    if (!manager.GetSendingGlobal(m_Group))
    {
        manager.InfoLog(this, "RPC %s is ignored since the group of its network view is disabled.", name.c_str());
        return false;
    }
    return true;
}

void NetworkView::RPCCall(const std::string& name, int mode, ScriptingObjectPtr arguments)
{
    NetworkManager& manager = GetNetworkManager();
    if (!CanSendRPC(name))
        return;
    BitStream stream;
    if (!WriteRPCHeader(stream, name, mode))
        return;
    // The bit position where the arguments begin, needed to replay them locally without the
    // header.
    const uint32_t parametersAt = stream.GetNumberOfBitsUsed();
    if (s_Scripting == nullptr || s_Scripting->packArguments == nullptr ||
        !s_Scripting->packArguments(*this, name, stream, arguments))
        return;
    // Mode 2 includes the caller, which runs the call here and at once, because the server's relay
    // leaves the sender out. Mode 6 counts too, as 6 & 3 = 2.
    if ((mode & 3) == 2 && s_Scripting->invoke != nullptr)
    {
        stream.SetReadOffset(parametersAt);
        s_Scripting->invoke(*this, name, stream, manager.GetPeer().GetInternalID(), m_ViewID,
                            manager.GetPeer().GetTime());
    }
    manager.PerformRPC(name, mode, stream, m_ViewID, m_Group);
}

void NetworkView::SendRPCToPlayer(const std::string& name, int targetPlayer, ScriptingObjectPtr arguments)
{
    NetworkManager& manager = GetNetworkManager();
    if (!CanSendRPC(name))
        return;
    BitStream stream;
    // Mode 3 marks a call for one player and tells the receiver that a relay bit follows the
    // header.
    if (!WriteRPCHeader(stream, name, 3))
        return;
    PlayerRecord* record = manager.FindPlayer(targetPlayer);
    PlayerRecord target;
    if (record != nullptr)
    {
        // A 0 bit means that the receiver is the target, so no player ID follows.
        stream.Write0();
        // Copied, so the send below does not depend on the manager's record staying in place while
        // the script packs its arguments.
        target = *record;
    }
    else if (manager.IsClient())
    {
        // The server forwards it: the packet goes to the server's record.
        stream.Write1();
        // The player ID follows the 1 bit, in the order in which ReceiveRPC reads it back on the
        // server.
        stream.Write(static_cast<int32_t>(targetPlayer));
        PlayerRecord* server = manager.FindPlayerByAddress(manager.GetServerAddress());
        if (server == nullptr)
        {
            manager.ErrorLog(this, "Can't send RPC function because the target is not connected to the server.");
            return;
        }
        target = *server;
    }
    else
    {
        manager.ErrorLog(this, "Can't send RPC function because the target is not connected to the server.");
        return;
    }
    if (s_Scripting == nullptr || s_Scripting->packArguments == nullptr ||
        !s_Scripting->packArguments(*this, name, stream, arguments))
        return;
    manager.SendRPCToPlayer(name, target, stream, m_Group);
}

// Handles each call registered through RegisterRPCName. It decodes the header, then either
// forwards a targeted call or finds the view, relays the call if this is the server, and runs it
// here. A header that ends early drops the call before anything has run.
void NetworkView::ReceiveRPC(const NetRPCParameters& parameters)
{
    NetworkManager* manager = static_cast<NetworkManager*>(parameters.userData);
    if (manager == nullptr)
        return;
    const std::string name = parameters.functionName != nullptr ? parameters.functionName : "";
    // A copy of exactly the call's bits, so no padding bit reads as an argument.
    BitStream stream;
    if (parameters.numberOfBitsOfData > 0 && parameters.input != nullptr)
        stream.WriteBits(parameters.input, parameters.numberOfBitsOfData, false);
    NetworkViewID viewID;
    uint64_t mode = 0;
    if (!viewID.Read(stream) || !stream.ReadUnsigned(mode, 3))
    {
        manager->ErrorLog(nullptr, "Dropped RPC '%s' from %s: its header is incomplete", name.c_str(),
                          parameters.sender.ToString().c_str());
        return;
    }
    manager->FullLog(nullptr, "Received RPC '%s'- mode %d - sender %s", name.c_str(), static_cast<int>(mode & 3),
                     parameters.sender.ToString().c_str());
    if ((mode & 3) == 3)
    {
        bool relay = false;
        if (!stream.Read(relay))
        {
            manager->ErrorLog(nullptr, "Dropped RPC '%s' from %s: its header is incomplete", name.c_str(),
                              parameters.sender.ToString().c_str());
            return;
        }
        if (relay)
        {
            // Only the server forwards calls between players.
            if (!manager->IsServer())
            {
                manager->ErrorLog(nullptr, "Dropped RPC '%s' from %s: only the server relays calls", name.c_str(),
                                  parameters.sender.ToString().c_str());
                return;
            }
            int32_t target = 0;
            if (!stream.Read(target))
            {
                manager->ErrorLog(nullptr, "Dropped RPC '%s' from %s: its header is incomplete", name.c_str(),
                                  parameters.sender.ToString().c_str());
                return;
            }
            // Rebuilds the call with relay bit 0 and no player ID, so the target takes it as
            // addressed to itself. The unread bits are exactly the arguments, since the header has
            // been read off.
            BitStream forwarded;
            viewID.Write(forwarded);
            forwarded.WriteUnsigned(mode, 3);
            forwarded.Write0();
            forwarded.WriteFrom(stream, stream.GetNumberOfUnreadBits());
            manager->RelayTargetedRPC(name, forwarded, target);
            return;
        }
    }
    NetworkView* view = manager->ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        manager->ErrorLog(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                          name.c_str(), viewID.ToString().c_str());
        return;
    }
    // Checked before the relay, so a call in a disabled group is neither passed on nor run here.
    if (!manager->GetReceivingEnabled(parameters.sender, view->GetGroup()))
    {
        manager->InfoLog(view, "RPC %s is ignored since the group of the network view is disabled.", name.c_str());
        return;
    }
    // Relaying is given the same stream, so the start of the arguments is saved and restored for
    // the local call.
    const uint32_t parametersAt = stream.GetReadOffset();
    // The mode goes over with its buffer bit, which RelayRPC needs. A mode 3 call that gets this
    // far is for this peer, and RelayRPC does not broadcast it.
    manager->RelayRPC(name, static_cast<int>(mode), viewID, view->GetGroup(), parameters.remoteTimestamp,
                      parameters.sender, stream);
    if (s_Scripting != nullptr && s_Scripting->invoke != nullptr)
    {
        stream.SetReadOffset(parametersAt);
        // The script sees the original sender's timestamp and the address the call arrived from.
        s_Scripting->invoke(*view, name, stream, parameters.sender, viewID, parameters.remoteTimestamp);
    }
}

void RegisterNetworkViewClass()
{
    RegisterClassAfterBase<NetworkView>(&RegisterBehaviourClass, false);
}

// Passes the registration and initialisation functions on instead of calling them here;
// InitializeClass is what installs the RPC name hook.
void RegisterNetworkViewCallbacks()
{
    RegisterClassCallbacks(NetworkView::GetClassIDStatic(), &RegisterNetworkViewClass, &NetworkView::InitializeClass,
                           nullptr);
}
