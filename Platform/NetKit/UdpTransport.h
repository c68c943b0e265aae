#pragma once

#include "Platform/NetKit/NetTransport.h"

// A non-blocking UDP socket. This host binds it to 127.0.0.1 only (tests, tools and the player
// alike); the port is never shared (no SO_REUSEADDR), so a busy port makes Open fail.
class UdpTransport final : public NetTransport
{
public:
    UdpTransport() = default;
    ~UdpTransport() override;
    UdpTransport(const UdpTransport&) = delete;
    UdpTransport& operator=(const UdpTransport&) = delete;

    bool Open(uint16_t port) override;
    void Close() override;
    bool IsOpen() const override { return m_Socket >= 0; }
    SystemAddress GetBoundAddress() const override;
    bool SendTo(const SystemAddress& to, const uint8_t* data, size_t length) override;
    bool ReceiveFrom(SystemAddress& from, std::vector<uint8_t>& datagram) override;
    uint64_t GetTimeMs() const override;
    void SleepMs(int milliseconds) override;
    bool ClockRunsByItself() const override { return true; }
    bool Resolve(const char* host, uint32_t& binaryAddress) override;

private:
    // Datagrams are read in batches; after a batch that emptied the socket the next call answers
    // "none" without asking the socket again, so one pump costs one system call.
    static constexpr int kBatch = 16;
    // Room for the kit's largest datagram with margin; a longer one arrives cut and is handed on
    // empty, which the peer drops as malformed.
    static constexpr size_t kMaxDatagram = 2048;
    int m_Socket = -1;
    SystemAddress m_Bound;
    std::vector<uint8_t> m_Buffers;
    SystemAddress m_From[kBatch];
    size_t m_Lengths[kBatch] = {};
    int m_Count = 0;
    int m_Next = 0;
    bool m_Drained = false;
};

// getaddrinfo for IPv4 names; dotted text is parsed without a lookup.
bool ResolveHostIPv4(const char* host, uint32_t& binaryAddress);
