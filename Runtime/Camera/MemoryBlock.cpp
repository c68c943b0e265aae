/*
 * Manages a byte block whose appends reserve space first and then advance the used size, with
 * Reserve as the one place that reallocates.
 */
#include "Runtime/Camera/MemoryBlock.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>

MemoryBlock::MemoryBlock(size_t initialCapacity, MemoryLabel label) : m_Label(label)
{
    if (initialCapacity > 0)
        Reserve(initialCapacity);
}

MemoryBlock::~MemoryBlock()
{
    if (m_Data)
        TOVAK_FREE(m_Label, m_Data);
}

void MemoryBlock::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    m_Data = static_cast<unsigned char*>(TOVAK_REALLOC(m_Label, m_Data, capacity));
    m_Capacity = capacity;
}

// Doubles the capacity, or takes twice the need if doubling falls short: from 64, a need of 100
// gives 128 and a need of 200 gives 400.
void MemoryBlock::GrowFor(size_t needed)
{
    if (needed <= m_Capacity)
        return;
    size_t capacity = m_Capacity * 2;
    if (capacity < needed)
        capacity = needed * 2;
    Reserve(capacity);
}

size_t MemoryBlock::Append(size_t size)
{
    const size_t offset = m_Used;
    GrowFor(m_Used + size);
    m_Used += size;
    return offset;
}

size_t MemoryBlock::Append(const void* data, size_t size)
{
    const size_t offset = Append(size);
    if (size > 0)
        std::memcpy(m_Data + offset, data, size);
    return offset;
}

void MemoryBlock::SetUsedSize(size_t size)
{
    GrowFor(size);
    m_Used = size;
}
