/*
 * Wraps the POSIX socket, interface-list and clock calls behind the NetSystem interface, so
 * callers see plain results and one error number. GetHostNetSystem hands out a single shared
 * object that holds no data of its own. Each call that fails stores errno in a thread-local number
 * before it returns false or -1, and LastError reads it back on the same thread. A success leaves
 * the older number in place, so LastError has meaning right after a failure. The caller owns the
 * sockets it opens and gives them back through CloseSocket.
 */
#include "Platform/NetSys/NetSystem.h"

#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace
{
class HostNetSystem final : public NetSystem
{
public:
    bool GetInterfaces(std::vector<Interface>& interfaces) override
    {
        interfaces.clear();
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0)
            return Fail();
        for (ifaddrs* item = list; item != nullptr; item = item->ifa_next)
        {
            Interface entry;
            entry.name = item->ifa_name ? item->ifa_name : "";
            // ifa_addr can be null for an interface without an address, so this flag guards the
            // family test and the address read below.
            entry.hasAddress = item->ifa_addr != nullptr;
            entry.up = (item->ifa_flags & IFF_UP) != 0;
            entry.ipv4 = entry.hasAddress && item->ifa_addr->sa_family == AF_INET;
            if (entry.ipv4)
                entry.address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
            interfaces.push_back(entry);
        }
        ::freeifaddrs(list);
        return true;
    }
    bool AddressToText(uint32_t address, char* buffer, size_t size) override
    {
        in_addr value{};
        value.s_addr = address;
        if (::inet_ntop(AF_INET, &value, buffer, static_cast<socklen_t>(size)) == nullptr)
            return Fail();
        return true;
    }
    int OpenUdpSocket() override { return Check(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)); }
    int OpenIcmpSocket() override { return Check(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)); }
    bool SetReceiveTimeout(int socket, int milliseconds) override
    {
        timeval timeout{};
        timeout.tv_sec = milliseconds / 1000;
        // The remainder becomes microseconds: 1500 ms gives 1 s and 500000 us. Zero milliseconds
        // gives a zero timeval, which means waiting without a limit.
        timeout.tv_usec = (milliseconds % 1000) * 1000;
        return Check(::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout))) == 0;
    }
    bool Connect(int socket, uint32_t address, uint16_t port) override
    {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        // The port comes in host order and is swapped here; the address is already in network
        // order and goes in as it is.
        target.sin_port = htons(port);
        target.sin_addr.s_addr = address;
        return Check(::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target))) == 0;
    }
    bool GetSocketName(int socket, uint32_t& address) override
    {
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        if (Check(::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length)) != 0)
            return false;
        address = local.sin_addr.s_addr;
        return true;
    }
    ssize_t Send(int socket, const uint8_t* data, size_t length) override
    {
        const ssize_t sent = ::send(socket, data, length, 0);
        if (sent < 0)
            m_Error = errno;
        return sent;
    }
    ssize_t Receive(int socket, uint8_t* buffer, size_t length) override
    {
        const ssize_t received = ::recv(socket, buffer, length, 0);
        if (received < 0)
            m_Error = errno;
        return received;
    }
    bool CloseSocket(int socket) override { return Check(::close(socket)) == 0; }
    int LastError() const override { return m_Error; }
    uint64_t NowMs() override
    {
        using namespace std::chrono;
        // The clock counts from an unspecified start, so the difference between two calls is what
        // has meaning.
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

private:
    bool Fail()
    {
        // errno is copied at once, before a later library call can overwrite it.
        m_Error = errno;
        return false;
    }
    int Check(int result)
    {
        if (result < 0)
            m_Error = errno;
        return result;
    }
    // Per thread: the ping thread and the main thread use the host system at the same time.
    static thread_local int m_Error;
};

thread_local int HostNetSystem::m_Error = 0;
} // namespace

NetSystem& GetHostNetSystem()
{
    static HostNetSystem system;
    return system;
}

void PrintSystemError(const char* text, int errorNumber)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which may be a static string instead of the buffer, so
    // the returned pointer is used.
    const char* reason = ::strerror_r(errorNumber, buffer, sizeof(buffer));
    std::string message = text;
    message += ": ";
    message += reason;
    ErrorString(message.c_str());
}
