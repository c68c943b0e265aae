#pragma once

#include "Platform/NetKit/NatPlugins.h"
#include "Platform/NetKit/NetPeer.h"

#include <memory>

class NetworkManager;

// How reachable this system is, asked of an outside tester over a kit peer of its own: a NAT
// test through the NAT type detection client, or a public-address test in which the tester
// connects back to the game port. Status values are those of ConnectionTesterStatus.
class ConnectivityTester
{
public:
    static constexpr double kTestTimeoutSeconds = 60.0;
    static constexpr double kRetryAfterFailureSeconds = 60.0;
    static constexpr uint8_t kExternalTestRequest = 253;
    static constexpr uint8_t kCannotConnectBack = 254;

    ConnectivityTester(NetworkManager& manager, std::unique_ptr<NetPeer> peer, const SystemAddress& address);
    ~ConnectivityTester();
    ConnectivityTester(const ConnectivityTester&) = delete;
    ConnectivityTester& operator=(const ConnectivityTester&) = delete;

    int RunTest(bool forceNAT);
    // Every frame; the result becomes the manager's tester status.
    int Update();
    void StartTest();
    void SetStatus(int status);
    void ReportTestSucceeded() { SetStatus(2); }
    void SetAddress(const SystemAddress& address);
    const SystemAddress& GetAddress() const { return m_Address; }
    int GetStatus() const { return m_Status; }
    NetPeer& GetPeer() { return *m_Peer; }

private:
    bool ConnectToTester();

    NetworkManager& m_Manager;
    int m_Status = -1;
    // 0 idle, 1 NAT test, 2 public-address test.
    int m_TestState = 0;
    std::unique_ptr<NetPeer> m_Peer;
    NatTypeDetectionClient m_Detection;
    SystemAddress m_Address;
    double m_LastTestTime = 0.0;
    bool m_Tested = false;
};
