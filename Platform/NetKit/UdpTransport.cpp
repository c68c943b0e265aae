/*
 * Carries datagrams over a non-blocking IPv4 socket on the loopback address and supplies the
 * clock, sleep and name lookup that go with it. Open must succeed before datagrams move; until
 * then, and after Close, sending and receiving just return false. Receiving reads a batch from the
 * kernel into m_Buffers and hands it out one datagram per call, with m_Next, m_Count and m_Drained
 * keeping the place between calls.
 */
#include "Platform/NetKit/UdpTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

UdpTransport::~UdpTransport()
{
    Close();
}

bool UdpTransport::Open(uint16_t port)
{
    if (m_Socket >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return false;
    }
    // Room for bursts of fragments between two pumps.
    const int bufferSize = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
    // Asks for the address actually bound, because with port 0 the system picks a free one. The
    // port is turned to host order, while the IPv4 address stays in network order.
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_Socket = fd;
    m_Bound = SystemAddress(address.sin_addr.s_addr, ntohs(address.sin_port));
    return true;
}

void UdpTransport::Close()
{
    if (m_Socket >= 0)
        ::close(m_Socket);
    // Forgets the rest of the batch, so a later Open doesn't hand out datagrams of the old socket.
    m_Count = m_Next = 0;
    m_Drained = false;
    m_Socket = -1;
    m_Bound = SystemAddress(0, 0);
}

SystemAddress UdpTransport::GetBoundAddress() const
{
    return m_Socket >= 0 ? m_Bound : SystemAddress(0, 0);
}

bool UdpTransport::SendTo(const SystemAddress& to, const uint8_t* data, size_t length)
{
    if (m_Socket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(to.port);
    address.sin_addr.s_addr = to.binaryAddress;
    for (;;)
    {
        const ssize_t sent =
            ::sendto(m_Socket, data, length, 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        if (sent >= 0)
            return static_cast<size_t>(sent) == length;
        // Only an interrupted call is repeated; other errors, a full send buffer included, fail at
        // once rather than wait.
        if (errno != EINTR)
            return false;
    }
}

bool UdpTransport::ReceiveFrom(SystemAddress& from, std::vector<uint8_t>& datagram)
{
    if (m_Socket < 0)
        return false;
    if (m_Next >= m_Count)
    {
        if (m_Drained)
        {
            m_Drained = false;
            return false;
        }
        if (m_Buffers.empty())
            m_Buffers.resize(kBatch * kMaxDatagram);
        mmsghdr messages[kBatch];
        iovec vectors[kBatch];
        sockaddr_in addresses[kBatch];
        for (int i = 0; i < kBatch; ++i)
        {
            vectors[i].iov_base = m_Buffers.data() + static_cast<size_t>(i) * kMaxDatagram;
            vectors[i].iov_len = kMaxDatagram;
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_name = &addresses[i];
            messages[i].msg_hdr.msg_namelen = sizeof(addresses[i]);
        }
        int received;
        do
            received = ::recvmmsg(m_Socket, messages, kBatch, MSG_DONTWAIT, nullptr);
        while (received < 0 && errno == EINTR);
        if (received <= 0)
        {
            m_Count = m_Next = 0;
            return false;
        }
        for (int i = 0; i < received; ++i)
        {
            m_Lengths[i] = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) ? 0 : messages[i].msg_len;
            m_From[i] = SystemAddress(addresses[i].sin_addr.s_addr, ntohs(addresses[i].sin_port));
        }
        m_Count = received;
        m_Next = 0;
        // A short batch is taken to mean an empty socket: after 5 of 16 datagrams, five calls
        // return them, the sixth returns false without a system call and the seventh reads again.
        // A full batch may have left more behind, so the call after its last datagram reads at
        // once.
        m_Drained = received < kBatch;
    }
    const int index = m_Next++;
    const uint8_t* bytes = m_Buffers.data() + static_cast<size_t>(index) * kMaxDatagram;
    datagram.assign(bytes, bytes + m_Lengths[index]);
    from = m_From[index];
    return true;
}

uint64_t UdpTransport::GetTimeMs() const
{
    using namespace std::chrono;
    // steady_clock doesn't jump when the wall clock is changed; its starting point is arbitrary,
    // so only differences between readings mean something.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void UdpTransport::SleepMs(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool UdpTransport::Resolve(const char* host, uint32_t& binaryAddress)
{
    return ResolveHostIPv4(host, binaryAddress);
}

bool ResolveHostIPv4(const char* host, uint32_t& binaryAddress)
{
    if (host == nullptr || *host == '\0')
        return false;
    if (IPv4FromString(host, binaryAddress))
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    // Takes the first address of the list, already in network order, and copies it out before the
    // list is freed.
    binaryAddress = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return true;
}
