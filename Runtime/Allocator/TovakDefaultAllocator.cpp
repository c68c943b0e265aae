#include "Runtime/Allocator/TovakDefaultAllocator.h"

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Utilities/AddressSanitizer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
bool ValidRequest(size_t size, int alignment, size_t maxSize, int maxAlignment)
{
    // Not std::has_single_bit: without a popcount instruction it is a library call.
    return size <= maxSize && alignment > 0 && alignment <= maxAlignment && (alignment & (alignment - 1)) == 0;
}

// A run of carved blocks: its header at the raw block's start (16-byte aligned), the first
// block's payload at this offset, on a multiple of 16 like every stride after it.
constexpr size_t kRunHeaderRoom = 32;

// Default allocators beyond this many (only tests make more) have no thread caches.
constexpr int kMaxCachedAllocators = 8;
std::atomic<int> s_NextCacheSlot{0};

// Under a sanitizer the bytes in front of a foreign pointer may be another block's redzone or
// another thread's data: ownership is asked of the bitmap before any header is read.
#if TOVAK_ADDRESS_SANITIZER || defined(__SANITIZE_THREAD__)
constexpr bool kTrustHeaderAlone = false;
#else
constexpr bool kTrustHeaderAlone = true;
#endif

// The check field: 19 bits mixed from the address and the allocator, and a top bit always set,
// which no size and no user-space address has (the words in front of a C library block or of a
// stack allocator's block).
constexpr uint64_t kCheckMask = 0x7FFFF;
constexpr uint64_t kCheckFieldMask = uint64_t{0xFFFFF} << 44;
constexpr uint64_t kClassShift = 36;
constexpr uint64_t kSizeMask = 0xFFFFFFFFu; // the padding bit and the size

// Bytes of blocks a thread keeps per size class, and the bounds on their number.
constexpr size_t kCacheBytesPerClass = 16384;
constexpr uint32_t kMinCachedBlocks = 4;
constexpr uint32_t kMaxCachedBlocks = 64;

// The owner thread alone writes its deltas; other threads read them for the totals.
void AddDelta(std::atomic<int64_t>& delta, int64_t change)
{
    delta.store(delta.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
}
} // namespace

struct TovakAllocatorThreadCache
{
    static constexpr int kClassCount = 32;
    void (*retire)(TovakAllocatorThreadCache*);
    void* owner;
    TovakAllocatorThreadCache* prev;
    TovakAllocatorThreadCache* next;
    std::atomic<int64_t> used;
    std::atomic<int64_t> overhead;
    std::atomic<int64_t> count;
    // Singly linked through each block's first word.
    void* heads[kClassCount];
    uint32_t counts[kClassCount];
};

namespace
{
// Trivially destructible, so reading it costs no initialisation check.
struct ThreadCacheTable
{
    TovakAllocatorThreadCache* caches[kMaxCachedAllocators];
    bool exited;
};
thread_local ThreadCacheTable t_CacheTable;

// Armed when a thread makes its first cache: at thread exit it hands every cache back, and
// from then on the thread's blocks take the locked path.
struct ThreadCacheRetirer
{
    bool armed = false;
    ~ThreadCacheRetirer()
    {
        t_CacheTable.exited = true;
        for (TovakAllocatorThreadCache*& cache : t_CacheTable.caches)
        {
            if (TovakAllocatorThreadCache* retiring = cache)
            {
                cache = nullptr;
                retiring->retire(retiring);
            }
        }
    }
};
thread_local ThreadCacheRetirer t_CacheRetirer;

// Class sizes are multiples of 16, so both lookups go by 16-byte units (0 to 256 of them).
struct ClassTables
{
    uint8_t ceilByUnits[257];
    int8_t floorByUnits[257];
    uint16_t sizes[32];
    uint8_t limits[32];
};

template <class Allocator>
constexpr ClassTables MakeClassTables()
{
    ClassTables tables{};
    for (int c = 0; c < Allocator::kClassCount; ++c)
    {
        tables.sizes[c] = static_cast<uint16_t>(Allocator::ClassSize(c));
        tables.limits[c] = static_cast<uint8_t>(std::clamp<size_t>(kCacheBytesPerClass / Allocator::ClassSize(c),
                                                                    kMinCachedBlocks, kMaxCachedBlocks));
    }
    tables.ceilByUnits[0] = 0;
    tables.floorByUnits[0] = -1;
    for (size_t units = 1; units <= 256; ++units)
    {
        tables.ceilByUnits[units] = static_cast<uint8_t>(Allocator::CeilClass(units * 16));
        tables.floorByUnits[units] = static_cast<int8_t>(Allocator::FloorClass(units * 16));
    }
    return tables;
}
} // namespace

namespace
{
// The classes do not depend on the raw layer.
constexpr ClassTables kClassTables = MakeClassTables<TovakDefaultAllocator<LowLevelAllocator>>();
} // namespace

template <class LL>
TovakDefaultAllocator<LL>::TovakDefaultAllocator(const char* name) : BaseAllocator(name)
{
    static_assert(kClassCount == TovakAllocatorThreadCache::kClassCount);
    const int slot = s_NextCacheSlot.fetch_add(1);
    m_CacheSlot = slot < kMaxCachedAllocators ? slot : -1;
    m_HeaderKey = static_cast<uint32_t>(slot + 1);
}

template <class LL>
inline uint64_t TovakDefaultAllocator<LL>::LoadHeader(const void* ptr)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(ptr) - kHeaderSize, sizeof(header));
    return header;
}

template <class LL>
inline void TovakDefaultAllocator<LL>::StoreHeader(void* ptr, uint64_t header)
{
    memcpy(static_cast<char*>(ptr) - kHeaderSize, &header, sizeof(header));
}

template <class LL>
inline uint64_t TovakDefaultAllocator<LL>::CheckBits(const void* ptr) const
{
    // Blocks are at least 8 bytes apart: the bits below carry nothing.
    const uint64_t mixed = ((reinterpret_cast<uintptr_t>(ptr) >> 3) * 0x9E3779B97F4A7C15ull) >> 44;
    return (((mixed + m_HeaderKey) & kCheckMask) << 44) | (uint64_t{1} << 63);
}

template <class LL>
inline bool TovakDefaultAllocator<LL>::HeaderClaims(const void* ptr, uint64_t header) const
{
    const uint64_t state = State(header);
    return (header & kCheckFieldMask) == CheckBits(ptr) && (state == kStateLive || state == kStateInRun);
}

template <class LL>
int TovakDefaultAllocator<LL>::CacheClassFor(const void* ptr, size_t capacity)
{
    if ((reinterpret_cast<uintptr_t>(ptr) & 15) != 0 || capacity < 16 || capacity >= 2 * kMaxClassSize)
        return -1;
    const int sizeClass = capacity <= kMaxClassSize ? kClassTables.floorByUnits[capacity >> 4] : kClassCount - 1;
    // A block much larger than its class would hold memory no request of it uses.
    return sizeClass >= 0 && capacity < 2u * kClassTables.sizes[sizeClass] ? sizeClass : -1;
}

// Blocks of a run may be freed on any thread in any order.
template <class LL>
struct TovakDefaultAllocator<LL>::RunHeader
{
    std::atomic<uint32_t> liveBlocks;
    void* raw;
};

template <class LL>
size_t TovakDefaultAllocator<LL>::RunStride(uint32_t size)
{
    return (size + kHeaderSize + 15) & ~size_t(15);
}

template <class LL>
uint32_t TovakDefaultAllocator<LL>::PaddingFor(const void* raw, int alignment)
{
    const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    return static_cast<uint32_t>((alignment - 1) - ((r + 7) % alignment));
}

template <class LL>
void* TovakDefaultAllocator<LL>::WriteHeader(void* raw, uint32_t size, int alignment, uint32_t padding,
                                             size_t capacity) const
{
    // The raw layer hands out 16-byte aligned blocks, so a non-zero padding is never below 8
    // and always has room for its 16-bit length.
    char* ptr = static_cast<char*>(raw) + padding + kHeaderSize;
    const uint64_t header = (padding ? 1u : 0u) | (static_cast<uint64_t>(size) << 1) |
                            (static_cast<uint64_t>(std::countr_zero(static_cast<unsigned>(alignment))) << 32) |
                            (static_cast<uint64_t>(CacheClassFor(ptr, capacity) + 1) << kClassShift) |
                            (uint64_t{kStateLive} << 42) | CheckBits(ptr);
    StoreHeader(ptr, header);
    if (padding)
    {
        const uint16_t length = static_cast<uint16_t>(padding);
        memcpy(ptr - kHeaderSize - sizeof(length), &length, sizeof(length));
    }
    return ptr;
}

template <class LL>
inline typename TovakDefaultAllocator<LL>::BlockInfo TovakDefaultAllocator<LL>::ReadHeader(const void* ptr)
{
    const uint64_t header = LoadHeader(ptr);
    BlockInfo info;
    info.alignment = 1 << ((header >> 32) & 0xF);
    info.padding = 0;
    info.sizeClass = static_cast<int>((header >> kClassShift) & 63) - 1;
    // A carved block is below 32 KiB, so its size's high bits hold its place in the run instead.
    info.inRun = State(header) == kStateInRun;
    info.runIndex = info.inRun ? static_cast<uint16_t>(header >> 16) : 0;
    info.size = static_cast<uint32_t>(header >> 1) & (info.inRun ? 0x7FFFu : 0x7FFFFFFFu);
    if (info.inRun)
        return info;
    if (header & 1)
    {
        uint16_t length;
        memcpy(&length, static_cast<const char*>(ptr) - kHeaderSize - sizeof(length), sizeof(length));
        info.padding = length;
    }
    return info;
}

template <class LL>
bool TovakDefaultAllocator<LL>::RegisterAllocation(const void* ptr, uint32_t size, int alignment)
{
    return RegisterRunAllocations(ptr, 0, 1, size, alignment) == 1;
}

template <class LL>
size_t TovakDefaultAllocator<LL>::RegisterRunAllocations(const void* first, size_t stride, size_t count, uint32_t size,
                                                         int alignment)
{
    const size_t nodesBefore = m_Bitmap.GetNodeBytes();
    const size_t registered = count == 1 ? (m_Bitmap.Register(first) ? 1 : 0) : m_Bitmap.RegisterRun(first, stride, count);
    m_OverheadBytes += static_cast<uint32_t>(m_Bitmap.GetNodeBytes() - nodesBefore);
    m_UsedBytes += static_cast<uint32_t>(registered * size);
    m_OverheadBytes += static_cast<uint32_t>(registered * static_cast<size_t>(alignment + 7));
    // The shared totals alone are no measure once thread caches hold deltas: the full sum is
    // taken now and then instead of on every registration.
    if ((++m_RegistrationsSincePeak & 63) == 0 || !m_Caches)
        m_SeenPeak = std::max(m_SeenPeak, static_cast<uint32_t>(SumLocked().used));
    m_NumAllocations += static_cast<uint32_t>(registered);
    return registered;
}

template <class LL>
void TovakDefaultAllocator<LL>::UnregisterAllocation(const void* ptr, uint32_t size, int alignment)
{
    const size_t nodesBefore = m_Bitmap.GetNodeBytes();
    m_Bitmap.Unregister(ptr);
    m_OverheadBytes -= static_cast<uint32_t>(nodesBefore - m_Bitmap.GetNodeBytes());
    m_UsedBytes -= size;
    m_OverheadBytes -= alignment + 7;
    --m_NumAllocations;
}

template <class LL>
char* TovakDefaultAllocator<LL>::RawStart(void* ptr)
{
    return static_cast<char*>(ptr) - kHeaderSize - ReadHeader(ptr).padding;
}

template <class LL>
TovakAllocatorThreadCache* TovakDefaultAllocator<LL>::CurrentCache()
{
    if (m_CacheSlot < 0)
        return nullptr;
    if (TovakAllocatorThreadCache* cache = t_CacheTable.caches[m_CacheSlot])
        return cache;
    return t_CacheTable.exited ? nullptr : CreateCache();
}

template <class LL>
TovakAllocatorThreadCache* TovakDefaultAllocator<LL>::CreateCache()
{
    // From the C library: the cache must not come from the allocators it serves.
    auto* cache = static_cast<TovakAllocatorThreadCache*>(calloc(1, sizeof(TovakAllocatorThreadCache)));
    if (!cache)
        return nullptr;
    new (cache) TovakAllocatorThreadCache{};
    cache->retire = &RetireCache;
    cache->owner = this;
    {
        MutexLock lock(m_Mutex);
        cache->next = m_Caches;
        if (m_Caches)
            m_Caches->prev = cache;
        m_Caches = cache;
    }
    t_CacheRetirer.armed = true;
    t_CacheTable.caches[m_CacheSlot] = cache;
    return cache;
}

template <class LL>
void TovakDefaultAllocator<LL>::TrimClass(TovakAllocatorThreadCache* cache, int sizeClass, uint32_t keep)
{
    void* raws[kMaxCachedBlocks + 1];
    uint32_t taken = 0;
    {
        MutexLock lock(m_Mutex);
        while (cache->counts[sizeClass] > keep)
        {
            void* ptr = cache->heads[sizeClass];
            memcpy(&cache->heads[sizeClass], ptr, sizeof(void*));
            --cache->counts[sizeClass];
            // Its statistics left when it was cached; only the bitmap still holds it.
            m_Bitmap.Unregister(ptr);
            raws[taken++] = RawStart(ptr);
        }
    }
    for (uint32_t i = 0; i < taken; ++i)
        LL::Free(raws[i]);
}

template <class LL>
void TovakDefaultAllocator<LL>::RetireCache(TovakAllocatorThreadCache* cache)
{
    auto* self = static_cast<TovakDefaultAllocator*>(cache->owner);
    {
        MutexLock lock(self->m_Mutex);
        const Totals totals = self->SumLocked();
        self->m_SeenPeak = std::max(self->m_SeenPeak, static_cast<uint32_t>(totals.used));
        self->m_UsedBytes += static_cast<uint32_t>(cache->used.load(std::memory_order_relaxed));
        self->m_OverheadBytes += static_cast<uint32_t>(cache->overhead.load(std::memory_order_relaxed));
        self->m_NumAllocations += static_cast<uint32_t>(cache->count.load(std::memory_order_relaxed));
        if (cache->prev)
            cache->prev->next = cache->next;
        else
            self->m_Caches = cache->next;
        if (cache->next)
            cache->next->prev = cache->prev;
    }
    for (int c = 0; c < kClassCount; ++c)
        self->TrimClass(cache, c, 0);
    cache->~TovakAllocatorThreadCache();
    free(cache);
}

template <class LL>
typename TovakDefaultAllocator<LL>::Totals TovakDefaultAllocator<LL>::SumLocked() const
{
    Totals totals{m_UsedBytes, m_OverheadBytes, m_NumAllocations};
    for (const TovakAllocatorThreadCache* cache = m_Caches; cache; cache = cache->next)
    {
        totals.used += cache->used.load(std::memory_order_relaxed);
        totals.overhead += cache->overhead.load(std::memory_order_relaxed);
        totals.count += cache->count.load(std::memory_order_relaxed);
    }
    return totals;
}

template <class LL>
uint32_t TovakDefaultAllocator<LL>::GetUsedBytes() const
{
    MutexLock lock(m_Mutex);
    const uint32_t used = static_cast<uint32_t>(SumLocked().used);
    m_SeenPeak = std::max(m_SeenPeak, used);
    return used;
}

template <class LL>
uint32_t TovakDefaultAllocator<LL>::GetUsedBytesWithOverhead() const
{
    MutexLock lock(m_Mutex);
    const Totals totals = SumLocked();
    return static_cast<uint32_t>(totals.used + totals.overhead);
}

template <class LL>
uint32_t TovakDefaultAllocator<LL>::GetPeakUsedBytes() const
{
    const uint32_t used = GetUsedBytes();
    MutexLock lock(m_Mutex);
    return std::max({m_PeakUsedBytes, m_SeenPeak, used});
}

template <class LL>
uint32_t TovakDefaultAllocator<LL>::GetAllocationCount() const
{
    MutexLock lock(m_Mutex);
    return static_cast<uint32_t>(SumLocked().count);
}

template <class LL>
uint32_t TovakDefaultAllocator<LL>::GetOverheadBytes() const
{
    MutexLock lock(m_Mutex);
    return static_cast<uint32_t>(SumLocked().overhead);
}

template <class LL>
void* TovakDefaultAllocator<LL>::Allocate(size_t size, int alignment)
{
    if (size == 0 || !ValidRequest(size, alignment, kMaxSize, kMaxAlignment))
        return nullptr;
    const uint32_t size32 = static_cast<uint32_t>(size);
    if (size > kMaxClassSize || alignment > 16)
        return AllocateFresh(size, size32, alignment, alignment);
    const int sizeClass = kClassTables.ceilByUnits[(size + 15) >> 4];
    TovakAllocatorThreadCache* cache = CurrentCache();
    if (!cache || !cache->heads[sizeClass])
    {
        // Made for its class and laid out at 16 bytes, so the thread caches can reuse it for
        // any request of the class.
        return AllocateFresh(kClassTables.sizes[sizeClass], size32, 16, alignment);
    }
    void* ptr = cache->heads[sizeClass];
    memcpy(&cache->heads[sizeClass], ptr, sizeof(void*));
    --cache->counts[sizeClass];
    // The padding, class and check field are the block's own and stay.
    const uint64_t kept = LoadHeader(ptr) & ~(kSizeMask & ~uint64_t{1}) & ~(uint64_t{0xF} << 32);
    StoreHeader(ptr, WithState(kept | (static_cast<uint64_t>(size32) << 1) |
                                   (static_cast<uint64_t>(std::countr_zero(static_cast<unsigned>(alignment))) << 32),
                               kStateLive));
    AddDelta(cache->used, size32);
    AddDelta(cache->overhead, alignment + 7);
    AddDelta(cache->count, 1);
    return ptr;
}

template <class LL>
void* TovakDefaultAllocator<LL>::AllocateFresh(size_t room, uint32_t size32, int layoutAlignment, int alignment)
{
    void* raw = LL::Malloc(room + kHeaderSize + (layoutAlignment - 1));
    if (!raw)
        return nullptr;
    const uint32_t padding = PaddingFor(raw, layoutAlignment);
    void* ptr = WriteHeader(raw, size32, alignment, padding, room + (layoutAlignment - 1) - padding);
    bool registered;
    {
        MutexLock lock(m_Mutex);
        registered = RegisterAllocation(ptr, size32, alignment);
    }
    if (!registered)
    {
        LL::Free(raw);
        return nullptr;
    }
    return ptr;
}

template <class LL>
size_t TovakDefaultAllocator<LL>::AllocateBulk(size_t size, int alignment, void** blocks, size_t count)
{
    if (size == 0 || size >= kMaxBulkBlockSize || alignment > 16 || count == 0 ||
        !ValidRequest(size, alignment, kMaxSize, kMaxAlignment))
        return 0;
    count = std::min(count, kMaxBulkCount);
    const uint32_t size32 = static_cast<uint32_t>(size);
    const size_t stride = RunStride(size32);
    static_assert(sizeof(RunHeader) <= kRunHeaderRoom - 8);
    void* raw = LL::Malloc(kRunHeaderRoom - kHeaderSize + count * stride);
    if (!raw)
        return 0;
    auto* run = new (raw) RunHeader{{static_cast<uint32_t>(count)}, raw};
    char* first = static_cast<char*>(raw) + kRunHeaderRoom;
    const uint64_t common = (static_cast<uint64_t>(size32) << 1) |
                            (static_cast<uint64_t>(std::countr_zero(static_cast<unsigned>(alignment))) << 32) |
                            (uint64_t{kStateInRun} << 42);
    for (size_t i = 0; i < count; ++i)
    {
        char* payload = first + i * stride;
        StoreHeader(payload, common | (static_cast<uint64_t>(i) << 16) | CheckBits(payload));
        blocks[i] = payload;
    }
    size_t registered = 0;
    {
        MutexLock lock(m_Mutex);
        registered = RegisterRunAllocations(first, stride, count, size32, alignment);
    }
    // Blocks the bitmap could not take were never handed out.
    if (registered < count && run->liveBlocks.fetch_sub(static_cast<uint32_t>(count - registered)) ==
                                  static_cast<uint32_t>(count - registered))
    {
        LL::Free(raw);
        return 0;
    }
    return registered;
}

template <class LL>
void TovakDefaultAllocator<LL>::Deallocate(void* ptr)
{
    if (ptr)
        DeallocateBlock(ptr);
}

template <class LL>
bool TovakDefaultAllocator<LL>::DeallocateIfOwned(void* ptr)
{
    // Anything a caller may free starts a block of at least a byte, so the page holding ptr is
    // mapped and a header that does not cross into the page before can be read. Such a header
    // claims the block only with this allocator's check field for this very address; a block
    // freed, cached or made by another allocator or the C library never shows one.
    const bool readable = kTrustHeaderAlone ? (reinterpret_cast<uintptr_t>(ptr) & 4095) >= kHeaderSize
                                            : m_Bitmap.Contains(ptr);
    if (readable)
    {
        const uint64_t header = LoadHeader(ptr);
        if (!HeaderClaims(ptr, header))
            return false;
        if (!CacheBlock(ptr, header))
            ReleaseBlock(ptr, ReadHeader(ptr));
        return true;
    }
    if (!OwnsBlock(ptr))
        return false;
    DeallocateBlock(ptr);
    return true;
}

template <class LL>
inline bool TovakDefaultAllocator<LL>::CacheBlock(void* ptr, uint64_t header)
{
    const int sizeClass = static_cast<int>((header >> kClassShift) & 63) - 1;
    if (sizeClass < 0)
        return false;
    TovakAllocatorThreadCache* cache = CurrentCache();
    if (!cache)
        return false;
    StoreHeader(ptr, WithState(header, kStateCached));
    memcpy(ptr, &cache->heads[sizeClass], sizeof(void*));
    cache->heads[sizeClass] = ptr;
    AddDelta(cache->used, -static_cast<int64_t>((header >> 1) & 0x7FFFFFFF));
    AddDelta(cache->overhead, -static_cast<int64_t>((1 << ((header >> 32) & 0xF)) + 7));
    AddDelta(cache->count, -1);
    const uint32_t limit = kClassTables.limits[sizeClass];
    if (++cache->counts[sizeClass] > limit)
        TrimClass(cache, sizeClass, limit / 2);
    return true;
}

template <class LL>
void TovakDefaultAllocator<LL>::DeallocateBlock(void* ptr)
{
    if (!CacheBlock(ptr, LoadHeader(ptr)))
        ReleaseBlock(ptr, ReadHeader(ptr));
}

template <class LL>
void TovakDefaultAllocator<LL>::ReleaseBlock(void* ptr, const BlockInfo& info)
{
    {
        MutexLock lock(m_Mutex);
        UnregisterAllocation(ptr, info.size, info.alignment);
    }
    // A second free of the same pointer then finds no claim in the header.
    StoreHeader(ptr, WithState(LoadHeader(ptr), kStateReleased));
    if (info.inRun)
    {
        char* first = static_cast<char*>(ptr) - static_cast<size_t>(info.runIndex) * RunStride(info.size);
        auto* run = reinterpret_cast<RunHeader*>(first - kRunHeaderRoom);
        if (run->liveBlocks.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            void* raw = run->raw;
            run->~RunHeader();
            LL::Free(raw);
        }
        return;
    }
    LL::Free(static_cast<char*>(ptr) - kHeaderSize - info.padding);
}

template <class LL>
void* TovakDefaultAllocator<LL>::Reallocate(void* ptr, size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    if (size == 0 || !ValidRequest(size, alignment, kMaxSize, kMaxAlignment))
        return nullptr;

    const BlockInfo old = ReadHeader(ptr);
    const uint32_t size32 = static_cast<uint32_t>(size);
    const uint32_t keep = std::min(old.size, size32);
    if (old.inRun)
    {
        // A carved block cannot grow in place: it moves to a block of its own.
        void* moved = Allocate(size, alignment);
        if (!moved)
            return nullptr;
        memcpy(moved, ptr, keep);
        Deallocate(ptr);
        return moved;
    }
    {
        MutexLock lock(m_Mutex);
        UnregisterAllocation(ptr, old.size, old.alignment);
    }

    // The payload may still sit at the old padding after the resize; the block must reach past
    // it, or shrinking to a smaller alignment would cut off the bytes being kept.
    const size_t rawSize = std::max<size_t>(size + kHeaderSize + (alignment - 1),
                                            old.padding + kHeaderSize + keep);
    char* oldRaw = static_cast<char*>(ptr) - kHeaderSize - old.padding;
    const uint64_t oldHeader = LoadHeader(ptr);
    StoreHeader(ptr, WithState(oldHeader, kStateReleased));
    char* raw = static_cast<char*>(LL::Realloc(oldRaw, rawSize));
    if (!raw)
    {
        // The old block is untouched: keep it owned and counted.
        StoreHeader(ptr, oldHeader);
        MutexLock lock(m_Mutex);
        RegisterAllocation(ptr, old.size, old.alignment);
        return nullptr;
    }

    const uint32_t padding = PaddingFor(raw, alignment);
    if (padding != old.padding)
        memmove(raw + padding + kHeaderSize, raw + old.padding + kHeaderSize, keep);
    void* result = WriteHeader(raw, size32, alignment, padding, rawSize - kHeaderSize - padding);
    bool registered;
    {
        MutexLock lock(m_Mutex);
        registered = RegisterAllocation(result, size32, alignment);
    }
    if (!registered)
    {
        LL::Free(raw);
        return nullptr;
    }
    return result;
}

template <class LL>
bool TovakDefaultAllocator<LL>::OwnsPointer(const void* ptr)
{
    return OwnsBlock(ptr);
}

template <class LL>
inline bool TovakDefaultAllocator<LL>::OwnsBlock(const void* ptr) const
{
    // The bitmap answers without the lock; a block it holds is ours, so its header can be read,
    // and a block resting in a thread cache was not handed out.
    return m_Bitmap.Contains(ptr) && State(LoadHeader(ptr)) != kStateCached;
}

template <class LL>
size_t TovakDefaultAllocator<LL>::GetBlockSize(const void* ptr) const
{
    return ReadHeader(ptr).size;
}

template class TovakDefaultAllocator<LowLevelAllocator>;
