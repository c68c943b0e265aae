/*
 * Asks outside services for NAT punch-through or NAT type detection and turns their answers into
 * events for the peer's owner. Each client remembers the service it last asked and consumes
 * answers from other addresses. Accepted answers are rewritten in place by Rewrite and passed on
 * by returning false.
 */
#include "Platform/NetKit/NatPlugins.h"

#include "Platform/NetKit/NetWire.h"

#include <vector>

namespace
{
void Rewrite(NetPacket& packet, const std::vector<uint8_t>& bytes)
{
    // The bytes are copied into the packet first, so data stays valid after the caller's buffer is
    // gone.
    packet.storage = bytes;
    packet.data = packet.storage.data();
    packet.length = static_cast<uint32_t>(packet.storage.size());
    packet.bitSize = packet.length * 8;
}
} // namespace

bool NatPunchthroughClient::OpenNAT(const NetGUID& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr || !m_Peer->IsConnected(facilitator))
        return false;
    // OnReceive compares senders with this address, so asking another facilitator replaces the
    // earlier one, whose later outcomes are then dropped.
    m_Facilitator = facilitator;
    NetWireWriter out;
    out.U8(kNatOpenRequest);
    out.U64(target.g);
    return m_Peer->Send(out.Data(), static_cast<uint32_t>(out.Size()), kNetHighPriority, kNetReliableOrdered, 0,
                        facilitator);
}

bool NatPunchthroughClient::OnReceive(NetPeer&, NetPacket& packet)
{
    if (packet.length < 1 || packet.data[0] != kNatOpenOutcome)
        return false;
    // Only the facilitator asked may tell this system where to connect.
    if (packet.systemAddress != m_Facilitator)
        return true;
    NetWireReader in(packet.data + 1, packet.length - 1);
    uint8_t event = 0, initiator = 0;
    uint64_t guid = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    // A damaged outcome is dropped.
    if (!in.U8(event) || !in.U64(guid) || !in.U8(initiator) || !in.U32(address) || !in.U16(port))
        return true;
    NetWireWriter out;
    out.U8(event);
    switch (event)
    {
        case kNetNatPunchthroughSucceeded:
            out.U8(initiator != 0 ? 1 : 0);
            // The packet now appears to come from the other system, which is how the owner learns
            // its address. The 17-byte outcome shrinks to 2 bytes, the event and the initiator
            // flag.
            packet.systemAddress = SystemAddress(address, port);
            packet.guid = NetGUID(guid);
            break;
        case kNetNatPunchthroughFailed:
            out.U8(initiator != 0 ? 0x80 : 0);
            packet.guid = NetGUID(guid);
            break;
        case kNetNatTargetNotConnected:
        case kNetNatConnectionToTargetLost:
            // Here the GUID goes into the payload, making 9 bytes, and the packet keeps the
            // facilitator's address.
            out.U64(guid);
            break;
        default:
            return true;
    }
    Rewrite(packet, std::vector<uint8_t>(out.Data(), out.Data() + out.Size()));
    return false;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    m_Tester = tester;
    const uint8_t request = kNatTypeRequest;
    return m_Peer->Send(&request, 1, kNetHighPriority, kNetReliableOrdered, 0, tester);
}

bool NatTypeDetectionClient::OnReceive(NetPeer&, NetPacket& packet)
{
    if (packet.length < 1 || packet.data[0] != kNatTypeAnswer)
        return false;
    if (packet.length < 2 || packet.systemAddress != m_Tester)
        return true;
    // The new bytes are gathered before Rewrite replaces the storage, so reading packet.data here
    // is in time.
    Rewrite(packet, {kNetNatTypeDetectionResult, packet.data[1]});
    return false;
}
