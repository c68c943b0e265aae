#include "Runtime/Dynamics/MemoryStream.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kAlignment = 16;
constexpr uint32_t kSmallGrowth = 4096;
} // namespace

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t size)
    : m_OwnsBuffer(buffer == nullptr), m_ReadPosition(0), m_WritePosition(0), m_Capacity(size), m_Buffer(buffer)
{
    if (buffer == nullptr && size != 0)
        m_Buffer = static_cast<uint8_t*>(TOVAK_MALLOC_ALIGNED(kMemPhysics, size, kAlignment));
    // A borrowed buffer is there to be read: all of it counts as written.
    if (buffer != nullptr)
        m_WritePosition = size;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        TOVAK_FREE(kMemPhysics, m_Buffer);
}

template <class T>
T MemoryStream::ReadValue() const
{
    T value{};
    readBuffer(&value, sizeof(T));
    return value;
}

uint8_t MemoryStream::readByte() const
{
    return ReadValue<uint8_t>();
}

uint16_t MemoryStream::readWord() const
{
    return ReadValue<uint16_t>();
}

uint32_t MemoryStream::readDword() const
{
    return ReadValue<uint32_t>();
}

float MemoryStream::readFloat() const
{
    return ReadValue<float>();
}

double MemoryStream::readDouble() const
{
    return ReadValue<double>();
}

void MemoryStream::readBuffer(void* buffer, uint32_t size) const
{
    // Bounded by what was written: bytes past it were never initialised.
    if (static_cast<uint64_t>(m_ReadPosition) + size > m_WritePosition)
        return;
    if (size != 0)
        std::memcpy(buffer, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
}

void MemoryStream::Grow(uint32_t size)
{
    const uint32_t step = size <= kSmallGrowth ? kSmallGrowth : 2 * size;
    uint32_t capacity = m_Capacity + step;
    if (m_Growth == Growth::kDoubling)
        capacity = std::max(capacity, 2 * m_Capacity);
    // An owned buffer grows in place where the allocator can (large blocks are remapped, not
    // copied); a borrowed one is copied into a buffer of our own.
    uint8_t* grown;
    if (m_OwnsBuffer && m_Buffer != nullptr)
    {
        grown = static_cast<uint8_t*>(ReallocateWithLabel(m_Buffer, capacity, kAlignment, kMemPhysics));
    }
    else
    {
        grown = static_cast<uint8_t*>(TOVAK_MALLOC_ALIGNED(kMemPhysics, capacity, kAlignment));
        if (m_WritePosition != 0)
            std::memcpy(grown, m_Buffer, m_WritePosition);
    }
    m_Buffer = grown;
    m_Capacity = capacity;
    m_OwnsBuffer = true;
}
