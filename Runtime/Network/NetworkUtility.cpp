/*
 * Provides the low-level helpers of networking: listing and classifying local IPv4 addresses,
 * resolving service hosts, pinging, and sending script messages. Functions that touch the system
 * come in pairs, where the short overload forwards the host's NetSystem to the one that does the
 * work. Settings and the message sink live in function-local statics without a lock, whereas a
 * ping's result sits in a PingTime that guards its fields with a mutex and is freed by reference
 * count.
 */
#include "Runtime/Network/NetworkUtility.h"

#include "Platform/NetKit/NetPeer.h"
#include "Platform/NetSys/NetSystem.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
// A documentation address: the probe only needs a route towards the outside, never an answer.
std::string& OutsideAddressSetting()
{
    static std::string address = "198.51.100.1";
    return address;
}

constexpr const char* kDefaultServiceHost = "127.0.0.1";

std::string& ServiceHostSetting(NetworkService service)
{
    // Indexed by the enum's value. A fifth service needs its own initialiser, since missing ones
    // would start as empty strings.
    static std::string hosts[kNetworkServiceCount] = {kDefaultServiceHost, kDefaultServiceHost,
                                                      kDefaultServiceHost, kDefaultServiceHost};
    return hosts[static_cast<int>(service)];
}
} // namespace

int GetIPs(char addresses[kMaxIPs][kIPSlotSize])
{
    return GetIPs(addresses, GetHostNetSystem());
}

// Returns the number of filled slots; the slots from that count on are zeroed. A failed interface
// query gives 0.
int GetIPs(char addresses[kMaxIPs][kIPSlotSize], NetSystem& system)
{
    std::memset(addresses, 0, kMaxIPs * kIPSlotSize);
    std::vector<NetSystem::Interface> interfaces;
    if (!system.GetInterfaces(interfaces))
    {
        PrintSystemError("Error getting interface addresses", system.LastError());
        return 0;
    }
    int count = 0;
    for (const NetSystem::Interface& entry : interfaces)
    {
        if (count >= kMaxIPs)
            break;
        if (!entry.hasAddress || !entry.up || !entry.ipv4)
            continue;
        char* slot = addresses[count];
        if (!system.AddressToText(entry.address, slot, kIPSlotSize))
        {
            // count has not moved, so the next interface reuses the wiped slot and the list has no
            // gaps.
            std::memset(slot, 0, kIPSlotSize);
            ConsolePrintf("%s: inet_ntop failed!\n", entry.name.c_str());
            continue;
        }
        slot[kIPSlotSize - 1] = '\0';
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            std::memset(slot, 0, kIPSlotSize);
            continue;
        }
        ++count;
    }
    return count;
}

bool IsPublicAddress(uint32_t binaryAddress)
{
    const uint32_t h = ntohl(binaryAddress);
    const auto inside = [h](uint32_t first, uint32_t last) { return h >= first && h <= last; };
    if (inside(0x0A000001u, 0x0AFFFFFEu) || inside(0xA9FE0001u, 0xA9FEFFFEu) || inside(0xAC100001u, 0xAC1FFFFEu) ||
        inside(0xC0A80001u, 0xC0A8FFFEu) || h == 0x7F000001u)
        return false;
    return true;
}

bool CheckForPublicAddress()
{
    return CheckForPublicAddress(GetHostNetSystem());
}

bool CheckForPublicAddress(NetSystem& system)
{
    char addresses[kMaxIPs][kIPSlotSize];
    const int count = GetIPs(addresses, system);
    bool result = false;
    for (int i = 0; i < count; ++i)
    {
        uint32_t binary = 0;
        result = IPv4FromString(addresses[i], binary) && IsPublicAddress(binary);
    }
    return result;
}

void SetOutsideAddress(const char* dotted)
{
    OutsideAddressSetting() = dotted ? dotted : "";
}

std::string GetOutsideAddress()
{
    return OutsideAddressSetting();
}

void SetDefaultServiceHost(NetworkService service, const char* host)
{
    ServiceHostSetting(service) = host ? host : kDefaultServiceHost;
}

std::string GetDefaultServiceHost(NetworkService service)
{
    return ServiceHostSetting(service);
}

std::string GetLocalIP()
{
    return GetLocalIP(GetHostNetSystem());
}

// Connecting a UDP socket sends no packet but makes the system choose a route, after which the
// socket's own name is the local address for it. If a step after opening fails, the first listed
// interface address serves instead.
std::string GetLocalIP(NetSystem& system)
{
    const int probe = system.OpenUdpSocket();
    if (probe < 0)
    {
        PrintSystemError("GetLocalIP: Error setting socket", system.LastError());
        return "0.0.0.0";
    }
    uint32_t outside = 0;
    const bool parsed = IPv4FromString(OutsideAddressSetting().c_str(), outside);
    // When the text does not parse, no connect was tried, so EINVAL is reported in place of
    // LastError.
    if (!parsed || !system.Connect(probe, outside, 80))
        PrintSystemError("GetLocalIP: Error during connect", parsed ? system.LastError() : EINVAL);
    else
    {
        uint32_t local = 0;
        if (system.GetSocketName(probe, local))
        {
            system.CloseSocket(probe);
            return IPv4ToString(local);
        }
        PrintSystemError("GetLocalIP: Error using getsockname", system.LastError());
    }
    system.CloseSocket(probe);
    char addresses[kMaxIPs][kIPSlotSize];
    if (GetIPs(addresses, system) > 0)
        return addresses[0];
    return "0.0.0.0";
}

// Fills in the IPv4 word and leaves the port alone. On failure the address is unchanged, so the
// next call tries the lookup again.
bool ResolveServiceAddress(NetPeer& peer, SystemAddress& address, NetworkService service, const char* errorMessage)
{
    if (address.binaryAddress != 0)
        return true;
    uint32_t binary = 0;
    if (!peer.Resolve(ServiceHostSetting(service).c_str(), binary))
    {
        ErrorString(errorMessage ? errorMessage : "");
        return false;
    }
    address.binaryAddress = binary;
    return true;
}

uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (i < length)
        sum += data[i];
    // Folds the carries back in: 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF, whose complement is 0. It
    // loops because a fold can carry again, as 0x1FFFF does.
    while (sum >> 16)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

PingTime::PingTime(const std::string& ip) : m_IP(ip)
{
}

void PingTime::Init(const std::string& ip)
{
    // One lock covers the three fields, so no reader sees the new address with the old result.
    MutexLock lock(m_Mutex);
    m_IP = ip;
    m_Time = -1;
    m_Done = false;
}

void PingTime::Retain()
{
    MutexLock lock(m_Mutex);
    ++m_References;
}

void PingTime::Release()
{
    bool last;
    {
        // The mutex is a member, so the lock's scope must end before the delete. Deciding under
        // the lock lets just one caller see the count reach zero.
        MutexLock lock(m_Mutex);
        last = --m_References == 0;
    }
    if (last)
        delete this;
}

int PingTime::GetTime()
{
    MutexLock lock(m_Mutex);
    return m_Time;
}

void PingTime::SetTime(int milliseconds)
{
    MutexLock lock(m_Mutex);
    m_Time = milliseconds;
}

bool PingTime::IsDone()
{
    MutexLock lock(m_Mutex);
    return m_Done;
}

void PingTime::SetDone(bool done)
{
    MutexLock lock(m_Mutex);
    m_Done = done;
}

std::string PingTime::GetIP()
{
    MutexLock lock(m_Mutex);
    return m_IP;
}

int PingTime::GetReferenceCount()
{
    MutexLock lock(m_Mutex);
    return m_References;
}

void BuildPingRequest(uint8_t packet[kPingPacketSize])
{
    // The checksum field, bytes 2 and 3, must be zero while the sum is taken, so the packet is
    // cleared first and the checksum stored last.
    std::memset(packet, 0, kPingPacketSize);
    packet[0] = 8; // echo request
    packet[1] = 0;
    // Fills 64 - 9 = 55 bytes, offsets 8 to 62, which leaves byte 63 for the closing zero.
    std::memset(packet + 8, 'X', kPingPacketSize - 9);
    packet[kPingPacketSize - 1] = 0;
    const uint16_t checksum = InternetChecksum(packet, kPingPacketSize);
    std::memcpy(packet + 2, &checksum, 2);
}

void PingRoutine(PingTime* record)
{
    PingRoutine(record, GetHostNetSystem());
}

// Uses up one reference on each path past the null check, so the caller must hold one on the
// routine's behalf.
void PingRoutine(PingTime* record, NetSystem& system)
{
    if (record == nullptr)
        return;
    record->SetTime(-1);
    record->SetDone(false);
    const std::string ip = record->GetIP();
    const auto finish = [record]() { record->Release(); };
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        return finish();
    }
    const int socket = system.OpenIcmpSocket();
    if (socket < 0)
    {
        PrintSystemError("Ping: Error creating socket", system.LastError());
        return finish();
    }
    if (!system.SetReceiveTimeout(socket, 1000))
    {
        PrintSystemError("Ping: Error setting socket options", system.LastError());
        system.CloseSocket(socket);
        return finish();
    }
    uint32_t target = 0;
    const bool parsed = IPv4FromString(ip.c_str(), target);
    if (!parsed || !system.Connect(socket, target, 0))
    {
        PrintSystemError("Ping: Error during connect", parsed ? system.LastError() : EINVAL);
        system.CloseSocket(socket);
        return finish();
    }
    uint8_t request[kPingPacketSize];
    BuildPingRequest(request);
    // The clock starts after the setup, so the result covers just the exchange.
    const uint64_t start = system.NowMs();
    if (system.Send(socket, request, kPingPacketSize) < static_cast<ssize_t>(kPingPacketSize))
    {
        PrintSystemError("Ping: Error sending ICMP packet", system.LastError());
        system.CloseSocket(socket);
        return finish();
    }
    uint8_t reply[kPingPacketSize];
    const ssize_t received = system.Receive(socket, reply, sizeof(reply));
    int time = -1;
    // A wait that runs into the 1000 ms limit ends here; time stays -1, but the record is still
    // marked done below.
    if (received < 0)
        PrintSystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.", system.LastError());
    else if (received == 0)
    {
        ConsolePrintf("%s\n", "Ping: Nothing to receive");
        system.CloseSocket(socket);
        return finish();
    }
    else
        time = static_cast<int>(system.NowMs() - start);
    if (!system.CloseSocket(socket))
        PrintSystemError("Ping: Error closing socket", system.LastError());
    // The time goes in before the flag, so a poller that sees IsDone reads the final value.
    record->SetTime(time);
    record->SetDone(true);
    // This may free the record, so nothing may touch it afterwards.
    finish();
}

namespace
{
NetworkMessageSink& InstalledSink()
{
    static NetworkMessageSink sink = nullptr;
    return sink;
}
} // namespace

NetworkMessageSink SetNetworkMessageSink(NetworkMessageSink sink)
{
    const NetworkMessageSink previous = InstalledSink();
    InstalledSink() = sink;
    return previous;
}

void SendNetworkMessageToAll(const MessageIdentifier& message, int argument)
{
    if (NetworkMessageSink sink = InstalledSink())
        return sink(message, argument, true);
    MessageData data = MessageData::Int(argument);
    SendMessageToEveryActiveGameObject(message, data);
}

void SendNetworkMessageToAll(const MessageIdentifier& message)
{
    // The 0 is a filler; hasArgument is false to tell the sink so.
    if (NetworkMessageSink sink = InstalledSink())
        return sink(message, 0, false);
    MessageData data;
    SendMessageToEveryActiveGameObject(message, data);
}
