/*
 * Serves file: URLs by reading a bounded amount per connection on each PumpAll call, so a large
 * file does not hold up the caller. Begin only enters the connection in a shared list; its first
 * Step decodes the URL, opens the file and reports the size, and later Steps pass on pieces until
 * the end. Step returns false once a connection is over, and PumpAll then closes it, takes it off
 * the list and releases its delegate. The list has no lock.
 */
#include "Platform/UrlLoading/FileUrlConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace
{
// Every file connection begun and not yet ended or cancelled.
std::vector<std::shared_ptr<FileUrlConnection>>& Running()
{
    static std::vector<std::shared_ptr<FileUrlConnection>> running;
    return running;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only text is folded to lower case, so prefix must be given in lower case.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
    {
        if (i >= text.size())
            return false;
        const char a = static_cast<char>(text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]);
        if (a != prefix[i])
            return false;
    }
    return true;
}
} // namespace

FileUrlConnection::FileUrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate)
    : m_Request(request), m_Delegate(std::move(delegate))
{
}

FileUrlConnection::~FileUrlConnection()
{
    Close();
}

bool FileUrlConnection::HandlesUrl(const std::string& url)
{
    return StartsWithIgnoringCase(url, "file:");
}

bool FileUrlConnection::PathFromUrl(const std::string& url, std::string& path, std::string& error)
{
    // Skips the five characters of "file:", so HandlesUrl must have accepted the URL first.
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0)
    {
        rest.erase(0, 2);
        // Only this machine: "file:///path" or "file://localhost/path".
        const size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        // The length test is needed because the prefix test alone would also accept "localhost2".
        if (!host.empty() && !(host.size() == 9 && StartsWithIgnoringCase(host, "localhost")))
        {
            error = "Couldn't open file: the URL names the host '" + host + "'";
            return false;
        }
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    // Query and fragment are cut before decoding, so an escaped "%3F" stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    path.clear();
    for (size_t i = 0; i < rest.size(); ++i)
    {
        // Both digits must be present and valid: "%20" gives 2 * 16 + 0 = 32, a space, while "%zz"
        // is kept as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0)
        {
            path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            i += 2;
        }
        else
            path += rest[i];
    }
    // A decoded NUL would cut the path short; the message shows the URL's own text.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
    {
        error = "Couldn't open file " + rest;
        return false;
    }
    return true;
}

void FileUrlConnection::Begin()
{
    // Nothing is opened or reported yet, so the delegate hears nothing before the first pump. The
    // object must be owned by a shared_ptr.
    Running().push_back(shared_from_this());
}

void FileUrlConnection::Cancel()
{
    // Only a flag, because the call may come from a delegate while Step is still using the
    // descriptor; the next check in Step or PumpAll acts on it.
    m_Cancelled = true;
}

void FileUrlConnection::Close()
{
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
    m_Descriptor = -1;
}

bool FileUrlConnection::Step()
{
    // Both cases end without a message to the delegate.
    if (m_Cancelled || m_Delegate->IsAbandoned())
        return false;
    if (!m_Opened)
    {
        m_Opened = true;
        std::string path;
        std::string error;
        if (!PathFromUrl(m_Request.url, path, error))
        {
            m_Delegate->OnFailed(error);
            return false;
        }
        // Non-blocking, so that opening a FIFO never waits for its writer.
        m_Descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_Descriptor < 0)
        {
            m_Delegate->OnFailed("Couldn't open file " + path);
            return false;
        }
        struct stat info;
        // Checks the open descriptor and not the path, so the file examined is the one that gets
        // read.
        if (fstat(m_Descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        {
            m_Delegate->OnFailed("Couldn't open file " + path + ": not a regular file");
            return false;
        }
        m_Delegate->OnResponse(static_cast<int64_t>(info.st_size));
        // The delegate may have cancelled during OnResponse. Otherwise the data starts with the
        // next pump.
        return !m_Cancelled;
    }
    std::vector<uint8_t> piece(kPieceBytes);
    // The limit is tested before each read, so a pump can exceed it by less than one piece.
    for (size_t sent = 0; sent < kBytesPerPump;)
    {
        const ssize_t read = ::read(m_Descriptor, piece.data(), piece.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
        {
            m_Delegate->OnFailed("Couldn't read file " + m_Request.url);
            return false;
        }
        // The end comes from the read itself and not from the reported size, which may be out of
        // date if the file changes meanwhile.
        if (read == 0)
        {
            m_Delegate->OnFinished();
            return false;
        }
        m_Delegate->OnData(*this, piece.data(), static_cast<size_t>(read));
        if (m_Cancelled)
            return false;
        sent += static_cast<size_t>(read);
    }
    return true;
}

void FileUrlConnection::PumpAll()
{
    // A delegate may start another load from its message: walk a copy.
    const std::vector<std::shared_ptr<FileUrlConnection>> running = Running();
    for (const std::shared_ptr<FileUrlConnection>& connection : running)
    {
        // A load begun during this walk is on the list but not in the copy, so it takes its first
        // step in the next pump.
        if (!connection->m_Ended && !connection->Step())
            connection->m_Ended = true;
    }
    std::vector<std::shared_ptr<FileUrlConnection>> ended;
    auto& list = Running();
    auto split = std::stable_partition(list.begin(), list.end(), [](const auto& c) { return !c->m_Ended; });
    // The list is settled before any delegate is released, as releasing one may run code that
    // begins another load.
    ended.assign(split, list.end());
    list.erase(split, list.end());
    for (const auto& connection : ended)
    {
        connection->Close();
        // The delegate may hold the last reference to what it served.
        connection->m_Delegate.reset();
    }
}

size_t FileUrlConnection::GetRunningCount()
{
    return Running().size();
}
