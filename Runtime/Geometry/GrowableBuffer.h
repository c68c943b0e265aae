#pragma once

#include "Runtime/Allocator/MemoryLabel.h"

#include <cstddef>
#include <cstdint>

// Append-only byte buffer made of a chain of chunks, each twice the size of the one before, so
// appending never moves what was written earlier. Flatten copies the chunks into one block once
// the writer is done.
class GrowableBuffer
{
public:
    explicit GrowableBuffer(MemoryLabel label = kMemGeometry);
    ~GrowableBuffer();
    GrowableBuffer(const GrowableBuffer&) = delete;
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;

    // Drops everything held; the next append opens a first chunk of this many bytes.
    void Init(size_t firstCapacity);
    // False when a new chunk cannot be allocated (the bytes that fitted are kept).
    bool Append(const void* data, size_t size);
    size_t GetUsedSize() const { return m_UsedSize; }

    // One block with every appended byte in order, owned by the buffer until the next Flatten,
    // Init or Release (each frees it). Null when out of memory; never null for an empty buffer.
    const void* Flatten();
    void Release();

private:
    struct Chunk
    {
        Chunk* next;
        uint8_t* data;
        size_t used;
        size_t capacity;
    };

    bool AddChunk(size_t capacity);
    void FreeFlattened();

    Chunk* m_Current;
    Chunk* m_First;
    uint8_t* m_Flattened;
    size_t m_FirstCapacity;
    size_t m_UsedSize;
    MemoryLabel m_Label;
};
