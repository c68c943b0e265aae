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

    void LockPartialData() override { m_PartialDataMutex.Lock(); }
    void UnlockPartialData() override { m_PartialDataMutex.Unlock(); }
    void Cancel() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool IsDownloadFinished() const override { return m_Delivered == m_Content.size() && m_Started; }
    // Delivers everything left, then waits for the stream.
    void BlockUntilDone() override;

    // Passes the next at most maxBytes to the partial data (and the stream); false once all is in.
    bool DeliverNextPiece(size_t maxBytes);
    const std::vector<uint8_t>& GetPartialData() const { return m_PartialData; }

private:
    std::string m_Url;
    std::vector<uint8_t> m_Content;
    std::vector<uint8_t> m_PartialData;
    size_t m_Delivered;
    bool m_Started;
    Mutex m_PartialDataMutex;
};
