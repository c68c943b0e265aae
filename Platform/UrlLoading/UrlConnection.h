#pragma once

#include "Platform/UrlLoading/UrlRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class UrlConnection;

// Receives a connection's messages, all from UrlLoadingPump (a scripted connection of the tests
// calls it from whichever thread feeds it). After a cancel nothing more arrives.
class UrlConnectionDelegate
{
public:
    virtual ~UrlConnectionDelegate() = default;
    // The final response (redirects and answered challenges never reach here): at its first body
    // byte, or at completion for an empty body. -1 when no length was given.
    virtual void OnResponse(int64_t expectedLength) = 0;
    // May cancel the connection.
    virtual void OnData(UrlConnection& connection, const uint8_t* bytes, size_t length) = 0;
    virtual void OnFinished() = 0;
    // The text is never empty.
    virtual void OnFailed(const std::string& description) = 0;
    // True once nobody waits for the answer: the layer then closes the connection.
    virtual bool IsAbandoned() const { return false; }
};

// One URL load. The connection owns its delegate until it ends.
class UrlConnection
{
public:
    virtual ~UrlConnection() = default;
    // Starts loading; no delegate message is sent before the next pump, not even for a URL that
    // cannot be loaded.
    static std::shared_ptr<UrlConnection> Start(const UrlRequest& request,
                                                std::shared_ptr<UrlConnectionDelegate> delegate);
    // Takes effect at once: no further delegate message.
    virtual void Cancel() = 0;
    // Advances a connection the layer does not drive itself (the tests' scripted ones).
    virtual void Pump() {}
};

// Delivers what arrived on every connection, waiting at most the given time on the sockets when
// nothing is ready. Main thread only. False without doing anything when called from inside one of
// its own delegate messages.
bool UrlLoadingPump(int maxWaitMilliseconds);
// Connections started and not yet ended, cancelled or closed.
size_t GetRunningUrlConnectionCount();

// Test hooks. A factory replaces the network for every later Start (null restores it).
using UrlConnectionFactory = std::function<std::shared_ptr<UrlConnection>(
    const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate)>;
void SetUrlConnectionFactory(UrlConnectionFactory factory);
// A certificate (PEM) trusted besides the system's roots; empty removes it.
void SetUrlLoadingTrustAnchor(const std::string& pem);
// Connect timeout, and the low-speed limit: a transfer slower than lowSpeedBytesPerSecond for
// lowSpeedSeconds fails. 0 restores the defaults: 60 s, and 1024 bytes/s over 60 s.
void SetUrlLoadingTimeouts(long connectSeconds, long lowSpeedSeconds, long lowSpeedBytesPerSecond = 0);
