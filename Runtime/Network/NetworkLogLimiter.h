#pragma once

#include "Platform/NetKit/NetTypes.h"

#include <map>

// How many lines a remote peer's messages may add to the log: at most kLinesPerSecond in one
// second per peer, on the caller's clock; the lines past that are counted, and the count goes out
// before that peer's next line that gets through. A flood of malformed messages then costs a few
// lines a second instead of one line each.
class NetworkLogLimiter
{
public:
    static constexpr int kLinesPerSecond = 10;

    // True when a line about the peer may go out at the time (seconds); dropped receives the lines
    // dropped since its last line that went out (0 when none, or when this one is refused).
    bool Allow(const SystemAddress& peer, double now, int& dropped);
    void Clear() { m_Peers.clear(); }

private:
    static constexpr size_t kMaxPeers = 64;
    struct Window
    {
        double start = 0.0;
        int lines = 0;
        int dropped = 0;
    };
    std::map<SystemAddress, Window> m_Peers;
};
