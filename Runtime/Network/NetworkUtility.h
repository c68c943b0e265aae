#pragma once

#include "Platform/NetKit/NetTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <string>

class NetPeer;
class NetSystem;
struct MessageIdentifier;

// Up to 10 slots of 16 bytes, each one dotted IPv4 address (the loopback address is not listed).
constexpr int kMaxIPs = 10;
constexpr int kIPSlotSize = 16;
int GetIPs(char addresses[kMaxIPs][kIPSlotSize]);
int GetIPs(char addresses[kMaxIPs][kIPSlotSize], NetSystem& system);

// False inside the private ranges (without their first and last address) and for 127.0.0.1.
bool IsPublicAddress(uint32_t binaryAddress);
// The answer for the last address GetIPs lists; false without addresses.
bool CheckForPublicAddress();
bool CheckForPublicAddress(NetSystem& system);

// The outside address GetLocalIP connects its probe to (a setting; nothing is sent to it).
void SetOutsideAddress(const char* dotted);
std::string GetOutsideAddress();

// The services whose address, while unset, is looked up from a default host name.
enum class NetworkService
{
    Facilitator,
    Proxy,
    Tester,
    MasterServer,
};
constexpr int kNetworkServiceCount = 4;
// The default host of a service (a setting, "127.0.0.1" until changed; null restores that).
void SetDefaultServiceHost(NetworkService service, const char* host);
std::string GetDefaultServiceHost(NetworkService service);
// The address outgoing traffic leaves from, else the first of GetIPs, else "0.0.0.0".
std::string GetLocalIP();
std::string GetLocalIP(NetSystem& system);

// Resolves the service's default host (the setting above) into the address through the kit's
// resolver, only while the address is unset (IPv4 word 0); a failure logs the message as an error.
bool ResolveServiceAddress(NetPeer& peer, SystemAddress& address, NetworkService service, const char* errorMessage);

// RFC 1071 over 16-bit words in memory order (a trailing odd byte added as a byte).
uint16_t InternetChecksum(const uint8_t* data, size_t length);

// One ping's result, shared by the scripting Ping object and the ping thread. Every accessor holds
// the record's mutex; whichever side drops the last reference frees it.
class PingTime
{
public:
    explicit PingTime(const std::string& ip);
    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    void Init(const std::string& ip);
    void Retain();
    // Drops one reference; the last one frees the record after leaving its lock.
    void Release();
    int GetTime();
    void SetTime(int milliseconds);
    bool IsDone();
    void SetDone(bool done);
    std::string GetIP();
    int GetReferenceCount();

private:
    ~PingTime() = default;

    Mutex m_Mutex;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
    int m_References = 1;
};

constexpr size_t kPingPacketSize = 64;
// The 64-byte echo request the ping sends.
void BuildPingRequest(uint8_t packet[kPingPacketSize]);
// One ping on the record (run on the network manager's ping thread); releases the record at the end.
void PingRoutine(PingTime* record);
void PingRoutine(PingTime* record, NetSystem& system);

// Sends a networking script message to every active game object, with an int argument or none.
void SendNetworkMessageToAll(const MessageIdentifier& message, int argument);
void SendNetworkMessageToAll(const MessageIdentifier& message);
// Where those messages go: every active game object unless a sink is installed (tests and tools
// record them). Returns the sink it replaces; null restores the game objects.
using NetworkMessageSink = void (*)(const MessageIdentifier& message, int argument, bool hasArgument);
NetworkMessageSink SetNetworkMessageSink(NetworkMessageSink sink);
