#pragma once

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetPeer.h"
#include "Runtime/BaseClasses/BitArray.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkLogLimiter.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ConnectivityTester;
class NatPunchthroughClient;
class NetSystem;
class NetworkView;
class PingTime;
class Transform;
struct MessageIdentifier;
struct Quaternionf;
struct Vector3f;
namespace Tovak
{
class GameObject;
}

// The engine's own message numbers, after the kit's.
enum NetworkMessageId : uint8_t
{
    kNetStateUpdate = 127,
    kNetInitialState = 128,
    kNetServerInit = 129,
    kNetRemoveRPCs = 130,
    kNetClientInit = 131,
    kNetProxyInit = 132,
    kNetRelayToServer = 133,
    kNetRelayToClient = 134,
    kNetFromProxyClient = 135,
    kNetProxyService = 136,
};

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

// What a connect call answers (and what OnFailedToConnect carries).
enum NetworkConnectionError
{
    kNetNoError = 0,
    kNetCreateSocketOrThreadFailure = -2,
    kNetIncorrectParameters = -3,
    kNetEmptyConnectTarget = -4,
    kNetInternalDirectConnectFailed = -5,
};

// An RPC kept on the server for players that connect later: a copy of the whole RPC stream.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int senderPlayerID = -1;
    int group = 0;
    std::vector<uint8_t> bits;
    uint32_t bitCount = 0;
};

struct PlayerRecord
{
    int playerID = -1;
    int scopeIndex = 0;
    SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool disconnecting = false;
    bool proxied = false;
    std::string guid;
};

// The global manager of multiplayer networking (manager-table slot 15): the kit's peer, the
// connected players, the view-ID allocator and the connection life cycle. Main thread only, but
// for the ping thread, which touches only the ping record it was given.
class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kProtocolVersion = 1;
    static constexpr uint16_t kDefaultFacilitatorPort = 50005;
    static constexpr uint16_t kDefaultProxyPort = 10746;
    static constexpr uint16_t kDefaultTesterPort = 10737;
    // Seconds a server waits, after the kit's handshake, for the new connection's join message.
    static constexpr double kDefaultJoinTimeout = 5.0;

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void AfterLoad(int mode) override;
    bool IgnoreInUnusedAssetScan() const override { return true; }
    void NetworkReset() override;
    void NetworkUpdate() override;

    // Connection.
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& host, int remotePort, int localPort, const std::string& password);
    int ConnectToHosts(const std::vector<std::string>& hosts, int remotePort, int localPort,
                       const std::string& password);
    void Disconnect(int timeoutMs, bool resetSecurity);
    void CloseConnection(int playerID, bool sendNotification);
    void InitializeSecurity();

    // Settings.
    void SetMaxConnections(int connections);
    int GetMaxConnections() const { return m_MaxConnections; }
    // A connection that has not joined this long after its handshake is closed, so connections
    // that never join cannot hold the server's player slots.
    void SetJoinTimeout(double seconds) { m_JoinTimeout = seconds; }
    double GetJoinTimeout() const { return m_JoinTimeout; }
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const;
    bool IsPasswordProtected() const;
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetMinimumAllocatableViewIDs(int count);
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    float GetSendRate() const { return m_Sendrate; }
    // A change attaches the kit's punch-through client (on) or detaches it (off).
    void SetUseNat(bool use);
    bool GetUseNat() const { return m_UseNat; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyAddress(const SystemAddress& address) { m_ProxyAddress = address; }
    SystemAddress GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    std::string GetProxyPassword() const { return m_ProxyPassword; }
    void SetFacilitatorAddress(const SystemAddress& address) { m_FacilitatorAddress = address; }
    // With resolve, the default facilitator host is looked up first while no address is set.
    SystemAddress GetFacilitatorAddress(bool resolve = false);
    bool ResolveFacilitatorAddress();
    bool ResolveProxyAddress();
    // Connects through the NAT facilitator to the system of that GUID: 0, or -2 (logged).
    int ConnectToGUID(uint64_t guid, int guidIndex, int localPort, const std::string& password);
    // The master-server client moves the facilitator and remembers where it was.
    void SwitchFacilitator(const SystemAddress& address);
    void SetOldMasterServerAddress(const SystemAddress& address) { m_OldMasterServerAddress = address; }
    // The connection tester: a stored result other than -1 is kept unless a test is forced.
    int TestConnection(bool forceNAT, bool force);
    void SetConnectionTesterAddress(const SystemAddress& address);
    SystemAddress GetConnectionTesterAddress() const { return m_TesterAddress; }
    ConnectivityTester* GetConnectivityTester() { return m_Tester.get(); }
    // Kit peers the manager makes for its services (the tester's); the kit's factory by default.
    using PeerFactory = std::unique_ptr<NetPeer> (*)(void* userData);
    void SetPeerFactory(PeerFactory factory, void* userData)
    {
        m_PeerFactory = factory;
        m_PeerFactoryData = userData;
    }
    bool HasPublicAddress();
    bool IsPunchThroughAttached() const;
    double GetClockSeconds() const { return Now(); }
    uint16_t GetRelayPort() const { return m_RelayPort; }

    // Groups (a group of 32 or more maps to no bit).
    void SetSendingGlobal(int group, bool enabled);
    bool GetSendingGlobal(int group) const;
    void SetSendingEnabled(int playerID, int group, bool enabled);
    bool GetSendingEnabled(const SystemAddress& address, int group);
    void SetReceivingEnabled(int playerID, int group, bool enabled);
    bool GetReceivingEnabled(const SystemAddress& address, int group);

    // Players.
    int GetPlayerID() const { return m_PlayerID; }
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kNetworkServer; }
    bool IsClient() const { return m_PeerType == kNetworkClient; }
    bool IsConnecting() const { return m_Connecting; }
    int GetConnectionCount() const { return static_cast<int>(m_Players.size()); }
    int GetConnectedPlayers(int* buffer, int capacity) const;
    const std::vector<PlayerRecord>& GetPlayerRecords() const { return m_Players; }
    PlayerRecord* FindPlayer(int playerID);
    PlayerRecord* FindPlayerByAddress(const SystemAddress& address);
    int GetPlayerIDForAddress(const SystemAddress& address);
    SystemAddress GetPlayerAddress(int playerID);
    std::string GetPlayerIP(int playerID);
    int GetPlayerPort(int playerID);
    std::string GetPlayerGUID(int playerID);
    int GetAveragePing(int playerID);
    int GetLastPing(int playerID);
    std::string GetLocalAddress() const;
    int GetPort() const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    std::string GetLocalGUID() const;
    SystemAddress GetServerAddress() const { return m_ServerAddress; }

    // Time.
    uint64_t GetTimestamp() const;
    double GetTime() const;

    // Views: every view, and the enabled ones in the synchronised or the other list.
    void AddToAllViews(NetworkView& view);
    void AddNetworkView(NetworkView& view, bool synchronised);
    LinkedList<NetworkView>& GetSynchronisedViews() { return m_Sources; }
    LinkedList<NetworkView>& GetNonSynchronisedViews() { return m_NonSyncSources; }
    LinkedList<NetworkView>& GetAllViews() { return m_AllNetworkViews; }
    NetworkView* ViewIDToNetworkView(const NetworkViewID& viewID);
    NetworkViewID GetNextSceneViewID();
    // The ID the view keeps: its own when valid and unique among the enabled views, else a new one.
    NetworkViewID ValidateSceneViewID(NetworkView* view, const NetworkViewID& viewID);
    int AllocateScopeIndex();
    // A view ID from this peer's batches, asking for more first when the stock runs low (the
    // server allocates them at once; a client asks the server, for later calls).
    NetworkViewID AllocateViewID();
    size_t GetScopeIndexCount() const { return m_ScopeIndexes.Count(); }
    int GetOwner(const NetworkViewID& viewID) const { return m_Allocator.FindOwner(viewID); }
    bool WasViewIdAllocatedByPlayer(const NetworkViewID& viewID, int playerID) const
    {
        return m_Allocator.FindOwner(viewID) == playerID;
    }
    bool WasViewIdAllocatedByMe(const NetworkViewID& viewID) const
    {
        return m_Allocator.FindOwner(viewID) == m_PlayerID;
    }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }

    // Instantiation on every peer with agreed view IDs: the local clone, or null (logged).
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    Object* InstantiateFromPayload(BitStream& stream, const SystemAddress& sender, uint64_t timestamp);
    // Depth first from the root: each game object's components in order, then its children.
    // Counting adds one per view to count; assigning hands out count IDs in that order and leaves
    // count at 0, or at -1 when a view was left without one.
    void AssignViewIDs(Transform& root, const NetworkViewID* viewIDs, int& count, bool assign);
    void CallOnNetworkInstantiate(Transform& root, const SystemAddress& sender, uint64_t timestamp);
    // Destruction of a view's object here and on every peer.
    void DestroyViewID(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int playerID);
    // The kit's handlers of "__RPCNetworkInstantiate" and "__RPCNetworkDestroy"; the user data is
    // the manager.
    static void NetworkInstantiateRPC(const NetRPCParameters& parameters);
    static void NetworkDestroyRPC(const NetRPCParameters& parameters);

    // Pings: the record waits for the ping thread, which runs one at a time.
    void QueuePing(PingTime* record);
    bool IsPingThreadRunning() const { return m_PingThread.IsRunning(); }
    size_t GetPendingPingCount() const { return m_PendingPings.size(); }
    // The socket services pings use (the host's by default).
    void SetNetSystem(NetSystem* system) { m_NetSystem = system; }
    NetSystem* GetNetSystem() const { return m_NetSystem; }

    // Packets.
    void HandlePacket(int messageNumber);

    // RPCs: sending by mode, relaying on the server and the buffer for later players.
    void PerformRPC(const std::string& name, int mode, BitStream& stream, const NetworkViewID& viewID, int group);
    void SendRPCToPlayer(const std::string& name, const PlayerRecord& record, BitStream& stream, int group);
    void BroadcastRPC(const std::string& name, BitStream& stream, NetPriority priority, const SystemAddress& excluded,
                      const uint64_t* timestamp, int group);
    void RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group, uint64_t senderTimestamp,
                  const SystemAddress& sender, BitStream& stream);
    void RelayTargetedRPC(const std::string& name, BitStream& stream, int targetPlayerID);
    void AddRPCToBuffer(const std::string& name, int senderPlayerID, const NetworkViewID& viewID, int group,
                        BitStream& stream);
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    void SendRPCBuffer(const PlayerRecord& record);
    void RegisterRPC(const char* name, NetRPCHandler handler);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }

    NetPeer& GetPeer() { return *m_Peer; }
    // Tests run managers on a virtual network or a recording peer.
    void SetPeer(std::unique_ptr<NetPeer> peer);

    // Error lines at debug level 0 and above, informational from 1, full from 2. While a remote
    // peer's packet is handled, error lines about it go through the peer's rate limit.
    void ErrorLog(Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void InfoLog(Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void FullLog(Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // False when an error line about the sender of the packet in hand is past its rate limit; true
    // (after the count of the lines dropped before it, if any) when it may go out, or with no packet.
    bool AllowLineAboutSender();

    // Where "now" comes from for state sending and the ping window: real time since start-up by
    // default; tests bind it to a virtual clock.
    using Clock = double (*)(void* userData);
    void SetClock(Clock clock, void* userData)
    {
        m_Clock = clock;
        m_ClockData = userData;
    }

    std::map<GUID, PPtr<Tovak::GameObject>> m_AssetToPrefab;

private:
    void RegisterBuiltinRPCs();
    void StartPunchThrough();
    std::unique_ptr<NetPeer> MakeServicePeer();
    void EnsureConnectivityTester();
    static void RequestViewIDBatchRPC(const NetRPCParameters& parameters);
    static void ReceiveViewIDBatchRPC(const NetRPCParameters& parameters);
    int ConnectInternal(const std::string& host, int remotePort, const std::string& password);
    void RemovePlayer(const SystemAddress& address);
    void ClientDisconnected(int reason);
    void HandleConnectionAccepted();
    void HandleDisconnection(int reason);
    void HandleClientInit(const SystemAddress& proxiedAddress);
    void HandleServerInit();
    void HandleRemoveRPCs();
    void HandleStateUpdate(const SystemAddress& sender);
    void HandleFromProxyClient();
    void HandleProxyService();
    void FailedToConnect(int error);
    void CloseConnectionsThatDidNotJoin();
    bool KitRPC(const std::string& name, BitStream& stream, const SystemAddress& to, const uint64_t* timestamp,
                uint8_t relayNumber = 0, const SystemAddress& relayAddress = SystemAddress());
    double Now() const;
    void StartPingThread(PingTime* record);
    static void* PingThreadEntry(void* data);
    void LogAtLevel(int level, int mode, Object* context, const char* format, va_list arguments);

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastStateSendTime = -1.0;
    int m_PeerType = kNetworkDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    std::unique_ptr<NetPeer> m_Peer;
    NetPacket* m_Packet = nullptr;
    int m_LevelPrefix = 0;
    BitStream m_Stream;
    SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    NetGUID m_NatTargetGUID;
    std::vector<BufferedRPC> m_RPCBuffer;
    std::vector<PlayerRecord> m_Players;
    int m_DebugLevel = 0;
    NetworkViewIDAllocator m_Allocator;
    uint32_t m_GlobalSendingGroups = 0;
    bool m_UseNat = false;
    SystemAddress m_FacilitatorAddress = SystemAddress(0, kDefaultFacilitatorPort);
    bool m_PingingHosts = false;
    int m_PingStart = 0;
    SystemAddress m_OldMasterServerAddress;
    SystemAddress m_OldFacilitatorAddress;
    BitArray m_ScopeIndexes;
    int m_TesterStatus = -1;
    SystemAddress m_TesterAddress = SystemAddress(0, kDefaultTesterPort);
    std::unique_ptr<ConnectivityTester> m_Tester;
    std::unique_ptr<NatPunchthroughClient> m_PunchThrough;
    PeerFactory m_PeerFactory = nullptr;
    void* m_PeerFactoryData = nullptr;
    int m_MaxConnections = 0;
    Thread m_PingThread;
    std::deque<PingTime*> m_PendingPings;
    SystemAddress m_ProxyAddress = SystemAddress(0, kDefaultProxyPort);
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    std::map<int, GUID> m_PrefabToAsset;
    // A connect call went out and no 129 has come yet.
    bool m_Connecting = false;
    double m_JoinTimeout = kDefaultJoinTimeout;
    // Incoming connections past the handshake and when they came; they leave with their join.
    std::map<SystemAddress, double> m_AwaitingJoin;
    NetworkLogLimiter m_LogLimiter;
    Clock m_Clock = nullptr;
    void* m_ClockData = nullptr;
    NetSystem* m_NetSystem = nullptr;
    PingTime* m_RunningPing = nullptr;
    LinkedList<NetworkView> m_Sources;
    LinkedList<NetworkView> m_NonSyncSources;
    LinkedList<NetworkView> m_AllNetworkViews;
};

// Engine packets carry addresses as 48 bits: the IPv4 bytes in dotted order, each inverted, then
// the port.
bool ReadEngineAddress(BitStream& stream, SystemAddress& address);
void WriteEngineAddress(BitStream& stream, const SystemAddress& address);

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();

void RegisterNetworkManagerClass();
void RegisterNetworkManagerCallbacks();
