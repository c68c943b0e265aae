/*
 * Presents a table of separate memory blocks as one continuous source; DirectRead goes through
 * LockBlock piece by piece, while cursor-style readers lock blocks themselves.
 */
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <algorithm>
#include <cstring>

namespace
{
uint8_t gNoBytes[1];
} // namespace

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t* const* blocks, size_t totalLength, size_t blockSize)
    : m_TotalLength(totalLength), m_BlockSize(blockSize)
{
    // Rounds up, so 1000 bytes in 256-byte blocks make 4 entries, the last with 232 bytes.
    const size_t count = blockSize == 0 ? 0 : (totalLength + blockSize - 1) / blockSize;
    // Copies the pointers only; the table itself may go away afterwards, the data may not.
    m_Blocks.assign(blocks, blocks + count);
}

void MemoryCacherReadBlocks::LockBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // A block past the data is empty rather than a pointer read beyond the caller's table.
    if (block >= m_Blocks.size())
    {
        *begin = *end = gNoBytes;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min(m_BlockSize, m_TotalLength - block * m_BlockSize);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (size > 0 && position < m_TotalLength)
    {
        const size_t block = position / m_BlockSize;
        uint8_t* begin;
        uint8_t* end;
        LockBlock(block, &begin, &end);
        const size_t offset = position - block * m_BlockSize;
        // The position is below the total length, so the offset lies inside the block and each
        // pass advances.
        const size_t part = std::min(size, static_cast<size_t>(end - begin) - offset);
        std::memcpy(out, begin + offset, part);
        UnlockBlock(block);
        out += part;
        position += part;
        size -= part;
    }
    // Whatever lies past the data reads as zeros.
    if (size > 0)
        std::memset(out, 0, size);
}
