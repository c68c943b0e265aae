#pragma once

#include "Platform/NetKit/NetPeer.h"

#include <cstdint>

// The kit's NAT plug-ins and the service messages they exchange with a facilitator and a tester.
// A service's answers are consumed by the plug-in and reach the peer's owner as the kit's own
// events (31 to 35), whose layout the owner reads.
enum NatServiceMessage : uint8_t
{
    // Client to facilitator: punch through to the system of this 64-bit GUID.
    kNatOpenRequest = 240,
    // Facilitator to a system: the outcome, [241][event 31..34][GUID 64][initiator byte][IPv4 32][port 16].
    kNatOpenOutcome = 241,
    // Client to tester: detect this system's NAT type.
    kNatTypeRequest = 242,
    // Tester to client: [243][type byte].
    kNatTypeAnswer = 243,
};

// Punch-through client: OpenNAT asks the facilitator to bring this system and the target together.
// Success arrives as [34][initiator byte] from the other system's address; failures as [33] with the
// initiator in the top bit of the next byte, [31] or [32] followed by the target's GUID.
class NatPunchthroughClient : public NetPlugin
{
public:
    bool OpenNAT(const NetGUID& target, const SystemAddress& facilitator);
    bool OnReceive(NetPeer& peer, NetPacket& packet) override;
    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer&) override { m_Peer = nullptr; }
    bool IsAttached() const { return m_Peer != nullptr; }

private:
    NetPeer* m_Peer = nullptr;
    SystemAddress m_Facilitator;
};

// NAT type detection client: DetectNATType asks the tester; the answer arrives as [35][type byte].
class NatTypeDetectionClient : public NetPlugin
{
public:
    bool DetectNATType(const SystemAddress& tester);
    bool OnReceive(NetPeer& peer, NetPacket& packet) override;
    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer&) override { m_Peer = nullptr; }

private:
    NetPeer* m_Peer = nullptr;
    SystemAddress m_Tester;
};
