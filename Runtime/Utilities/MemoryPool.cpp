/*
 * Serves fixed-size blocks from a free list that is threaded through the unused blocks themselves.
 * The inline Allocate pops the list head and turns to AllocateOutsideFreeList when the list is
 * empty or the request too large; that adds a chunk on demand. A separate table records the chunks
 * so they can be released together.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

MemoryPool::MemoryPool(const char* /*name*/, size_t blockSize, size_t chunkSize, MemoryLabel label)
    : m_BlockSize(blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize),
      m_ChunkSize(chunkSize),
      m_BlocksPerChunk(0),
      m_Chunks(nullptr),
      m_ChunkCount(0),
      m_ChunkCapacity(0),
      m_FreeList(nullptr),
      m_Label(label)
{
    // Division rounds down: 100-byte chunks with 12-byte blocks give 8 blocks and leave 4 bytes
    // unused. No memory is taken until the first chunk is needed.
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    FreeAllChunks();
    // FreeAllChunks keeps the table for reuse, so it is released separately here.
    if (m_Chunks)
        FreeWithLabel(m_Chunks, m_Label);
}

void MemoryPool::AddChunk()
{
    // A chunk too small for one block would only grow the pool without serving anything.
    void* chunk = m_BlocksPerChunk == 0
                      ? nullptr
                      : AllocateWithLabel(m_ChunkSize, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory,
                                          TOVAK_FILE, __LINE__);
    if (chunk)
    {
        if (m_ChunkCount == m_ChunkCapacity)
        {
            // Capacity doubles from 1 to 2, 4, 8, so table growth becomes rarer as the pool grows.
            const size_t capacity = m_ChunkCapacity == 0 ? 1 : m_ChunkCapacity * 2;
            const size_t bytes = capacity * sizeof(void*);
            void* storage = m_Chunks
                                ? ReallocateWithLabel(m_Chunks, bytes, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory,
                                                      TOVAK_FILE, __LINE__)
                                : AllocateWithLabel(bytes, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory,
                                                    TOVAK_FILE, __LINE__);
            void** grown = static_cast<void**>(storage);
            if (grown == nullptr)
            {
                // Without a table slot the chunk could never be found again for release, so it is
                // given back at once.
                FreeWithLabel(chunk, m_Label);
                chunk = nullptr;
            }
            else
            {
                m_Chunks = grown;
                m_ChunkCapacity = capacity;
            }
        }
    }
    if (chunk)
    {
        m_Chunks[m_ChunkCount++] = chunk;
        // Thread in address order; the chunk's last block continues with the previous free list.
        char* first = static_cast<char*>(chunk);
        char* block = first;
        // Stops with block on the last one: three 16-byte blocks link 0 to 16 and 16 to 32, and
        // the block at 32 is linked after the loop.
        for (size_t i = 1; i < m_BlocksPerChunk; ++i, block += m_BlockSize)
            SetNextFree(block, block + m_BlockSize);
        SetNextFree(block, m_FreeList);
        m_FreeList = first;
    }
    // Tests the list, not the chunk: a failed addition while free blocks remain is not logged.
    if (m_FreeList == nullptr)
        ErrorString("out of memory!");
}

void* MemoryPool::AllocateOutsideFreeList(size_t size)
{
    if (size > m_BlockSize)
    {
        ErrorString(FormatString("requested larger amount than block size! requested: %d, blocksize: %d",
                                 static_cast<int>(size), static_cast<int>(m_BlockSize))
                        .c_str());
        return nullptr;
    }
    if (m_FreeList == nullptr)
    {
        AddChunk();
        if (m_FreeList == nullptr)
            return nullptr;
    }
    void* block = m_FreeList;
    m_FreeList = NextFree(block);
    return block;
}

// Every block handed out earlier becomes invalid, since its chunk is released whether or not it
// was returned.
void MemoryPool::FreeAllChunks()
{
    for (size_t i = 0; i < m_ChunkCount; ++i)
        FreeWithLabel(m_Chunks[i], m_Label);
    m_ChunkCount = 0;
    m_FreeList = nullptr;
}
