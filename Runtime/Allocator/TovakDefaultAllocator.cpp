#include "Runtime/Allocator/TovakDefaultAllocator.h"

#include "Runtime/Allocator/LowLevelAllocator.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

namespace
{
bool ValidRequest(size_t size, int alignment, size_t maxSize, int maxAlignment)
{
    return size <= maxSize && alignment > 0 && alignment <= maxAlignment &&
           std::has_single_bit(static_cast<unsigned>(alignment));
}

// A run of carved blocks: its header at the raw block's start (16-byte aligned), the first
// block's payload at this offset, on a multiple of 16 like every stride after it.
constexpr size_t kRunHeaderRoom = 32;
} // namespace

template <class LL>
TovakDefaultAllocator<LL>::TovakDefaultAllocator(const char* name) : BaseAllocator(name)
{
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
typename TovakDefaultAllocator<LL>::BlockInfo TovakDefaultAllocator<LL>::ReadHeader(const void* ptr)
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
    m_PeakUsedBytes = std::max(m_PeakUsedBytes, m_UsedBytes);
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
void* TovakDefaultAllocator<LL>::Allocate(size_t size, int alignment)
{
    if (size == 0 || !ValidRequest(size, alignment, kMaxSize, kMaxAlignment))
        return nullptr;
    void* raw = LL::Malloc(size + kHeaderSize + (alignment - 1));
    if (!raw)
        return nullptr;
    const uint32_t size32 = static_cast<uint32_t>(size);
    void* ptr = WriteHeader(raw, size32, alignment, PaddingFor(raw, alignment), m_AllocatorIndex);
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
    if (!ptr)
        return;
    const BlockInfo info = ReadHeader(ptr);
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
    MutexLock lock(m_Mutex);
    return m_Bitmap.Contains(ptr);
}

template <class LL>
size_t TovakDefaultAllocator<LL>::GetBlockSize(const void* ptr) const
{
    return ReadHeader(ptr).size;
}

template class TovakDefaultAllocator<LowLevelAllocator>;
