#pragma once

// The kit's lightweight-database protocol: tables of rows of typed cells kept by an outside
// service (the master server keeps one per game type), and the client plug-in that asks it to
// add, update, remove and list rows. Requests are kit messages 75 (query), 76 (row update) and
// 77 (row removal); the reply to a query is message 78 with the table. A peer takes no message
// below 127 from the wire, so each travels behind the envelope byte 244, which the client plug-in
// strips from the replies it passes on. The wire format is ours: byte-aligned, big-endian, every
// count checked against the bytes that remain.

#include "Platform/NetKit/NetPeer.h"

#include <cstdint>
#include <string>
#include <vector>

enum DatabaseMessage : uint8_t
{
    kDatabaseEnvelope = 244,
    kDatabaseQuery = 75,
    kDatabaseUpdateRow = 76,
    kDatabaseRemoveRow = 77,
    kDatabaseQueryReply = 78,
    kDatabaseUnknownTable = 79,
    kDatabaseIncorrectPassword = 80,
};

enum DatabaseCellType : uint8_t
{
    kDatabaseNumeric = 0,
    kDatabaseString = 1,
    kDatabaseBinary = 2,
};

struct DatabaseCell
{
    bool isEmpty = true;
    DatabaseCellType type = kDatabaseNumeric;
    double number = 0.0;
    // Text of a string cell, bytes of a binary one.
    std::string bytes;

    static DatabaseCell Numeric(double value);
    static DatabaseCell Text(const std::string& text);
    static DatabaseCell Binary(const void* data, size_t length);
};

struct DatabaseCellUpdate
{
    std::string column;
    DatabaseCell cell;
};

struct DatabaseTable
{
    struct Column
    {
        std::string name;
        DatabaseCellType type = kDatabaseNumeric;
    };
    std::vector<Column> columns;
    // Pages of rows; each row holds one cell per column.
    std::vector<std::vector<std::vector<DatabaseCell>>> pages;
};

void WriteDatabaseTable(const DatabaseTable& table, std::vector<uint8_t>& out);
// False for bytes that are not one whole table.
bool ReadDatabaseTable(const uint8_t* data, size_t length, DatabaseTable& table);

// A decoded request (what a database service reads).
struct DatabaseRequest
{
    uint8_t message = 0;
    uint8_t version[3] = {0, 0, 0};
    std::string table;
    std::string password;
    uint8_t updateMode = 0;
    bool hasRowID = false;
    uint32_t rowID = 0;
    std::vector<DatabaseCellUpdate> cells;
};
bool ReadDatabaseRequest(const uint8_t* data, size_t length, DatabaseRequest& request);

class LightweightDatabaseClient : public NetPlugin
{
public:
    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer&) override { m_Peer = nullptr; }
    bool OnReceive(NetPeer& peer, NetPacket& packet) override;
    bool IsAttached() const { return m_Peer != nullptr; }

    bool UpdateRow(const uint8_t version[3], const std::string& table, const std::string& password, uint8_t mode,
                   bool hasRowID, uint32_t rowID, const std::vector<DatabaseCellUpdate>& cells,
                   const SystemAddress& to);
    bool RemoveRow(const std::string& table, const std::string& password, uint32_t rowID, const SystemAddress& to);
    // Every column, no filters, no row list.
    bool QueryTable(const uint8_t version[3], const std::string& table, const std::string& password,
                    const SystemAddress& to);

private:
    bool Send(const std::vector<uint8_t>& bytes, const SystemAddress& to);
    NetPeer* m_Peer = nullptr;
};
