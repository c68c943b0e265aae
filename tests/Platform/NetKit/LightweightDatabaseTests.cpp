// The byte format of the database requests and tables: what is written reads back cell for cell,
// and bytes that are not one whole table or request are refused without reading past them.
#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NetWire.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Type and emptiness are compared first, and two empty cells of one type are equal whatever their
// value fields hold. NaN is unequal to itself, so two NaN numbers are matched by isnan instead of
// ==.
bool SameCell(const DatabaseCell& a, const DatabaseCell& b)
{
    if (a.isEmpty != b.isEmpty || a.type != b.type)
        return false;
    if (a.isEmpty)
        return true;
    if (a.type == kDatabaseNumeric)
        return std::isnan(a.number) ? std::isnan(b.number) : a.number == b.number;
    return a.bytes == b.bytes;
}

// Gathers the awkward contents in one table: nulls inside binary data, non-ASCII text, an empty
// text beside empty cells, NaN, and a page without rows between two pages that have some.
DatabaseTable MixedTable()
{
    DatabaseTable table;
    table.columns = {{"number", kDatabaseNumeric}, {"text", kDatabaseString}, {"bytes", kDatabaseBinary}};
    const char binary[] = {'\0', 'a', '\xff', '\0'};
    table.pages.push_back({{DatabaseCell::Numeric(-2.5), DatabaseCell::Text("h\xc3\xa9llo"), DatabaseCell::Binary(binary, 4)},
                           {DatabaseCell(), DatabaseCell::Text(""), DatabaseCell()}});
    table.pages.push_back({});
    table.pages.push_back({{DatabaseCell::Numeric(std::numeric_limits<double>::quiet_NaN()), DatabaseCell(),
                            DatabaseCell::Binary("", 0)}});
    // Cells made by the default constructor know nothing of their column. Giving each cell its
    // column's type lets SameCell compare the types of empty cells too.
    for (auto& page : table.pages)
        for (auto& row : page)
            for (size_t c = 0; c < row.size(); ++c)
                row[c].type = table.columns[c].type;
    return table;
}

} // namespace

TEST(LightweightDatabase, TablesReadBackCellForCell)
{
    const DatabaseTable table = MixedTable();
    std::vector<uint8_t> bytes;
    WriteDatabaseTable(table, bytes);
    DatabaseTable read;
    ASSERT_TRUE(ReadDatabaseTable(bytes.data(), bytes.size(), read));
    ASSERT_EQ(read.columns.size(), 3u);
    for (size_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(read.columns[c].name, table.columns[c].name);
        EXPECT_EQ(read.columns[c].type, table.columns[c].type);
    }
    // The sizes are asserted before the loops index into what was read, so a wrong count ends the
    // test instead of reaching past a vector.
    ASSERT_EQ(read.pages.size(), table.pages.size());
    for (size_t p = 0; p < table.pages.size(); ++p)
    {
        ASSERT_EQ(read.pages[p].size(), table.pages[p].size()) << p;
        for (size_t r = 0; r < table.pages[p].size(); ++r)
            for (size_t c = 0; c < 3; ++c)
                EXPECT_TRUE(SameCell(read.pages[p][r][c], table.pages[p][r][c])) << p << " " << r << " " << c;
    }
    // An empty table is a table too.
    bytes.clear();
    WriteDatabaseTable(DatabaseTable(), bytes);
    // The variable still holds the mixed table from above, so this also shows that reading
    // replaces the old contents.
    EXPECT_TRUE(ReadDatabaseTable(bytes.data(), bytes.size(), read));
    EXPECT_TRUE(read.columns.empty() && read.pages.empty());
}

TEST(LightweightDatabase, DamagedTablesAreRefused)
{
    std::vector<uint8_t> bytes;
    WriteDatabaseTable(MixedTable(), bytes);
    DatabaseTable read;
    // Every cut short, and one byte too many.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // The prefix gets a vector of its own, so a reader that trusts a count inside the data
        // would leave the vector and not just run on into the rest of the full table.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(ReadDatabaseTable(cut.data(), cut.size(), read)) << length;
    }
    std::vector<uint8_t> longer = bytes;
    // A complete table followed by one byte is refused as well: the reader must use up exactly the
    // length it is given.
    longer.push_back(0);
    EXPECT_FALSE(ReadDatabaseTable(longer.data(), longer.size(), read));

    // Counts and lengths are four bytes, high byte first: the column count, then for each column a
    // name length, the name and a type byte, then the page count, and for each page a row count
    // and its cells. In "more rows than bytes" that gives one column "a" of type 0, one page and
    // nine rows, with a single byte left to fill them.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"more columns than bytes", {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"an unknown column type", {0, 0, 0, 1, 0, 0, 0, 1, 'a', 3, 0, 0, 0, 0}},
        {"more pages than bytes", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        // Rows of no cells take no bytes: their count would be bounded by nothing.
        {"rows without columns", {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 0}},
        {"more rows than bytes", {0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 1, 0, 0, 0, 9, 0}},
        {"a cell neither empty nor present", {0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 1, 0, 0, 0, 1, 2}},
        {"a text longer than the bytes", {0, 0, 0, 1, 0, 0, 0, 1, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 9, 'x'}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ReadDatabaseTable(c.bytes.data(), c.bytes.size(), read)) << c.what;
}

TEST(LightweightDatabase, TheClientsRequestsReadBackAndGoReliablyOrderedAtHighPriority)
{
    FakeKitPeer peer;
    LightweightDatabaseClient client;
    const SystemAddress master = SystemAddress::Make("127.0.0.1", 23466);
    const uint8_t version[3] = {2, 0, 0};
    // The client is not attached to a peer yet, so the request has no way out and the call reports
    // it.
    EXPECT_FALSE(client.QueryTable(version, "Game", "", master));
    ASSERT_TRUE(peer.Startup(1, 30, 0));
    peer.AttachPlugin(&client);
    // One cell of each type. The binary length 9 takes in the null behind the eight characters of
    // the address.
    const std::vector<DatabaseCellUpdate> cells = {{"NAT", DatabaseCell::Numeric(1)},
                                                   {"Game name", DatabaseCell::Text("A game")},
                                                   {"IP address", DatabaseCell::Binary("10.0.0.5\0", 9)}};
    // The same update is sent without and with a row ID. The ID 0xFFFFFFFE has its top bit set, so
    // it comes back whole only if all 32 bits travel unsigned.
    ASSERT_TRUE(client.UpdateRow(version, "Game", "", 1, false, 0, cells, master));
    ASSERT_TRUE(client.UpdateRow(version, "Game", "pw", 1, true, 0xFFFFFFFEu, cells, master));
    ASSERT_TRUE(client.RemoveRow("Game", "", 7, master));
    ASSERT_TRUE(client.QueryTable(version, "Game", "", master));
    ASSERT_EQ(peer.sends.size(), 4u);
    DatabaseRequest requests[4];
    for (size_t i = 0; i < 4; ++i)
    {
        const FakeKitPeer::SendRecord& send = peer.sends[i];
        EXPECT_EQ(send.reliability, kNetReliableOrdered);
        EXPECT_EQ(send.priority, kNetHighPriority);
        EXPECT_EQ(send.to, master);
        // The envelope is the first byte of the message, and the request reader expects the bytes
        // behind it.
        ASSERT_EQ(send.data[0], kDatabaseEnvelope);
        ASSERT_TRUE(ReadDatabaseRequest(send.data.data() + 1, send.data.size() - 1, requests[i])) << i;
        // Cut short, a request is refused.
        for (size_t length = 1; length + 1 < send.data.size(); ++length)
            EXPECT_FALSE(ReadDatabaseRequest(send.data.data() + 1, length, requests[i])) << i << " " << length;
        // The refused reads above were given the same variable, so the whole request is read once
        // more to have sound values for the checks after the loop.
        ASSERT_TRUE(ReadDatabaseRequest(send.data.data() + 1, send.data.size() - 1, requests[i])) << i;
    }
    EXPECT_EQ(requests[0].message, kDatabaseUpdateRow);
    // With the flag false, the row ID passed to UpdateRow is not part of the request.
    EXPECT_FALSE(requests[0].hasRowID);
    EXPECT_EQ(requests[0].updateMode, 1);
    EXPECT_EQ(requests[0].table, "Game");
    EXPECT_EQ(requests[0].version[0], 2);
    ASSERT_EQ(requests[0].cells.size(), 3u);
    for (size_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(requests[0].cells[c].column, cells[c].column);
        EXPECT_TRUE(SameCell(requests[0].cells[c].cell, cells[c].cell)) << c;
    }
    EXPECT_TRUE(requests[1].hasRowID);
    EXPECT_EQ(requests[1].rowID, 0xFFFFFFFEu);
    EXPECT_EQ(requests[1].password, "pw");
    EXPECT_EQ(requests[2].message, kDatabaseRemoveRow);
    EXPECT_EQ(requests[2].rowID, 7u);
    EXPECT_EQ(requests[3].message, kDatabaseQuery);
    EXPECT_TRUE(requests[3].cells.empty());

    // Replies reach the owner without the envelope; requests and other numbers behind it do not.
    const struct
    {
        std::vector<uint8_t> bytes;
        bool passed;
    } replies[] = {{{kDatabaseEnvelope, kDatabaseQueryReply, 0, 0, 0, 0, 0, 0, 0, 0}, true},
                   {{kDatabaseEnvelope, kDatabaseUnknownTable}, true},
                   {{kDatabaseEnvelope, kDatabaseIncorrectPassword}, true},
                   {{kDatabaseEnvelope, kDatabaseQuery}, false},
                   {{kDatabaseEnvelope}, false}};
    for (const auto& reply : replies)
    {
        NetPacket packet;
        packet.storage = reply.bytes;
        // The packet points into its own storage, so the data pointer can be moved past the
        // envelope without copying.
        packet.data = packet.storage.data();
        packet.length = static_cast<uint32_t>(packet.storage.size());
        // OnReceive returns true when the plugin keeps the packet to itself, and the owner sees it
        // only on false. The last case is an envelope with nothing behind it, which must be kept
        // back without looking at a second byte.
        EXPECT_EQ(!client.OnReceive(peer, packet), reply.passed) << int(reply.bytes.back());
        if (reply.passed)
        {
            // A packet that is passed on has lost its first byte: the two bytes of an unknown
            // table reply become one, and the message number now comes first.
            EXPECT_EQ(packet.length, reply.bytes.size() - 1);
            EXPECT_EQ(packet.data[0], reply.bytes[1]);
        }
    }
    // The client is declared after the peer and so destroyed before it. Detaching here ends the
    // peer's use of the plugin while it still exists.
    peer.DetachPlugin(&client);
}
