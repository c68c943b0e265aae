#pragma once

#include "Runtime/Allocator/MemoryLabel.h"

#include <cstddef>

// A growable byte block addressed by offsets. Growing reallocates (16-byte aligned) and moves
// the contents, so while a block is being filled callers keep offsets, never pointers.
class MemoryBlock
{
public:
    explicit MemoryBlock(size_t initialCapacity = 0, MemoryLabel label = kMemRenderer);
    ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    // Appends size uninitialised bytes and returns their offset.
    size_t Append(size_t size);
    size_t Append(const void* data, size_t size);
    void Reserve(size_t capacity);

    // Rewinds (or extends within the capacity) the used size; the capacity is kept.
    void SetUsedSize(size_t size);
    void Clear() { m_Used = 0; }

    size_t GetUsedSize() const { return m_Used; }
    size_t GetCapacity() const { return m_Capacity; }

    unsigned char* GetData() { return m_Data; }
    const unsigned char* GetData() const { return m_Data; }
    template <class T>
    T* At(size_t offset)
    {
        return reinterpret_cast<T*>(m_Data + offset);
    }
    template <class T>
    const T* At(size_t offset) const
    {
        return reinterpret_cast<const T*>(m_Data + offset);
    }

private:
    void GrowFor(size_t needed);

    unsigned char* m_Data = nullptr;
    size_t m_Used = 0;
    size_t m_Capacity = 0;
    MemoryLabel m_Label;
};
