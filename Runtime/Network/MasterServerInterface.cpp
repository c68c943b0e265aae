/*
 * Registers the hosted game with a master server and fetches lists of other hosts from it.
 * Registration runs over the network manager's peer with an update plugin, while queries use a
 * peer owned here. Connecting is asynchronous: a request made too early sets a pending flag, and
 * HandlePacket repeats it once the connection is accepted. Both sides share the server address and
 * the game type, and a redirection replaces the address for both. NetworkUpdate has to be called
 * regularly, as it sends changed host data, reads the query peer and closes it when idle.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Platform/NetKit/NetWire.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kRegisterInterval = 2.0;
// Seconds without a query after which NetworkUpdate closes the query peer, unless a host is
// registered or about to be.
constexpr double kQueryPeerIdle = 20.0;
constexpr uint8_t kRegistrationReply = 200;
constexpr uint8_t kRedirection = 201;
constexpr uint8_t kServerMessage = 202;
constexpr const char* kResolveFailure =
    "Cannot resolve master server address, you must be connected to the internet before using it or set the address "
    "to something accessible to you.";
// The order must match the cells built in UpdateHostInfo, which pairs names and values by index.
// RegisterHost also reads cells 2, 3 and 4 by position.
constexpr const char* kCellNames[MasterServerInterface::kHostCellCount] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};

double WallSeconds(void*)
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed, so the intervals hold. Only
    // differences between its values mean anything.
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

// A numeric cell as an int; false for values an int cannot hold (NaN included).
bool CellInt(const DatabaseCell& cell, int& value)
{
    // Converting a double outside the range of int is undefined, so the check comes first.
    // Fractions are cut off: 3.9 becomes 3. On failure the value is left untouched.
    if (cell.isEmpty || cell.type != kDatabaseNumeric || !(cell.number >= -2147483648.0 && cell.number <= 2147483647.0))
        return false;
    value = static_cast<int>(cell.number);
    return true;
}

bool HasText(const DatabaseCell& cell)
{
    // An empty string counts as no text, so a host row with a blank name is refused.
    return !cell.isEmpty && cell.type == kDatabaseString && !cell.bytes.empty();
}
} // namespace

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QueryPeer(CreateNetPeer()), m_Clock(&WallSeconds)
{
    // Starts the idle time at construction instead of at zero.
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    // The manager's peer keeps a pointer to the plugin, so it must be detached before the client
    // is destroyed. The manager itself may already be gone.
    if (m_UpdateClient && m_UpdateClient->IsAttached())
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->GetPeer().DetachPlugin(m_UpdateClient.get());
    if (m_QueryClient.IsAttached())
        m_QueryPeer->DetachPlugin(&m_QueryClient);
    m_QueryPeer->Shutdown(0);
}

template <class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    // Only the base class's data is serialized; registration and query state exist at run time
    // only.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

void MasterServerInterface::SetQueryPeer(std::unique_ptr<NetPeer> peer)
{
    // The plugin leaves the old peer before that peer is destroyed. The next query finds it
    // detached and attaches it to the new one.
    if (m_QueryClient.IsAttached())
        m_QueryPeer->DetachPlugin(&m_QueryClient);
    m_QueryPeer->Shutdown(0);
    m_QueryPeer = std::move(peer);
}

void MasterServerInterface::SetClock(Clock clock, void* userData)
{
    m_Clock = clock;
    m_ClockData = userData;
    // A time taken from the previous clock cannot be compared with the new one, so the idle time
    // starts again.
    m_LastQueryTime = Now();
}

bool MasterServerInterface::ResolveMasterServerAddress()
{
    // The query peer is used for resolving even when the address is needed for a registration on
    // the manager's peer.
    return ResolveServiceAddress(*m_QueryPeer, m_Address,
                                 NetworkService::MasterServer,
                                 kResolveFailure);
}

// True means a request can be sent now. False covers both a failed attempt and one under way; only
// the latter sets m_RegistrationPending.
bool MasterServerInterface::EnsureMasterServerConnection()
{
    NetworkManager& manager = GetNetworkManager();
    NetPeer& peer = manager.GetPeer();
    if (peer.IsConnected(m_Address))
        return true;
    ResolveMasterServerAddress();
    if (!peer.Connect(m_Address.ToString(false).c_str(), m_Address.port, "", 0))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kNetInternalDirectConnectFailed);
        return false;
    }
    manager.InfoLog(nullptr, "Attempting to connect to master server at %s:%d", m_Address.ToString(false).c_str(),
                    static_cast<int>(m_Address.port));
    // HandlePacket sees this flag when the connection is accepted and registers again with the
    // stored names. Until then further registrations and periodic updates hold back.
    m_RegistrationPending = true;
    return false;
}

// A first registration usually passes through here twice: the first call stores the names and
// starts connecting, the second comes from HandlePacket and sends the row.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    const double now = Now();
    // Calls that come too soon are dropped without an event. With the last update at 100 s, a call
    // at 101.5 s is ignored and one at 102 s goes on.
    if (m_RegistrationPending || m_LastUpdateTime > now - kRegisterInterval)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendNetworkMessageToAll(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendNetworkMessageToAll(kOnMasterServerEvent, 1);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || !manager->GetPeer().IsActive())
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendNetworkMessageToAll(kOnMasterServerEvent, 2);
        return;
    }
    // Stored before the connection is checked, because the repeated call after connecting takes
    // its arguments from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!m_UpdateClient)
        m_UpdateClient = std::make_unique<LightweightDatabaseClient>();
    if (!m_UpdateClient->IsAttached())
        manager->GetPeer().AttachPlugin(m_UpdateClient.get());
    if (!EnsureMasterServerConnection())
        return;
    // The result is ignored: a registration is sent even if no cell has changed.
    UpdateHostInfo();
    m_LastUpdateTime = now;
    // No known row and identifier 0 are passed, so this asks for a new row, while SendHostUpdate
    // can name an existing one.
    m_UpdateClient->UpdateRow(m_Version, m_GameType, "", 1, false, 0, m_HostCells, m_Address);
    m_Registered = true;
    int players = 0, limit = 0;
    // UpdateHostInfo has just filled the cells, so these positions exist.
    CellInt(m_HostCells[2].cell, players);
    CellInt(m_HostCells[3].cell, limit);
    manager->FullLog(nullptr,
                     "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, "
                     "%s, \"%s\"",
                     manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), players, limit,
                     m_HostCells[4].cell.number != 0.0 ? "password protected" : "not password protected",
                     m_Comment.c_str());
}

bool MasterServerInterface::UpdateHostInfo()
{
    NetworkManager& manager = GetNetworkManager();
    // Zeroed so that unused bytes are the same on every call; random ones would make the
    // comparison below report a change each time.
    char addresses[kMaxIPs][kIPSlotSize] = {};
    NetSystem* system = manager.GetNetSystem();
    const int count = system != nullptr ? GetIPs(addresses, *system) : GetIPs(addresses);
    if (count <= 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    std::string ipBytes;
    // Each address takes a whole slot, padding included, because HandleHostList steps through the
    // bytes slot by slot.
    for (int i = 0; i < count; ++i)
        ipBytes.append(addresses[i], kIPSlotSize);
    // A server that is not dedicated has a local player, who counts in both numbers. With 3
    // connections and a maximum of 8 it reports 4 of 9, a dedicated one 3 of 8.
    const int extra = m_DedicatedServer ? 0 : 1;
    const DatabaseCell cells[kHostCellCount] = {
        DatabaseCell::Numeric(manager.GetUseNat() ? 1.0 : 0.0),
        DatabaseCell::Text(m_GameName),
        DatabaseCell::Numeric(manager.GetConnectionCount() + extra),
        DatabaseCell::Numeric(manager.GetMaxConnections() + extra),
        DatabaseCell::Numeric(manager.GetIncomingPassword().empty() ? 0.0 : 1.0),
        DatabaseCell::Binary(ipBytes.data(), ipBytes.size()),
        DatabaseCell::Numeric(manager.GetPort()),
        DatabaseCell::Text(m_Comment),
    };
    // A differing size, as on the first call, counts as a change and keeps the loop from indexing
    // cells that do not exist.
    bool changed = m_HostCells.size() != kHostCellCount;
    for (int i = 0; !changed && i < kHostCellCount; ++i)
    {
        const DatabaseCell& stored = m_HostCells[static_cast<size_t>(i)].cell;
        changed = stored.isEmpty || stored.type != cells[i].type || stored.number != cells[i].number ||
                  stored.bytes != cells[i].bytes;
    }
    // False tells SendHostUpdate that there is nothing to send.
    if (!changed)
        return false;
    m_HostCells.clear();
    for (int i = 0; i < kHostCellCount; ++i)
        m_HostCells.push_back({kCellNames[i], cells[i]});
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    NetworkManager& manager = GetNetworkManager();
    // The connection is checked before the cells are refreshed. In the other order a change would
    // be stored while offline, and the next call would find nothing new to send.
    if (!EnsureMasterServerConnection())
        return;
    // m_LastUpdateTime stays as it was, so NetworkUpdate looks for changes again on its next call
    // instead of waiting another interval.
    if (!UpdateHostInfo())
        return;
    m_LastUpdateTime = Now();
    if (!m_UpdateClient)
        m_UpdateClient = std::make_unique<LightweightDatabaseClient>();
    if (!m_UpdateClient->IsAttached())
        manager.GetPeer().AttachPlugin(m_UpdateClient.get());
    // -1 stands for no row. The cast below turns it into 4294967295, but the flag passed with it
    // says that no row is known.
    const bool known = m_RowIdentifier != -1;
    m_UpdateClient->UpdateRow(m_Version, m_GameType, "", 1, known, static_cast<uint32_t>(m_RowIdentifier), m_HostCells,
                              m_Address);
    if (known)
        manager.InfoLog(nullptr, "Sent host update to master server with identifier %d", m_RowIdentifier);
    else
        manager.InfoLog(nullptr, "Sent new host update to master server");
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The row can only be removed over a live connection; the local state is cleared in either
    // case, which also stops the periodic updates.
    if (manager != nullptr && manager->GetPeer().IsConnected(m_Address))
    {
        if (!m_UpdateClient)
            m_UpdateClient = std::make_unique<LightweightDatabaseClient>();
        if (!m_UpdateClient->IsAttached())
            manager->GetPeer().AttachPlugin(m_UpdateClient.get());
        // Must come before the clearing below, since it needs the game type and the row
        // identifier.
        m_UpdateClient->RemoveRow(m_GameType, "", static_cast<uint32_t>(m_RowIdentifier), m_Address);
        if (manager->IsServer())
            manager->GetPeer().DetachPlugin(m_UpdateClient.get());
    }
    m_RowIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

bool MasterServerInterface::StartQueryPeer()
{
    // Starting up is skipped for an active peer, so a query to a new address can reuse it.
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 30, 0))
    {
        SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kNetCreateSocketOrThreadFailure);
        return false;
    }
    if (!m_QueryClient.IsAttached())
        m_QueryPeer->AttachPlugin(&m_QueryClient);
    if (!m_QueryPeer->Connect(m_Address.ToString(false).c_str(), m_Address.port, "", 0))
    {
        // A peer whose connections are all taken only logs an error; other failures also send an
        // event.
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kNetIncorrectParameters);
        }
        return false;
    }
    // Set only once connecting has begun. HandlePacket then repeats the query when the connection
    // is accepted.
    m_QueryPending = true;
    return true;
}

void MasterServerInterface::SendQuery()
{
    m_QueryClient.QueryTable(m_Version, m_GameType, "", m_Address);
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Set before the early returns, so even a call that sends nothing keeps the query peer from
    // being closed as idle.
    m_LastQueryTime = Now();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Stored because the query may go out later, from HandlePacket, when the caller's argument is
    // gone.
    m_GameType = gameType;
    ResolveMasterServerAddress();
    // With a connection already open the query goes out at once; otherwise StartQueryPeer connects
    // first.
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_Address))
    {
        if (!m_QueryClient.IsAttached())
            m_QueryPeer->AttachPlugin(&m_QueryClient);
        SendQuery();
        return;
    }
    StartQueryPeer();
}

bool MasterServerInterface::AllowLineAbout(const SystemAddress& master)
{
    int dropped = 0;
    if (!m_LogLimiter.Allow(master, Now(), dropped))
        return false;
    // The first line allowed after a quiet spell also reports how many were held back, so the log
    // shows that something is missing.
    if (dropped > 0)
        WarningString(FormatString("%d lines about messages from the master server %s were dropped (more than %d a "
                                   "second)",
                                   dropped, master.ToString().c_str(), NetworkLogLimiter::kLinesPerSecond)
                          .c_str());
    return true;
}

void MasterServerInterface::HandleHostList(const NetPacket& packet)
{
    NetworkManager& manager = GetNetworkManager();
    manager.InfoLog(nullptr, "Incoming host list query response from master server.");
    DatabaseTable table;
    // Cleared before parsing, so an unreadable reply leaves an empty list and not the previous
    // one. The event is sent in that case too.
    m_HostList.clear();
    if (!ReadDatabaseTable(packet.data + 1, packet.length - 1, table))
    {
        SendNetworkMessageToAll(kOnMasterServerEvent, 4);
        return;
    }
    for (const auto& page : table.pages)
        for (const auto& row : page)
        {
            HostRecord record;
            // Our own host cells start at column 4 of a row: cell 0 (NAT) is row[4] and cell 7
            // (comment) is row[11]. The guid follows in row[12]. The size test comes first, so a
            // short row is never indexed past its end.
            const bool shaped = row.size() >= 13 && HasText(row[5]) && !row[9].isEmpty && !row[9].bytes.empty() &&
                                CellInt(row[10], record.port) && record.port != 0 && HasText(row[12]) &&
                                CellInt(row[4], record.useNat) && CellInt(row[6], record.connectedPlayers) &&
                                CellInt(row[7], record.playerLimit) && !row[8].isEmpty &&
                                row[8].type == kDatabaseNumeric && !std::isnan(row[8].number);
            if (!shaped)
            {
                if (AllowLineAbout(packet.systemAddress))
                    ErrorString("Received malformed data in the host list from the master server\n");
                continue;
            }
            record.gameType = m_GameType;
            record.gameName = row[5].bytes;
            record.passwordProtected = row[8].number != 0.0;
            const std::string& ip = row[9].bytes;
            // A length that is not a whole number of slots costs the record only its addresses;
            // the host is still listed.
            if (ip.size() % kIPSlotSize != 0)
            {
                if (AllowLineAbout(packet.systemAddress))
                    ErrorString(FormatString("Malformed data inside IP information packet. Size was %f",
                                         static_cast<double>(ip.size()))
                                .c_str());
            }
            else
                for (size_t at = 0; at < ip.size() && ip[at] != '\0'; at += kIPSlotSize)
                {
                    // At most one slot, whether or not it ends with NUL.
                    const size_t end = ip.find('\0', at);
                    record.ip.push_back(ip.substr(at, std::min<size_t>(end == std::string::npos ? ip.size() : end,
                                                                       at + kIPSlotSize) -
                                                          at));
                }
            // The comment is optional; without one the host is still accepted.
            if (!row[11].isEmpty && row[11].type == kDatabaseString)
                record.comment = row[11].bytes;
            record.guid = row[12].bytes;
            m_HostList.push_back(record);
            // Sent once for each accepted row, after it has been stored, so the list already holds
            // that host.
            SendNetworkMessageToAll(kOnMasterServerEvent, 4);
        }
}

void MasterServerInterface::HandleRedirection(const NetPacket& packet)
{
    NetworkManager& manager = GetNetworkManager();
    NetWireReader in(packet.data + 1, packet.length - 1);
    SystemAddress master, facilitator;
    // Both addresses are read before anything changes, so a truncated message leaves the current
    // servers in place.
    if (!NetWireReadAddress(in, master) || !NetWireReadAddress(in, facilitator))
    {
        manager.ErrorLog(nullptr, "Unknown message from master server (%s) %d", packet.systemAddress.ToString().c_str(),
                         kRedirection);
        return;
    }
    manager.SwitchFacilitator(facilitator);
    // A copy is needed, because the old connection is closed after m_Address has been overwritten.
    const SystemAddress old = m_Address;
    manager.SetOldMasterServerAddress(old);
    m_Address = master;
    m_RegistrationPending = false;
    m_Registered = false;
    if (manager.IsServer())
    {
        manager.GetPeer().CloseConnection(old, true, 0);
        manager.InfoLog(nullptr, "Redirecting master server host updates to %s", master.ToString().c_str());
        manager.InfoLog(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
        // A new master server knows no row of ours.
        m_RowIdentifier = -1;
        // Without a connection to the new address this only starts one; the registration itself
        // follows when it is accepted.
        SendHostUpdate();
        return;
    }
    manager.InfoLog(nullptr, "Redirecting master server host list queries to %s", master.ToString().c_str());
    manager.InfoLog(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
    m_QueryPeer->Shutdown(200);
    if (m_QueryClient.IsAttached())
        m_QueryPeer->DetachPlugin(&m_QueryClient);
    // Must be cleared before the call below, which returns early while a query is pending.
    m_QueryPending = false;
    QueryHostList(m_GameType);
}

void MasterServerInterface::HandleServerMessage(const NetPacket& packet)
{
    NetWireReader in(packet.data + 1, packet.length - 1);
    // The length is also checked as a signed number: 0xFFFFFFFF reads as -1 and is refused, as is
    // 0.
    uint32_t raw = 0;
    // The length comes from the network: nothing beyond the packet is read.
    if (!in.U32(raw) || static_cast<int32_t>(raw) <= 0 || raw > in.Remaining())
    {
        if (AllowLineAbout(packet.systemAddress))
            ErrorString("Received a damaged message from the master server");
        return;
    }
    // The text in the packet need not end with NUL, so its checked length is passed along.
    LogString(("Message from master server: " + PrintableExcerpt(reinterpret_cast<const char*>(in.Here()), raw)).c_str());
}

void MasterServerInterface::HandlePacket(NetPacket& packet)
{
    // The code below reads data[0], and the handlers use length - 1, which would wrap around for
    // an empty packet.
    if (packet.length == 0 || packet.data == nullptr)
        return;
    NetworkManager& manager = GetNetworkManager();
    const std::string sender = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
        case kNetConnectionRequestAccepted:
            manager.InfoLog(nullptr, "Connected to master server at %s", sender.c_str());
            // Both flags are looked at, since a registration and a query may each be waiting. Each
            // is cleared before its call, which would otherwise return at once.
            if (m_RegistrationPending)
            {
                m_RegistrationPending = false;
                // The registration interval starts again with this registration.
                m_LastUpdateTime = 0.0;
                const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                RegisterHost(type, name, comment);
            }
            if (m_QueryPending)
            {
                m_QueryPending = false;
                QueryHostList(m_GameType);
            }
            return;
        case kNetConnectionAttemptFailed:
            ErrorString(FormatString("Failed to connect to master server at %s", sender.c_str()).c_str());
            SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kNetConnectionAttemptFailed);
            m_RegistrationPending = false;
            m_Registered = false;
            return;
        case kNetAlreadyConnected:
            manager.ErrorLog(nullptr, "Already connected to the master server, the server probably hasn't cleaned up "
                                      "because of an abrupt disconnection.");
            SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kNetAlreadyConnected);
            m_QueryPending = false;
            return;
        case kNetDisconnectionNotification:
            manager.InfoLog(nullptr, "Disconnected from master server");
            SendNetworkMessageToAll(kOnDisconnectedFromMasterServer, kNetDisconnectionNotification);
            m_QueryPending = false;
            return;
        case kNetConnectionLost:
            // A server sends no event but reconnects. Its row identifier is dropped, so it
            // registers as a new row; SendHostUpdate finds the connection gone and opens another.
            if (manager.IsServer())
            {
                manager.InfoLog(nullptr, "Lost connection to master server, reconnecting and resending host info");
                m_RegistrationPending = false;
                m_Registered = false;
                m_RowIdentifier = -1;
                SendHostUpdate();
                return;
            }
            ErrorString("Connection with master server lost");
            SendNetworkMessageToAll(kOnDisconnectedFromMasterServer, kNetConnectionLost);
            m_QueryPending = false;
            return;
        case kNetConnectionBanned:
            ErrorString("Temporarily banned from the master server");
            SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kNetConnectionBanned);
            return;
        case kDatabaseQueryReply:
            HandleHostList(packet);
            return;
        case kDatabaseUnknownTable:
            ErrorString("Unkown game type");
            return;
        case kDatabaseIncorrectPassword:
            ErrorString("Incorrect master server password");
            return;
        case kRegistrationReply:
        {
            NetWireReader in(packet.data + 1, packet.length - 1);
            uint32_t identifier = 0;
            // A reply too short for an identifier leaves the switch and is logged as unknown, with
            // the stored identifier unchanged.
            if (!in.U32(identifier))
                break;
            manager.InfoLog(nullptr, "Received identifier %u from master server", identifier);
            SendNetworkMessageToAll(kOnMasterServerEvent, 3);
            // From now on SendHostUpdate names this row instead of asking for a new one.
            m_RowIdentifier = static_cast<int>(identifier);
            return;
        }
        case kRedirection:
            HandleRedirection(packet);
            return;
        case kServerMessage:
            HandleServerMessage(packet);
            return;
        default:
            break;
    }
    // Reached by unknown message numbers and by truncated registration replies. The limiter keeps
    // a flood of them from filling the log.
    if (AllowLineAbout(packet.systemAddress))
        manager.ErrorLog(nullptr, "Unknown message from master server (%s) %d", sender.c_str(), packet.data[0]);
}

void MasterServerInterface::NetworkUpdate()
{
    if (!m_QueryPeer)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    const double now = Now();
    // A rate of 0 or less turns the periodic updates off. With a rate of 10 and the last update at
    // 100 s, the next check comes just after 110 s. Names shorter than two characters are not
    // updated.
    if (manager != nullptr && m_UpdateRate > 0 && m_Registered && now - m_LastUpdateTime > m_UpdateRate &&
        m_GameName.size() >= 2 && !m_RegistrationPending)
        SendHostUpdate();
    // Host updates use the manager's peer, so they are handled above even while the query peer is
    // down.
    if (!m_QueryPeer->IsActive())
        return;
    // A registered or pending host keeps the query peer open however long ago the last query was.
    if (!m_Registered && !m_RegistrationPending && now - m_LastQueryTime > kQueryPeerIdle)
    {
        m_QueryPeer->Shutdown(50);
        return;
    }
    while (NetPacket* packet = m_QueryPeer->Receive())
    {
        // Without a manager the packets are still taken and freed, so they do not pile up.
        if (manager != nullptr)
            HandlePacket(*packet);
        m_QueryPeer->DeallocatePacket(packet);
        // Handling a redirection shuts this peer down, and it may not have been started again.
        if (!m_QueryPeer->IsActive())
            break;
    }
}

void MasterServerInterface::NetworkReset()
{
    // The query plugin may stay attached; StartQueryPeer checks for that separately when it starts
    // the peer again.
    m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    m_Address = SystemAddress(0, kDefaultPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    // An identifier kept from the earlier server would make the next update name a row that is not
    // ours.
    m_RowIdentifier = -1;
    m_RegistrationPending = false;
    m_QueryPending = false;
    m_Registered = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    // The cast relies on this slot holding only this class; null passes through, and callers here
    // test for it.
    return static_cast<MasterServerInterface*>(GetManagerFromContext(kMasterServerInterface));
}

void RegisterMasterServerInterfaceClass()
{
    RegisterClassAfterBase<MasterServerInterface>(&RegisterGlobalGameManagerClass, false);
}

void RegisterMasterServerInterfaceCallbacks()
{
    // Only the registration function is given; the two remaining callbacks stay null.
    RegisterClassCallbacks(MasterServerInterface::GetClassIDStatic(), &RegisterMasterServerInterfaceClass, nullptr,
                           nullptr);
}
