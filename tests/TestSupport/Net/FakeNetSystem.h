/*
 * Lets code that lists interfaces, probes for an address or pings run without real sockets. A test
 * sets the public fields, runs the code and then reads back what was sent, where to and how many
 * sockets were opened and closed. Bytes given to Send are what Receive returns, so a reply has
 * content only after a Send. The mutex guards the clock and the hold flags alone; the other fields
 * should be set while no other thread is in a call.
 */
#pragma once

#include "Platform/NetKit/NetTypes.h"
#include "Platform/NetSys/NetSystem.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Scripted socket services: an interface list, a probe that fails at a chosen call and an ICMP
// socket that echoes after a set delay, times out, refuses or reads end of data. Its clock moves
// only by the echo delay, so ping times are exact.
class FakeNetSystem final : public NetSystem
{
public:
    // One value is active at a time, so a test scripts the failure of a single step.
    enum class Fail
    {
        None,
        Interfaces,
        AddressText, // for the interfaces named in failTextFor
        OpenUdp,
        OpenIcmp,
        Timeout,
        Connect,
        SocketName,
        Send,
        Close,
    };
    enum class Echo
    {
        Reply,
        TimeOut,
        EndOfData,
    };

    std::vector<Interface> interfaces;
    std::vector<std::string> failTextFor;
    Fail fail = Fail::None;
    int failError = EACCES;
    Echo echo = Echo::Reply;
    uint64_t echoDelayMs = 30;
    // Lets GetSocketName report a local address that differs from the connected one.
    uint32_t probeAnswer = 0; // 0: the address connected to
    uint64_t clock = 5000;

    // What the ping sent and where.
    std::vector<uint8_t> sent;
    uint32_t connectedTo = 0;
    uint16_t connectedPort = 0;
    // Stays -1 until SetReceiveTimeout is called, which tells "never set" from a timeout of 0.
    int timeoutSet = -1;
    // Counts successful opens only, while closed counts each close, even a failing one; equal
    // counts mean that each opened socket was closed once.
    int opened = 0;
    int closed = 0;

    void AddInterface(const char* name, const char* dotted, bool up = true, bool ipv4 = true)
    {
        Interface entry;
        entry.name = name;
        entry.hasAddress = true;
        entry.up = up;
        entry.ipv4 = ipv4;
        IPv4FromString(dotted, entry.address);
        interfaces.push_back(entry);
    }

    bool GetInterfaces(std::vector<Interface>& out) override
    {
        if (Failing(Fail::Interfaces))
            return false;
        out = interfaces;
        return true;
    }
    bool AddressToText(uint32_t address, char* buffer, size_t size) override
    {
        const std::string text = IPv4ToString(address);
        for (const Interface& entry : interfaces)
            if (entry.address == address)
                for (const std::string& name : failTextFor)
                    if (name == entry.name)
                        return Error(ENOSPC);
        if (text.size() + 1 > size)
            return Error(ENOSPC);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }
    // The comma operator counts the open and then yields the descriptor. The numbers 10 and 11 are
    // made up, and the other methods ignore them.
    int OpenUdpSocket() override { return Failing(Fail::OpenUdp) ? -1 : (++opened, 10); }
    int OpenIcmpSocket() override { return Failing(Fail::OpenIcmp) ? -1 : (++opened, 11); }
    bool SetReceiveTimeout(int, int milliseconds) override
    {
        // Recorded before the failure check, so a test can see the value asked for even when the
        // call fails.
        timeoutSet = milliseconds;
        return !Failing(Fail::Timeout);
    }
    bool Connect(int, uint32_t address, uint16_t port) override
    {
        connectedTo = address;
        connectedPort = port;
        return !Failing(Fail::Connect);
    }
    bool GetSocketName(int, uint32_t& address) override
    {
        if (Failing(Fail::SocketName))
            return false;
        address = probeAnswer ? probeAnswer : connectedTo;
        return true;
    }
    ssize_t Send(int, const uint8_t* data, size_t length) override
    {
        if (Failing(Fail::Send))
            return -1;
        // Replaces the earlier bytes, so only the last packet is kept and echoed.
        sent.assign(data, data + length);
        return static_cast<ssize_t>(length);
    }
    // While held, Receive waits (as a real echo takes its time) until Release.
    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Held = true;
    }
    void ReleaseHold()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Held = false;
        }
        // Notifies after the lock is released, so the woken thread need not wait for the mutex.
        m_Changed.notify_all();
    }
    bool IsWaiting()
    {
        // With a hold set, true means that another thread has reached Receive. Without one,
        // Receive sets and clears the flag under a single lock, so it is never seen here.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Waiting;
    }

    ssize_t Receive(int, uint8_t* buffer, size_t length) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Waiting = true;
            // The wait gives up the mutex, which lets IsWaiting and ReleaseHold run meanwhile; the
            // predicate keeps a spurious wake-up from ending the hold.
            m_Changed.wait(lock, [this] { return !m_Held; });
            m_Waiting = false;
        }
        switch (echo)
        {
            case Echo::TimeOut:
                // Moves the clock by a fixed second, whatever timeout was set.
                Advance(1000);
                m_Error = EAGAIN;
                return -1;
            case Echo::EndOfData:
                return 0;
            case Echo::Reply:
                break;
        }
        // Called after the lock above has ended, because Advance takes the same non-recursive
        // mutex. With the defaults, NowMs goes from 5000 to 5030, a ping of 30 ms.
        Advance(echoDelayMs);
        // A buffer shorter than the packet gets only its first bytes.
        const size_t n = std::min(length, sent.size());
        std::memcpy(buffer, sent.data(), n);
        return static_cast<ssize_t>(n);
    }
    bool CloseSocket(int) override
    {
        ++closed;
        return !Failing(Fail::Close);
    }
    int LastError() const override { return m_Error; }
    uint64_t NowMs() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return clock;
    }

private:
    void Advance(uint64_t ms)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        clock += ms;
    }
    // Stores the error only when this step is the scripted one. Successful calls leave m_Error
    // alone, so LastError means something only after a failure, as with errno.
    bool Failing(Fail what)
    {
        if (fail != what)
            return false;
        m_Error = failError;
        return true;
    }
    // Returns false so that a caller can set the error and fail in one statement.
    bool Error(int error)
    {
        m_Error = error;
        return false;
    }
    int m_Error = 0;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Held = false;
    bool m_Waiting = false;
};
