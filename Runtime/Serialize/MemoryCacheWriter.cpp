/*
 * Backs each locked block with array space, so the array's size runs in whole blocks until
 * completion.
 */
#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <algorithm>

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    // Cuts off the unused tail of the last block.
    m_Bytes.resize(size);
    m_Bytes.shrink_to_fit();
    return true;
}

void MemoryCacheWriter::LockBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Locking block 2 needs 768 bytes. Growth may move the array and invalidate pointers from
    // earlier locks.
    const size_t needed = (block + 1) * kBlockSize;
    if (m_Bytes.size() < needed)
    {
        // Doubling keeps a long write linear; the exact trim happens once at completion.
        if (m_Bytes.capacity() < needed)
            m_Bytes.reserve(std::max(needed, m_Bytes.capacity() * 2));
        m_Bytes.resize(needed);
    }
    *begin = m_Bytes.data() + block * kBlockSize;
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void MemoryCacheWriter::UnlockBlock(size_t)
{
    --m_LockCount;
}
