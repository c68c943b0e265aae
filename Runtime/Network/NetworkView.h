#pragma once

#include "Platform/NetKit/NetTypes.h"
#include "Runtime/BaseClasses/BitArray.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>
#include <vector>

class BitStream;
class NetworkView;
class StatePacker;
struct NetRPCParameters;

// What scripts get with an RPC or a state callback; the managed value type has the same layout.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};
static_assert(sizeof(NetworkMessageInfo) == 24, "the managed NetworkMessageInfo is 24 bytes");

// The scripting side of network views: script-observed state and RPC arguments. The managed host
// installs it; without it script state is not sent and RPCs find no method.
struct NetworkViewScripting
{
    // Runs the script's OnSerializeNetworkView with the packer; false when the script has none.
    bool (*serializeState)(Tovak::Component& script, StatePacker& packer, const NetworkMessageInfo& info) = nullptr;
    // Checks the arguments against the method on the game object's scripts and writes them.
    bool (*packArguments)(NetworkView& view, const std::string& name, BitStream& stream,
                          ScriptingObjectPtr arguments) = nullptr;
    // Reads the arguments at the stream's position and invokes the method on the scripts.
    void (*invoke)(NetworkView& view, const std::string& name, BitStream& stream, const SystemAddress& sender,
                   const NetworkViewID& viewID, uint64_t remoteTime) = nullptr;
};
void SetNetworkViewScripting(const NetworkViewScripting* scripting);
const NetworkViewScripting* GetNetworkViewScripting();

// The component that makes a game object take part in networked play: its view ID addresses RPCs
// to the object, and the observed component's state is synchronised at the manager's send rate.
class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView, Behaviour, 148)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kClassRigidbody = 54;
    static constexpr int kClassTransform = 4;
    static constexpr int kClassAnimation = 111;
    static constexpr int kClassMonoBehaviour = 114;

    NetworkView(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    static void InitializeClass();

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // State.
    void SendState(const SystemAddress& address, bool broadcast);
    void SendStateToAllButOwner();
    // Resets the stream and writes a whole state packet; true when a value changed. A view ID
    // without a compact form fails the packet (writeFailed set, nothing to send).
    bool PackState(BitStream& stream, const uint8_t* previous, int previousSize, std::vector<uint8_t>* newRecord,
                   uint8_t messageNumber, bool* writeFailed = nullptr);
    void UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageNumber);

    // RPCs.
    void RPCCall(const std::string& name, int mode, ScriptingObjectPtr arguments);
    void SendRPCToPlayer(const std::string& name, int targetPlayer, ScriptingObjectPtr arguments);
    // The kit's handler of every RPC name; the user data is the network manager.
    static void ReceiveRPC(const NetRPCParameters& parameters);
    static void RegisterRPCName(const char* name);

    // Identity, observed component, group.
    void SetViewID(const NetworkViewID& viewID);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetObserved(Tovak::Component* component);
    Tovak::Component* GetObserved() const;
    void SetGroup(int group);
    int GetGroup() const { return m_Group; }
    void SetStateSynchronization(int mode);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }
    const std::vector<uint8_t>& GetLastSentState() const { return m_LastSentState; }
    const std::vector<uint8_t>& GetLastReceivedState() const { return m_LastReceivedState; }

    // Scope per player index.
    bool SetScopeForPlayer(int playerID, bool inScope);
    void SetScope(int index, bool inScope);
    bool CheckScope(int index);
    size_t GetScopeCount() const { return m_InScope.Count(); }
    void SetInitialStateSent(int index, bool sent);
    bool HasSentInitialState(int index) const;
    void ClearNetworkState();

    void SetupSceneViewID();

    LinkedListElement<NetworkView>& GetListNode() { return m_Node; }
    LinkedListElement<NetworkView>& GetAllViewsNode() { return m_AllNode; }

    int m_StateSynchronization = 1;
    PPtr<Tovak::Component> m_Observed;
    NetworkViewID m_ViewID;

private:
    // Reads or writes the observed component's values; when reading, true only when they were applied.
    bool SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool& unsupported);
    bool SendStatePacket(const BitStream& stream, const struct PlayerRecord& player, int reliability,
                         const char* failure, const char* relayFailure, const char* relayLog);
    bool CanSendRPC(const std::string& name);
    bool WriteRPCHeader(BitStream& stream, const std::string& name, int mode);

    SystemAddress m_OwnerAddress = SystemAddress(0, 0);
    uint8_t m_Group = 0;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    BitArray m_InitialStateSent;
    BitArray m_InScope;
    LinkedListElement<NetworkView> m_Node;
    LinkedListElement<NetworkView> m_AllNode;
    bool m_InitialStateReceived = false;
};

void RegisterNetworkViewClass();
void RegisterNetworkViewCallbacks();
