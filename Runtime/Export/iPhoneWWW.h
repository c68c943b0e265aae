#pragma once

#include "Runtime/Export/WWW.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The host's download: no network; the bytes come from a local file (a "file://" URL or a plain
// path) or from memory, and arrive in pieces when DeliverNextPiece is called, exactly as the
// device's download hands them to a web stream.
class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const std::string& url, bool cached, int version);
    // A download whose content is given instead of read from the URL.
    iPhoneWWW(const std::string& url, std::vector<uint8_t> content, bool cached, int version);

    // What a request sends: a POST with the body and the headers when there is a body, else a GET
    // without them (custom headers only go with post data).
    void SetRequest(const uint8_t* body, size_t bodyLength, const HeaderMap& headers);
    const std::string& GetMethod() const { return m_Method; }
    const std::vector<uint8_t>& GetPostData() const { return m_PostData; }
    const HeaderMap& GetRequestHeaders() const { return m_RequestHeaders; }

    void LockPartialData() override { m_PartialDataMutex.Lock(); }
    void UnlockPartialData() override { m_PartialDataMutex.Unlock(); }
    void Cancel() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool IsDownloadFinished() const override { return m_Delivered == m_Content.size() && m_Started; }
    // Delivers everything left, then waits for the stream.
    void BlockUntilDone() override;
    const uint8_t* GetData() override { return m_PartialData.data(); }
    size_t GetSize() override { return m_PartialData.size(); }
    float GetUploadProgress() const override { return m_Started ? 1.0f : 0.0f; }
    // Received over expected bytes; 0 while nothing is expected.
    float GetProgress() const override;

    // Passes the next at most maxBytes to the partial data (and the stream); false once all is in.
    bool DeliverNextPiece(size_t maxBytes);
    const std::vector<uint8_t>& GetPartialData() const { return m_PartialData; }

private:
    std::string m_Url;
    std::string m_Method = "GET";
    std::vector<uint8_t> m_PostData;
    HeaderMap m_RequestHeaders;
    std::vector<uint8_t> m_Content;
    std::vector<uint8_t> m_PartialData;
    size_t m_Delivered;
    bool m_Started;
    Mutex m_PartialDataMutex;
};
