#pragma once

#include "Platform/NetKit/NetTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What a peer needs below it: one datagram socket, a millisecond clock and name resolution. The
// peer runs no thread: it calls Receive from inside its own calls, so a transport never blocks.
class NetTransport
{
public:
    virtual ~NetTransport() = default;

    // Binds one socket to the local port (0: any free port). False when the port is taken.
    virtual bool Open(uint16_t port) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The bound address (port 0 while closed).
    virtual SystemAddress GetBoundAddress() const = 0;

    virtual bool SendTo(const SystemAddress& to, const uint8_t* data, size_t length) = 0;
    // The next waiting datagram, or false when none waits.
    virtual bool ReceiveFrom(SystemAddress& from, std::vector<uint8_t>& datagram) = 0;

    virtual uint64_t GetTimeMs() const = 0;
    virtual void SleepMs(int milliseconds) = 0;
    // True when the clock moves by itself (a real clock); a virtual clock moves only when told.
    virtual bool ClockRunsByItself() const = 0;
    // IPv4 only; false when the name does not resolve.
    virtual bool Resolve(const char* host, uint32_t& binaryAddress) = 0;
};
