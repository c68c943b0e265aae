/*
 * Runs small network services inside the calling process, each answering packets that reach its
 * own peer. After Start, the owner calls Pump repeatedly; Pump takes packets off the peer and
 * passes them to the service's Handle, which chooses by the first byte, updates its maps and
 * replies through Send or the peer. Say records what was done, so a caller can follow a service
 * without reading its packets. What a service remembers about other systems is mostly keyed by
 * their address, and handlers run on the thread that calls Pump, with no locking.
 */
#include "tests/TestSupport/Net/FakeNetServices.h"

#include "Platform/NetKit/NatPlugins.h"
#include "Platform/NetKit/NetWire.h"

#include <algorithm>
#include "Runtime/Network/ConnectivityTester.h"
#include "Runtime/Network/NetworkManager.h"

FakeNetService::FakeNetService(std::unique_ptr<NetPeer> peer) : m_Peer(std::move(peer))
{
}

FakeNetService::~FakeNetService()
{
    if (m_Peer->IsActive())
        m_Peer->Shutdown(0);
}

bool FakeNetService::Start(uint16_t port, const std::string& password)
{
    // Startup comes first because Pump returns at once while the peer is inactive; when it fails,
    // neither the connection limit nor the password is set.
    if (!m_Peer->Startup(32, 0, port))
        return false;
    m_Peer->SetMaximumIncomingConnections(32);
    m_Peer->SetIncomingPassword(password.c_str(), static_cast<int>(password.size()));
    return true;
}

SystemAddress FakeNetService::GetAddress() const
{
    // The port is read back from the peer because Start may have been given 0, in which case the
    // argument would not tell callers where to connect.
    return SystemAddress::Make("127.0.0.1", m_Peer->GetInternalID().port);
}

void FakeNetService::Pump()
{
    if (!m_Peer->IsActive())
        return;
    // Runs until Receive gives null, so one call can handle several packets.
    while (NetPacket* packet = m_Peer->Receive())
    {
        // Handlers read data[0] without checking the length, so an empty packet must not reach
        // them.
        if (packet->length > 0)
            Handle(*packet);
        // The packet goes back to the peer right after handling, skipped or not, so a handler has
        // to copy whatever it wants to keep.
        m_Peer->DeallocatePacket(packet);
    }
}

void FakeNetService::Say(const std::string& line)
{
    // Stored before the callback runs, so onLine already finds the new line at the end of lines.
    lines.push_back(line);
    if (onLine)
        onLine(line);
}

bool FakeNetService::Send(const std::vector<uint8_t>& bytes, const SystemAddress& to)
{
    return m_Peer->Send(bytes.data(), static_cast<uint32_t>(bytes.size()), kNetHighPriority, kNetReliableOrdered, 0,
                        to);
}

// Writes 17 bytes: the message type (1), the event (1), the GUID of the other side (8), the
// initiator flag (1), then an address (4) and port (2), which are zero unless the punch-through
// succeeded.
void FakeNatFacilitator::SendOutcome(const SystemAddress& to, uint8_t event, uint64_t guid, bool initiator,
                                     const SystemAddress& other)
{
    NetWireWriter out;
    out.U8(kNatOpenOutcome);
    out.U8(event);
    out.U64(guid);
    out.U8(initiator ? 1 : 0);
    out.U32(other.binaryAddress);
    out.U16(other.port);
    Send(std::vector<uint8_t>(out.Data(), out.Data() + out.Size()), to);
}

void FakeNatFacilitator::Handle(NetPacket& packet)
{
    const SystemAddress from = packet.systemAddress;
    switch (packet.data[0])
    {
        case kNetNewIncomingConnection:
            // The GUID is kept by address because a later open request names its target by GUID
            // alone, and the loop below has to turn that back into an address.
            m_Connected[from] = packet.guid.g;
            Say("facilitator: " + from.ToString() + " connected");
            return;
        case kNetDisconnectionNotification:
        case kNetConnectionLost:
            // A system that has left can no longer be found as a target.
            m_Connected.erase(from);
            return;
        case kNatOpenRequest:
            break;
        default:
            return;
    }
    NetWireReader in(packet.data + 1, packet.length - 1);
    uint64_t target = 0;
    if (!in.U64(target))
        return;
    // Prefers the GUID noted when the system connected and falls back to the one on the packet.
    // The target is told this value as the identity of its partner.
    const uint64_t requester = m_Connected.count(from) ? m_Connected[from] : packet.guid.g;
    SystemAddress targetAddress;
    // The sender's own entry is skipped, so a system that asks for its own GUID counts as not
    // found.
    for (const auto& [address, guid] : m_Connected)
        if (guid == target && address != from)
            targetAddress = address;
    const bool found = !targetAddress.IsUnassigned();
    const SystemAddress none(0, 0);
    // A missing target overrides only kPunchThrough. The scripted failures are sent whether or not
    // the target is connected, so a test of them needs no second system.
    if (m_Answer == Answer::kTargetNotConnected || (!found && m_Answer == Answer::kPunchThrough))
    {
        SendOutcome(from, kNetNatTargetNotConnected, target, true, none);
        Say("facilitator: target " + std::to_string(target) + " not connected");
    }
    else if (m_Answer == Answer::kConnectionLost)
    {
        SendOutcome(from, kNetNatConnectionToTargetLost, target, true, none);
        Say("facilitator: connection to target " + std::to_string(target) + " lost");
    }
    else if (m_Answer == Answer::kPunchThroughFailed)
    {
        SendOutcome(from, kNetNatPunchthroughFailed, target, true, none);
        // The target hears of the failure too, with the requester's GUID and the initiator flag
        // off, but only if there is an address to send to.
        if (found)
            SendOutcome(targetAddress, kNetNatPunchthroughFailed, requester, false, none);
        Say("facilitator: punch-through to " + std::to_string(target) + " failed");
    }
    else
    {
        // The target was found if this branch is reached, since the first branch takes
        // kPunchThrough without one. Each side gets the other's GUID and address, and only the
        // requester is marked as initiator.
        SendOutcome(from, kNetNatPunchthroughSucceeded, target, true, targetAddress);
        SendOutcome(targetAddress, kNetNatPunchthroughSucceeded, requester, false, from);
        Say("facilitator: punched " + from.ToString() + " through to " + targetAddress.ToString());
    }
}

// Wraps a client's bytes as type, client address, payload, so that one connection to a server can
// carry several clients and the server can tell them apart. Bytes from a system with no entry in
// m_Clients are dropped.
void FakeProxy::ToServer(const SystemAddress& client, const uint8_t* data, size_t length)
{
    const auto found = m_Clients.find(client);
    if (found == m_Clients.end())
        return;
    BitStream out;
    out.Write(static_cast<uint8_t>(kNetFromProxyClient));
    WriteEngineAddress(out, client);
    out.WriteBytes(data, length);
    m_Peer->Send(out, kNetHighPriority, kNetReliableOrdered, 0, found->second);
}

// Sends the init message to the server on the client's behalf. It goes through ToServer, which
// looks the server up in m_Clients, so kNetProxyInit stores that entry before it opens or queues a
// client.
void FakeProxy::OpenForClient(const SystemAddress& client)
{
    const uint8_t init[] = {kNetClientInit, kProxyVersion, 0, 0, 0, 0};
    BitStream version;
    // Written through a BitStream so that the number has that class's encoding; its bytes then
    // follow the type and proxy version in the inner message.
    version.Write(static_cast<int32_t>(NetworkManager::kProtocolVersion));
    std::vector<uint8_t> inner(init, init + 2);
    inner.insert(inner.end(), version.GetData(), version.GetData() + version.GetNumberOfBytesUsed());
    ToServer(client, inner.data(), inner.size());
    Say("proxy: client " + client.ToString() + " relayed to " + m_Clients[client].ToString());
}

void FakeProxy::Handle(NetPacket& packet)
{
    const SystemAddress from = packet.systemAddress;
    switch (packet.data[0])
    {
        case kNetConnectionRequestAccepted:
        {
            // The proxy's own connection to a server that clients asked for.
            const auto waiting = m_Waiting.find(from);
            if (waiting == m_Waiting.end())
                return;
            // Copied because the erase below destroys the list that the iterator points to.
            const std::vector<SystemAddress> clients = waiting->second;
            m_Waiting.erase(waiting);
            for (const SystemAddress& client : clients)
                OpenForClient(client);
            return;
        }
        case kNetDisconnectionNotification:
        case kNetConnectionLost:
        {
            const uint8_t notice = kNetDisconnectionNotification;
            // Must come before the erase, as ToServer finds the server through the client's entry.
            // If the system that left was no client, both steps do nothing.
            ToServer(from, &notice, 1);
            if (m_Clients.erase(from) > 0)
                Say("proxy: client " + from.ToString() + " left");
            return;
        }
        case kNetProxyService:
        {
            BitStream answer;
            answer.Write(static_cast<uint8_t>(kNetProxyService));
            answer.Write(kProxyVersion);
            answer.Write(m_RelayPort);
            m_Peer->Send(answer, kNetHighPriority, kNetReliableOrdered, 0, from);
            Say("proxy: server " + from.ToString() + " given relay port " + std::to_string(m_RelayPort));
            return;
        }
        case kNetProxyInit:
        {
            BitStream in(packet.data, packet.length);
            // Skips two bytes, the message type and the one after it, to reach the server address.
            in.IgnoreBits(16);
            SystemAddress server;
            if (!ReadEngineAddress(in, server))
                return;
            std::string password;
            bool hasPassword = false;
            in.ReadBit(hasPassword);
            int32_t length = 0;
            if (hasPassword && in.Read(length))
            {
                // The length comes from the packet, so it is checked before the resize. The
                // product is taken in 64 bits: 300,000,000 bytes make 2,400,000,000 bits, more
                // than an int32_t holds.
                if (length < 0 || static_cast<int64_t>(length) * 8 > static_cast<int64_t>(in.GetNumberOfUnreadBits()))
                    return;
                password.resize(static_cast<size_t>(length));
                in.ReadBytes(password.data(), password.size());
            }
            // A second init from the same client replaces its server.
            m_Clients[from] = server;
            if (m_Peer->IsConnected(server))
                OpenForClient(from);
            else
            {
                // Clients asking for the same server gather under its address and are all opened
                // when its acceptance arrives. The queue is filled before Connect, so the
                // acceptance finds it.
                m_Waiting[server].push_back(from);
                m_Peer->Connect(server.ToString(false).c_str(), server.port, password.c_str(),
                                static_cast<int>(password.size()));
            }
            return;
        }
        case kNetRelayToServer:
            // Drops only the type byte; ToServer adds the new type and the client's address.
            ToServer(from, packet.data + 1, packet.length - 1);
            return;
        case kNetRelayToClient:
        {
            BitStream in(packet.data, packet.length);
            in.IgnoreBits(8);
            SystemAddress client;
            if (!ReadEngineAddress(in, client))
                return;
            // The payload starts at byte 7, after one type byte and six bytes of address. It goes
            // out unwrapped, so the client gets the server's message as if sent to it directly.
            m_Peer->Send(packet.data + 7, packet.length - 7, kNetHighPriority, kNetReliableOrdered, 0, client);
            return;
        }
        default:
            return;
    }
}

// A connect-back spans several packets: the request starts a connection and notes it in m_Pending,
// and a later accepted or failed packet from the game's address settles it.
void FakeConnectionTester::Handle(NetPacket& packet)
{
    const SystemAddress from = packet.systemAddress;
    switch (packet.data[0])
    {
        case kNatTypeRequest:
            if (!m_Answering)
            {
                Say("tester: leaving the NAT-type request of " + from.ToString() + " unanswered");
                return;
            }
            Send({kNatTypeAnswer, m_NatType}, from);
            Say("tester: NAT type " + std::to_string(m_NatType) + " for " + from.ToString());
            return;
        case ConnectivityTester::kExternalTestRequest:
        {
            NetWireReader in(packet.data + 1, packet.length - 1);
            uint32_t port = 0;
            // The port travels as 32 bits, and anything above 65535 is dropped because the cast
            // below would wrap it: 70000 would become 4464.
            if (!in.U32(port) || port > 65535)
                return;
            // Pairs the address the request came from with the port it names, so the asker cannot
            // point the tester at another host.
            const SystemAddress game(from.binaryAddress, static_cast<uint16_t>(port));
            if (m_ConnectBack && m_Peer->Connect(game.ToString(false).c_str(), game.port, "", 0, 2, 500))
            {
                // Keyed by the address being tried, since the outcome packet carries that address
                // and not the asker's.
                m_Pending[game] = from;
                Say("tester: connecting back to " + game.ToString());
                return;
            }
            Send({ConnectivityTester::kCannotConnectBack}, from);
            Say("tester: cannot connect back to " + game.ToString());
            return;
        }
        case kNetConnectionRequestAccepted:
        {
            const auto pending = m_Pending.find(from);
            if (pending == m_Pending.end())
                return;
            m_Pending.erase(pending);
            Say("tester: reached " + from.ToString());
            // Success sends the asker no message of its own; the connection arriving at the game
            // port is the sign. It is then closed, having served its purpose.
            m_Peer->CloseConnection(from, true);
            return;
        }
        case kNetConnectionAttemptFailed:
        {
            const auto pending = m_Pending.find(from);
            if (pending == m_Pending.end())
                return;
            // Goes to the system that asked, not to the address that failed, and has to precede
            // the erase that frees the entry.
            Send({ConnectivityTester::kCannotConnectBack}, pending->second);
            Say("tester: cannot connect back to " + from.ToString());
            m_Pending.erase(pending);
            return;
        }
        default:
            return;
    }
}

void FakeMasterServer::SendRedirection(const SystemAddress& to, const SystemAddress& master,
                                       const SystemAddress& facilitator)
{
    NetWireWriter out;
    out.U8(201);
    NetWireWriteAddress(out, master);
    NetWireWriteAddress(out, facilitator);
    Send(out.Take(), to);
}

void FakeMasterServer::SendServerMessage(const SystemAddress& to, const std::string& text)
{
    // The text follows a 32-bit length and has no terminator: "hello" takes 1 + 4 + 5 = 10 bytes.
    NetWireWriter out;
    out.U8(202);
    out.U32(static_cast<uint32_t>(text.size()));
    out.Bytes(text.data(), text.size());
    Send(out.Take(), to);
}

void FakeMasterServer::InjectRow(const std::string& gameType, std::vector<DatabaseCell> cells)
{
    // Cells are stored unchecked; a query fits them to the columns. IDs come from one counter for
    // all tables, so no two game types share one.
    m_Tables[gameType].push_back({m_NextRow++, std::move(cells)});
}

size_t FakeMasterServer::RowCount(const std::string& gameType) const
{
    const auto found = m_Tables.find(gameType);
    return found == m_Tables.end() ? 0 : found->second.size();
}

void FakeMasterServer::Handle(NetPacket& packet)
{
    const SystemAddress from = packet.systemAddress;
    DatabaseRequest request;
    // The length is tested before data[1] is read, and the range test relies on the request types
    // from kDatabaseQuery to kDatabaseRemoveRow being consecutive.
    if (packet.data[0] != kDatabaseEnvelope || packet.length < 2 || packet.data[1] < kDatabaseQuery ||
        packet.data[1] > kDatabaseRemoveRow || !ReadDatabaseRequest(packet.data + 1, packet.length - 1, request))
        return;
    // Recorded before the password check, so refused requests are listed too.
    requests.push_back(request);
    if (!m_Password.empty() && request.password != m_Password)
    {
        Send({kDatabaseEnvelope, kDatabaseIncorrectPassword}, from);
        Say("master server: incorrect password from " + from.ToString());
        return;
    }
    // Creates the table if the game type is new, which an added row needs; a query that finds it
    // empty takes it out again.
    std::vector<Row>& rows = m_Tables[request.table];
    if (request.message == kDatabaseQuery)
    {
        if (rows.empty())
        {
            // This leaves rows dangling, so the branch must return without using it. A table
            // emptied by removals is likewise reported as unknown.
            m_Tables.erase(request.table);
            Send({kDatabaseEnvelope, kDatabaseUnknownTable}, from);
            Say("master server: unknown game type " + request.table);
            return;
        }
        // Has to agree with the cells filled in for an added row below: for example, cell 0 is its
        // numeric ID and cell 12 its GUID as text.
        static const DatabaseCellType kTypes[kRowCells] = {
            kDatabaseNumeric, kDatabaseNumeric, kDatabaseString, kDatabaseNumeric, kDatabaseNumeric,
            kDatabaseString,  kDatabaseNumeric, kDatabaseNumeric, kDatabaseNumeric, kDatabaseBinary,
            kDatabaseNumeric, kDatabaseString,  kDatabaseString};
        DatabaseTable table;
        for (int c = 0; c < kRowCells; ++c)
            table.columns.push_back({"cell " + std::to_string(c), kTypes[c]});
        table.pages.emplace_back();
        for (const Row& row : rows)
        {
            // Works on a copy, so fitting the row to 13 cells leaves the stored one as it was. An
            // injected row of 2 cells goes out with 11 empty ones.
            std::vector<DatabaseCell> cells = row.cells;
            cells.resize(kRowCells);
            // A cell stored with another type than its column's goes out empty.
            for (int c = 0; c < kRowCells; ++c)
                if (cells[static_cast<size_t>(c)].type != kTypes[c])
                    cells[static_cast<size_t>(c)] = DatabaseCell();
            table.pages.back().push_back(cells);
        }
        std::vector<uint8_t> reply = {kDatabaseEnvelope, kDatabaseQueryReply};
        WriteDatabaseTable(table, reply);
        Send(reply, from);
        Say("master server: " + std::to_string(rows.size()) + " row(s) of " + request.table + " to " + from.ToString());
        return;
    }
    if (request.message == kDatabaseRemoveRow)
    {
        // Searches only the table the request names; an unknown ID removes nothing.
        std::erase_if(rows, [&](const Row& row) { return row.id == request.rowID; });
        Say("master server: row " + std::to_string(request.rowID) + " removed");
        return;
    }
    Row* target = nullptr;
    if (request.hasRowID)
        for (Row& row : rows)
            if (row.id == request.rowID)
                target = &row;
    // True without a row ID and also when the ID is not in this table, so an update of a removed
    // row adds it again under a new ID.
    const bool added = target == nullptr;
    if (added)
    {
        rows.push_back({m_NextRow++, std::vector<DatabaseCell>(kRowCells)});
        // Taken after push_back, which may move the rows and would leave an earlier pointer
        // dangling.
        target = &rows.back();
        target->cells[0] = DatabaseCell::Numeric(target->id);
        target->cells[2] = DatabaseCell::Text(from.ToString(false));
        target->cells[3] = DatabaseCell::Numeric(from.port);
        target->cells[12] = DatabaseCell::Text(std::to_string(packet.guid.g));
    }
    // At most eight cells are taken, landing in 4 to 11, so a host cannot overwrite its GUID in
    // cell 12.
    for (size_t i = 0; i < request.cells.size() && i < 8; ++i)
        target->cells[4 + i] = request.cells[i].cell;
    // Only a new row is answered, because the host needs its ID for later updates and removals.
    if (added)
    {
        NetWireWriter out;
        out.U8(200);
        out.U32(target->id);
        Send(out.Take(), from);
        Say("master server: row " + std::to_string(target->id) + " of " + request.table + " for " + from.ToString());
    }
    else
        Say("master server: row " + std::to_string(target->id) + " updated");
}
