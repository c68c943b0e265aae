/*
 * Collects bytes of unknown total length in a singly linked chain of heap blocks and hands them
 * out as one contiguous copy. Append fills the tail chunk and calls AddChunk when there is no room
 * left; Flatten walks from m_First, so chunk order is byte order. The chunks and the flattened
 * copy are separate allocations under the same label, and Release frees both.
 */
#include "Runtime/Geometry/GrowableBuffer.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kDefaultFirstCapacity = 4096;
}

GrowableBuffer::GrowableBuffer(MemoryLabel label)
    : m_Current(nullptr), m_First(nullptr), m_Flattened(nullptr), m_FirstCapacity(kDefaultFirstCapacity),
      m_UsedSize(0), m_Label(label)
{
}

GrowableBuffer::~GrowableBuffer()
{
    Release();
}

void GrowableBuffer::Init(size_t firstCapacity)
{
    Release();
    // Later chunks double the tail's capacity, so a first capacity of 0 would stay 0 and Append
    // would loop without storing a byte.
    m_FirstCapacity = std::max<size_t>(firstCapacity, 1);
}

bool GrowableBuffer::AddChunk(size_t capacity)
{
    // Header and data in one block.
    void* block = AllocateWithLabel(sizeof(Chunk) + capacity, alignof(Chunk), m_Label,
                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // The chain is still untouched here, so what was written stays readable and a later Append can
    // try again.
    if (!block)
        return false;
    Chunk* chunk = static_cast<Chunk*>(block);
    chunk->next = nullptr;
    chunk->data = reinterpret_cast<uint8_t*>(chunk + 1);
    chunk->used = 0;
    chunk->capacity = capacity;
    if (m_Current)
        m_Current->next = chunk;
    else
        m_First = chunk;
    m_Current = chunk;
    return true;
}

bool GrowableBuffer::Append(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        if (!m_Current || m_Current->used == m_Current->capacity)
        {
            // Starting from 4096, appending 5000 bytes fills the first chunk and puts the other
            // 904 into a second one of 8192.
            const size_t capacity = m_Current ? m_Current->capacity * 2 : m_FirstCapacity;
            if (!AddChunk(capacity))
                return false;
        }
        const size_t room = m_Current->capacity - m_Current->used;
        const size_t part = std::min(room, size);
        std::memcpy(m_Current->data + m_Current->used, bytes, part);
        m_Current->used += part;
        m_UsedSize += part;
        bytes += part;
        size -= part;
    }
    return true;
}

const void* GrowableBuffer::Flatten()
{
    // The copy is a snapshot: bytes appended afterwards show up only in the next Flatten.
    FreeFlattened();
    // At least one byte, so an empty buffer still flattens to a block.
    m_Flattened = static_cast<uint8_t*>(AllocateWithLabel(std::max<size_t>(m_UsedSize, 1), 16, m_Label,
                                                          kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                                          __LINE__));
    if (!m_Flattened)
        return nullptr;
    uint8_t* out = m_Flattened;
    for (Chunk* chunk = m_First; chunk; chunk = chunk->next)
    {
        std::memcpy(out, chunk->data, chunk->used);
        out += chunk->used;
    }
    return m_Flattened;
}

void GrowableBuffer::FreeFlattened()
{
    if (m_Flattened)
        FreeWithLabel(m_Flattened, m_Label);
    m_Flattened = nullptr;
}

void GrowableBuffer::Release()
{
    for (Chunk* chunk = m_First; chunk;)
    {
        // The link lives inside the block about to be freed, so it is read first.
        Chunk* next = chunk->next;
        FreeWithLabel(chunk, m_Label);
        chunk = next;
    }
    m_First = nullptr;
    m_Current = nullptr;
    m_UsedSize = 0;
    FreeFlattened();
}
