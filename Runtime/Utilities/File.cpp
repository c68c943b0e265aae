/*
 * Wraps a stdio stream and remembers where it stands, so that sequential access skips the seek.
 * Open closes an earlier stream first, resolves the path and may retry; Read and WriteAt go
 * through SeekTo, while Write continues at the current place. A tracked position of -1 means the
 * place is unknown, and the next access at a valid offset seeks again.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/LogAssert.h"

#include <sys/file.h>

namespace
{
constexpr int kOpenAttempts = 5;
constexpr double kOpenRetryDelaySeconds = 0.2;
} // namespace

std::FILE* OpenFileWithMode(const std::string& path, int mode)
{
    // Indexed by FileOpenMode, so the order must match the enum's values 0 to 3.
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    if (mode < kFileReadMode || mode > kFileAppendMode)
        return nullptr;
    return std::fopen(MakeAbsolutePath(path).c_str(), kModes[mode]);
}

File::File() : m_Position(0), m_File(nullptr) {}

File::~File()
{
    if (m_File)
        std::fclose(m_File);
}

bool File::Open(const std::string& path, int mode, int options)
{
    Close();
    m_Path = MakeAbsolutePath(path);
    // Five attempts have four pauses between them, so a failing open with retry sleeps about 0.8
    // seconds before giving up.
    const int attempts = (options & kFileOpenRetry) ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::SleepSeconds(kOpenRetryDelaySeconds);
        m_File = OpenFileWithMode(m_Path, mode);
        if (m_File)
        {
            // Buffering can be changed only before the first operation on a stream, so this comes
            // ahead of ftell.
            if (options & kFileOpenUnbuffered)
                std::setvbuf(m_File, nullptr, _IONBF, 0);
            m_Position = mode == kFileAppendMode ? static_cast<int>(std::ftell(m_File)) : 0;
            return true;
        }
    }
    if (!(options & kFileOpenSilent))
        ErrorString(("Failed to open file at path: " + m_Path).c_str());
    return false;
}

bool File::Close()
{
    if (m_File)
    {
        if (std::fclose(m_File) != 0)
            ErrorString(("Closing file " + m_Path).c_str());
        m_File = nullptr;
    }
    m_Path.clear();
    return true;
}

bool File::SeekTo(int position)
{
    if (position == m_Position)
        return true;
    if (position < 0 || std::fseek(m_File, position, SEEK_SET) != 0)
    {
        m_Position = -1;
        return false;
    }
    m_Position = position;
    return true;
}

int File::Read(int position, void* destination, int length)
{
    if (!m_File)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekTo(position))
        return 0;
    if (length <= 0)
        return 0;
    const size_t count = std::fread(destination, 1, static_cast<size_t>(length), m_File);
    // A short count alone means the end of the file; ferror tells a real failure apart.
    if (count < static_cast<size_t>(length) && std::ferror(m_File))
    {
        // A leftover error flag would make a later short read at the end look like a failure.
        std::clearerr(m_File);
        m_Position = -1;
        return 0;
    }
    m_Position += static_cast<int>(count);
    return static_cast<int>(count);
}

bool File::Write(const void* source, int length)
{
    if (!m_File)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (length < 0)
        return false;
    const size_t count = std::fwrite(source, 1, static_cast<size_t>(length), m_File);
    if (count != static_cast<size_t>(length))
        return false;
    m_Position += length;
    return true;
}

bool File::WriteAt(int position, const void* source, int length)
{
    if (!m_File)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (!SeekTo(position))
        return false;
    if (!Write(source, length))
    {
        // Part of the data may have reached the stream, so its place may no longer match the
        // tracked one.
        m_Position = -1;
        return false;
    }
    return true;
}

bool File::Lock(int lockMode, bool wait)
{
    if (!m_File)
        return false;
    return flock(fileno(m_File), lockMode | (wait ? 0 : LOCK_NB)) == 0;
}
