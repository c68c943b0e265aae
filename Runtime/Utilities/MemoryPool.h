#pragma once

#include "Runtime/Allocator/MemoryLabel.h"

#include <cstddef>
#include <cstring>

// Fixed-size blocks carved from large chunks, handed out and taken back in constant time.
// A free block holds the address of the next free block in its first bytes, so a block is at
// least the size of a pointer (8 bytes on this host; the device's 4-byte links cannot hold a
// 64-bit address). Chunks are kept until FreeAllChunks. No lock: the owner serialises access.
class MemoryPool
{
public:
    static constexpr size_t kMinimumBlockSize = sizeof(void*);

    // The name only documents the pool at its construction site; it is not stored.
    MemoryPool(const char* name, size_t blockSize, size_t chunkSize, MemoryLabel label);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of the pool's block size, or null (logged) for a larger request or when no
    // chunk can be added.
    void* Allocate(size_t size)
    {
        if (size <= m_BlockSize && m_FreeList != nullptr)
        {
            void* block = m_FreeList;
            m_FreeList = NextFree(block);
            return block;
        }
        return AllocateOutsideFreeList(size);
    }
    void Deallocate(void* block)
    {
        if (block == nullptr)
            return;
        SetNextFree(block, m_FreeList);
        m_FreeList = block;
    }

    void AddChunk();
    void FreeAllChunks();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkCount() const { return m_ChunkCount; }

private:
    // Blocks need not be pointer-aligned (a block size of 12 puts every other link off by 4), so
    // links are copied rather than dereferenced.
    static void* NextFree(void* block)
    {
        void* next;
        std::memcpy(&next, block, sizeof(next));
        return next;
    }
    static void SetNextFree(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }

    void* AllocateOutsideFreeList(size_t size);

    size_t m_BlockSize;
    size_t m_ChunkSize;
    size_t m_BlocksPerChunk;
    void** m_Chunks;
    size_t m_ChunkCount;
    size_t m_ChunkCapacity;
    void* m_FreeList;
    MemoryLabel m_Label;
};
