/*
 * Hands out peers from one process-wide factory slot: CreateNetPeer calls the installed factory,
 * or builds a ReliablePeer over a UdpTransport when the slot is empty.
 */
#include "Platform/NetKit/NetPeer.h"

#include "Platform/NetKit/ReliablePeer.h"
#include "Platform/NetKit/UdpTransport.h"

#include <random>

namespace
{
NetPeerFactory& InstalledFactory()
{
    static NetPeerFactory factory;
    return factory;
}

std::unique_ptr<NetPeer> CreateUdpPeer()
{
    std::random_device device;
    // Two 32-bit draws fill the upper and lower halves of the GUID.
    const uint64_t guid = (static_cast<uint64_t>(device()) << 32) ^ device();
    return std::make_unique<ReliablePeer>(std::make_unique<UdpTransport>(), guid);
}
} // namespace

std::unique_ptr<NetPeer> CreateNetPeer()
{
    const NetPeerFactory& factory = InstalledFactory();
    return factory ? factory() : CreateUdpPeer();
}

NetPeerFactory SetNetPeerFactory(NetPeerFactory factory)
{
    NetPeerFactory previous = std::move(InstalledFactory());
    InstalledFactory() = std::move(factory);
    return previous;
}
