#pragma once

#include "Runtime/Allocator/AllocationBitmap.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

// Heap allocator with an 8-byte header in front of every block and a pointer bitmap that answers
// ownership without searching, which is what lets a block be freed under a wrong label.
template <class LLAllocator>
class TovakDefaultAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint16_t kMarker = 0xDF;
    static constexpr int kMaxAlignment = 32768;
    static constexpr size_t kMaxSize = 0x7FFFFFFFu;

    explicit TovakDefaultAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool OwnsPointer(const void* ptr) override;
    size_t GetBlockSize(const void* ptr) const override;

    // Up to count blocks of one size carved from one request to the raw layer, entered under one
    // hold of the lock. Each is freed on its own like any other block; the request goes back when
    // the last of them is freed. Returns how many were made (0 when the request cannot be carved:
    // a size of kMaxBulkBlockSize or more, an alignment above 16, or no memory).
    size_t AllocateBulk(size_t size, int alignment, void** blocks, size_t count);
    static constexpr size_t kMaxBulkBlockSize = 0x8000;
    static constexpr size_t kMaxBulkCount = 0xFFFF;

private:
    struct BlockInfo
    {
        uint32_t size;
        int alignment;
        uint32_t padding;
        // Carved by AllocateBulk, and its place in the run.
        bool inRun;
        uint16_t runIndex;
    };
    // In front of a run of carved blocks.
    struct RunHeader;
    static constexpr uint16_t kRunMarker = 0xDE;
    static size_t RunStride(uint32_t size);

    static BlockInfo ReadHeader(const void* ptr);
    static void* WriteHeader(void* raw, uint32_t size, int alignment, uint32_t padding, int index);
    static uint32_t PaddingFor(const void* raw, int alignment);

    // Both under m_Mutex. False when the bitmap could not take the pointer.
    bool RegisterAllocation(const void* ptr, uint32_t size, int alignment);
    // The blocks first + i * stride for i below count, in order, up to the first the bitmap cannot
    // take: returns how many were registered.
    size_t RegisterRunAllocations(const void* first, size_t stride, size_t count, uint32_t size, int alignment);
    void UnregisterAllocation(const void* ptr, uint32_t size, int alignment);

    Mutex m_Mutex;
    AllocationBitmap m_Bitmap;
};
