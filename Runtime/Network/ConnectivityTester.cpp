/*
 * Runs one reachability test at a time against an outside tester and keeps its result. RunTest
 * picks the kind of test and starts connecting, Update reads the replies, and StartTest sends the
 * actual request once the connection stands. m_TestState says which test is running, while
 * m_Status holds the last result, with -1 for undecided and -2 for failure. Update has to be
 * called regularly, since both replies and the timeout are handled there.
 */
#include "Runtime/Network/ConnectivityTester.h"

#include "Platform/NetKit/NetTypes.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The kit's NAT types 0..4 as tester statuses.
constexpr int kNatTypeStatus[] = {2, 7, 8, 5, 6};
} // namespace

ConnectivityTester::ConnectivityTester(NetworkManager& manager, std::unique_ptr<NetPeer> peer,
                                       const SystemAddress& address)
    : m_Manager(manager), m_Peer(std::move(peer)), m_Address(address)
{
    m_Peer->AttachPlugin(&m_Detection);
}

ConnectivityTester::~ConnectivityTester()
{
    // m_Detection is declared after m_Peer and so is destroyed first; without this the peer would
    // still point to a dead plugin.
    m_Peer->DetachPlugin(&m_Detection);
    m_Peer->Shutdown(0);
}

bool ConnectivityTester::ConnectToTester()
{
    // True means only that the attempt began; its outcome arrives as a packet in Update.
    return m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, "", 0);
}

int ConnectivityTester::RunTest(bool forceNAT)
{
    const double now = m_Manager.GetClockSeconds();
    if (m_Status == -2)
    {
        // The wait counts from the start of the last test, not from its failure. A test begun at
        // 100 s that fails at 105 s blocks new ones until 160 s.
        if (m_Tested && now - m_LastTestTime < kRetryAfterFailureSeconds)
            return -2;
        m_LastTestTime = now;
        m_Status = -1;
    }
    // A running test is not restarted; the caller is told it is undecided.
    if (m_TestState != 0)
        return -1;
    // SetStatus shuts the peer down with each result, so a later test has to start it again.
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 0, 0))
    {
        ErrorString("Failed to initialize network connection before NAT test.");
        return -2;
    }
    m_LastTestTime = now;
    m_Tested = true;
    const bool publicAddress = m_Manager.HasPublicAddress();
    if (!publicAddress || forceNAT)
    {
        const bool connected = m_Peer->IsConnected(m_Address);
        if (!connected)
        {
            m_Manager.InfoLog(nullptr, "Connecting to connection tester at %s", m_Address.ToString().c_str());
            if (!ConnectToTester())
            {
                ErrorString("Failed to connect to connection tester during NAT test.");
                return -2;
            }
        }
        m_Status = -1;
        m_TestState = 1;
        // Already connected: no connection event will come to start it.
        if (connected)
            StartTest();
        return -1;
    }
    m_Manager.InfoLog(nullptr, "Starting public address connection test.");
    // The tester must connect back to a game port, which needs a running server; status 4 reports
    // that there is none.
    if (!m_Manager.IsServer())
    {
        SetStatus(4);
        return 4;
    }
    if (!ConnectToTester())
    {
        ErrorString("Failed to connect the connection tester.");
        return -2;
    }
    // The state is set only after connecting has begun; set earlier, a failed attempt would make
    // later calls believe a test was running.
    m_Status = -1;
    m_TestState = 2;
    return -1;
}

int ConnectivityTester::Update()
{
    // The time runs from RunTest, so it includes connecting.
    if (m_TestState != 0 && m_Manager.GetClockSeconds() - m_LastTestTime > kTestTimeoutSeconds)
    {
        LogString("Timeout during connection test");
        m_TestState = 0;
        return -2;
    }
    // When idle, the last result is returned again, so callers can poll every frame.
    if (!m_Peer->IsActive() || m_TestState == 0)
        return m_Status;
    while (NetPacket* packet = m_Peer->Receive())
    {
        const std::string sender = packet->systemAddress.ToString();
        // An empty packet becomes -1, which matches no message and ends in the default case.
        const int number = packet->length > 0 ? packet->data[0] : -1;
        switch (number)
        {
            case kNetConnectionAttemptFailed:
                m_Manager.InfoLog(nullptr, "Failed to connect to connection tester at %s", sender.c_str());
                SetStatus(-2);
                break;
            case kNetAlreadyConnected:
                m_Manager.InfoLog(nullptr, "Already connected to connection tester, attempting to trigger new test.");
                StartTest();
                break;
            case kNetConnectionRequestAccepted:
                StartTest();
                break;
            case kNetNoFreeIncomingConnections:
                m_Manager.ErrorLog(nullptr, "The connection tester is not accepting new connections, test finished.");
                SetStatus(-2);
                break;
            case kNetDisconnectionNotification:
                m_Manager.InfoLog(nullptr, "Disconnected from connection tester.");
                SetStatus(-2);
                break;
            case kNetConnectionLost:
                m_Manager.ErrorLog(nullptr, "Lost connection to connection tester.");
                SetStatus(-2);
                break;
            case kNetConnectionBanned:
                m_Manager.InfoLog(nullptr, "The connection tester has banned this connection.");
                SetStatus(-2);
                break;
            case kNetNatTypeDetectionResult:
            {
                // A missing type byte becomes 255 and fails the range check. Type 3, for example,
                // gives status 5.
                const int type = packet->length > 1 ? packet->data[1] : 255;
                if (type >= 0 && type <= 4)
                    m_Status = kNatTypeStatus[type];
                else
                {
                    m_Manager.ErrorLog(nullptr, "Connection Tester returned invalid NAT type.");
                    m_Status = -2;
                }
                m_TestState = 0;
                // The packet goes back before the shutdown, and the return skips the shared
                // deallocation below, which would free it a second time.
                m_Peer->DeallocatePacket(packet);
                m_Peer->Shutdown(200);
                return m_Status;
            }
            case kCannotConnectBack:
                // This is the failure of the public-address test; its success is set through
                // ReportTestSucceeded.
                SetStatus(3);
                break;
            default:
                m_Manager.InfoLog(nullptr, "Received invalid message type %d from connection tester at %s", number,
                                  sender.c_str());
                break;
        }
        m_Peer->DeallocatePacket(packet);
        // A result shuts the peer down; nothing more arrives.
        if (!m_Peer->IsActive())
            break;
    }
    return m_Status;
}

void ConnectivityTester::StartTest()
{
    if (m_TestState == 1)
    {
        m_Manager.InfoLog(nullptr, "Starting NAT connection test.");
        m_Detection.DetectNATType(m_Address);
    }
    else if (m_TestState == 2)
    {
        uint8_t request[5] = {kExternalTestRequest};
        const uint32_t port = static_cast<uint32_t>(m_Manager.GetPort());
        // The port follows the message byte with its highest byte first: port 25002 is sent as
        // 253, 0, 0, 97, 170.
        request[1] = static_cast<uint8_t>(port >> 24);
        request[2] = static_cast<uint8_t>(port >> 16);
        request[3] = static_cast<uint8_t>(port >> 8);
        request[4] = static_cast<uint8_t>(port);
        m_Peer->Send(request, sizeof(request), kNetHighPriority, kNetReliable, 0, m_Address);
        m_Manager.InfoLog(nullptr, "Connection Tester requesting test on external IP and port %d", static_cast<int>(port));
    }
}

void ConnectivityTester::SetStatus(int status)
{
    m_Status = status;
    m_TestState = 0;
    m_Peer->Shutdown(200);
}

void ConnectivityTester::SetAddress(const SystemAddress& address)
{
    m_Address = address;
    // An old result says nothing about a new tester. Leaving -2 also lifts the retry wait, and the
    // shutdown drops the old connection.
    SetStatus(-1);
}
