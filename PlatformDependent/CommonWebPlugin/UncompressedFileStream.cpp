/*
 * Copies a stored payload into memory blocks and lets files be listed as soon as their bytes are
 * there. Write makes the blocks on its first call, appends each piece, then publishes the counters
 * with release order; AddFile and UpdateDirectory load m_Stored with acquire order, so another
 * thread sees only bytes already copied. The expected size must be set before the first Write,
 * because the block table is sized from it once.
 */
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>

void UncompressedFileStream::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    // A file that ends past the stored bytes is skipped, not remembered: with 1000 bytes stored,
    // an end of 1001 needs a later call to be listed.
    if (static_cast<int64_t>(end) > m_Stored.load(std::memory_order_acquire))
        return;
    FileStreamEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    entry.blocks = m_BlockTable;
    m_Files.push_back(entry);
}

void UncompressedFileStream::Write(const uint8_t* bytes, size_t length)
{
    if (!m_BlocksMade)
    {
        m_BlocksMade = true;
        // A version-1 container stores no complete size, which leaves the expected size
        // negative: no table then, and every byte counts as more than expected.
        if (m_ExpectedSize >= 0)
        {
            // The added block takes the remainder of the division, and gives even an expected size
            // of 0 one block.
            const size_t blockCount = static_cast<size_t>(m_ExpectedSize) / kFileStreamBlockSize + 1;
            if (m_Blocks.Allocate(blockCount, m_ExpectedSize))
                m_BlockTable = m_Blocks.GetTable();
            else
                SetError("Invalid Tovak Web File (Decompression Failure).");
        }
    }
    const int64_t position = m_Written.load(std::memory_order_relaxed);
    const int64_t reached = position + static_cast<int64_t>(length);
    // Counted even when dropped, so the length check at the end reports the surplus.
    const int32_t published = static_cast<int32_t>(std::min<int64_t>(reached, INT32_MAX));
    if (m_ExpectedSize < reached)
    {
        ErrorString(FormatString("Processing more than expected, %d < %d", static_cast<int>(reached),
                                 static_cast<int>(m_ExpectedSize))
                        .c_str());
        m_Written.store(published, std::memory_order_release);
        return;
    }
    // Bytes go in only where the stored run ends, so m_Stored counts a run without gaps from
    // offset 0. Without a table, bytes are counted in m_Written alone.
    if (m_BlockTable != nullptr && m_Stored.load(std::memory_order_relaxed) == position)
    {
        if (!m_Blocks.Store(static_cast<size_t>(position), bytes, length))
        {
            SetError("Invalid Tovak Web File (Decompression Failure).");
            return;
        }
        m_Stored.store(published, std::memory_order_release);
    }
    m_Written.store(published, std::memory_order_release);
}

bool UncompressedFileStream::UpdateDirectory(bool ignoreErrors)
{
    const int32_t stored = m_Stored.load(std::memory_order_acquire);
    // Nothing stored yet is a success, since there is no directory to judge.
    if (stored <= 0 || m_BlockTable == nullptr)
        return true;
    return ReadDirectory(m_BlockTable[0], std::min(static_cast<size_t>(stored), kFileStreamBlockSize), !ignoreErrors);
}
