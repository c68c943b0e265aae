#pragma once

#include "Platform/UrlLoading/UrlConnection.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

// A connection on the layer's one libcurl multi handle (main thread only).
class CurlUrlConnection : public UrlConnection, public std::enable_shared_from_this<CurlUrlConnection>
{
public:
    CurlUrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate);
    ~CurlUrlConnection() override;
    CurlUrlConnection(const CurlUrlConnection&) = delete;
    CurlUrlConnection& operator=(const CurlUrlConnection&) = delete;

    // Adds the transfer to the multi handle; a setup failure is kept for the next pump.
    void Begin();
    void Cancel() override;

    // Runs the transfers and delivers the ends; waits on the sockets up to the given time first
    // when nothing arrived.
    static void PumpAll(int maxWaitMilliseconds);
    static size_t GetRunningCount();
    static void SetTrustAnchor(const std::string& pem);
    static void SetTimeouts(long connectSeconds, long lowSpeedSeconds, long lowSpeedBytesPerSecond);

private:
    static size_t WriteCallback(char* bytes, size_t size, size_t count, void* self);
    static CURLcode SslContextCallback(CURL* easy, void* sslContext, void* self);
    static void DeliverEnds();
    void SendResponseOnce();
    void End(CURLcode result);
    void Detach();

    UrlRequest m_Request;
    std::shared_ptr<UrlConnectionDelegate> m_Delegate;
    CURL* m_Easy = nullptr;
    curl_slist* m_Headers = nullptr;
    char m_ErrorBuffer[CURL_ERROR_SIZE] = {};
    std::string m_SetupError;
    bool m_Added = false;
    bool m_Cancelled = false;
    bool m_Ended = false;
    bool m_ResponseSent = false;
};
