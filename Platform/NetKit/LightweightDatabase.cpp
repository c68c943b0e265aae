/*
 * Encodes and decodes database tables and requests, and carries them through a network peer. The
 * client's UpdateRow, RemoveRow and QueryTable build a request that Send puts behind the envelope
 * byte, and ReadDatabaseRequest parses the same layout without that byte. WriteDatabaseTable and
 * ReadDatabaseTable are a pair for whole tables, and OnReceive unwraps replies for the owner. The
 * Put and Get helpers share one encoding between all of these, so a change to one side needs the
 * same change on the other.
 */
#include "Platform/NetKit/LightweightDatabase.h"

#include "Platform/NetKit/NetWire.h"

#include <cstring>

namespace
{
// Text is a 32-bit byte count followed by the bytes, with no terminator, so embedded zero bytes
// survive and binary cells can use it too.
void PutText(NetWireWriter& out, const std::string& text)
{
    out.U32(static_cast<uint32_t>(text.size()));
    out.Bytes(text.data(), text.size());
}

bool GetText(NetWireReader& in, std::string& text)
{
    uint32_t length = 0;
    // The length is tested before the assignment, so a false count can neither read past the input
    // nor cause a large allocation.
    if (!in.U32(length) || length > in.Remaining())
        return false;
    text.assign(reinterpret_cast<const char*>(in.Here()), length);
    return in.Skip(length);
}

// Writes a presence byte, then the value if there is one. The type is not part of the cell: the
// reader must know it already, from the table's column or from a type byte sent ahead. The text
// "ab" takes 7 bytes: 1 for presence, 4 for the length, 2 for the text.
void PutCell(NetWireWriter& out, const DatabaseCell& cell)
{
    out.U8(cell.isEmpty ? 0 : 1);
    if (cell.isEmpty)
        return;
    if (cell.type == kDatabaseNumeric)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &cell.number, sizeof(bits));
        out.U64(bits);
    }
    else
        PutText(out, cell.bytes);
}

bool GetCell(NetWireReader& in, DatabaseCellType type, DatabaseCell& cell)
{
    uint8_t present = 0;
    if (!in.U8(present) || present > 1)
        return false;
    // Clears what an earlier use left behind. The type is set even for an empty cell, so the
    // caller still learns what the column holds.
    cell = DatabaseCell();
    cell.type = type;
    cell.isEmpty = present == 0;
    if (cell.isEmpty)
        return true;
    if (type == kDatabaseNumeric)
    {
        uint64_t bits = 0;
        if (!in.U64(bits))
            return false;
        std::memcpy(&cell.number, &bits, sizeof(bits));
        return true;
    }
    return GetText(in, cell.bytes);
}

bool GetType(NetWireReader& in, DatabaseCellType& type)
{
    uint8_t value = 0;
    // Relies on kDatabaseBinary being the highest cell type; a type added after it is refused
    // until this limit moves.
    if (!in.U8(value) || value > kDatabaseBinary)
        return false;
    type = static_cast<DatabaseCellType>(value);
    return true;
}
} // namespace

DatabaseCell DatabaseCell::Numeric(double value)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseNumeric;
    cell.number = value;
    return cell;
}

DatabaseCell DatabaseCell::Text(const std::string& text)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseString;
    cell.bytes = text;
    return cell;
}

DatabaseCell DatabaseCell::Binary(const void* data, size_t length)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseBinary;
    cell.bytes.assign(static_cast<const char*>(data), length);
    return cell;
}

// Appends the encoded table to out and keeps what out already holds, so a caller can put a message
// byte in front.
void WriteDatabaseTable(const DatabaseTable& table, std::vector<uint8_t>& out)
{
    NetWireWriter writer;
    writer.U32(static_cast<uint32_t>(table.columns.size()));
    for (const DatabaseTable::Column& column : table.columns)
    {
        PutText(writer, column.name);
        writer.U8(column.type);
    }
    writer.U32(static_cast<uint32_t>(table.pages.size()));
    for (const auto& page : table.pages)
    {
        writer.U32(static_cast<uint32_t>(page.size()));
        for (const auto& row : page)
            for (size_t c = 0; c < table.columns.size(); ++c)
            {
                // Rows are fitted to the columns: missing cells are written as empty and surplus
                // ones are left out. The copy takes the column's type because the reader decodes
                // by column, and a row of another width or type would shift everything after it.
                DatabaseCell cell = c < row.size() ? row[c] : DatabaseCell();
                cell.type = table.columns[c].type;
                PutCell(writer, cell);
            }
    }
    const std::vector<uint8_t> bytes = writer.Take();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Counts are checked before each resize so that damaged input cannot demand more elements than its
// bytes could hold. On failure the table may be partly filled, so callers should use it only when
// the result is true.
bool ReadDatabaseTable(const uint8_t* data, size_t length, DatabaseTable& table)
{
    table = DatabaseTable();
    NetWireReader in(data, length);
    uint32_t columns = 0;
    // A column takes at least 5 bytes, a page 4, a row one byte per column.
    if (!in.U32(columns) || columns > in.Remaining() / 5)
        return false;
    table.columns.resize(columns);
    for (DatabaseTable::Column& column : table.columns)
        if (!GetText(in, column.name) || !GetType(in, column.type))
            return false;
    uint32_t pages = 0;
    if (!in.U32(pages) || pages > in.Remaining() / 4)
        return false;
    table.pages.resize(pages);
    for (auto& page : table.pages)
    {
        // Rows of a table without columns take no bytes, so nothing would bound their count.
        uint32_t rows = 0;
        // With 3 columns and 10 bytes left, at most 3 rows are accepted, since even an empty cell
        // costs its presence byte.
        if (!in.U32(rows) || (columns == 0 && rows > 0) || (columns > 0 && rows > in.Remaining() / columns))
            return false;
        page.resize(rows);
        for (auto& row : page)
        {
            row.resize(columns);
            for (uint32_t c = 0; c < columns; ++c)
                if (!GetCell(in, table.columns[c].type, row[c]))
                    return false;
        }
    }
    return in.Remaining() == 0;
}

// The order is message, version (queries and updates only), table, password, then a body that
// depends on the message. Each accepted body must end exactly at the end of the input; request may
// be partly filled when the result is false.
bool ReadDatabaseRequest(const uint8_t* data, size_t length, DatabaseRequest& request)
{
    request = DatabaseRequest();
    NetWireReader in(data, length);
    if (!in.U8(request.message))
        return false;
    if (request.message == kDatabaseQuery || request.message == kDatabaseUpdateRow)
        for (uint8_t& v : request.version)
            if (!in.U8(v))
                return false;
    if (!GetText(in, request.table) || !GetText(in, request.password))
        return false;
    switch (request.message)
    {
        case kDatabaseQuery:
        {
            // The three counts are read but not stored, and any bytes after them make the request
            // fail. QueryTable sends all three as zero.
            uint8_t columns = 0, filters = 0, rows = 0;
            return in.U8(columns) && in.U8(filters) && in.U8(rows) && in.Remaining() == 0;
        }
        case kDatabaseRemoveRow:
            request.hasRowID = true;
            return in.U32(request.rowID) && in.Remaining() == 0;
        case kDatabaseUpdateRow:
        {
            uint8_t hasRow = 0;
            if (!in.U8(request.updateMode) || !in.U8(hasRow) || hasRow > 1)
                return false;
            request.hasRowID = hasRow != 0;
            if (request.hasRowID && !in.U32(request.rowID))
                return false;
            uint32_t count = 0;
            // An update takes at least 6 bytes: 4 for the name's length, 1 for the type and 1 for
            // presence.
            if (!in.U32(count) || count > in.Remaining() / 6)
                return false;
            request.cells.resize(count);
            for (DatabaseCellUpdate& update : request.cells)
            {
                DatabaseCellType type = kDatabaseNumeric;
                if (!GetText(in, update.column) || !GetType(in, type) || !GetCell(in, type, update.cell))
                    return false;
            }
            return in.Remaining() == 0;
        }
        default:
            return false;
    }
}

// Puts the envelope byte in front of the message and hands it to the peer. False when the plug-in
// is not attached, otherwise the peer's own result.
bool LightweightDatabaseClient::Send(const std::vector<uint8_t>& bytes, const SystemAddress& to)
{
    if (m_Peer == nullptr)
        return false;
    std::vector<uint8_t> wrapped;
    wrapped.reserve(bytes.size() + 1);
    wrapped.push_back(kDatabaseEnvelope);
    wrapped.insert(wrapped.end(), bytes.begin(), bytes.end());
    return m_Peer->Send(wrapped.data(), static_cast<uint32_t>(wrapped.size()), kNetHighPriority, kNetReliableOrdered,
                        0, to);
}

// Returning true consumes the packet, and returning false leaves it to go on, either untouched
// because it is not ours or unwrapped to a plain reply.
bool LightweightDatabaseClient::OnReceive(NetPeer&, NetPacket& packet)
{
    if (packet.length < 1 || packet.data[0] != kDatabaseEnvelope)
        return false;
    // Only replies reach the owner; anything else behind the envelope is dropped.
    if (packet.length < 2 || packet.data[1] < kDatabaseQueryReply || packet.data[1] > kDatabaseIncorrectPassword)
        return true;
    packet.storage.assign(packet.data + 1, packet.data + packet.length);
    // The pointer and both sizes must follow the new storage together: a 10-byte packet becomes 9
    // bytes and 72 bits, starting at the reply's message byte.
    packet.data = packet.storage.data();
    packet.length = static_cast<uint32_t>(packet.storage.size());
    packet.bitSize = packet.length * 8;
    return false;
}

bool LightweightDatabaseClient::UpdateRow(const uint8_t version[3], const std::string& table,
                                          const std::string& password, uint8_t mode, bool hasRowID, uint32_t rowID,
                                          const std::vector<DatabaseCellUpdate>& cells, const SystemAddress& to)
{
    NetWireWriter out;
    out.U8(kDatabaseUpdateRow);
    out.Bytes(version, 3);
    PutText(out, table);
    PutText(out, password);
    out.U8(mode);
    out.U8(hasRowID ? 1 : 0);
    // The row number is present only when the flag before it is 1; ReadDatabaseRequest skips it by
    // the same rule.
    if (hasRowID)
        out.U32(rowID);
    out.U32(static_cast<uint32_t>(cells.size()));
    for (const DatabaseCellUpdate& update : cells)
    {
        PutText(out, update.column);
        // The type goes ahead of the cell because an update carries no column list to take it
        // from.
        out.U8(update.cell.type);
        PutCell(out, update.cell);
    }
    return Send(out.Take(), to);
}

// Unlike the other two requests this one carries no version, and ReadDatabaseRequest expects none
// for it.
bool LightweightDatabaseClient::RemoveRow(const std::string& table, const std::string& password, uint32_t rowID,
                                          const SystemAddress& to)
{
    NetWireWriter out;
    out.U8(kDatabaseRemoveRow);
    PutText(out, table);
    PutText(out, password);
    out.U32(rowID);
    return Send(out.Take(), to);
}

bool LightweightDatabaseClient::QueryTable(const uint8_t version[3], const std::string& table,
                                           const std::string& password, const SystemAddress& to)
{
    NetWireWriter out;
    out.U8(kDatabaseQuery);
    out.Bytes(version, 3);
    PutText(out, table);
    PutText(out, password);
    out.U8(0);
    out.U8(0);
    out.U8(0);
    return Send(out.Take(), to);
}
