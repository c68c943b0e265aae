#pragma once

#include "Runtime/Allocator/AllocationBitmap.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <bit>
#include <cstddef>
#include <cstdint>

struct TovakAllocatorThreadCache;

// Heap allocator with an 8-byte header in front of every block and a pointer bitmap that answers
// ownership without searching, which is what lets a block be freed under a wrong label.
//
// The header also names its allocator and its own address (a check field mixed from both), so a
// free can tell one of its blocks from anything else by the header alone: the labelled free path
// reads no bitmap and takes no lock. The bitmap stays the answer for OwnsPointer, which may be
// asked about any address, and for builds under a sanitizer, where the bytes in front of a
// foreign block are not ours to read.
//
// Each thread keeps a cache of freed blocks per size class (up to kMaxClassSize, 16-byte
// aligned), and its own running deltas of the statistics: an allocation or free that the cache
// can serve takes no lock and leaves the bitmap alone. A cached block stays registered in the
// bitmap with a "cached" state in its header, so OwnsPointer still answers false for it. The
// statistics read back as the shared totals plus every thread's deltas; the peak is the highest
// total seen when they are read or when a thread's cache is retired.
template <class LLAllocator>
class TovakDefaultAllocator final : public BaseAllocator
{
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr int kMaxAlignment = 32768;
    static constexpr size_t kMaxSize = 0x7FFFFFFFu;

    explicit TovakDefaultAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool OwnsPointer(const void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    size_t GetBlockSize(const void* ptr) const override;

    uint32_t GetUsedBytes() const override;
    uint32_t GetUsedBytesWithOverhead() const override;
    uint32_t GetPeakUsedBytes() const override;
    uint32_t GetAllocationCount() const override;
    uint32_t GetOverheadBytes() const override;

    // Size classes of the thread caches: steps of 16 bytes up to 256, then four per power of two.
    static constexpr int kClassCount = 32;
    static constexpr size_t kMaxClassSize = 4096;
    // The smallest class that holds size (1 to kMaxClassSize).
    static constexpr int CeilClass(size_t size)
    {
        if (size <= 256)
            return static_cast<int>((size + 15) >> 4) - 1;
        const int bits = std::bit_width(size - 1);
        return 16 + (bits - 9) * 4 + static_cast<int>(((size - 1) >> (bits - 3)) - 4);
    }
    static constexpr size_t ClassSize(int sizeClass)
    {
        if (sizeClass < 16)
            return static_cast<size_t>(sizeClass + 1) << 4;
        const int bits = 9 + (sizeClass - 16) / 4;
        return static_cast<size_t>((sizeClass - 16) % 4 + 5) << (bits - 3);
    }
    // The largest class a block of this payload capacity can serve, or -1.
    static constexpr int FloorClass(size_t capacity)
    {
        if (capacity < 16)
            return -1;
        if (capacity >= kMaxClassSize)
            return kClassCount - 1;
        const int ceil = CeilClass(capacity);
        return ClassSize(ceil) == capacity ? ceil : ceil - 1;
    }

    // Up to count blocks of one size carved from one request to the raw layer, entered under one
    // hold of the lock. Each is freed on its own like any other block; the request goes back when
    // the last of them is freed. Returns how many were made (0 when the request cannot be carved:
    // a size of kMaxBulkBlockSize or more, an alignment above 16, or no memory).
    size_t AllocateBulk(size_t size, int alignment, void** blocks, size_t count);
    static constexpr size_t kMaxBulkBlockSize = 0x8000;
    static constexpr size_t kMaxBulkCount = 0xFFFF;

private:
    // The header, one 64-bit word: bit 0 a padding length in front of it, bits 1..31 the size
    // (in a carved block bits 1..15, its place in the run in 16..31), 32..35 log2 of the
    // alignment, 36..41 the size class it can be cached under plus one (0: none), 42..43 the
    // state, 44..63 the check field (its top bit always set).
    enum : uint64_t
    {
        kStateReleased = 0, // back with the raw layer, or never ours
        kStateLive = 1,
        kStateInRun = 2,
        kStateCached = 3,
    };
    struct BlockInfo
    {
        uint32_t size;
        int alignment;
        uint32_t padding;
        // Carved by AllocateBulk, and its place in the run.
        bool inRun;
        uint16_t runIndex;
        // -1 when the block is not one a thread cache can take.
        int sizeClass;
    };
    // In front of a run of carved blocks.
    struct RunHeader;
    static size_t RunStride(uint32_t size);

    static uint64_t LoadHeader(const void* ptr);
    static void StoreHeader(void* ptr, uint64_t header);
    static uint64_t State(uint64_t header) { return (header >> 42) & 3; }
    static uint64_t WithState(uint64_t header, uint64_t state) { return (header & ~(uint64_t{3} << 42)) | (state << 42); }
    // The check field this allocator writes for a block at ptr, in place (bits 44..63).
    uint64_t CheckBits(const void* ptr) const;
    // A header that says this allocator handed ptr out and it is not freed yet.
    bool HeaderClaims(const void* ptr, uint64_t header) const;
    static BlockInfo ReadHeader(const void* ptr);
    bool OwnsBlock(const void* ptr) const;
    void DeallocateBlock(void* ptr);
    // A block with a size class onto the thread's cache: false (nothing done) without a cache.
    bool CacheBlock(void* ptr, uint64_t header);
    // Back to the raw layer (or its run), under the lock.
    void ReleaseBlock(void* ptr, const BlockInfo& info);
    void* WriteHeader(void* raw, uint32_t size, int alignment, uint32_t padding, size_t capacity) const;
    static uint32_t PaddingFor(const void* raw, int alignment);
    // The class a block of this payload and capacity can be cached under, or -1.
    static int CacheClassFor(const void* ptr, size_t capacity);

    // Both under m_Mutex. False when the bitmap could not take the pointer.
    bool RegisterAllocation(const void* ptr, uint32_t size, int alignment);
    // The blocks first + i * stride for i below count, in order, up to the first the bitmap cannot
    // take: returns how many were registered.
    size_t RegisterRunAllocations(const void* first, size_t stride, size_t count, uint32_t size, int alignment);
    void UnregisterAllocation(const void* ptr, uint32_t size, int alignment);

    // A block of payload capacity room for size bytes, through the raw layer and the bitmap.
    void* AllocateFresh(size_t room, uint32_t size, int layoutAlignment, int alignment);
    static char* RawStart(void* ptr);
    // The calling thread's cache for this allocator, made on first use; null when the thread is
    // past its exit or the allocator has no cache slot.
    TovakAllocatorThreadCache* CurrentCache();
    TovakAllocatorThreadCache* CreateCache();
    // Hands the blocks of one class beyond keep back to the raw layer.
    void TrimClass(TovakAllocatorThreadCache* cache, int sizeClass, uint32_t keep);
    static void RetireCache(TovakAllocatorThreadCache* cache);
    // Under m_Mutex: the shared totals plus every cache's deltas.
    struct Totals
    {
        int64_t used, overhead, count;
    };
    Totals SumLocked() const;

    mutable Mutex m_Mutex;
    AllocationBitmap m_Bitmap;
    // The caches of live threads, under m_Mutex.
    TovakAllocatorThreadCache* m_Caches = nullptr;
    // This allocator's entry in each thread's table of caches; -1 past the table's size.
    int m_CacheSlot;
    // Added into every check field: distinct for each default allocator made.
    uint32_t m_HeaderKey;
    mutable uint32_t m_SeenPeak = 0;
    uint32_t m_RegistrationsSincePeak = 0;
};
