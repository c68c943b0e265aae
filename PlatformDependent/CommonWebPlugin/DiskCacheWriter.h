#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "Runtime/Utilities/File.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The web-cache side of the cache kinds of FileStream: a temporary folder with "__lock" held open
// while the download lives, the contained files written into it one at a time, and the commit
// that moves the folder into the cache. An uncommitted folder is deleted on destruction.
class DiskCacheWriter
{
public:
    DiskCacheWriter(const std::string& url, uint32_t version);
    ~DiskCacheWriter();
    DiskCacheWriter(const DiskCacheWriter&) = delete;
    DiskCacheWriter& operator=(const DiskCacheWriter&) = delete;

    // Makes room in the current cache for needed bytes; error set on the stream when it cannot.
    bool EnsureSpace(int64_t needed, FileStream& stream);
    // Writes the bytes of the uncompressed payload [base, base + length) into the files of the
    // entries they belong to. Files are written in entry order, never two open at once.
    void WritePiece(FileStream& stream, uint32_t base, const uint8_t* bytes, size_t length);
    // Moves the finished download into the cache; errors are set on the stream.
    void Commit(FileStream& stream);
    // A download that will not be committed: its files and "__lock" are closed and its temporary
    // folder goes now, not when the stream that holds the writer is released.
    void Discard();

    const std::string& GetTempFolder() const { return m_TempFolder; }

private:
    // Names from the downloaded directory must stay inside the temporary folder.
    static bool IsSafeEntryName(const std::string& name);

    File m_CacheFile;
    File m_LockFile;
    std::string m_CurrentFileName;
    std::string m_TempFolder;
    std::string m_Url;
    uint32_t m_Version;
    int32_t m_BytesWritten;
    // Entries whose every byte has been written; a closed file is never opened (truncated) again.
    std::vector<bool> m_Completed;
};
