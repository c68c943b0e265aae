// The outside services of networked play: the NAT facilitator, the proxy's address and the
// connection tester.
#include "Runtime/Network/NetworkManager.h"

#include "Platform/NetKit/NatPlugins.h"
#include "Platform/NetKit/NetPeer.h"
#include "Platform/NetSys/NetSystem.h"
#include "Runtime/Network/ConnectivityTester.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
constexpr const char* kFacilitatorResolveFailure =
    "Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a server "
    "with NAT punchthrough enabled";
constexpr const char* kProxyResolveFailure =
    "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.";
constexpr const char* kTesterResolveFailure =
    "Cannot resolve connection tester address, you must be connected to the internet before performing this or set "
    "the address to something accessible to you.";
} // namespace

// The plugin is created on first use and kept after detaching, so switching NAT on again reuses
// it. An unchanged value returns early, which avoids attaching it twice.
void NetworkManager::SetUseNat(bool use)
{
    if (use == m_UseNat)
        return;
    m_UseNat = use;
    if (use)
    {
        if (!m_PunchThrough)
            m_PunchThrough = std::make_unique<NatPunchthroughClient>();
        m_Peer->AttachPlugin(m_PunchThrough.get());
    }
    else if (m_PunchThrough)
        m_Peer->DetachPlugin(m_PunchThrough.get());
}

bool NetworkManager::IsPunchThroughAttached() const
{
    return m_PunchThrough && m_PunchThrough->IsAttached();
}

bool NetworkManager::ResolveFacilitatorAddress()
{
    return ResolveServiceAddress(*m_Peer, m_FacilitatorAddress, NetworkService::Facilitator, kFacilitatorResolveFailure);
}

bool NetworkManager::ResolveProxyAddress()
{
    return ResolveServiceAddress(*m_Peer, m_ProxyAddress, NetworkService::Proxy, kProxyResolveFailure);
}

// A failed lookup is just logged, so the returned address may still be unset.
SystemAddress NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve)
        ResolveFacilitatorAddress();
    return m_FacilitatorAddress;
}

// Starts a two-step join: the socket opens and a connection to the facilitator is requested, while
// the target GUID is stored for StartPunchThrough. kNetNoError thus means that the request was
// issued, not that the target was reached.
int NetworkManager::ConnectToGUID(uint64_t guid, int guidIndex, int localPort, const std::string& password)
{
    SetUseNat(true);
    Disconnect(200, true);
    // The range is checked before the cast, since 65536 would wrap to port 0; port 0 itself is
    // accepted.
    if (localPort < 0 || localPort > 65535 || !m_Peer->Startup(2, 1, static_cast<uint16_t>(localPort)))
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return kNetCreateSocketOrThreadFailure;
    }
    ResolveFacilitatorAddress();
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", 0))
    {
        ErrorString(FormatString("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str())
                        .c_str());
        return kNetCreateSocketOrThreadFailure;
    }
    InfoLog(nullptr, "Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
    if (!password.empty())
        m_ServerPassword = password;
    m_NatTargetGUID = NetGUID(guid);
    m_NatTargetGUID.systemIndex = static_cast<uint16_t>(guidIndex);
    return kNetNoError;
}

void NetworkManager::StartPunchThrough()
{
    if (m_PunchThrough && !m_PunchThrough->OpenNAT(m_NatTargetGUID, m_FacilitatorAddress))
        ErrorLog(nullptr, "Failed to start NAT punchthrough to %s", m_NatTargetGUID.ToString().c_str());
}

void NetworkManager::SwitchFacilitator(const SystemAddress& address)
{
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // Saved first, as the connection check below asks about the old address after the member has
    // changed.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (m_Peer->IsConnected(m_OldFacilitatorAddress) &&
        !m_Peer->Connect(address.ToString(false).c_str(), address.port, "", 0))
        ErrorString("Internal problem connecting to new facilitator address");
}

// The caller owns the new peer; EnsureConnectivityTester passes it on to the tester.
std::unique_ptr<NetPeer> NetworkManager::MakeServicePeer()
{
    return m_PeerFactory ? m_PeerFactory(m_PeerFactoryData) : CreateNetPeer();
}

// Builds the tester once. A failed lookup does not stop that: the tester is then created with the
// address as it stands.
void NetworkManager::EnsureConnectivityTester()
{
    if (m_Tester)
        return;
    ResolveServiceAddress(*m_Peer, m_TesterAddress, NetworkService::Tester, kTesterResolveFailure);
    m_Tester = std::make_unique<ConnectivityTester>(*this, MakeServicePeer(), m_TesterAddress);
}

// Serves the cached status unless force is set. A status of -1 means there is no result yet, so
// the test runs.
int NetworkManager::TestConnection(bool forceNAT, bool force)
{
    if (m_TesterStatus != -1 && !force)
        return m_TesterStatus;
    EnsureConnectivityTester();
    m_TesterStatus = m_Tester->RunTest(forceNAT);
    return m_TesterStatus;
}

void NetworkManager::SetConnectionTesterAddress(const SystemAddress& address)
{
    // Stored before the tester is created, so that an address that is set here is used instead of
    // looking up the default host.
    m_TesterAddress = address;
    EnsureConnectivityTester();
    m_Tester->SetAddress(address);
    // The cached status belonged to the previous address; -1 makes the next TestConnection run the
    // test.
    m_TesterStatus = -1;
}

bool NetworkManager::HasPublicAddress()
{
    return m_NetSystem != nullptr ? CheckForPublicAddress(*m_NetSystem) : CheckForPublicAddress();
}
