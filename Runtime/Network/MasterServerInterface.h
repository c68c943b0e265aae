#pragma once

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NetPeer.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/NetworkLogLimiter.h"

#include <memory>
#include <string>
#include <vector>

// One entry of a master server's host list.
struct HostRecord
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> ip;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// The global manager (manager-table slot 16) through which a game lists itself on a master server
// and finds other games there. Registration travels over the network manager's peer, host-list
// queries over a one-connection peer of its own. Main thread only.
class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr int kHostCellCount = 8;

    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    std::vector<HostRecord> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }

    SystemAddress GetAddress() const { return m_Address; }
    void SetAddress(const SystemAddress& address) { m_Address = address; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }

    // For packets of the query peer and master-server packets of the network manager's peer.
    void HandlePacket(NetPacket& packet);
    void NetworkUpdate() override;
    void NetworkReset() override;

    // Seams: the query peer (the kit factory's by default) and the seconds clock (wall clock).
    void SetQueryPeer(std::unique_ptr<NetPeer> peer);
    NetPeer& GetQueryPeer() { return *m_QueryPeer; }
    using Clock = double (*)(void* userData);
    void SetClock(Clock clock, void* userData);

    int GetRowIdentifier() const { return m_RowIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_RegistrationPending; }
    bool IsQueryPending() const { return m_QueryPending; }

private:
    double Now() const { return m_Clock(m_ClockData); }
    // Lines about what a master server sent keep to its rate limit (the count of the dropped ones
    // goes out before the next line).
    bool AllowLineAbout(const SystemAddress& master);
    bool ResolveMasterServerAddress();
    // True when already connected; otherwise starts connecting and marks registration pending.
    bool EnsureMasterServerConnection();
    bool UpdateHostInfo();
    void SendHostUpdate();
    bool StartQueryPeer();
    void SendQuery();
    void HandleHostList(const NetPacket& packet);
    void HandleRedirection(const NetPacket& packet);
    void HandleServerMessage(const NetPacket& packet);

    std::unique_ptr<NetPeer> m_QueryPeer;
    LightweightDatabaseClient m_QueryClient;
    std::unique_ptr<LightweightDatabaseClient> m_UpdateClient;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostRecord> m_HostList;
    int m_RowIdentifier = -1;
    bool m_Registered = false;
    double m_LastUpdateTime = 0.0;
    SystemAddress m_Address = SystemAddress(0, kDefaultPort);
    uint8_t m_Version[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    std::vector<DatabaseCellUpdate> m_HostCells;
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0.0;
    Clock m_Clock;
    void* m_ClockData = nullptr;
    NetworkLogLimiter m_LogLimiter;
};

MasterServerInterface* GetMasterServerInterfacePtr();
void RegisterMasterServerInterfaceCallbacks();
