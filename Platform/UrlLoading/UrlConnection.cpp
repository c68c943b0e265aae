/*
 * Picks the transport for each URL load and drives them from one pump. Start offers a request to
 * the installed factory first, then to the file loader for file: URLs, and otherwise to curl.
 * UrlLoadingPump advances scripted connections, then files, then curl transfers. The factory, its
 * weakly held connections and the pump's re-entry flag live in one function-local static.
 */
#include "Platform/UrlLoading/UrlConnection.h"

#include "Platform/UrlLoading/CurlUrlConnection.h"
#include "Platform/UrlLoading/FileUrlConnection.h"

#include <vector>

namespace
{
struct ScriptedConnections
{
    UrlConnectionFactory factory;
    // Connections the factory made, pumped while they live.
    std::vector<std::weak_ptr<UrlConnection>> made;
    // Set for the length of a pump, so a nested call returns false at once.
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
    if (FileUrlConnection::HandlesUrl(request.url))
    {
        auto file = std::make_shared<FileUrlConnection>(request, std::move(delegate));
        file->Begin();
        return file;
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
    // Strong references keep each connection alive through its Pump even if a delegate drops the
    // last outside one. Walking this copy also lets Start append to made meanwhile; such a
    // connection waits for the next pump.
    std::vector<std::shared_ptr<UrlConnection>> live;
    for (const auto& made : scripted.made)
        if (std::shared_ptr<UrlConnection> connection = made.lock())
            live.push_back(connection);
    scripted.made.assign(live.begin(), live.end());
    for (const auto& connection : live)
        connection->Pump();
    // Files are always ready: with one still being read nobody waits on the sockets.
    const bool filesRunning = FileUrlConnection::GetRunningCount() != 0;
    FileUrlConnection::PumpAll();
    // filesRunning was read before the file step, so a file that ended in this very pump still
    // makes the wait 0.
    CurlUrlConnection::PumpAll(live.empty() && !filesRunning ? maxWaitMilliseconds : 0);
    scripted.pumping = false;
    return true;
}

size_t GetRunningUrlConnectionCount()
{
    return CurlUrlConnection::GetRunningCount() + FileUrlConnection::GetRunningCount();
}

void SetUrlConnectionFactory(UrlConnectionFactory factory)
{
    Scripted().factory = std::move(factory);
    // Connections of the former factory are no longer pumped, even if they still live.
    Scripted().made.clear();
}

void SetUrlLoadingTrustAnchor(const std::string& pem)
{
    CurlUrlConnection::SetTrustAnchor(pem);
}

void SetUrlLoadingTimeouts(long connectSeconds, long lowSpeedSeconds, long lowSpeedBytesPerSecond)
{
    CurlUrlConnection::SetTimeouts(connectSeconds, lowSpeedSeconds, lowSpeedBytesPerSecond);
}
