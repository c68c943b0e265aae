#include "Runtime/Serialize/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    // Bytes outside the array read as zeros rather than from beyond it.
    const size_t length = m_Bytes.size();
    const size_t available = position < length ? std::min(size, length - position) : 0;
    if (available > 0)
        std::memcpy(destination, m_Bytes.data() + position, available);
    if (available < size)
        std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
}

void MemoryCacheReader::LockBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // A block past the end is empty instead of pointing outside the array.
    const size_t length = m_Bytes.size();
    const size_t offset = std::min(block * kBlockSize, length);
    *begin = m_Bytes.data() + offset;
    *end = *begin + std::min(kBlockSize, length - offset);
    ++m_LockCount;
}

void MemoryCacheReader::UnlockBlock(size_t)
{
    --m_LockCount;
}
