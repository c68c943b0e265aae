#pragma once

// A connection of the URL loading layer that serves given bytes, in packets the test asks for,
// with a "Content-Length". The test feeds it from any one thread; UrlLoadingPump also feeds it a
// packet per pump (so BlockUntilDone and the run loop see it progress) and delivers its failure.

#include "Platform/UrlLoading/UrlConnection.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ScriptedUrlConnection : public UrlConnection
{
public:
    ScriptedUrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate,
                          const std::vector<uint8_t>* content, size_t pumpPiece, std::string failure,
                          bool sendLength = true, int64_t announcedLength = -1)
        : m_Request(request), m_Delegate(std::move(delegate)), m_SendLength(sendLength),
          m_AnnouncedLength(announcedLength), m_Found(content != nullptr),
          m_Content(content != nullptr ? *content : std::vector<uint8_t>()), m_PumpPiece(pumpPiece),
          m_Failure(std::move(failure))
    {
    }

    // Sends the response first, then at most maxBytes, then the end once everything went. False
    // when nothing is left to send (ended, failed or cancelled).
    bool DeliverNextPiece(size_t maxBytes)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Ended || m_Cancelled)
            return false;
        if (!m_Found)
        {
            FailLocked(m_Failure);
            return false;
        }
        if (!m_Responded)
        {
            m_Responded = true;
            const int64_t length = m_AnnouncedLength >= 0 ? m_AnnouncedLength : static_cast<int64_t>(m_Content.size());
            m_Delegate->OnResponse(m_SendLength ? length : -1);
        }
        const size_t piece = std::min(maxBytes, m_Content.size() - m_Delivered);
        if (piece > 0)
        {
            m_Delegate->OnData(*this, m_Content.data() + m_Delivered, piece);
            m_Delivered += piece;
        }
        if (m_Cancelled)
            return false;
        if (m_Delivered == m_Content.size())
        {
            m_Ended = true;
            m_Delegate->OnFinished();
            return false;
        }
        return true;
    }

    // Ends the connection as failed (the bytes sent so far stay with the download).
    void Fail(const std::string& description)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!m_Ended && !m_Cancelled)
            FailLocked(description);
    }

    void Cancel() override { m_Cancelled = true; }
    void Pump() override
    {
        if (!m_Found)
            Fail(m_Failure);
        else if (m_PumpPiece > 0)
            DeliverNextPiece(m_PumpPiece);
    }

    const UrlRequest& GetRequest() const { return m_Request; }
    bool IsCancelled() const { return m_Cancelled; }
    bool HasEnded() const { return m_Ended; }
    size_t GetDelivered() const { return m_Delivered; }

private:
    void FailLocked(const std::string& description)
    {
        m_Ended = true;
        m_Delegate->OnFailed(description);
    }

    std::recursive_mutex m_Mutex;
    UrlRequest m_Request;
    std::shared_ptr<UrlConnectionDelegate> m_Delegate;
    bool m_SendLength;
    int64_t m_AnnouncedLength;
    bool m_Found;
    std::vector<uint8_t> m_Content;
    size_t m_PumpPiece;
    std::string m_Failure;
    size_t m_Delivered = 0;
    bool m_Responded = false;
    std::atomic<bool> m_Ended{false};
    std::atomic<bool> m_Cancelled{false};
};

// Installs the scripted connections for its lifetime. A URL not served fails at the next pump.
class ScriptedUrlLoading
{
public:
    static constexpr const char* kNotFound = "The requested URL was not found on this server.";

    explicit ScriptedUrlLoading(size_t pumpPiece = 65536) : m_PumpPiece(pumpPiece)
    {
        SetUrlConnectionFactory([this](const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate) {
            auto served = m_Content.find(request.url);
            auto connection = std::make_shared<ScriptedUrlConnection>(
                request, std::move(delegate), served != m_Content.end() ? &served->second : nullptr, m_PumpPiece,
                kNotFound, m_SendLength, m_AnnouncedLength);
            m_Connections.push_back(connection);
            return connection;
        });
    }
    ~ScriptedUrlLoading() { SetUrlConnectionFactory(nullptr); }
    ScriptedUrlLoading(const ScriptedUrlLoading&) = delete;
    ScriptedUrlLoading& operator=(const ScriptedUrlLoading&) = delete;

    void Serve(const std::string& url, std::vector<uint8_t> content) { m_Content[url] = std::move(content); }
    void Serve(const std::string& url, const std::string& content)
    {
        m_Content[url] = std::vector<uint8_t>(content.begin(), content.end());
    }
    // Bytes each pump feeds every connection; 0: only the test feeds.
    void SetPumpPiece(size_t piece) { m_PumpPiece = piece; }
    // Whether later connections announce their length.
    void SetSendLength(bool send) { m_SendLength = send; }
    // The length later connections announce instead of their content's; -1 restores that.
    void SetAnnouncedLength(int64_t length) { m_AnnouncedLength = length; }

    ScriptedUrlConnection* Last() const { return m_Connections.empty() ? nullptr : m_Connections.back().get(); }
    const std::vector<std::shared_ptr<ScriptedUrlConnection>>& GetConnections() const { return m_Connections; }

private:
    size_t m_PumpPiece;
    bool m_SendLength = true;
    int64_t m_AnnouncedLength = -1;
    std::map<std::string, std::vector<uint8_t>> m_Content;
    std::vector<std::shared_ptr<ScriptedUrlConnection>> m_Connections;
};
