#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Block size of payload storage in memory; equals the block size with which a serialized file is
// read from memory, so a file inside a stream is opened over the block table without copying.
constexpr size_t kFileStreamBlockSize = 102400;

// One directory entry: the file's byte range within the uncompressed payload.
struct FileStreamEntry
{
    std::string name;
    uint32_t end = 0;
    // The owner's block table; null for cache kinds.
    uint8_t** blocks = nullptr;
    uint32_t start = 0;
};

enum FileStreamKind
{
    kCompressedFileStreamMemory = 0,
    kCompressedFileStreamDiskCache = 1,
    kUncompressedFileStream = 2,
    kUncompressedFileStreamDiskCache = 3,
};

// Storage of a container's payload, written by the stream's decompression thread. Errors are kept
// in GetError; the first one wins.
class FileStream
{
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    virtual void AddFile(const std::string& name, uint32_t start, uint32_t end) = 0;
    virtual ~FileStream() = default;
    // End of data or error. commit is false when the stream ends by abort, a failed length check
    // or an error: cache kinds then move nothing into the cache.
    virtual void Finish(bool commit) = 0;
    virtual void Write(const uint8_t* bytes, size_t length) = 0;
    virtual int GetKind() const = 0;
    virtual int GetExpectedSize() const = 0;
    virtual int GetProcessedSize() const = 0;

    // Parses the directory at the start of the payload and adds each entry. With reportErrors
    // false a cut-off directory leaves no error behind (the re-reads while data still arrives).
    bool ReadDirectory(const uint8_t* bytes, size_t length, bool reportErrors = true);

    const std::vector<FileStreamEntry>& GetFiles() const { return m_Files; }
    const std::string& GetError() const { return m_Error; }
    bool HasError() const { return !m_Error.empty(); }
    void SetError(const std::string& error)
    {
        if (m_Error.empty())
            m_Error = error;
    }
    void ClearError() { m_Error.clear(); }

protected:
    std::vector<FileStreamEntry> m_Files;
    std::string m_Error;
};

// The block table of an in-memory payload: count blocks of kFileStreamBlockSize, made at once.
// Failed allocations are reported on the console and leave the table empty.
class FileStreamBlocks
{
public:
    FileStreamBlocks() = default;
    ~FileStreamBlocks() { Release(); }
    FileStreamBlocks(const FileStreamBlocks&) = delete;
    FileStreamBlocks& operator=(const FileStreamBlocks&) = delete;

    // False (table empty) on a failed allocation; expectedSize is only for the message.
    bool Allocate(size_t count, int expectedSize);
    void Release();
    // Copies into the blocks from offset on, making the blocks it reaches; never past the last
    // block. False when a block could not be made.
    bool Store(size_t offset, const uint8_t* bytes, size_t length);

    bool IsEmpty() const { return m_Count == 0; }
    size_t GetCount() const { return m_Count; }
    uint8_t** GetTable() const { return m_Table; }

private:
    uint8_t** m_Table = nullptr;
    size_t m_Count = 0;
};
