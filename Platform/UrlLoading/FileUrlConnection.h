#pragma once

#include "Platform/UrlLoading/UrlConnection.h"

#include <cstdint>
#include <memory>
#include <string>

// A file:// load, read by the layer's pump in bounded steps like a network transfer, so that a
// large file never holds the main thread for one long call. Only regular files are read: a
// folder, a device or a FIFO fails (an endless source would otherwise never end).
class FileUrlConnection : public UrlConnection, public std::enable_shared_from_this<FileUrlConnection>
{
public:
    // Bytes handed to the delegate per message, and at most per pump for one connection.
    static constexpr size_t kPieceBytes = 256 * 1024;
    static constexpr size_t kBytesPerPump = 16 * kPieceBytes;

    FileUrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate);
    ~FileUrlConnection() override;
    FileUrlConnection(const FileUrlConnection&) = delete;
    FileUrlConnection& operator=(const FileUrlConnection&) = delete;

    // True for a URL this connection loads ("file:" in any case).
    static bool HandlesUrl(const std::string& url);
    // The local path a file URL names; false with the reason for one that names none.
    static bool PathFromUrl(const std::string& url, std::string& path, std::string& error);

    // Joins the connections the pump advances; nothing is read before the next pump.
    void Begin();
    void Cancel() override;

    static void PumpAll();
    static size_t GetRunningCount();

private:
    // One pump's step: opens at the first, then reads up to kBytesPerPump. False once ended.
    bool Step();
    void Close();

    UrlRequest m_Request;
    std::shared_ptr<UrlConnectionDelegate> m_Delegate;
    int m_Descriptor = -1;
    bool m_Opened = false;
    bool m_Cancelled = false;
    bool m_Ended = false;
};
