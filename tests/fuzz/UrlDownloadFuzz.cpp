// A download's receive path on outside bytes: a URL with possible user-info, then a body in
// packets with an announced length that may lie. What arrives must be kept exactly, within a
// buffer that grows only as far as the rules allow, whatever the announced length says.
//
// Layout: packet-size byte, flags byte (1: announce a length, 2: end failed, 4: cancel midway),
// 8 bytes of announced length (little endian), URL length byte, the URL, the body.

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Export/iPhoneWWW.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
class FuzzConnection : public UrlConnection
{
public:
    void Cancel() override { cancelled = true; }
    bool cancelled = false;
};

struct Captured
{
    std::shared_ptr<UrlConnectionDelegate> delegate;
    std::shared_ptr<FuzzConnection> connection;
};

Captured& Capture()
{
    static Captured captured;
    static const bool installed = [] {
        TovakFuzz::QuietEngineOutput();
        SetUrlConnectionFactory([](const UrlRequest&, std::shared_ptr<UrlConnectionDelegate> delegate) {
            Capture().delegate = std::move(delegate);
            Capture().connection = std::make_shared<FuzzConnection>();
            return Capture().connection;
        });
        return true;
    }();
    (void)installed;
    return captured;
}
} // namespace

TOVAK_FUZZ_TARGET(url_download)
{
    if (size < 11)
        return 0;
    Captured& captured = Capture();
    const size_t packet = 1 + static_cast<size_t>(data[0]) * 37;
    const uint8_t flags = data[1];
    uint64_t announced = 0;
    std::memcpy(&announced, data + 2, sizeof(announced));
    announced &= 0x7fffffffffffffffull;
    const size_t urlLength = std::min<size_t>(data[10], size - 11);
    const std::string url(reinterpret_cast<const char*>(data + 11), urlLength);
    // What a C string hands over: a NUL byte ends the URL there.
    const std::string passed(url.c_str());
    const uint8_t* body = data + 11 + urlLength;
    const size_t bodyLength = size - 11 - urlLength;

    auto* www = static_cast<iPhoneWWW*>(WWW::Create(passed.c_str(), nullptr, 0, {}, false, 0));
    www->Retain();
    TOVAK_FUZZ_CHECK(captured.delegate != nullptr);
    const std::string kept = www->GetUrl();
    TOVAK_FUZZ_CHECK(kept.size() <= passed.size());
    if (passed.find('@') == std::string::npos)
        TOVAK_FUZZ_CHECK(kept == passed);
    const ConnectionDelegate& state = www->GetDelegate();
    TOVAK_FUZZ_CHECK(std::strlen(state.user) <= iPhoneWWW::kMaxUserInfoLength);
    TOVAK_FUZZ_CHECK(std::strlen(state.passwd) <= iPhoneWWW::kMaxUserInfoLength);

    UrlConnectionDelegate& delegate = *captured.delegate;
    FuzzConnection& connection = *captured.connection;
    delegate.OnResponse((flags & 1) != 0 ? static_cast<int64_t>(announced) : -1);
    size_t sent = 0;
    while (sent < bodyLength && !connection.cancelled)
    {
        const size_t piece = std::min(packet, bodyLength - sent);
        delegate.OnData(connection, body + sent, piece);
        sent += piece;
        if ((flags & 4) != 0 && sent >= bodyLength / 2)
            www->Cancel();
    }
    if (!connection.cancelled)
    {
        if ((flags & 2) != 0)
            delegate.OnFailed("The network connection was lost.");
        else
            delegate.OnFinished();
    }

    // Out of memory or past the size limit, the download stops short of what was sent.
    const char* error = www->GetError();
    const bool stoppedShort = error != nullptr && (std::strcmp(error, "WWW: out of memory") == 0 ||
                                                   std::strncmp(error, "WWW: download exceeds the size limit", 36) == 0);
    TOVAK_FUZZ_CHECK(state.size <= iPhoneWWW::GetMaxDownloadSize());
    if (!stoppedShort)
    {
        TOVAK_FUZZ_CHECK(www->GetSize() == sent);
        TOVAK_FUZZ_CHECK(sent == 0 || std::memcmp(www->GetData(), body, sent) == 0);
    }
    TOVAK_FUZZ_CHECK(state.alloc_size >= state.size);
    // However long the announced length, the buffer stays near what arrived.
    TOVAK_FUZZ_CHECK(state.alloc_size <= 3 * state.size + 2 * 1024 * 1024 + packet);
    if ((flags & 1) != 0 && announced > 0)
        TOVAK_FUZZ_CHECK(www->GetProgress() ==
                         static_cast<float>(static_cast<double>(www->GetSize()) / static_cast<double>(announced)));
    else
        TOVAK_FUZZ_CHECK(www->GetProgress() == 0.0f);
    www->Release();
    captured.delegate.reset();
    captured.connection.reset();
    return 0;
}
