#include "Platform/UrlLoading/UrlConnection.h"

#include "Platform/UrlLoading/CurlUrlConnection.h"

#include <vector>

namespace
{
struct ScriptedConnections
{
    UrlConnectionFactory factory;
    // Connections the factory made, pumped while they live.
    std::vector<std::weak_ptr<UrlConnection>> made;
    bool pumping = false;
};

ScriptedConnections& Scripted()
{
    static ScriptedConnections scripted;
    return scripted;
}
} // namespace

std::shared_ptr<UrlConnection> UrlConnection::Start(const UrlRequest& request,
                                                    std::shared_ptr<UrlConnectionDelegate> delegate)
{
    ScriptedConnections& scripted = Scripted();
    if (scripted.factory)
    {
        std::shared_ptr<UrlConnection> connection = scripted.factory(request, std::move(delegate));
        scripted.made.push_back(connection);
        return connection;
    }
    auto connection = std::make_shared<CurlUrlConnection>(request, std::move(delegate));
    connection->Begin();
    return connection;
}

bool UrlLoadingPump(int maxWaitMilliseconds)
{
    ScriptedConnections& scripted = Scripted();
    if (scripted.pumping)
        return false;
    scripted.pumping = true;
    std::vector<std::shared_ptr<UrlConnection>> live;
    for (const auto& made : scripted.made)
        if (std::shared_ptr<UrlConnection> connection = made.lock())
            live.push_back(connection);
    scripted.made.assign(live.begin(), live.end());
    for (const auto& connection : live)
        connection->Pump();
    CurlUrlConnection::PumpAll(live.empty() ? maxWaitMilliseconds : 0);
    scripted.pumping = false;
    return true;
}

size_t GetRunningUrlConnectionCount()
{
    return CurlUrlConnection::GetRunningCount();
}

void SetUrlConnectionFactory(UrlConnectionFactory factory)
{
    Scripted().factory = std::move(factory);
    Scripted().made.clear();
}

void SetUrlLoadingTrustAnchor(const std::string& pem)
{
    CurlUrlConnection::SetTrustAnchor(pem);
}

void SetUrlLoadingTimeouts(long connectSeconds, long lowSpeedSeconds)
{
    CurlUrlConnection::SetTimeouts(connectSeconds, lowSpeedSeconds);
}
