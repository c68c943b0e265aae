#pragma once

#include "Platform/NetKit/NetPeer.h"
#include "Platform/NetKit/VirtualNetwork.h"

#include <memory>
#include <vector>

// Peers on one virtual network, pumped together while the test moves the clock.
struct NetKitPeers
{
    struct Received
    {
        std::vector<uint8_t> data;
        SystemAddress from;
        NetGUID guid;
    };

    VirtualNetwork network;
    std::vector<std::unique_ptr<NetPeer>> peers;
    std::vector<std::vector<Received>> received;

    explicit NetKitPeers(uint64_t seed = 1) : network(seed) {}

    NetPeer& Add(int64_t clockOffset = 0, const char* host = "127.0.0.1")
    {
        peers.push_back(network.CreatePeer(clockOffset, host));
        received.emplace_back();
        return *peers.back();
    }
    // Receives on every peer, then advances the clock; repeated for the given virtual time.
    void Run(unsigned milliseconds, unsigned step = 10)
    {
        for (unsigned elapsed = 0;; elapsed += step)
        {
            for (size_t i = 0; i < peers.size(); ++i)
                Drain(i);
            if (elapsed >= milliseconds)
                break;
            network.AdvanceTime(step);
        }
    }
    void Drain(size_t index)
    {
        while (NetPacket* packet = peers[index]->Receive())
        {
            received[index].push_back(
                {std::vector<uint8_t>(packet->data, packet->data + packet->length), packet->systemAddress, packet->guid});
            peers[index]->DeallocatePacket(packet);
        }
    }
    // Event numbers (first bytes) a peer received, in order.
    std::vector<int> Events(size_t index) const
    {
        std::vector<int> ids;
        for (const Received& r : received[index])
            ids.push_back(r.data.empty() ? -1 : r.data[0]);
        return ids;
    }
    std::vector<Received> Take(size_t index)
    {
        std::vector<Received> out;
        out.swap(received[index]);
        return out;
    }
    SystemAddress AddressOf(size_t index) const { return peers[index]->GetInternalID(); }
};
