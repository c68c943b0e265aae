#pragma once

#include <cstdio>
#include <string>

// Open modes of File::Open and OpenFileWithMode.
enum FileOpenMode
{
    kFileReadMode = 0,      // "rb"
    kFileWriteMode = 1,     // "wb"
    kFileReadWriteMode = 2, // "r+b"
    kFileAppendMode = 3,    // "ab"
};

// Option bits of File::Open.
enum FileOpenOptions
{
    kFileOpenSilent = 1, // no message when opening fails
    kFileOpenRetry = 2,  // up to 5 attempts, 0.2 seconds apart
    // No stdio buffer: for readers of whole blocks, where the buffer only splits each read into
    // two system calls and copies it once more.
    kFileOpenUnbuffered = 4,
};

// Lock modes of File::Lock; the values are the system's flock operations.
enum FileLockMode
{
    kFileLockExclusive = 2,
    kFileUnlock = 8,
};

// Standard I/O handle for a path (made absolute first), or null; any other mode opens nothing.
std::FILE* OpenFileWithMode(const std::string& path, int mode);

// A file opened through standard I/O with a tracked position (-1 after a failed seek or read).
// Not shared between threads.
class File
{
public:
    File();
    // Closes a file the owner left open, so no handle outlives its File.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, int mode, int options = 0);
    bool Close();

    // Bytes read at position; 0 on failure. A short read at the end of the file is no error.
    int Read(int position, void* destination, int length);
    bool Write(const void* source, int length);
    bool WriteAt(int position, const void* source, int length);
    bool Lock(int lockMode, bool wait);

    bool IsOpen() const { return m_File != nullptr; }
    int GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

private:
    bool SeekTo(int position);

    int m_Position;
    std::FILE* m_File;
    std::string m_Path;
};
