/*
 * Sends decoded output to a cache writer instead of memory, listing files without waiting for
 * their data, and commits or discards the result in Finish.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"

#include <algorithm>

void CompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    FileStreamEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    m_Files.push_back(entry);
}

void CompressedFileStreamDiskCache::StoreDecompressed(size_t count)
{
    const int32_t total = m_DecompressedTotal.load(std::memory_order_relaxed);
    if (total == 0)
    {
        if (!m_Writer.EnsureSpace(m_UncompressedSize, *this))
            return;
        // The directory must lie in the first output block.
        if (!ReadDirectory(m_OutputBlock, count))
            return;
    }
    // Clips the piece to the declared size: with 120 declared and 100 written, a count of 50
    // becomes 20.
    const int64_t room = std::max<int64_t>(static_cast<int64_t>(m_UncompressedSize) - total, 0);
    count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), room));
    m_Writer.WritePiece(*this, static_cast<uint32_t>(total), m_OutputBlock, count);
}

void CompressedFileStreamDiskCache::Finish(bool commit)
{
    // An error overrides a requested commit, so a failed stream is discarded.
    if (commit && !HasError())
        m_Writer.Commit(*this);
    else
        m_Writer.Discard();
    CompressedFileStream::Finish(commit);
}
