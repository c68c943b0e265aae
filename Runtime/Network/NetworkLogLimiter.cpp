#include "Runtime/Network/NetworkLogLimiter.h"

#include <iterator>

bool NetworkLogLimiter::Allow(const SystemAddress& peer, double now, int& dropped)
{
    dropped = 0;
    auto [found, fresh] = m_Peers.try_emplace(peer);
    Window& window = found->second;
    // A clock that went back starts a new second too.
    if (fresh || now - window.start >= 1.0 || now < window.start)
    {
        window.start = now;
        window.lines = 0;
    }
    if (window.lines >= kLinesPerSecond)
    {
        ++window.dropped;
        return false;
    }
    ++window.lines;
    dropped = window.dropped;
    window.dropped = 0;
    // Peers come and go: the quiet ones with nothing to tell are forgotten.
    if (m_Peers.size() > kMaxPeers)
        for (auto it = m_Peers.begin(); it != m_Peers.end();)
            it = it != found && it->second.dropped == 0 && now - it->second.start >= 1.0 ? m_Peers.erase(it)
                                                                                        : std::next(it);
    return true;
}
