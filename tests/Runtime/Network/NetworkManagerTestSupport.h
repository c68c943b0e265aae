#pragma once

#include "Platform/NetKit/VirtualNetwork.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Every network message the managers raised: which manager sat in slot 15, the message and its
// argument (-999 without one).
struct NetworkMessageRecord
{
    NetworkManager* manager;
    std::string message;
    int argument;
};

inline std::vector<NetworkMessageRecord>& RecordedNetworkMessages()
{
    static std::vector<NetworkMessageRecord> records;
    return records;
}

inline void RecordNetworkMessage(const MessageIdentifier& message, int argument, bool hasArgument)
{
    RecordedNetworkMessages().push_back(
        {GetNetworkManagerPtr(), message.messageName, hasArgument ? argument : -999});
}

// Managers built directly, each installed in slot 15 while it is driven; the clock is the virtual
// network's.
class NetworkManagerHarness
{
public:
    explicit NetworkManagerHarness(uint64_t seed = 1) : network(seed)
    {
        EnsureObjectModelInitialized();
        m_PreviousSlot = GetManagerFromContext(kNetworkManager);
        m_PreviousSink = SetNetworkMessageSink(&RecordNetworkMessage);
        RecordedNetworkMessages().clear();
        // Nothing a test runs may look outside the machine.
        m_PreviousOutside = GetOutsideAddress();
        SetOutsideAddress("127.0.0.1");
        for (int i = 0; i < kNetworkServiceCount; ++i)
        {
            m_PreviousHosts[i] = GetDefaultServiceHost(static_cast<NetworkService>(i));
            SetDefaultServiceHost(static_cast<NetworkService>(i), "127.0.0.1");
        }
    }
    ~NetworkManagerHarness()
    {
        for (NetworkManager* manager : managers)
        {
            SetManagerInContext(kNetworkManager, manager);
            DestroySingleObject(manager);
        }
        SetManagerInContext(kNetworkManager, m_PreviousSlot);
        SetNetworkMessageSink(m_PreviousSink);
        SetOutsideAddress(m_PreviousOutside.c_str());
        for (int i = 0; i < kNetworkServiceCount; ++i)
            SetDefaultServiceHost(static_cast<NetworkService>(i), m_PreviousHosts[i].c_str());
    }
    NetworkManagerHarness(const NetworkManagerHarness&) = delete;
    NetworkManagerHarness& operator=(const NetworkManagerHarness&) = delete;

    // A manager on the virtual network (or on the peer given).
    NetworkManager& Add(std::unique_ptr<NetPeer> peer = nullptr)
    {
        NetworkManager* manager = NewTestObject<NetworkManager>();
        manager->SetPeer(peer ? std::move(peer) : network.CreatePeer());
        manager->SetClock(&VirtualSeconds, &network);
        manager->SetPeerFactory(&ServicePeer, &network);
        managers.push_back(manager);
        return *manager;
    }
    // Runs fn with the manager in slot 15.
    template <class Fn>
    auto With(NetworkManager& manager, Fn fn)
    {
        GameManager* previous = GetManagerFromContext(kNetworkManager);
        SetManagerInContext(kNetworkManager, &manager);
        struct Restore
        {
            GameManager* previous;
            ~Restore() { SetManagerInContext(kNetworkManager, previous); }
        } restore{previous};
        return fn();
    }
    // Updates every manager, then moves the clock; for the given virtual time.
    void Run(unsigned milliseconds, unsigned step = 10)
    {
        for (unsigned elapsed = 0;; elapsed += step)
        {
            for (NetworkManager* manager : managers)
                With(*manager, [&] { manager->NetworkUpdate(); });
            for (const auto& pump : pumps)
                pump();
            if (elapsed >= milliseconds)
                break;
            network.AdvanceTime(step);
        }
    }
    // The messages one manager raised, as "Name argument".
    static std::vector<std::string> MessagesOf(const NetworkManager& manager)
    {
        std::vector<std::string> out;
        for (const NetworkMessageRecord& r : RecordedNetworkMessages())
            if (r.manager == &manager)
                out.push_back(r.argument == -999 ? r.message : r.message + " " + std::to_string(r.argument));
        return out;
    }

    VirtualNetwork network;
    std::vector<NetworkManager*> managers;
    // Run also drives these each step (the fake outside services).
    std::vector<std::function<void()>> pumps;

private:
    static std::unique_ptr<NetPeer> ServicePeer(void* data) { return static_cast<VirtualNetwork*>(data)->CreatePeer(); }
    static double VirtualSeconds(void* data)
    {
        return static_cast<double>(static_cast<VirtualNetwork*>(data)->Now()) / 1000.0;
    }
    GameManager* m_PreviousSlot;
    NetworkMessageSink m_PreviousSink;
    std::string m_PreviousOutside;
    std::string m_PreviousHosts[kNetworkServiceCount];
};

inline bool LoggedText(LogCapture& log, const std::string& text)
{
    for (const auto& entry : log.Entries())
        if (entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

// A server on port 25100 and clients connected to it in turn.
struct ServerAndClients
{
    NetworkManagerHarness harness;
    NetworkManager& server = harness.Add();
    std::vector<NetworkManager*> clients;

    explicit ServerAndClients(int count, int connections = 4)
    {
        EXPECT_EQ(harness.With(server, [&] { return server.InitializeServer(connections, 25100, false); }), 0);
        for (int i = 0; i < count; ++i)
            AddClient();
    }
    // prepare runs on the new manager before it connects.
    template <class Prepare = void (*)(NetworkManager&)>
    NetworkManager& AddClient(Prepare prepare = [](NetworkManager&) {})
    {
        NetworkManager& client = harness.Add();
        clients.push_back(&client);
        prepare(client);
        EXPECT_EQ(harness.With(client, [&] { return client.Connect("127.0.0.1", 25100, 0, ""); }), 0);
        harness.Run(200);
        return client;
    }
};
