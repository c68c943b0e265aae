#pragma once

// Stand-ins for the outside services of networked play: a NAT facilitator, a proxy and a
// connection tester, each over a kit peer of its own (on the virtual network in tests, over UDP on
// 127.0.0.1 in TovakNetPeer). Pump handles what has arrived; nothing runs on a thread of its own.

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NetPeer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FakeNetService
{
public:
    explicit FakeNetService(std::unique_ptr<NetPeer> peer);
    virtual ~FakeNetService();
    FakeNetService(const FakeNetService&) = delete;
    FakeNetService& operator=(const FakeNetService&) = delete;

    // Listens on the port (0: any free one) with the password clients must give.
    bool Start(uint16_t port, const std::string& password = "");
    void Pump();
    NetPeer& GetPeer() { return *m_Peer; }
    SystemAddress GetAddress() const;

    // Each thing the service did, as a line (the tool prints them, the tests read them).
    std::function<void(const std::string&)> onLine;
    std::vector<std::string> lines;

protected:
    virtual void Handle(NetPacket& packet) = 0;
    void Say(const std::string& line);
    bool Send(const std::vector<uint8_t>& bytes, const SystemAddress& to);

    std::unique_ptr<NetPeer> m_Peer;
};

// Brings a client and a server it knows by GUID together. There is no address translation on
// loopback, so a punch-through between two connected systems always succeeds unless told otherwise.
class FakeNatFacilitator final : public FakeNetService
{
public:
    enum class Answer
    {
        kPunchThrough,
        kTargetNotConnected,
        kConnectionLost,
        kPunchThroughFailed,
    };
    using FakeNetService::FakeNetService;
    void SetAnswer(Answer answer) { m_Answer = answer; }

private:
    void Handle(NetPacket& packet) override;
    void SendOutcome(const SystemAddress& to, uint8_t event, uint64_t guid, bool initiator, const SystemAddress& other);

    Answer m_Answer = Answer::kPunchThrough;
    std::map<SystemAddress, uint64_t> m_Connected;
};

// Relays between servers and clients that cannot reach each other: 132 opens a client's way to its
// server, 133 goes on to the client's server, 134 to the named client, 136 asks for a relay port.
class FakeProxy final : public FakeNetService
{
public:
    static constexpr uint8_t kProxyVersion = 1;
    using FakeNetService::FakeNetService;
    // The relay port offered to servers; 0 offers none.
    void SetRelayPort(uint16_t port) { m_RelayPort = port; }

private:
    void Handle(NetPacket& packet) override;
    void OpenForClient(const SystemAddress& client);
    void ToServer(const SystemAddress& client, const uint8_t* data, size_t length);

    uint16_t m_RelayPort = 0;
    // Client -> the server it asked for.
    std::map<SystemAddress, SystemAddress> m_Clients;
    // Clients waiting for the proxy's connection to their server.
    std::map<SystemAddress, std::vector<SystemAddress>> m_Waiting;
};

// Reports a NAT type of its configured byte and, asked with 253 and a port, connects back to that
// port (or answers 254 when it cannot or is told not to).
class FakeConnectionTester final : public FakeNetService
{
public:
    using FakeNetService::FakeNetService;
    void SetNatType(uint8_t type) { m_NatType = type; }
    void SetConnectBack(bool connect) { m_ConnectBack = connect; }
    // A tester that takes connections but never answers a NAT-type request.
    void SetAnswering(bool answering) { m_Answering = answering; }

private:
    void Handle(NetPacket& packet) override;

    uint8_t m_NatType = 1;
    bool m_ConnectBack = true;
    bool m_Answering = true;
    // Game port being tried -> the system that asked.
    std::map<SystemAddress, SystemAddress> m_Pending;
};

// A master server: one table per game type. A row update without a row ID adds a row and answers
// 200 with its ID, with an ID it updates that row; a removal drops the row; a query answers 78
// with the table, 79 for an unknown game type, or 80 when its password is set and the request
// carries another one. Each row holds four cells of its own (0-3), the
// host's eight (4-11) and the host's GUID as decimal text (12).
class FakeMasterServer final : public FakeNetService
{
public:
    static constexpr int kRowCells = 13;
    using FakeNetService::FakeNetService;

    void SendRedirection(const SystemAddress& to, const SystemAddress& master, const SystemAddress& facilitator);
    void SendServerMessage(const SystemAddress& to, const std::string& text);
    void SendRaw(const SystemAddress& to, const std::vector<uint8_t>& bytes) { Send(bytes, to); }
    // Requests with another password are answered 80; empty takes every request.
    void SetPassword(const std::string& password) { m_Password = password; }
    // A row of the cells given (any shape), for malformed host lists.
    void InjectRow(const std::string& gameType, std::vector<DatabaseCell> cells);
    size_t RowCount(const std::string& gameType) const;
    // Each request read, in order.
    std::vector<DatabaseRequest> requests;

private:
    struct Row
    {
        uint32_t id;
        std::vector<DatabaseCell> cells;
    };
    void Handle(NetPacket& packet) override;
    std::map<std::string, std::vector<Row>> m_Tables;
    uint32_t m_NextRow = 1;
    std::string m_Password;
};
