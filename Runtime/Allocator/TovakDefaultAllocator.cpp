#include "Runtime/Allocator/TovakDefaultAllocator.h"

#include "Runtime/Allocator/LowLevelAllocator.h"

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
void* TovakDefaultAllocator<LL>::WriteHeader(void* raw, uint32_t size, int alignment, uint32_t padding, int index)
{
    // The raw layer hands out 16-byte aligned blocks, so a non-zero padding is never below 8
    // and always has room for its 16-bit length.
    char* header = static_cast<char*>(raw) + padding;
    const uint16_t words[4] = {
        static_cast<uint16_t>(((size & 0x7FFF) << 1) | (padding ? 1 : 0)),
        static_cast<uint16_t>((size >> 15) & 0xFFFF),
        static_cast<uint16_t>(index),
        static_cast<uint16_t>((kMarker << 4) | std::countr_zero(static_cast<unsigned>(alignment))),
    };
    memcpy(header, words, sizeof(words));
    if (padding)
    {
        const uint16_t length = static_cast<uint16_t>(padding);
        memcpy(header - sizeof(length), &length, sizeof(length));
    }
    return header + kHeaderSize;
}

template <class LL>
inline typename TovakDefaultAllocator<LL>::BlockInfo TovakDefaultAllocator<LL>::ReadHeader(const void* ptr)
{
    const char* header = static_cast<const char*>(ptr) - kHeaderSize;
    uint16_t words[4];
    memcpy(words, header, sizeof(words));
    BlockInfo info;
    info.alignment = 1 << (words[3] & 0xF);
    info.padding = 0;
    // A carved block is below 32 KiB, so its size's high word holds its place in the run instead.
    info.inRun = (words[3] >> 4) == kRunMarker;
    info.runIndex = info.inRun ? words[1] : 0;
    info.size = info.inRun ? static_cast<uint32_t>(words[0]) >> 1
                           : (static_cast<uint32_t>(words[0]) >> 1) | (static_cast<uint32_t>(words[1]) << 15);
    if (info.inRun)
        return info;
    if (words[0] & 1)
    {
        uint16_t length;
        memcpy(&length, header - sizeof(length), sizeof(length));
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
    // The padding length in front of the header is the block's own and stays.
    uint16_t words[4];
    char* header = static_cast<char*>(ptr) - kHeaderSize;
    memcpy(words, header, sizeof(words));
    words[0] = static_cast<uint16_t>(((size32 & 0x7FFF) << 1) | (words[0] & 1));
    words[1] = static_cast<uint16_t>((size32 >> 15) & 0xFFFF);
    words[3] = static_cast<uint16_t>((kMarker << 4) | std::countr_zero(static_cast<unsigned>(alignment)));
    memcpy(header, words, sizeof(words));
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
    void* ptr = WriteHeader(raw, size32, alignment, PaddingFor(raw, layoutAlignment), m_AllocatorIndex);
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
    const uint16_t marker = static_cast<uint16_t>((kRunMarker << 4) | std::countr_zero(static_cast<unsigned>(alignment)));
    for (size_t i = 0; i < count; ++i)
    {
        char* payload = first + i * stride;
        const uint16_t words[4] = {static_cast<uint16_t>(size32 << 1), static_cast<uint16_t>(i),
                                   static_cast<uint16_t>(m_AllocatorIndex), marker};
        memcpy(payload - kHeaderSize, words, sizeof(words));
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
    if (!OwnsBlock(ptr))
        return false;
    DeallocateBlock(ptr);
    return true;
}

template <class LL>
inline void TovakDefaultAllocator<LL>::DeallocateBlock(void* ptr)
{
    const BlockInfo info = ReadHeader(ptr);
    if (!info.inRun && (reinterpret_cast<uintptr_t>(ptr) & 15) == 0)
    {
        if (TovakAllocatorThreadCache* cache = CurrentCache())
        {
            const size_t capacity =
                LL::GetSize(static_cast<char*>(ptr) - kHeaderSize - info.padding) - kHeaderSize - info.padding;
            const int sizeClass = capacity <= kMaxClassSize ? kClassTables.floorByUnits[capacity >> 4]
                                                            : capacity < 2 * kMaxClassSize ? kClassCount - 1 : -1;
            // A block much larger than its class would hold memory no request of it uses.
            if (sizeClass >= 0 && capacity < 2u * kClassTables.sizes[sizeClass])
            {
                char* header = static_cast<char*>(ptr) - kHeaderSize;
                uint16_t marker;
                memcpy(&marker, header + 6, sizeof(marker));
                marker = static_cast<uint16_t>((kCachedMarker << 4) | (marker & 0xF));
                memcpy(header + 6, &marker, sizeof(marker));
                memcpy(ptr, &cache->heads[sizeClass], sizeof(void*));
                cache->heads[sizeClass] = ptr;
                AddDelta(cache->used, -static_cast<int64_t>(info.size));
                AddDelta(cache->overhead, -static_cast<int64_t>(info.alignment + 7));
                AddDelta(cache->count, -1);
                const uint32_t limit = kClassTables.limits[sizeClass];
                if (++cache->counts[sizeClass] > limit)
                    TrimClass(cache, sizeClass, limit / 2);
                return;
            }
        }
    }
    {
        MutexLock lock(m_Mutex);
        UnregisterAllocation(ptr, info.size, info.alignment);
    }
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
    char* raw = static_cast<char*>(LL::Realloc(oldRaw, rawSize));
    if (!raw)
    {
        // The old block is untouched: keep it owned and counted.
        MutexLock lock(m_Mutex);
        RegisterAllocation(ptr, old.size, old.alignment);
        return nullptr;
    }

    const uint32_t padding = PaddingFor(raw, alignment);
    if (padding != old.padding)
        memmove(raw + padding + kHeaderSize, raw + old.padding + kHeaderSize, keep);
    void* result = WriteHeader(raw, size32, alignment, padding, m_AllocatorIndex);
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
    if (!m_Bitmap.Contains(ptr))
        return false;
    uint16_t marker;
    memcpy(&marker, static_cast<const char*>(ptr) - kHeaderSize + 6, sizeof(marker));
    return (marker >> 4) != kCachedMarker;
}

template <class LL>
size_t TovakDefaultAllocator<LL>::GetBlockSize(const void* ptr) const
{
    return ReadHeader(ptr).size;
}

template class TovakDefaultAllocator<LowLevelAllocator>;
