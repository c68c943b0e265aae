#pragma once

#include "Runtime/Allocator/MemoryLabel.h"

#include <cstddef>
#include <cstdint>

// A byte array in labelled, 16-byte aligned storage that may instead point at bytes it does not
// own (a resource image): the capacity's top bit marks such storage, which is never freed.
class LabelledByteArray
{
public:
    static constexpr uint32_t kNotOwnedBit = 0x80000000u;

    explicit LabelledByteArray(MemoryLabel label = kMemDefault) : m_Label(label) {}
    ~LabelledByteArray() { Free(); }
    LabelledByteArray(const LabelledByteArray&) = delete;
    LabelledByteArray& operator=(const LabelledByteArray&) = delete;

    // Frees owned storage; the fields stay as they are.
    void Free();
    void FreeAndClear();
    void Reserve(uint32_t count);
    // Within the capacity only the size changes; that case is inline, since callers that keep
    // many arrays in step (a particle storage's twelve) resize them often.
    void Resize(uint32_t size, bool mayDouble = true)
    {
        if (size <= Capacity())
            m_Size = size;
        else
            Grow(size, mayDouble);
    }
    void ResizeFill(uint32_t size, uint8_t fill, bool mayDouble = true);
    void Assign(const uint8_t* first, const uint8_t* last);
    // Points at bytes owned elsewhere.
    void SetNotOwned(const uint8_t* data, uint32_t size);

    uint8_t* Data() { return m_Data; }
    const uint8_t* Data() const { return m_Data; }
    uint32_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    uint32_t Capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool Owns() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    void Grow(uint32_t size, bool mayDouble);

    uint8_t* m_Data = nullptr;
    MemoryLabel m_Label;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};
