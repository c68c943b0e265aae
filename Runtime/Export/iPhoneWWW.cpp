#include "Runtime/Export/iPhoneWWW.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>

WWW* WWW::Create(const char* url, const uint8_t* body, size_t bodyLength, const HeaderMap& headers, bool cached,
                 int version)
{
    auto* download = new iPhoneWWW(url != nullptr ? url : "", cached, version);
    download->SetRequest(body, bodyLength, headers);
    return download;
}

iPhoneWWW::iPhoneWWW(const std::string& url, bool cached, int version)
    : WWW(cached, version), m_Url(url), m_Delivered(0), m_Started(false)
{
    std::string path = url;
    if (StartsWith(path, "file://"))
        path = path.substr(7);
    std::string contents;
    if (ReadFileToString(contents, path))
        m_Content.assign(contents.begin(), contents.end());
    else
        m_Error = "Couldn't open file " + path;
}

iPhoneWWW::iPhoneWWW(const std::string& url, std::vector<uint8_t> content, bool cached, int version)
    : WWW(cached, version), m_Url(url), m_Content(std::move(content)), m_Delivered(0), m_Started(false)
{
}

void iPhoneWWW::SetRequest(const uint8_t* body, size_t bodyLength, const HeaderMap& headers)
{
    if (body != nullptr && bodyLength > 0)
    {
        m_Method = "POST";
        m_PostData.assign(body, body + bodyLength);
        m_RequestHeaders = {{"Content-Length", FormatString("%d", static_cast<int>(bodyLength))}};
        for (const auto& [name, value] : headers)
            m_RequestHeaders[name] = value;
    }
    else
    {
        m_Method = "GET";
        m_PostData.clear();
        m_RequestHeaders.clear();
    }
}

float iPhoneWWW::GetProgress() const
{
    if (GetWebStream() != nullptr)
        return WWW::GetProgress();
    return m_Content.empty() ? 0.0f : static_cast<float>(m_Delivered) / static_cast<float>(m_Content.size());
}

void iPhoneWWW::Cancel()
{
    m_Content.resize(m_Delivered);
}

bool iPhoneWWW::DeliverNextPiece(size_t maxBytes)
{
    if (m_Started && m_Delivered == m_Content.size())
        return false;
    const size_t piece = std::min(maxBytes, m_Content.size() - m_Delivered);
    // The progress is read under the partial-data lock by readers on other threads.
    LockPartialData();
    m_Started = true;
    m_PartialData.insert(m_PartialData.end(), m_Content.begin() + static_cast<std::ptrdiff_t>(m_Delivered),
                         m_Content.begin() + static_cast<std::ptrdiff_t>(m_Delivered + piece));
    m_Delivered += piece;
    UnlockPartialData();
    FeedWebStream(m_PartialData.data(), m_PartialData.size(), piece, m_Delivered == m_Content.size());
    return m_Delivered < m_Content.size();
}

void iPhoneWWW::BlockUntilDone()
{
    while (DeliverNextPiece(65536))
    {
    }
    WWW::BlockUntilDone();
}
