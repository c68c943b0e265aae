#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Message numbers of the networking kit: the first byte of every packet it hands back (after an
// optional time stamp prefix). The numbers from 14 to 23 reach scripts as connection errors and are
// fixed; the engine's own messages use 127 to 136, its services 200 to 202 and 253 to 254, so the
// kit keeps below 127 (and clear of 75 to 80).
enum NetMessageId : uint8_t
{
    kNetConnectionRequestAccepted = 14,
    kNetConnectionAttemptFailed = 15,
    kNetAlreadyConnected = 16,
    kNetNewIncomingConnection = 17,
    kNetNoFreeIncomingConnections = 18,
    kNetDisconnectionNotification = 19,
    kNetConnectionLost = 20,
    kNetSecurityMismatch = 21,
    kNetConnectionBanned = 22,
    kNetInvalidPassword = 23,
    kNetModifiedPacket = 24,
    // Followed by a 64-bit big-endian time in milliseconds, then the packet's own number.
    kNetTimestamp = 27,
    // Followed by the 64-bit time the ping carried and the answering peer's 64-bit time.
    kNetPong = 28,
    kNetUnconnectedPing = 29,
    kNetRPC = 30,
    kNetNatTargetNotConnected = 31,
    kNetNatConnectionToTargetLost = 32,
    kNetNatPunchthroughFailed = 33,
    kNetNatPunchthroughSucceeded = 34,
    kNetNatTypeDetectionResult = 35,
    // Packets of users start here; lower numbers coming from a remote peer are the kit's own.
    kNetFirstUserMessage = 127,
};

enum NetPriority
{
    kNetImmediatePriority = 0,
    kNetHighPriority = 1,
    kNetMediumPriority = 2,
    kNetLowPriority = 3,
};

enum NetReliability
{
    kNetUnreliable = 0,
    kNetUnreliableSequenced = 1,
    kNetReliable = 2,
    kNetReliableOrdered = 3,
};

// An IPv4 address (network byte order), a port and the peer's slot for it. Unassigned is all ones
// with port 65535.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t systemIndex = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t address, uint16_t p) : binaryAddress(address), port(p) {}

    static SystemAddress Unassigned() { return SystemAddress(); }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    // "a.b.c.d:port", "a.b.c.d" without the port, "UNASSIGNED_SYSTEM_ADDRESS" when unassigned.
    std::string ToString(bool withPort = true) const;
    // Reads "a.b.c.d" or "a.b.c.d:port" (the port kept when the text has none); false on other text.
    bool FromString(const char* text);
    // Builds an address from dotted text and a port; unassigned when the text is no address.
    static SystemAddress Make(const char* dotted, uint16_t port);

    // Addresses compare by address and port; the slot only speeds up lookups.
    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
};

// The 64-bit identity a peer chooses at creation; printed in decimal.
struct NetGUID
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    uint16_t systemIndex = 0xFFFF;

    NetGUID() = default;
    explicit NetGUID(uint64_t value) : g(value) {}
    static NetGUID Unassigned() { return NetGUID(); }
    std::string ToString() const;
    bool operator==(const NetGUID& other) const { return g == other.g; }
    bool operator!=(const NetGUID& other) const { return g != other.g; }
};

// One packet handed back by the kit: an event or a message from a remote peer.
struct NetPacket
{
    SystemAddress systemAddress;
    NetGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;

    std::vector<uint8_t> storage;
};

// Dotted text of an IPv4 address in network byte order.
std::string IPv4ToString(uint32_t binaryAddress);
// Parses dotted text; false for anything else.
bool IPv4FromString(const char* text, uint32_t& binaryAddress);
