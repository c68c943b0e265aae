// The networking kit and the state packer.
// (1) Reliable-ordered messages between two kit peers over UDP on 127.0.0.1, one at a time (send,
//     then pump until it arrives), against raw sendto/recvfrom of the same payload between two
//     loopback sockets in the same iterations: "reliable_over_raw_100B" (aimed at 3 or less) and
//     "reliable_over_raw_4KB" (fragmented; reported). "virtual_msgs_per_s": 100-byte reliable
//     messages through the virtual network, clock moved by the benchmark.
// (2) Pack and unpack of 1000 (Vector3, Quaternion, Vector3) records, delta-encoded against an
//     unchanged previous record, against raw encoding of the same records in the same iterations:
//     "delta_bits_ratio" (aimed at 0.1 or less) and "delta_time_ratio" (aimed at 1.5 or less).
#include "Platform/NetKit/ReliablePeer.h"
#include "Platform/NetKit/UdpTransport.h"
#include "Platform/NetKit/VirtualNetwork.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/StatePacker.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Two UDP sockets on the loopback interface, the baseline for the kit. Payloads go one way, from a
// to b. The pair owns both descriptors and closes them when it goes, so keep it as one local
// object and do not copy it.
struct RawPair
{
    int a = -1;
    int b = -1;
    sockaddr_in bAddress{};

    RawPair()
    {
        a = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        b = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        // The port stays zero from the value initialisation, so each bind lets the system pick a
        // free port. The struct can serve both binds because bind only reads it.
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(a, reinterpret_cast<sockaddr*>(&any), sizeof(any));
        ::bind(b, reinterpret_cast<sockaddr*>(&any), sizeof(any));
        // The port picked for b is known only after the bind, so it is read back here. Exchange
        // needs it as the destination of each datagram.
        socklen_t length = sizeof(bAddress);
        ::getsockname(b, reinterpret_cast<sockaddr*>(&bAddress), &length);
    }
    ~RawPair()
    {
        ::close(a);
        ::close(b);
    }
    // Sends one datagram and polls b until one comes in. The sockets do not block, so an early
    // recvfrom returns -1 and the loop tries again at once, which keeps the cost of sleeping and
    // waking out of the raw time. The buffer must hold the whole payload, since recvfrom cuts off
    // what does not fit.
    void Exchange(const std::vector<uint8_t>& payload, std::vector<uint8_t>& buffer)
    {
        ::sendto(a, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&bAddress), sizeof(bAddress));
        sockaddr_in from{};
        for (;;)
        {
            // Set again on each try, because recvfrom uses it both as the room available and as
            // the size it wrote.
            socklen_t length = sizeof(from);
            const ssize_t got =
                ::recvfrom(b, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (got >= 0)
                return;
        }
    }
};

// Takes over two peers and connects the client to the server within the constructor. It serves
// real UDP peers and virtual ones alike; the virtual network is only borrowed and is not kept
// after construction.
struct KitPair
{
    std::unique_ptr<NetPeer> server;
    std::unique_ptr<NetPeer> client;
    SystemAddress serverAddress;
    // Stays false when the handshake loop runs out of rounds, so a user of the pair can give up
    // instead of waiting for messages on a dead connection.
    bool ready = false;

    explicit KitPair(std::unique_ptr<NetPeer> s, std::unique_ptr<NetPeer> c, VirtualNetwork* network = nullptr)
        : server(std::move(s)), client(std::move(c))
    {
        server->Startup(4, 0, 0);
        server->SetMaximumIncomingConnections(2);
        client->Startup(2, 0, 0);
        // Read after Startup, since the client connects to the port found in this address. Later
        // sends and the connection check use the same address.
        serverAddress = server->GetInternalID();
        client->Connect("127.0.0.1", serverAddress.port, "", 0);
        // At most 100000 rounds, each handling the server before the client. A round ends the wait
        // only if the client took in at least one packet in it and also reports the connection;
        // when Drain returns 0, IsConnected is not even asked. With a virtual network each round
        // also moves its clock by 1, as nothing else would during the handshake.
        for (int i = 0; i < 100000 && !ready; ++i)
        {
            Drain(*server);
            ready = Drain(*client) > 0 && client->IsConnected(serverAddress);
            if (network)
                network->AdvanceTime(1);
        }
    }
    // Receives until the peer has nothing more and gives each packet back to the peer it came
    // from. The count covers packets of every kind, not just benchmark payloads.
    static int Drain(NetPeer& peer)
    {
        int count = 0;
        while (NetPacket* packet = peer.Receive())
        {
            ++count;
            peer.DeallocatePacket(packet);
        }
        return count;
    }
};

// Times both transports back to back in each iteration, so a change in machine speed tends to hit
// both sides of the ratio. The size must be at least 1, because the first payload byte is written
// separately.
void RunReliableOverRaw(benchmark::State& state, size_t size, const char* counter)
{
    RawPair raw;
    KitPair kit(std::make_unique<ReliablePeer>(std::make_unique<UdpTransport>(), 1),
                std::make_unique<ReliablePeer>(std::make_unique<UdpTransport>(), 2));
    if (!kit.ready)
    {
        state.SkipWithError("kit peers did not connect");
        return;
    }
    std::vector<uint8_t> payload(size, 0x5A);
    payload[0] = 200;
    // Larger than any UDP payload can be, so the raw receive never truncates.
    std::vector<uint8_t> buffer(65536);
    Clock::duration rawTime{};
    Clock::duration kitTime{};
    for (auto _ : state)
    {
        // Three clock readings split the iteration: the middle one both ends the raw part and
        // starts the kit part, leaving no gap between them.
        const Clock::time_point start = Clock::now();
        raw.Exchange(payload, buffer);
        const Clock::time_point middle = Clock::now();
        kit.client->Send(payload.data(), static_cast<uint32_t>(size), kNetHighPriority, kNetReliableOrdered, 0,
                         kit.serverAddress);
        for (bool arrived = false; !arrived;)
            if (NetPacket* packet = kit.server->Receive())
            {
                // Arrival is judged by length alone. With a size of 4096, a packet of another
                // length is released and the wait goes on.
                arrived = packet->length == size;
                kit.server->DeallocatePacket(packet);
            }
        // The sender takes in the acknowledgements, as a peer does on its next frame.
        KitPair::Drain(*kit.client);
        // Read after the client has been drained, so the cost of handling acknowledgements counts
        // towards the kit.
        const Clock::time_point end = Clock::now();
        rawTime += middle - start;
        kitTime += end - middle;
    }
    // A ratio of summed times, not a mean of ratios: 6 ms for the kit against 2 ms raw gives 3.0.
    // Zero raw time reports 0 instead of dividing by it.
    state.counters[counter] =
        rawTime.count() > 0 ? static_cast<double>(kitTime.count()) / static_cast<double>(rawTime.count()) : 0.0;
}

void BM_ReliableOverRaw100B(benchmark::State& state)
{
    RunReliableOverRaw(state, 100, "reliable_over_raw_100B");
}
BENCHMARK(BM_ReliableOverRaw100B)->Unit(benchmark::kMicrosecond);

void BM_ReliableOverRaw4KB(benchmark::State& state)
{
    RunReliableOverRaw(state, 4096, "reliable_over_raw_4KB");
}
BENCHMARK(BM_ReliableOverRaw4KB)->Unit(benchmark::kMicrosecond);

void BM_VirtualNetworkMessages(benchmark::State& state)
{
    // Declared before the pair so that it is destroyed after the peers it created.
    VirtualNetwork network(1);
    KitPair kit(network.CreatePeer(), network.CreatePeer(), &network);
    std::vector<uint8_t> payload(100, 0x33);
    payload[0] = 200;
    int64_t messages = 0;
    for (auto _ : state)
    {
        // Queues a whole batch before pumping, unlike the UDP runs, which have one message under
        // way at a time.
        for (int i = 0; i < 100; ++i)
            kit.client->Send(payload.data(), 100, kNetHighPriority, kNetReliableOrdered, 0, kit.serverAddress);
        int arrived = 0;
        while (arrived < 100)
        {
            arrived += KitPair::Drain(*kit.server);
            KitPair::Drain(*kit.client);
            // Virtual time moves only here once the pair is connected, one step after both sides
            // have been drained.
            network.AdvanceTime(1);
        }
        messages += 100;
    }
    // The library divides the total by the measured time of the run, so 500 messages in 0.01 s
    // show as 50000 per second. The virtual clock has no part in this.
    state.counters["virtual_msgs_per_s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VirtualNetworkMessages)->Unit(benchmark::kMicrosecond);

// One Pack serves both directions: with a writing packer the fields are the source, with a reading
// one they are overwritten. The order of the three calls is therefore the layout of the data, and
// changing it changes both ends together.
struct PackedRecord
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;

    void Pack(StatePacker& packer)
    {
        packer.PackVector3(position, 1e-5f);
        packer.PackQuaternion(rotation, 1e-4f);
        packer.PackVector3(velocity, 1e-5f);
    }
};

void BM_DeltaAgainstRawPacking(benchmark::State& state)
{
    constexpr int kRecords = 1000;
    std::vector<PackedRecord> records(kRecords);
    for (int i = 0; i < kRecords; ++i)
    {
        const float f = static_cast<float>(i);
        records[i].position = Vector3f(f, f * 0.5f, -f);
        // A unit quaternion, as 0.36 + 0.64 = 1.
        records[i].rotation = Quaternionf(0, 0.6f, 0, 0.8f);
        records[i].velocity = Vector3f(1, 0, f * 0.01f);
    }
    // Each record's last state, sent and received, as a view keeps them.
    std::vector<std::vector<uint8_t>> sent(kRecords), received(kRecords), scratch(kRecords);
    {
        // Fills the baselines before timing starts. There is no previous state yet, so the writer
        // gets null and a size of 0 and leaves the record's state in sent. Copying that to
        // received gives both ends the same baseline, which delta decoding relies on.
        BitStream stream;
        for (int i = 0; i < kRecords; ++i)
        {
            stream.Reset();
            StatePacker writer(stream, &sent[i], nullptr, 0, false);
            records[i].Pack(writer);
            received[i] = sent[i];
        }
    }
    std::vector<PackedRecord> targets(kRecords);
    BitStream stream;
    uint64_t deltaBits = 0;
    uint64_t rawBits = 0;
    Clock::duration deltaTime{};
    Clock::duration rawTime{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kRecords; ++i)
        {
            // The stream is shared by all records. Resetting it makes the bit count below cover
            // this record only and gives the reader nothing but this record.
            stream.Reset();
            StatePacker writer(stream, &scratch[i], sent[i].data(), static_cast<int>(sent[i].size()), false);
            records[i].Pack(writer);
            // The new state becomes the baseline for the next iteration, and the old buffer
            // becomes scratch for the reader below. The swap must follow Pack, which still
            // compares against the old baseline.
            sent[i].swap(scratch[i]);
            deltaBits += stream.GetNumberOfBitsUsed();
            BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
            StatePacker reader(in, &scratch[i], received[i].data(), static_cast<int>(received[i].size()), true);
            targets[i].Pack(reader);
            // The receiving side moves on in step with the sending side; if only one of the two
            // swapped, their baselines would no longer belong to the same update.
            received[i].swap(scratch[i]);
        }
        const Clock::time_point middle = Clock::now();
        // The same records and targets again, with packers that get no baseline, so the difference
        // between the passes is the delta work.
        for (int i = 0; i < kRecords; ++i)
        {
            stream.Reset();
            StatePacker writer(stream, false);
            records[i].Pack(writer);
            rawBits += stream.GetNumberOfBitsUsed();
            BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
            StatePacker reader(in, true);
            targets[i].Pack(reader);
        }
        const Clock::time_point end = Clock::now();
        // Keeps the compiler from dropping the unpacking as unused. It comes after the last clock
        // reading and so is not timed.
        benchmark::DoNotOptimize(targets.data());
        deltaTime += middle - start;
        rawTime += end - middle;
    }
    // Both sums cover the same iterations, so their number cancels out: 50 delta bits against 1000
    // raw bits gives 0.05 however long the run is.
    state.counters["delta_bits_ratio"] = rawBits ? static_cast<double>(deltaBits) / static_cast<double>(rawBits) : 0.0;
    state.counters["delta_time_ratio"] =
        rawTime.count() > 0 ? static_cast<double>(deltaTime.count()) / static_cast<double>(rawTime.count()) : 0.0;
}
BENCHMARK(BM_DeltaAgainstRawPacking)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
