/*
 * Carries whole messages over a datagram socket, with acknowledgement, resending, ordering,
 * fragmentation and a password handshake. Receive drives it: Pump passes each datagram to
 * HandleDatagram, Update runs the timers, and finished messages and events wait in m_Incoming
 * until Receive returns them. Outgoing messages are cut up by QueueMessage and stay in the
 * connection's unacked map until an acknowledgement removes them. Incoming data goes through
 * HandleData, which drops duplicates and joins fragments, then Deliver, which orders it, then
 * PushMessage. Nothing moves between calls, so the owner has to call Receive regularly or
 * connections time out.
 */
#include "Platform/NetKit/ReliablePeer.h"

#include "Platform/NetKit/NetWire.h"
#include "Runtime/Utilities/StringUtility.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

// Datagram layout (big-endian): one kind byte, then
//   hello          protocol, GUID, security flag, sender time
//   challenge      GUID, echoed hello time, own time, a fresh random nonce (32)
//   answer         protocol, GUID, security flag, sender time, HMAC-SHA-256 (32) keyed with the
//                  password over the nonce and both GUIDs: the password never crosses the wire
//   accept         GUID, the client's address and port as seen here, echoed time, own time
//   refusal        reason (the event number the client gets), GUID
//   ping/pong      (unconnected) sender time / echoed time, own time, GUID
//   data           flags, channel, number, order index [, split id, index, count], payload
//   ack            count (16), that many reliable numbers
//   cping/cpong    (connected) sender time / echoed time, own time
//   notice, notice acknowledged: nothing
// Data flags: bits 0-1 the message's reliability, bit 2 a fragment, bit 3 a reliable datagram
// (its number is acknowledged and deduplicated exactly).
namespace
{
// The order of the values matters: HandleDatagram sends kinds from kData up to HandleConnected
// when the address has a connection, so a handshake kind must stay below kData and a connected
// kind must not.
enum DatagramKind : uint8_t
{
    kHello = 0xA1,
    kAccept = 0xA2,
    kRefusal = 0xA3,
    kUnconnectedPingDatagram = 0xA4,
    kUnconnectedPongDatagram = 0xA5,
    kChallenge = 0xA6,
    kAnswer = 0xA7,
    kData = 0xB1,
    kAck = 0xB2,
    kConnectedPing = 0xB3,
    kConnectedPong = 0xB4,
    kNotice = 0xB5,
    kNoticeAck = 0xB6,
};

constexpr uint8_t kFlagFragment = 4;
constexpr uint8_t kFlagReliableDatagram = 8;
// Kind, flags and channel take one byte each, number and order index four each: 3 + 8 = 11. The
// split header adds three 32-bit fields, 12 bytes. Both must match what QueueMessage writes.
constexpr size_t kDataHeader = 11;
constexpr size_t kSplitHeader = 12;
constexpr size_t kMaxSinglePayload = ReliablePeer::kMaxDatagram - kDataHeader;
constexpr size_t kFragmentPayload = ReliablePeer::kMaxDatagram - kDataHeader - kSplitHeader;
// The added one covers the remainder that does not fill a fragment. HandleData refuses larger
// counts.
constexpr uint32_t kMaxFragments = static_cast<uint32_t>(ReliablePeer::kMaxMessageBytes / kFragmentPayload + 1);
// How far ahead of the expected index an ordered message may be and still be kept waiting.
// kReliableWindow sets the same kind of limit for datagram numbers.
constexpr uint32_t kOrderWindow = 1u << 16;
constexpr uint32_t kReliableWindow = 1u << 20;
// The most reliable datagrams of one connection that may be sent and not yet acknowledged. Later
// ones wait in unacked with a send count of zero until Update finds room.
constexpr size_t kSendWindow = 1024;
constexpr unsigned kPingIntervalMs = 1000;
constexpr unsigned kCloseWaitMs = 1000;
constexpr unsigned kNoticeIntervalMs = 100;
// An acknowledgement datagram starts with its kind and a 16-bit count, three bytes, and then takes
// four bytes for each number.
constexpr size_t kMaxAcksPerDatagram = (ReliablePeer::kMaxDatagram - 3) / 4;
// Acknowledgements wait this long to share a datagram (well below the shortest resend time).
constexpr unsigned kAckDelayMs = 5;
constexpr size_t kMaxPassword = 256;
constexpr size_t kHelloSize = 1 + 1 + 8 + 1 + 8;
constexpr size_t kAnswerSize = kHelloSize + ReliablePeer::kDigestBytes;
// Outstanding challenges: one per address, the oldest dropped beyond the cap.
constexpr size_t kMaxChallenges = 64;
constexpr unsigned kChallengeLifetimeMs = 10000;

// Heap cost of one allocation as the C library's allocator takes it: the request and an 8-byte
// header in 16-byte steps, 32 bytes at least. A one-byte fragment costs a hundred times its byte.
constexpr size_t HeapCost(size_t bytes)
{
    // Adding 23 and clearing the low four bits rounds the request plus its header up to a multiple
    // of 16. For 100 bytes, 123 becomes 112; for 1 byte, 24 becomes 16 and the minimum raises it
    // to 32.
    return std::max<size_t>(32, (bytes + 8 + 15) & ~size_t(15));
}

// A node of a standard tree (map or set): its three links and colour, then the value.
template <class Value>
constexpr size_t TreeNodeCost()
{
    // The colour counts as a fourth pointer, because alignment pads it to that size.
    return HeapCost(4 * sizeof(void*) + sizeof(Value));
}

// A fragment or a waiting message: its node in a map of buffers, plus HeapCost of the buffer.
constexpr size_t kBufferNodeCost = TreeNodeCost<std::pair<const uint32_t, std::vector<uint8_t>>>();
// What one number in reliableAbove is charged. With 8-byte pointers that is HeapCost(32 + 4), or
// 48 bytes for a 4-byte number.
constexpr size_t kNumberCost = TreeNodeCost<uint32_t>();

// A fixed byte order keeps the digest the same on machines of different byte orders.
void PutU64(uint8_t* out, uint64_t value)
{
    for (int i = 7; i >= 0; --i)
        *out++ = static_cast<uint8_t>(value >> (8 * i));
}

// The answer to a challenge: HMAC-SHA-256 keyed with the password over nonce, client GUID and
// server GUID, so an answer is good for one nonce and one pair of peers only.
bool ChallengeDigest(const std::string& password, const uint8_t* nonce, uint64_t clientGuid, uint64_t serverGuid,
                     uint8_t* digest)
{
    // The nonce and two 8-byte GUIDs. Both sides must put the client's GUID first, whichever role
    // they play, or the digests differ.
    uint8_t message[ReliablePeer::kNonceBytes + 16];
    std::memcpy(message, nonce, ReliablePeer::kNonceBytes);
    PutU64(message + ReliablePeer::kNonceBytes, clientGuid);
    PutU64(message + ReliablePeer::kNonceBytes + 8, serverGuid);
    static const uint8_t kNoKey = 0;
    unsigned length = 0;
    // An empty password still gives a non-null key pointer; its length of zero means that the byte
    // behind kNoKey is not used as key material.
    const uint8_t* key = password.empty() ? &kNoKey : reinterpret_cast<const uint8_t*>(password.data());
    return HMAC(EVP_sha256(), key, static_cast<int>(password.size()), message, sizeof(message), digest, &length) !=
               nullptr &&
           length == ReliablePeer::kDigestBytes;
}

// kNetRPC lies in this range too, so PushMessage has to let it through by name.
bool IsKitNumber(uint8_t number)
{
    return number < kNetFirstUserMessage;
}
} // namespace

ReliablePeer::ReliablePeer(std::unique_ptr<NetTransport> transport, uint64_t guid)
    : m_Transport(std::move(transport)), m_GUID(guid)
{
}

// Deletes the packets still queued; those already returned by Receive belong to the caller until
// DeallocatePacket. No disconnection notice goes out here, so call Shutdown first if the other
// side should learn of the end.
ReliablePeer::~ReliablePeer()
{
    for (NetPacket* packet : m_Incoming)
        delete packet;
    m_Incoming.clear();
    if (m_Transport)
        m_Transport->Close();
}

// The sleep argument is ignored. The peer becomes active only once the socket is open, so a failed
// start can be tried again with another port.
bool ReliablePeer::Startup(unsigned maxConnections, int, uint16_t localPort)
{
    if (m_Active)
        return false;
    if (!m_Transport->Open(localPort))
        return false;
    m_Active = true;
    m_MaxConnections = maxConnections;
    return true;
}

// Handlers, plug-ins, the ban list and the incoming password outlive a shutdown, while
// connections, attempts, challenges and unread packets are dropped. With a wait of zero the other
// sides are not told and find out by timeout.
void ReliablePeer::Shutdown(unsigned waitMs, uint8_t, NetPriority)
{
    if (!m_Active)
        return;
    if (waitMs > 0)
    {
        const uint64_t start = GetTime();
        for (auto& connection : m_Connections)
        {
            // Marked before the notice goes out: the closing flag makes HandleConnected record the
            // acknowledgement, and makes HandleData ignore data that still arrives.
            connection->closing = true;
            connection->closingSince = start;
            connection->lastNoticeSent = start;
            const uint8_t notice = kNotice;
            SendConnected(*connection, &notice, 1);
        }
        // With a clock of its own the peer waits for the notices to be acknowledged, resending the
        // unacknowledged data and the notices meanwhile; a virtual clock moves only between calls.
        if (m_Transport->ClockRunsByItself())
        {
            while (GetTime() - start < waitMs)
            {
                // Pump may remove connections when the other side sends a notice of its own, so it
                // runs before the loop over m_Connections and not inside it.
                Pump();
                bool waiting = false;
                const uint64_t now = GetTime();
                for (auto& connection : m_Connections)
                {
                    if (connection->noticeAcknowledged)
                        continue;
                    waiting = true;
                    // Repeats after 50 ms, half the usual notice interval, since the wait may be
                    // short.
                    if (now - connection->lastNoticeSent >= kNoticeIntervalMs / 2)
                    {
                        for (auto& [number, outgoing] : connection->unacked)
                            if (outgoing.sends > 0)
                                SendRaw(connection->address, outgoing.datagram.data(), outgoing.datagram.size());
                        const uint8_t notice = kNotice;
                        SendConnected(*connection, &notice, 1);
                        connection->lastNoticeSent = now;
                    }
                }
                if (!waiting)
                    break;
                m_Transport->SleepMs(1);
            }
        }
    }
    m_Connections.clear();
    m_Attempts.clear();
    m_Challenges.clear();
    for (NetPacket* packet : m_Incoming)
        delete packet;
    m_Incoming.clear();
    m_Transport->Close();
    m_Active = false;
    m_MaxConnections = 0;
}

unsigned ReliablePeer::NumberOfConnections() const
{
    unsigned count = 0;
    for (const auto& connection : m_Connections)
        count += connection->closing ? 0 : 1;
    return count;
}

// Connections being closed do not count against the incoming limit, but they still fill a slot in
// m_Connections and so count against the total.
unsigned ReliablePeer::CountIncoming() const
{
    unsigned count = 0;
    for (const auto& connection : m_Connections)
        count += (!connection->closing && connection->incoming) ? 1 : 0;
    return count;
}

// Registers an attempt and sends its first hello; Update repeats the hello and HandleUnconnected
// ends the attempt on an accept or a refusal. A connection still being closed to the same address
// also makes this return false, because FindConnection finds it.
bool ReliablePeer::Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                           unsigned attempts, unsigned intervalMs)
{
    if (!m_Active || host == nullptr || attempts == 0)
        return false;
    uint32_t binary;
    if (!m_Transport->Resolve(host, binary))
        return false;
    const SystemAddress address(binary, port);
    if (FindConnection(address) != nullptr)
        return false;
    for (const Attempt& attempt : m_Attempts)
        if (attempt.address == address)
            return false;
    // Attempts reserve slots, so an accepted attempt finds its place free.
    if (m_Connections.size() + m_Attempts.size() >= m_MaxConnections)
        return false;
    Attempt attempt;
    attempt.address = address;
    // Cut to the same length as in SetIncomingPassword, so that an overlong password set on both
    // sides still gives equal digests.
    if (password != nullptr && passwordLength > 0)
        attempt.password.assign(password, std::min<size_t>(static_cast<size_t>(passwordLength), kMaxPassword));
    // The hello sent below is the first of the attempts. With 12 attempts at 500 ms, hellos leave
    // at 0, 500 and so on up to 5500 ms, and Update reports the failure at 6000 ms.
    attempt.attemptsLeft = attempts - 1;
    attempt.intervalMs = intervalMs;
    attempt.nextSend = GetTime() + intervalMs;
    SendHello(attempt);
    m_Attempts.push_back(attempt);
    return true;
}

void ReliablePeer::SendHello(const Attempt& attempt)
{
    NetWireWriter out;
    out.U8(kHello);
    out.U8(kProtocolVersion);
    out.U64(m_GUID);
    out.U8(m_Security ? 1 : 0);
    // The server returns this time in its challenge, which gives this side the round trip without
    // having to remember when each hello left.
    out.U64(GetTime());
    SendRaw(attempt.address, out.Data(), out.Size());
}

// Runs once for each challenge received. If the digest cannot be computed nothing is sent, and the
// attempt goes on with its next hello until it runs out.
void ReliablePeer::SendAnswer(const Attempt& attempt, uint64_t serverGuid, const uint8_t* nonce)
{
    uint8_t digest[kDigestBytes];
    if (!ChallengeDigest(attempt.password, nonce, m_GUID, serverGuid, digest))
        return;
    NetWireWriter out;
    out.U8(kAnswer);
    out.U8(kProtocolVersion);
    out.U64(m_GUID);
    out.U8(m_Security ? 1 : 0);
    out.U64(GetTime());
    out.Bytes(digest, sizeof(digest));
    SendRaw(attempt.address, out.Data(), out.Size());
}

// Without notify the connection and its unacknowledged data vanish at once and the other side is
// not told. With notify, Update finishes the close. Neither way raises an event on this side.
void ReliablePeer::CloseConnection(const SystemAddress& address, bool notify, uint8_t)
{
    Connection* connection = FindConnection(address);
    if (connection == nullptr || connection->closing)
        return;
    if (!notify)
    {
        RemoveConnection(address);
        return;
    }
    // The notice follows the data still on its way; the connection stays until it is acknowledged.
    connection->closing = true;
    connection->closingSince = GetTime();
    // Zero means that no notice has gone out yet, so Update sends the first as soon as unacked is
    // empty instead of waiting for the interval.
    connection->lastNoticeSent = 0;
}

bool ReliablePeer::IsConnected(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    return connection != nullptr && !connection->closing;
}

std::vector<SystemAddress> ReliablePeer::GetConnectionList() const
{
    std::vector<SystemAddress> list;
    for (const auto& connection : m_Connections)
        if (!connection->closing)
            list.push_back(connection->address);
    return list;
}

void ReliablePeer::SetIncomingPassword(const char* password, int length)
{
    if (password == nullptr || length <= 0)
        m_IncomingPassword.clear();
    else
        m_IncomingPassword.assign(password, std::min<size_t>(static_cast<size_t>(length), kMaxPassword));
}

// Text that is no IPv4 address is ignored. HandleHello consults the list for new handshakes, so
// banning an address does not end a connection that is already open.
void ReliablePeer::AddToBanList(const char* ip)
{
    uint32_t binary;
    if (IPv4FromString(ip, binary))
        m_Banned.insert(binary);
}

void ReliablePeer::RemoveFromBanList(const char* ip)
{
    uint32_t binary;
    if (IPv4FromString(ip, binary))
        m_Banned.erase(binary);
}

bool ReliablePeer::IsBanned(const char* ip) const
{
    uint32_t binary;
    return IPv4FromString(ip, binary) && m_Banned.count(binary) != 0;
}

// Sent once and not recorded: a lost ping or pong simply produces no event, and the caller has to
// apply its own time limit.
bool ReliablePeer::Ping(const char* host, uint16_t port)
{
    uint32_t binary;
    if (!m_Active || host == nullptr || !m_Transport->Resolve(host, binary))
        return false;
    NetWireWriter out;
    out.U8(kUnconnectedPingDatagram);
    out.U64(GetTime());
    SendRaw(SystemAddress(binary, port), out.Data(), out.Size());
    return true;
}

int ReliablePeer::GetLastPing(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    if (connection == nullptr || connection->closing)
        return -1;
    return connection->lastPing;
}

// True means that the message was accepted, not that it arrived. The priority is ignored:
// datagrams go out in the order of the calls as far as the send window allows.
bool ReliablePeer::Send(const uint8_t* data, uint32_t length, NetPriority, NetReliability reliability,
                        uint8_t channel, const SystemAddress& to)
{
    if (!m_Active || data == nullptr || length == 0 || channel >= kChannelCount)
        return false;
    Connection* connection = FindConnection(to);
    if (connection == nullptr || connection->closing)
        return false;
    return QueueMessage(*connection, data, length, reliability, channel);
}

unsigned ReliablePeer::GetUnacknowledgedCount(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    return connection ? static_cast<unsigned>(connection->unacked.size()) : 0u;
}

// Turns one message into numbered datagrams. Unreliable ones are sent and forgotten; reliable ones
// are stored in unacked first and sent at once if the window has room. HandleData on the other
// side reads the same layout, so the two have to change together.
bool ReliablePeer::QueueMessage(Connection& connection, const uint8_t* data, size_t length,
                                NetReliability reliability, uint8_t channel)
{
    // Checked before any index is taken. An order index used up by a message that is not sent
    // would leave a gap, and the receiver's ordered channel would wait for it.
    if (length > kMaxMessageBytes)
        return false;
    const uint8_t kind = static_cast<uint8_t>(reliability & 3);
    uint32_t orderIndex = 0;
    // Ordered and sequenced messages count separately for each channel, so one kind leaves no gaps
    // in the other. The two remaining kinds send zero, which Deliver does not look at.
    if (reliability == kNetReliableOrdered)
        orderIndex = connection.orderWrite[channel]++;
    else if (reliability == kNetUnreliableSequenced)
        orderIndex = connection.sequenceWrite[channel]++;
    const bool fragmented = length > kMaxSinglePayload;
    // Rounds up: two full fragments and one more byte give three fragments, the last holding one
    // byte. A message just over the single-datagram limit gives two, so HandleData can refuse a
    // split count below two.
    const uint32_t count = fragmented ? static_cast<uint32_t>((length + kFragmentPayload - 1) / kFragmentPayload) : 1;
    const uint32_t splitId = fragmented ? connection.nextSplit++ : 0;
    const uint64_t now = GetTime();
    for (uint32_t index = 0; index < count; ++index)
    {
        // Fragments always travel reliably: a message is whole or not delivered at all.
        const bool reliableDatagram = fragmented || reliability == kNetReliable || reliability == kNetReliableOrdered;
        // Reliable and unreliable datagrams are numbered apart. A lost unreliable one would
        // otherwise leave a hole in the reliable numbers that no resend fills, and the receiver's
        // base could not move past it.
        const uint32_t number = reliableDatagram ? connection.nextReliable++ : connection.nextUnreliable++;
        const size_t offset = fragmented ? static_cast<size_t>(index) * kFragmentPayload : 0;
        const size_t size = fragmented ? std::min(kFragmentPayload, length - offset) : length;
        NetWireWriter out;
        out.U8(kData);
        out.U8(static_cast<uint8_t>(kind | (fragmented ? kFlagFragment : 0) |
                                    (reliableDatagram ? kFlagReliableDatagram : 0)));
        out.U8(channel);
        out.U32(number);
        out.U32(orderIndex);
        if (fragmented)
        {
            out.U32(splitId);
            out.U32(index);
            out.U32(count);
        }
        out.Bytes(data + offset, size);
        if (!reliableDatagram)
        {
            SendRaw(connection.address, out.Data(), out.Size());
            connection.lastSend = now;
            continue;
        }
        // The finished bytes are kept because a resend repeats them exactly, with the same number,
        // which is how the receiver recognises a duplicate.
        Outgoing& outgoing = connection.unacked[number];
        outgoing.datagram = out.Take();
        // When the window is full the datagram stays in the map with a send count of zero. It does
        // not count in inFlight until Update sends it.
        if (connection.inFlight < kSendWindow)
        {
            SendRaw(connection.address, outgoing.datagram.data(), outgoing.datagram.size());
            outgoing.lastSent = now;
            outgoing.sends = 1;
            ++connection.inFlight;
            connection.lastSend = now;
        }
    }
    return true;
}

void ReliablePeer::RegisterRPC(const char* name, NetRPCHandler handler, void* userData)
{
    if (name == nullptr || handler == nullptr)
        return;
    // Registering a name again replaces its handler and user data.
    m_Handlers[name] = Handler{handler, userData};
}

void ReliablePeer::UnregisterRPC(const char* name)
{
    if (name != nullptr)
        m_Handlers.erase(name);
}

// Builds the payload as an optional relay part, an optional time stamp, the RPC number, the name
// with its length, the bit count and the parameter bytes, and sends it like any other message.
// ProcessRPCPacket reads it from the time stamp on.
bool ReliablePeer::RPC(const char* name, const uint8_t* bits, uint32_t bitCount, NetPriority priority,
                       NetReliability reliability, uint8_t channel, const SystemAddress& to, const uint64_t* timestamp,
                       uint8_t relayNumber, const SystemAddress& relayAddress)
{
    if (name == nullptr)
        return false;
    const size_t nameLength = std::strlen(name);
    // The name's length travels in one byte, hence the limit of 255.
    if (nameLength == 0 || nameLength > 255 || (bitCount > 0 && bits == nullptr))
        return false;
    NetWireWriter out;
    if (relayNumber != 0)
    {
        out.U8(relayNumber);
        if (relayNumber == 134)
            NetWireWriteAddress(out, relayAddress);
    }
    // With no relay number in front, the mark is the message's first byte and the receiver's
    // PushMessage moves the time into its own clock. Behind a relay number it is not seen there,
    // and the time stays in the caller's clock.
    if (timestamp != nullptr)
    {
        out.U8(kNetTimestamp);
        out.U64(*timestamp);
    }
    out.U8(kNetRPC);
    out.U8(static_cast<uint8_t>(nameLength));
    out.Bytes(name, nameLength);
    out.U32(bitCount);
    // Whole bytes are sent, rounded up: 13 bits take (13 + 7) / 8 = 2 bytes. The receiver learns
    // the exact number of bits from the count.
    out.Bytes(bits, (bitCount + 7) / 8);
    return Send(out.Data(), static_cast<uint32_t>(out.Size()), priority, reliability, channel, to);
}

// Checks the packet from front to back and then runs the handler inside this call. Receive does
// not call it; the owner passes in the RPC packets it gets.
std::string ReliablePeer::ProcessRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender)
{
    NetWireReader in(data, length);
    uint8_t number = 0;
    uint64_t time = 0;
    bool hasTime = false;
    if (!in.U8(number))
        return "RPC packet is empty";
    if (number == kNetTimestamp)
    {
        if (!in.U64(time) || !in.U8(number))
            return "RPC packet is too short for its time stamp";
        hasTime = true;
    }
    if (number != kNetRPC)
        return "Packet is not an RPC";
    uint8_t nameLength = 0;
    if (!in.U8(nameLength) || nameLength == 0 || in.Remaining() < nameLength)
        return "RPC packet has no function name";
    std::string name(reinterpret_cast<const char*>(in.Here()), nameLength);
    in.Skip(nameLength);
    uint32_t bitCount = 0;
    // The parameters must fill the rest of the packet exactly. The count is widened before 7 is
    // added; in 32 bits 0xFFFFFFFF would wrap to 6 and pass for zero bytes. The name comes from
    // the remote side, so it goes through PrintableExcerpt before it enters the message.
    if (!in.U32(bitCount) || (static_cast<uint64_t>(bitCount) + 7) / 8 != in.Remaining())
        return "RPC packet for '" + PrintableExcerpt(name) + "' has a wrong parameter length";
    auto found = m_Handlers.find(name);
    if (found == m_Handlers.end())
        return "RPC function '" + PrintableExcerpt(name) + "' is not registered";
    NetRPCParameters parameters;
    // This points into the caller's packet, and functionName below into the handler table. A
    // handler must copy what it wants to keep after it returns.
    parameters.input = bitCount ? in.Here() : nullptr;
    parameters.numberOfBitsOfData = bitCount;
    parameters.sender = sender;
    parameters.remoteTimestamp = time;
    parameters.hasTimestamp = hasTime;
    parameters.functionName = found->first.c_str();
    parameters.peer = this;
    parameters.userData = found->second.userData;
    found->second.function(parameters);
    return std::string();
}

// Returns at most one packet, so the owner calls it until it gives null. Ownership passes to the
// caller, who hands the packet back through DeallocatePacket.
NetPacket* ReliablePeer::Receive()
{
    if (!m_Active)
        return nullptr;
    // Acknowledgements are read before the timers run, so Update does not resend data whose
    // acknowledgement is already waiting in the socket.
    Pump();
    Update();
    for (NetPlugin* plugin : m_Plugins)
        plugin->Update(*this);
    while (!m_Incoming.empty())
    {
        NetPacket* packet = m_Incoming.front();
        m_Incoming.pop_front();
        bool consumed = false;
        // Plug-ins are asked in the order they were attached, and the first to consume a packet
        // keeps it from those after it.
        for (NetPlugin* plugin : m_Plugins)
            if (plugin->OnReceive(*this, *packet))
            {
                consumed = true;
                break;
            }
        if (!consumed)
            return packet;
        delete packet;
    }
    return nullptr;
}

void ReliablePeer::DeallocatePacket(NetPacket* packet)
{
    delete packet;
}

SystemAddress ReliablePeer::GetInternalID() const
{
    return m_Transport->GetBoundAddress();
}

// Without a connection to the target, the view of the first connection stands in for it. An
// outgoing connection knows this address from the accept; an incoming one has only the bound
// address, set in HandleHello.
SystemAddress ReliablePeer::GetExternalID(const SystemAddress& target) const
{
    const Connection* connection = FindConnection(target);
    if (connection == nullptr && !m_Connections.empty())
        connection = m_Connections.front().get();
    if (connection != nullptr && !connection->seenAs.IsUnassigned())
        return connection->seenAs;
    return GetInternalID();
}

NetGUID ReliablePeer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    return connection ? NetGUID(connection->guid) : NetGUID::Unassigned();
}

// The peer keeps the bare pointer and does not delete it, so a plug-in must outlive its
// attachment. Attaching the same one twice has no effect.
void ReliablePeer::AttachPlugin(NetPlugin* plugin)
{
    if (plugin == nullptr || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(*this);
}

void ReliablePeer::DetachPlugin(NetPlugin* plugin)
{
    auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    // Taken off the list before the callback, so the plug-in is no longer attached when OnDetach
    // runs.
    m_Plugins.erase(found);
    plugin->OnDetach(*this);
}

// Finds connections being closed as well; callers that need a live one must test the closing flag.
// The pointer holds until the connection is removed, since the list stores owning pointers and its
// growth does not move the connections themselves.
ReliablePeer::Connection* ReliablePeer::FindConnection(const SystemAddress& address)
{
    for (auto& connection : m_Connections)
        if (connection->address == address)
            return connection.get();
    return nullptr;
}

const ReliablePeer::Connection* ReliablePeer::FindConnection(const SystemAddress& address) const
{
    for (const auto& connection : m_Connections)
        if (connection->address == address)
            return connection.get();
    return nullptr;
}

// Destroys the connection with its unacknowledged data and everything it holds, so pointers and
// references to it are dead afterwards. It raises no event; callers that need one copy the address
// and GUID first.
void ReliablePeer::RemoveConnection(const SystemAddress& address)
{
    m_Connections.erase(std::remove_if(m_Connections.begin(), m_Connections.end(),
                                       [&](const std::unique_ptr<Connection>& c) { return c->address == address; }),
                        m_Connections.end());
}

// Queues a packet made by this peer itself: the event number, then the extra bytes. It does not
// pass through PushMessage, whose filter would drop these low numbers.
void ReliablePeer::PushEvent(uint8_t id, const SystemAddress& from, uint64_t guid, const uint8_t* extra,
                             size_t extraLength)
{
    NetPacket* packet = new NetPacket;
    packet->systemAddress = from;
    packet->guid = NetGUID(guid);
    packet->storage.reserve(1 + extraLength);
    packet->storage.push_back(id);
    if (extraLength)
        packet->storage.insert(packet->storage.end(), extra, extra + extraLength);
    // Set after the last insertion, because data points into storage and would dangle if the
    // vector grew later.
    packet->data = packet->storage.data();
    packet->length = static_cast<uint32_t>(packet->storage.size());
    packet->bitSize = packet->length * 8;
    m_Incoming.push_back(packet);
}

void ReliablePeer::PushMessage(Connection& connection, std::vector<uint8_t> message)
{
    // A remote peer speaks only in user numbers and RPCs: a kit number from it would pose as one of
    // this peer's own events. A time stamp is moved into this peer's clock.
    size_t numberAt = 0;
    if (!message.empty() && message[0] == kNetTimestamp)
    {
        // A stamped message needs the mark, eight bytes of time and at least its own number, so
        // ten bytes is the minimum.
        if (message.size() <= 9)
        {
            ++m_Statistics.malformedDropped;
            return;
        }
        NetWireReader in(message.data() + 1, 8);
        uint64_t remote = 0;
        in.U64(remote);
        // The delta is local time minus remote time. With a delta of -200, a remote 5000 becomes
        // 4800; the unsigned sum wraps to the right result for negative deltas as well.
        const uint64_t local = remote + static_cast<uint64_t>(connection.clockDelta);
        for (int i = 0; i < 8; ++i)
            message[1 + i] = static_cast<uint8_t>(local >> (56 - 8 * i));
        numberAt = 9;
    }
    // The number behind a time stamp is held to the same rule, so a second mark in that place is
    // dropped too.
    if (message.empty() || (IsKitNumber(message[numberAt]) && message[numberAt] != kNetRPC))
    {
        ++m_Statistics.malformedDropped;
        return;
    }
    NetPacket* packet = new NetPacket;
    packet->systemAddress = connection.address;
    packet->guid = NetGUID(connection.guid);
    packet->storage = std::move(message);
    packet->data = packet->storage.data();
    packet->length = static_cast<uint32_t>(packet->storage.size());
    packet->bitSize = packet->length * 8;
    m_Incoming.push_back(packet);
}

void ReliablePeer::SendRaw(const SystemAddress& to, const uint8_t* data, size_t length)
{
    // Counts the attempt; the transport's result is not used. A reliable datagram that fails to
    // leave is covered by the resend timer, like one lost on the way.
    ++m_Statistics.datagramsSent;
    m_Transport->SendTo(to, data, length);
}

// Recording the time of sending lets Update skip the keep-alive ping on a connection that has just
// spoken.
void ReliablePeer::SendConnected(Connection& connection, const uint8_t* data, size_t length)
{
    SendRaw(connection.address, data, length);
    connection.lastSend = GetTime();
}

void ReliablePeer::Pump()
{
    SystemAddress from;
    // One buffer serves every datagram, so its contents last only until the next read. The
    // handlers copy the bytes they keep.
    std::vector<uint8_t>& datagram = m_Scratch;
    // Bounded so a flood cannot keep one call busy for ever.
    for (int i = 0; i < 4096 && m_Transport->IsOpen() && m_Transport->ReceiveFrom(from, datagram); ++i)
    {
        ++m_Statistics.datagramsReceived;
        HandleDatagram(from, datagram.data(), datagram.size());
    }
    // Done after the whole batch, so that a burst of datagrams shares its acknowledgements. They
    // leave 5 ms after the first one was queued, or sooner if they fill a datagram; either test
    // runs only when Pump does.
    const uint64_t now = GetTime();
    for (auto& connection : m_Connections)
        if (!connection->pendingAcks.empty() &&
            (now - connection->firstPendingAck >= kAckDelayMs || connection->pendingAcks.size() >= kMaxAcksPerDatagram))
            FlushAcks(*connection);
}

void ReliablePeer::FlushAcks(Connection& connection)
{
    size_t at = 0;
    while (at < connection.pendingAcks.size())
    {
        // Splits a long list: one number more than two full datagrams gives three. A lost
        // acknowledgement is not repeated by a timer; the other side resends its data, and
        // HandleData then acknowledges the duplicate.
        const size_t count = std::min(kMaxAcksPerDatagram, connection.pendingAcks.size() - at);
        NetWireWriter out;
        out.U8(kAck);
        out.U16(static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i)
            out.U32(connection.pendingAcks[at + i]);
        SendConnected(connection, out.Data(), out.Size());
        at += count;
    }
    connection.pendingAcks.clear();
}

// Runs the timers: hellos for attempts, then timeouts, resends, closing and pings for each
// connection. Connections to be removed are gathered first and erased after the loop, since
// erasing inside it would break the iteration.
void ReliablePeer::Update()
{
    const uint64_t now = GetTime();
    for (size_t i = 0; i < m_Attempts.size();)
    {
        Attempt& attempt = m_Attempts[i];
        if (now < attempt.nextSend)
        {
            ++i;
            continue;
        }
        if (attempt.attemptsLeft == 0)
        {
            // Copied because the erase destroys the attempt. The index stays where it is, as the
            // next attempt moves into this place.
            const SystemAddress address = attempt.address;
            m_Attempts.erase(m_Attempts.begin() + static_cast<std::ptrdiff_t>(i));
            PushEvent(kNetConnectionAttemptFailed, address, NetGUID::Unassigned().g);
            continue;
        }
        --attempt.attemptsLeft;
        attempt.nextSend = now + attempt.intervalMs;
        SendHello(attempt);
        ++i;
    }

    // Both lists end in removal, but only the lost connections raise an event: a connection in
    // closed was already being closed on this side.
    std::vector<SystemAddress> lost;
    std::vector<SystemAddress> closed;
    for (auto& connectionPointer : m_Connections)
    {
        Connection& connection = *connectionPointer;
        if (now - connection.lastReceive > m_TimeoutMs)
        {
            (connection.closing ? closed : lost).push_back(connection.address);
            continue;
        }
        // Twice the round trip plus 20 ms, held between 50 and 2000, or 300 before the first
        // measurement. A ping of 10 gives 40 and is raised to 50, 100 gives 220, and 1500 gives
        // 3020 and is cut to 2000.
        const unsigned rto = connection.lastPing < 0
                                 ? 300u
                                 : std::clamp(static_cast<unsigned>(connection.lastPing) * 2u + 20u, 50u, 2000u);
        // The clock counts milliseconds: one look at the resend queue per millisecond is enough.
        if (!connection.unacked.empty() && now != connection.lastResendScan)
        {
            connection.lastResendScan = now;
            for (auto& [number, outgoing] : connection.unacked)
            {
                // A datagram that has not been sent yet takes a window place if one is free. When
                // none is, the scan goes on, because datagrams already sent may follow and be due
                // for a resend. A first sending does not count as a resend in the statistics.
                if (outgoing.sends == 0)
                {
                    if (connection.inFlight >= kSendWindow)
                        continue;
                    ++connection.inFlight;
                }
                else if (now - outgoing.lastSent < rto)
                    continue;
                else
                    ++m_Statistics.resends;
                SendRaw(connection.address, outgoing.datagram.data(), outgoing.datagram.size());
                outgoing.lastSent = now;
                ++outgoing.sends;
                connection.lastSend = now;
            }
        }
        if (connection.closing)
        {
            // Ends on the acknowledgement or after one second, even if data is still
            // unacknowledged then.
            if (connection.noticeAcknowledged || now - connection.closingSince >= kCloseWaitMs)
            {
                closed.push_back(connection.address);
                continue;
            }
            // Holds the notice back until all data is acknowledged, because the other side removes
            // the connection when the notice arrives and would lose what comes after it.
            if (connection.unacked.empty() &&
                (connection.lastNoticeSent == 0 || now - connection.lastNoticeSent >= kNoticeIntervalMs))
            {
                const uint8_t notice = kNotice;
                SendConnected(connection, &notice, 1);
                // Zero is kept for "no notice sent", so a notice sent at clock zero is stored as
                // one.
                connection.lastNoticeSent = now == 0 ? 1 : now;
            }
            continue;
        }
        // At most one ping a second. With occasional pings off, one goes out only after a second
        // without sending, which is enough to keep the other side from timing out but leaves
        // lastPing old on a busy connection.
        const bool pingDue = now - connection.lastPingSent >= kPingIntervalMs &&
                             (m_OccasionalPing || now - connection.lastSend >= kPingIntervalMs);
        if (pingDue)
        {
            NetWireWriter out;
            out.U8(kConnectedPing);
            out.U64(now);
            SendConnected(connection, out.Data(), out.Size());
            connection.lastPingSent = now;
        }
    }
    for (const SystemAddress& address : closed)
        RemoveConnection(address);
    for (const SystemAddress& address : lost)
    {
        const Connection* connection = FindConnection(address);
        // Read before the removal, which destroys the connection that holds it.
        const uint64_t guid = connection ? connection->guid : NetGUID::Unassigned().g;
        RemoveConnection(address);
        PushEvent(kNetConnectionLost, address, guid);
    }
}

// Routes by sender and kind. Handshake kinds and unconnected pings go to HandleUnconnected even
// from a connected address, so a repeated hello still gets its answer. Connected kinds from an
// unknown address land there too, where just the notice is answered and the rest count as
// malformed.
void ReliablePeer::HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t length)
{
    if (length == 0 || length > 65536)
    {
        ++m_Statistics.malformedDropped;
        return;
    }
    if (Connection* connection = FindConnection(from))
    {
        if (data[0] >= kData)
        {
            HandleConnected(*connection, data, length);
            // Looked up again: a notice removes the connection.
            connection = FindConnection(from);
            // Hold merely sets this flag, deep inside HandleData or Deliver. The removal waits
            // until here, when no reference to the connection is in use any more.
            if (connection != nullptr && connection->overBound)
                DropOverBound(*connection);
            return;
        }
    }
    HandleUnconnected(from, data, length);
}

// In the switch, a break means a malformed datagram, which is counted below; a return means it was
// handled, or was well formed but matches nothing here.
void ReliablePeer::HandleUnconnected(const SystemAddress& from, const uint8_t* data, size_t length)
{
    NetWireReader in(data, length);
    uint8_t kind = 0;
    in.U8(kind);
    const uint64_t now = GetTime();
    switch (kind)
    {
        case kHello:
        case kAnswer:
            HandleHello(from, data, length);
            return;
        case kChallenge:
        {
            uint64_t guid = 0, echo = 0, remoteTime = 0;
            if (!in.U64(guid) || !in.U64(echo) || !in.U64(remoteTime) || in.Remaining() != kNonceBytes)
                break;
            auto attempt = std::find_if(m_Attempts.begin(), m_Attempts.end(),
                                        [&](const Attempt& a) { return a.address == from; });
            if (attempt == m_Attempts.end())
                return; // not one we are connecting to
            // The hello's round trip gives the first clock estimate.
            if (echo <= now)
            {
                // Takes the other clock's reading as made halfway through the trip. Echo 1000, now
                // 1100 and remote 5000 give a round trip of 100, a midpoint of 1050 and a delta of
                // -3950, so remote 5000 maps to local 1050.
                const uint64_t rtt = now - echo;
                attempt->timed = true;
                attempt->lastPing = static_cast<int>(std::min<uint64_t>(rtt, 0x7FFFFFFF));
                attempt->clockDelta = static_cast<int64_t>(echo + rtt / 2 - remoteTime);
            }
            // The attempt stays in the list, and its hellos go on, until an accept or a refusal
            // arrives. If the answer is lost, the next hello brings the challenge again.
            SendAnswer(*attempt, guid, in.Here());
            return;
        }
        case kAccept:
        {
            uint64_t guid = 0, echo = 0, remoteTime = 0;
            uint32_t seenAddress = 0;
            uint16_t seenPort = 0;
            if (!in.U64(guid) || !in.U32(seenAddress) || !in.U16(seenPort) || !in.U64(echo) || !in.U64(remoteTime) ||
                in.Remaining() != 0)
                break;
            auto attempt = std::find_if(m_Attempts.begin(), m_Attempts.end(),
                                        [&](const Attempt& a) { return a.address == from; });
            if (attempt == m_Attempts.end())
                return; // a repeated answer, or none we asked for
            // Copied because the erase invalidates the iterator, while the estimate is still
            // needed below.
            const Attempt accepted = *attempt;
            m_Attempts.erase(attempt);
            auto connection = std::make_unique<Connection>();
            connection->address = from;
            connection->guid = guid;
            connection->incoming = false;
            connection->lastReceive = now;
            connection->lastSend = now;
            connection->lastPingSent = now;
            connection->seenAs = SystemAddress(seenAddress, seenPort);
            // The challenge normally supplies the estimate. An accept can come without one when
            // the server still holds this client's earlier connection; the echoed time then
            // serves.
            if (accepted.timed)
            {
                connection->lastPing = accepted.lastPing;
                connection->clockDelta = accepted.clockDelta;
            }
            else if (echo <= now)
            {
                const uint64_t rtt = now - echo;
                connection->lastPing = static_cast<int>(std::min<uint64_t>(rtt, 0x7FFFFFFF));
                connection->clockDelta = static_cast<int64_t>(echo + rtt / 2 - remoteTime);
            }
            else
                connection->clockDelta = static_cast<int64_t>(now - remoteTime);
            m_Connections.push_back(std::move(connection));
            PushEvent(kNetConnectionRequestAccepted, from, guid);
            return;
        }
        case kRefusal:
        {
            uint8_t reason = 0;
            uint64_t guid = 0;
            if (!in.U8(reason) || !in.U64(guid) || in.Remaining() != 0)
                break;
            // The reason becomes the event number as it stands, so only the reasons Refuse sends
            // are let through. Any other number could pose as a different event, such as an
            // accepted connection.
            if (reason != kNetAlreadyConnected && reason != kNetNoFreeIncomingConnections &&
                reason != kNetSecurityMismatch && reason != kNetConnectionBanned && reason != kNetInvalidPassword)
                break;
            auto attempt = std::find_if(m_Attempts.begin(), m_Attempts.end(),
                                        [&](const Attempt& a) { return a.address == from; });
            if (attempt == m_Attempts.end())
                return;
            m_Attempts.erase(attempt);
            PushEvent(reason, from, guid);
            return;
        }
        case kUnconnectedPingDatagram:
        {
            uint64_t time = 0;
            if (!in.U64(time) || in.Remaining() != 0)
                break;
            NetWireWriter out;
            out.U8(kUnconnectedPongDatagram);
            out.U64(time);
            out.U64(now);
            out.U64(m_GUID);
            SendRaw(from, out.Data(), out.Size());
            return;
        }
        case kUnconnectedPongDatagram:
        {
            uint64_t echo = 0, remoteTime = 0, guid = 0;
            if (!in.U64(echo) || !in.U64(remoteTime) || !in.U64(guid) || in.Remaining() != 0)
                break;
            // Passes both times on. Ping keeps no record, so the echoed time is what lets the
            // owner work out the round trip.
            NetWireWriter extra;
            extra.U64(echo);
            extra.U64(remoteTime);
            PushEvent(kNetPong, from, guid, extra.Data(), extra.Size());
            return;
        }
        case kNotice:
        {
            if (length != 1)
                break;
            // Acknowledged even without a connection, so the closing side stops repeating it.
            const uint8_t ack = kNoticeAck;
            SendRaw(from, &ack, 1);
            return;
        }
        default:
            break;
    }
    ++m_Statistics.malformedDropped;
}

// A new reason must also be added to the list in the refusal case of HandleUnconnected, or the
// client will count the datagram as malformed and keep trying.
void ReliablePeer::Refuse(const SystemAddress& to, uint8_t reason)
{
    NetWireWriter out;
    out.U8(kRefusal);
    out.U8(reason);
    out.U64(m_GUID);
    SendRaw(to, out.Data(), out.Size());
}

// Serves both handshake steps of the server side. A hello gets a challenge and creates no
// connection; an answer is checked against the stored nonce, and only a right one creates a
// connection. Refusals about bans, existing connections and security apply to both steps, so a ban
// set between them still works.
void ReliablePeer::HandleHello(const SystemAddress& from, const uint8_t* data, size_t length)
{
    const bool answer = data[0] == kAnswer;
    NetWireReader in(data + 1, length - 1);
    uint8_t version = 0, security = 0;
    uint64_t guid = 0, remoteTime = 0;
    // The exact length is checked first, so after these reads the reader of an answer stands on
    // the first byte of its digest.
    if (length != (answer ? kAnswerSize : kHelloSize) || !in.U8(version) || !in.U64(guid) || !in.U8(security) ||
        !in.U64(remoteTime) || security > 1 || version != kProtocolVersion)
    {
        ++m_Statistics.malformedDropped;
        return;
    }
    const uint64_t now = GetTime();
    Connection* existing = FindConnection(from);
    const auto sendAccept = [&](const Connection& connection) {
        NetWireWriter out;
        out.U8(kAccept);
        out.U64(m_GUID);
        out.U32(from.binaryAddress);
        out.U16(from.port);
        out.U64(remoteTime);
        out.U64(now);
        SendRaw(connection.address, out.Data(), out.Size());
    };
    // Has to come before the refusals below: a client whose accept was lost would otherwise be
    // told that it is already connected, and its attempt would end while the server keeps the
    // connection.
    if (existing != nullptr && !existing->closing && existing->guid == guid && existing->incoming)
    {
        // The client repeated its hello: our answer was lost.
        sendAccept(*existing);
        return;
    }
    if (m_Banned.count(from.binaryAddress))
        return Refuse(from, kNetConnectionBanned);
    // Reached when the address belongs to a different GUID, to a connection this peer opened
    // itself or to one being closed.
    if (existing != nullptr)
        return Refuse(from, kNetAlreadyConnected);
    if ((security != 0) != m_Security)
        return Refuse(from, kNetSecurityMismatch);
    // Runs before the search, so that an expired nonce is not found and because erasing would
    // invalidate the iterator.
    std::erase_if(m_Challenges, [&](const Challenge& c) { return now - c.created > kChallengeLifetimeMs; });
    auto challenge = std::find_if(m_Challenges.begin(), m_Challenges.end(),
                                  [&](const Challenge& c) { return c.address == from; });
    if (!answer)
    {
        // A hello repeated while our challenge is still alive gets the same nonce again: when the
        // round trip outlasts the client's hello interval, its answer to the first copy is on its
        // way, and a fresh nonce would judge that right answer a wrong password.
        if (challenge == m_Challenges.end())
        {
            Challenge fresh;
            fresh.address = from;
            fresh.created = now;
            // A one-way estimate that still includes the hello's travel time. The first connected
            // pong replaces it.
            fresh.clockDelta = static_cast<int64_t>(now - remoteTime);
            if (RAND_bytes(fresh.nonce, kNonceBytes) != 1)
                return;
            // New challenges go to the back, so the front is the oldest.
            if (m_Challenges.size() >= kMaxChallenges)
                m_Challenges.erase(m_Challenges.begin());
            m_Challenges.push_back(fresh);
            // Set anew, because the insertion may have moved the elements.
            challenge = m_Challenges.end() - 1;
        }
        NetWireWriter out;
        out.U8(kChallenge);
        out.U64(m_GUID);
        // The time of the hello just received, even when the nonce is an earlier one, so the
        // client measures the round trip of its latest hello.
        out.U64(remoteTime);
        out.U64(now);
        out.Bytes(challenge->nonce, kNonceBytes);
        SendRaw(from, out.Data(), out.Size());
        return;
    }
    if (challenge == m_Challenges.end())
    {
        ++m_Statistics.malformedDropped; // an answer to no challenge of ours (or a stale one)
        return;
    }
    uint8_t expected[kDigestBytes];
    const bool computed = ChallengeDigest(m_IncomingPassword, challenge->nonce, guid, m_GUID, expected);
    // Copied before the erase below destroys the challenge.
    const int64_t clockDelta = challenge->clockDelta;
    // Each nonce answers once, right or wrong.
    m_Challenges.erase(challenge);
    // CRYPTO_memcmp takes the same time wherever the first difference is, so the timing does not
    // tell how much of a digest was right.
    if (!computed || CRYPTO_memcmp(expected, in.Here(), kDigestBytes) != 0)
        return Refuse(from, kNetInvalidPassword);
    // Checked after the password, so a client with a wrong one is told about the password and not
    // about the slots. The total includes this peer's own attempts and connections being closed.
    if (CountIncoming() >= m_MaxIncoming || m_Connections.size() + m_Attempts.size() >= m_MaxConnections)
        return Refuse(from, kNetNoFreeIncomingConnections);
    auto connection = std::make_unique<Connection>();
    connection->address = from;
    connection->guid = guid;
    connection->incoming = true;
    connection->lastReceive = now;
    connection->lastSend = now;
    connection->lastPingSent = now;
    connection->clockDelta = clockDelta;
    // Hello and answer do not say how the client sees this peer, so the bound address stands in.
    connection->seenAs = GetInternalID();
    sendAccept(*connection);
    m_Connections.push_back(std::move(connection));
    PushEvent(kNetNewIncomingConnection, from, guid);
}

// The time of the last reception is renewed only after a datagram has passed its checks, so
// malformed ones do not keep a connection alive.
void ReliablePeer::HandleConnected(Connection& connection, const uint8_t* data, size_t length)
{
    NetWireReader in(data, length);
    uint8_t kind = 0;
    in.U8(kind);
    const uint64_t now = GetTime();
    switch (kind)
    {
        case kData:
            HandleData(connection, data, length);
            return;
        case kAck:
        {
            uint16_t count = 0;
            if (!in.U16(count) || in.Remaining() != static_cast<size_t>(count) * 4)
                break;
            connection.lastReceive = now;
            for (uint16_t i = 0; i < count; ++i)
            {
                uint32_t number = 0;
                in.U32(number);
                auto found = connection.unacked.find(number);
                // An unknown number is normal: a datagram resent before its acknowledgement
                // arrived is acknowledged twice.
                if (found == connection.unacked.end())
                    continue;
                // Only datagrams that were sent hold a window place, so only those give one back.
                // Update fills the free places with waiting datagrams.
                if (found->second.sends > 0)
                    --connection.inFlight;
                connection.unacked.erase(found);
            }
            return;
        }
        case kConnectedPing:
        {
            uint64_t time = 0;
            if (!in.U64(time) || in.Remaining() != 0)
                break;
            connection.lastReceive = now;
            NetWireWriter out;
            out.U8(kConnectedPong);
            out.U64(time);
            out.U64(now);
            SendConnected(connection, out.Data(), out.Size());
            return;
        }
        case kConnectedPong:
        {
            uint64_t echo = 0, remoteTime = 0;
            // An echo later than now would make the unsigned round trip wrap to a huge value, so
            // it counts as malformed.
            if (!in.U64(echo) || !in.U64(remoteTime) || in.Remaining() != 0 || echo > now)
                break;
            connection.lastReceive = now;
            const uint64_t rtt = now - echo;
            connection.lastPing = static_cast<int>(std::min<uint64_t>(rtt, 0x7FFFFFFF));
            connection.clockDelta = static_cast<int64_t>(echo + rtt / 2 - remoteTime);
            return;
        }
        case kNotice:
        {
            if (length != 1)
                break;
            const uint8_t ack = kNoticeAck;
            SendRaw(connection.address, &ack, 1);
            if (connection.closing)
            {
                RemoveConnection(connection.address);
                return;
            }
            // Copied first, since the removal destroys the connection that the event describes.
            const SystemAddress address = connection.address;
            const uint64_t guid = connection.guid;
            RemoveConnection(address);
            PushEvent(kNetDisconnectionNotification, address, guid);
            return;
        }
        case kNoticeAck:
            if (length != 1)
                break;
            connection.lastReceive = now;
            if (connection.closing)
                connection.noticeAcknowledged = true;
            return;
        default:
            break;
    }
    ++m_Statistics.malformedDropped;
}

// The order of the steps matters: shape checks first, then the datagram number, then reassembly,
// then delivery. Once a number is recorded, a resend of it is dropped as a duplicate, so whatever
// should be sent again has to be turned away before that.
void ReliablePeer::HandleData(Connection& connection, const uint8_t* data, size_t length)
{
    NetWireReader in(data + 1, length - 1);
    uint8_t flags = 0, channel = 0;
    uint32_t number = 0, orderIndex = 0, splitId = 0, splitIndex = 0, splitCount = 0;
    if (!in.U8(flags) || !in.U8(channel) || !in.U32(number) || !in.U32(orderIndex) || (flags & ~0x0Fu) != 0 ||
        channel >= kChannelCount)
    {
        ++m_Statistics.malformedDropped;
        return;
    }
    const uint8_t kind = flags & 3;
    const bool fragment = (flags & kFlagFragment) != 0;
    const bool reliableDatagram = (flags & kFlagReliableDatagram) != 0;
    const bool kindReliable = kind == kNetReliable || kind == kNetReliableOrdered;
    // QueueMessage sets the reliable flag on every fragment and on both reliable kinds, so any
    // other combination is malformed.
    if ((fragment || kindReliable) && !reliableDatagram)
    {
        ++m_Statistics.malformedDropped;
        return;
    }
    if (fragment && (!in.U32(splitId) || !in.U32(splitIndex) || !in.U32(splitCount)))
    {
        ++m_Statistics.malformedDropped;
        return;
    }
    if (in.Remaining() == 0)
    {
        ++m_Statistics.malformedDropped;
        return;
    }
    // Checked before the number is taken, so an impossible fragment cannot use up a number. Every
    // fragment but the last is full, as the sender cuts them: a message's fragments are as few as
    // its bytes allow, and their bookkeeping stays a small part of what they hold.
    if (fragment && (splitCount < 2 || splitCount > kMaxFragments || splitIndex >= splitCount ||
                     in.Remaining() > kFragmentPayload ||
                     (splitIndex + 1 < splitCount && in.Remaining() != kFragmentPayload)))
    {
        ++m_Statistics.fragmentsDropped;
        return;
    }
    // A fragment of one message too many is left unacknowledged: its sender sends it again later.
    if (fragment && connection.reassembly.size() >= kMaxReassemblies && connection.reassembly.count(splitId) == 0)
    {
        ++m_Statistics.fragmentsDropped;
        return;
    }
    // While closing, data is neither taken nor acknowledged, and it does not renew the timeout.
    if (connection.closing)
        return;
    connection.lastReceive = GetTime();

    if (reliableDatagram)
    {
        // The unsigned difference survives the wrap of the numbers: base 0xFFFFFFFE and number 1
        // are 3 apart. Differences below 2^20 are new or waiting numbers, those from there up to
        // 2^31 are refused as too far ahead, and the rest are negative when signed and so lie
        // behind the base.
        const uint32_t ahead = number - connection.reliableBase;
        if (ahead >= kReliableWindow && static_cast<int32_t>(ahead) >= 0)
        {
            ++m_Statistics.malformedDropped;
            return;
        }
        if (connection.pendingAcks.empty())
            connection.firstPendingAck = GetTime();
        // Queued before the test for duplicates, because a duplicate often means that the first
        // acknowledgement was lost, and the sender would go on resending.
        connection.pendingAcks.push_back(number);
        if (static_cast<int32_t>(ahead) < 0 || connection.reliableAbove.count(number))
            return; // a duplicate: acknowledged again, not delivered again
        if (!Hold(connection, kNumberCost))
            return;
        connection.reliableAbove.insert(number);
        // The base is the lowest number not yet received, and numbers above it are kept singly.
        // With base 5 and 6 and 7 waiting, the arrival of 5 moves the base to 8 and gives back the
        // cost of three numbers.
        while (!connection.reliableAbove.empty() && *connection.reliableAbove.begin() == connection.reliableBase)
        {
            connection.reliableAbove.erase(connection.reliableAbove.begin());
            ++connection.reliableBase;
            connection.heldCost -= kNumberCost;
        }
    }
    else
    {
        // Unreliable datagrams: a window of the last 64 numbers drops duplicates.
        if (connection.anyUnreliable)
        {
            // Bit k of the mask says that the highest number minus k has arrived. With 10 as the
            // highest and mask 1, the arrival of 13 gives binary 1001; a second 10 is 3 behind,
            // finds its bit set and is dropped, while 12 is new and gives 1011.
            const int32_t diff = static_cast<int32_t>(number - connection.unreliableHighest);
            if (diff > 0)
            {
                // A shift by 64 or more is undefined for a 64-bit value, so a jump that far clears
                // the mask instead.
                connection.unreliableMask = diff >= 64 ? 0 : connection.unreliableMask << diff;
                connection.unreliableMask |= 1;
                connection.unreliableHighest = number;
            }
            else
            {
                // Negated unsigned, so a number half the sequence space back stays far behind.
                const uint32_t behind = 0u - static_cast<uint32_t>(diff);
                if (behind >= 64 || (connection.unreliableMask >> behind) & 1u)
                    return;
                connection.unreliableMask |= uint64_t(1) << behind;
            }
        }
        else
        {
            connection.anyUnreliable = true;
            connection.unreliableHighest = number;
            connection.unreliableMask = 1;
        }
    }

    if (!fragment)
    {
        Deliver(connection, kind, channel, orderIndex, std::vector<uint8_t>(in.Here(), in.Here() + in.Remaining()));
        return;
    }
    auto found = connection.reassembly.find(splitId);
    if (found == connection.reassembly.end())
    {
        constexpr size_t kReassemblyCost = TreeNodeCost<std::pair<const uint32_t, Reassembly>>();
        // The cost is taken before the memory is, so a sender cannot make this side allocate past
        // the bound by opening many messages.
        if (!Hold(connection, kReassemblyCost))
            return;
        Reassembly fresh;
        fresh.kind = kind;
        fresh.channel = channel;
        fresh.orderIndex = orderIndex;
        fresh.count = splitCount;
        fresh.cost = kReassemblyCost;
        found = connection.reassembly.emplace(splitId, std::move(fresh)).first;
    }
    Reassembly& reassembly = found->second;
    // Every fragment must agree with the first one to arrive on count, kind, channel and order
    // index, and no index may come twice.
    if (reassembly.count != splitCount || reassembly.kind != kind || reassembly.channel != channel ||
        reassembly.orderIndex != orderIndex || reassembly.pieces.count(splitIndex) ||
        reassembly.bytes + in.Remaining() > kMaxMessageBytes)
    {
        ++m_Statistics.fragmentsDropped;
        return;
    }
    const size_t pieceCost = kBufferNodeCost + HeapCost(in.Remaining());
    if (!Hold(connection, pieceCost))
        return;
    reassembly.bytes += in.Remaining();
    reassembly.cost += pieceCost;
    reassembly.pieces.emplace(splitIndex, std::vector<uint8_t>(in.Here(), in.Here() + in.Remaining()));
    // Indices are below the count and no piece is stored twice, so as many pieces as the count
    // means that none is missing.
    if (reassembly.pieces.size() < reassembly.count)
        return;
    std::vector<uint8_t> message;
    message.reserve(reassembly.bytes);
    for (auto& [index, piece] : reassembly.pieces)
        message.insert(message.end(), piece.begin(), piece.end());
    // Gives back in one sum what the entry and all its pieces were charged, before the erase
    // destroys the record of it. The fields below are copied for the same reason.
    connection.heldCost -= reassembly.cost;
    const uint8_t wholeKind = reassembly.kind;
    const uint8_t wholeChannel = reassembly.channel;
    const uint32_t wholeOrder = reassembly.orderIndex;
    connection.reassembly.erase(found);
    Deliver(connection, wholeKind, wholeChannel, wholeOrder, std::move(message));
}

void ReliablePeer::Deliver(Connection& connection, uint8_t kind, uint8_t channel, uint32_t orderIndex,
                           std::vector<uint8_t> message)
{
    switch (kind)
    {
        case kNetUnreliable:
        case kNetReliable:
            PushMessage(connection, std::move(message));
            return;
        case kNetUnreliableSequenced:
        {
            // Sequenced messages may be skipped but do not go back: after 5, a late 4 is dropped,
            // 7 is delivered, and then 6 is dropped. The signed difference keeps this right across
            // the wrap, and sequenceAny lets the first message in whatever its index.
            if (connection.sequenceAny[channel] &&
                static_cast<int32_t>(orderIndex - connection.sequenceRead[channel]) <= 0)
                return; // older than one already delivered
            connection.sequenceAny[channel] = true;
            connection.sequenceRead[channel] = orderIndex;
            PushMessage(connection, std::move(message));
            return;
        }
        case kNetReliableOrdered:
        {
            const uint32_t ahead = orderIndex - connection.orderRead[channel];
            // Resent datagrams were already filtered by number in HandleData, so an index behind
            // the expected one is not an ordinary duplicate and counts as malformed.
            if (static_cast<int32_t>(ahead) < 0 || ahead >= kOrderWindow)
            {
                ++m_Statistics.malformedDropped;
                return;
            }
            if (ahead > 0)
            {
                // A second message for one place is a lie of the sender's.
                if (connection.held[channel].count(orderIndex) != 0)
                {
                    ++m_Statistics.malformedDropped;
                    return;
                }
                // Charged by capacity, not size, as that is what the buffer takes. Moving the
                // vector keeps its capacity, so the loop below gives back the same amount.
                if (!Hold(connection, kBufferNodeCost + HeapCost(message.capacity())))
                    return;
                connection.held[channel].emplace(orderIndex, std::move(message));
                return;
            }
            PushMessage(connection, std::move(message));
            ++connection.orderRead[channel];
            auto& held = connection.held[channel];
            // Releases the waiting messages that now follow without a gap. With 3 expected and 4,
            // 5 and 7 held, the arrival of 3 delivers 3, 4 and 5; 7 stays until 6 comes.
            for (auto next = held.find(connection.orderRead[channel]); next != held.end();
                 next = held.find(connection.orderRead[channel]))
            {
                connection.heldCost -= kBufferNodeCost + HeapCost(next->second.capacity());
                PushMessage(connection, std::move(next->second));
                held.erase(next);
                ++connection.orderRead[channel];
            }
            return;
        }
        // HandleData masks the kind to two bits, so the cases above cover what it passes.
        default:
            return;
    }
}

// Keeps heldCost within kMaxHeldCost for numbers, fragments and waiting ordered messages together.
// Each cost accepted here must later be subtracted in the same amount, or the connection drifts
// towards the bound. After a refusal the caller returns, and HandleDatagram drops the connection.
bool ReliablePeer::Hold(Connection& connection, size_t cost)
{
    if (connection.heldCost + cost > kMaxHeldCost)
    {
        connection.overBound = true;
        return false;
    }
    connection.heldCost += cost;
    return true;
}

// Sends one notice and does not wait for an acknowledgement, unlike CloseConnection. The owner
// sees the same event as when the other side disconnects.
void ReliablePeer::DropOverBound(Connection& connection)
{
    const SystemAddress address = connection.address;
    const uint64_t guid = connection.guid;
    const uint8_t notice = kNotice;
    SendRaw(address, &notice, 1);
    RemoveConnection(address);
    PushEvent(kNetDisconnectionNotification, address, guid);
}

// Zero also stands for an address without a connection.
size_t ReliablePeer::GetHeldCost(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    return connection ? connection->heldCost : 0;
}
