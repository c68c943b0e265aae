/*
 * Manages a byte buffer that is either owned or borrowed. Growing goes from Resize through Grow to
 * Reserve, where a borrowed buffer is copied into owned storage; shrinking changes the size and
 * keeps the storage. Free leaves the pointer in place, so its callers here clear or replace the
 * fields right after it.
 */
#include "Runtime/Utilities/LabelledByteArray.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>

void LabelledByteArray::Free()
{
    if (m_Data != nullptr && Owns())
        TOVAK_FREE(m_Label, m_Data);
}

void LabelledByteArray::FreeAndClear()
{
    Free();
    m_Data = nullptr;
    m_Size = 0;
    m_Capacity = 0;
}

void LabelledByteArray::Reserve(uint32_t count)
{
    if (Capacity() >= count)
        return;
    if (!Owns() || m_Data == nullptr)
    {
        auto* storage = static_cast<uint8_t*>(TOVAK_MALLOC_ALIGNED(m_Label, count, 16));
        if (m_Data != nullptr && m_Size != 0)
            std::memcpy(storage, m_Data, m_Size);
        m_Data = storage;
    }
    else
    {
        m_Data = static_cast<uint8_t*>(TOVAK_REALLOC(m_Label, m_Data, count));
    }
    // A count below 0x80000000 leaves the top bit clear, so storage that was borrowed now counts
    // as owned.
    m_Capacity = count;
}

void LabelledByteArray::Grow(uint32_t size, bool mayDouble)
{
    const uint32_t doubled = Capacity() * 2;
    // With capacity 100, size 120 reserves 200, while size 300 reserves exactly 300.
    Reserve(mayDouble && doubled > size ? doubled : size);
    m_Size = size;
}

void LabelledByteArray::ResizeFill(uint32_t size, uint8_t fill, bool mayDouble)
{
    const uint32_t old = m_Size;
    Resize(size, mayDouble);
    if (size > old)
        std::memset(m_Data + old, fill, size - old);
}

void LabelledByteArray::Assign(const uint8_t* first, const uint8_t* last)
{
    const auto count = static_cast<uint32_t>(last - first);
    Resize(count, false);
    if (count != 0)
        std::memmove(m_Data, first, count);
}

void LabelledByteArray::SetNotOwned(const uint8_t* data, uint32_t size)
{
    Free();
    m_Data = const_cast<uint8_t*>(data);
    m_Size = size;
    m_Capacity = size | kNotOwnedBit;
}
