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

private:
    struct BlockInfo
    {
        uint32_t size;
        int alignment;
        uint32_t padding;
    };

    static BlockInfo ReadHeader(const void* ptr);
    static void* WriteHeader(void* raw, uint32_t size, int alignment, uint32_t padding, int index);
    static uint32_t PaddingFor(const void* raw, int alignment);

    // Both under m_Mutex. False when the bitmap could not take the pointer.
    bool RegisterAllocation(const void* ptr, uint32_t size, int alignment);
    void UnregisterAllocation(const void* ptr, uint32_t size, int alignment);

    Mutex m_Mutex;
    AllocationBitmap m_Bitmap;
};
