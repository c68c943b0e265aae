/*
 * Passes a stored payload to a cache writer instead of keeping it in memory. Write cuts its input
 * into pieces, WriteToCache reads the directory and reserves space before the first payload bytes
 * go out, and Finish commits or discards the download. WriteToCache takes m_Written as the file
 * offset of its piece, so Write must advance that counter only after the call.
 */
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamDiskCache.h"

#include <algorithm>

// Lists a file without comparing its end to the bytes received: the directory is read from the
// first piece, before later files have arrived.
void UncompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    FileStreamEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    m_Files.push_back(entry);
}

void UncompressedFileStreamDiskCache::Write(const uint8_t* bytes, size_t length)
{
    while (length > 0 && !HasError())
    {
        const int32_t written = m_Written.load(std::memory_order_relaxed);
        // A position equal to the expected size still passes, so a surplus shows in the total:
        // expected 100, written 100, 5 more bytes give 105, and later pieces are ignored.
        if (written > m_ExpectedSize)
            return;
        const size_t piece = std::min(length, kPieceSize);
        WriteToCache(bytes, piece);
        m_Written.store(written + static_cast<int32_t>(piece), std::memory_order_release);
        bytes += piece;
        length -= piece;
    }
}

void UncompressedFileStreamDiskCache::WriteToCache(const uint8_t* bytes, size_t length)
{
    if (!m_DirectoryRead)
    {
        if (!ReadDirectory(bytes, length))
            return;
        if (!m_Writer.EnsureSpace(m_ExpectedSize, *this))
            return;
        m_DirectoryRead = true;
    }
    const int64_t base = m_Written.load(std::memory_order_relaxed);
    // Bytes past the expected size belong to no file of the directory.
    const int64_t room = std::max<int64_t>(static_cast<int64_t>(m_ExpectedSize) - base, 0);
    m_Writer.WritePiece(*this, static_cast<uint32_t>(base), bytes,
                        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length), room)));
}

void UncompressedFileStreamDiskCache::Finish(bool commit)
{
    // An error overrides the request to commit, so a damaged download is discarded.
    if (commit && !HasError())
        m_Writer.Commit(*this);
    else
        m_Writer.Discard();
    UncompressedFileStream::Finish(commit);
}
