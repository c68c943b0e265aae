/*
 * Serves allocations by bumping through one block and, once that is full, from the heap. Live and
 * marked allocations form one list from m_Last through the header links, with heap blocks above
 * those in the block, because TryAllocate refuses while a heap block is on top. The top is never a
 * marked block, since both ways of freeing pop on past marked ones. Nothing here locks, so a stack
 * must stay with one thread.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

// If the block cannot be had, the reserved size stays 0: InBlock then rejects every address and
// the memory manager passes this stack over.
StackAllocator::StackAllocator(uint32_t blockSize, const char* name) : BaseAllocator(name)
{
    m_Block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
    m_ReservedBytes = m_Block ? blockSize : 0;
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

void* StackAllocator::Allocate(size_t size, int alignment)
{
    if (void* ptr = TryAllocate(size, alignment))
        return ptr;
    // The block is full (or a heap block is on top): fall back to the heap.
    const size_t align = EffectiveAlignment(alignment);
    // With 8-byte words the header is 24 bytes: for size 100 at alignment 16 it pads to 32 and the
    // total to 144, with the payload at raw + 32.
    const size_t header = RoundUp(kHeaderBytes, align);
    const size_t total = RoundUp(size + header, align);
    char* raw = static_cast<char*>(
        AllocateWithLabel(total, static_cast<int>(align), kMemTempOverflow, 0, __FILE__, __LINE__));
    if (!raw)
        return nullptr;
    return Push(raw + header, raw, size);
}

void StackAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    // Counters drop at the first free only. TryDeallocateTop hands in an already marked block just
    // to have it popped, and that must not subtract again.
    if (!IsFreed(ptr))
    {
        m_UsedBytes -= static_cast<uint32_t>(SizeOf(ptr));
        m_OverheadBytes -= kHeaderBytes;
        --m_NumAllocations;
    }
    if (ptr != m_Last)
    {
        SizeWord(ptr) |= 1;
        return;
    }
    // Pop this block and every marked block directly beneath it.
    while (ptr)
    {
        // The link is read before the free, which may release the header holding it. With A, B and
        // C stacked, freeing B marks it; freeing C then pops C and B and stops at A.
        m_Last = Link(ptr);
        if (!InBlock(ptr))
            FreeWithLabel(RawStart(ptr), kMemTempOverflow);
        ptr = (m_Last && IsFreed(m_Last)) ? m_Last : nullptr;
    }
}

void* StackAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    const size_t align = EffectiveAlignment(alignment);
    const size_t oldSize = SizeOf(ptr);

    if (InBlock(ptr))
    {
        if (ptr == m_Last && reinterpret_cast<uintptr_t>(ptr) % align == 0)
        {
            const char* alignedTop = reinterpret_cast<char*>(
                RoundUp(reinterpret_cast<uintptr_t>(ptr) + oldSize, align));
            const size_t room = alignedTop < m_Block + m_ReservedBytes
                                    ? static_cast<size_t>(m_Block + m_ReservedBytes - alignedTop)
                                    : 0;
            // With the block at offset 96, old size 100, alignment 8 and 1024 bytes reserved, the
            // end at 196 rounds to 200 and room is 824, so sizes below 924 stay in place.
            if (size < oldSize + room)
            {
                SizeWord(ptr) = static_cast<uintptr_t>(size) << 1;
                m_UsedBytes = m_UsedBytes - static_cast<uint32_t>(oldSize) + static_cast<uint32_t>(size);
                m_PeakUsedBytes = std::max(m_PeakUsedBytes, m_UsedBytes);
                return ptr;
            }
        }
        void* fresh = Allocate(size, alignment);
        if (!fresh)
            return nullptr;
        memcpy(fresh, ptr, std::min(oldSize, size));
        Deallocate(ptr);
        return fresh;
    }

    // A heap fallback block: resize its raw region and relink it in the stack.
    const size_t oldHeader = static_cast<char*>(ptr) - static_cast<char*>(RawStart(ptr));
    const size_t header = RoundUp(kHeaderBytes, align);
    const size_t total = RoundUp(size + header, align);
    // Saved now, as the old header may be gone after the reallocation.
    void* const oldLink = Link(ptr);
    const bool wasFreed = IsFreed(ptr);
    char* raw = static_cast<char*>(ReallocateWithLabel(RawStart(ptr), total, static_cast<int>(align),
                                                       kMemTempOverflow, 0, __FILE__, __LINE__));
    if (!raw)
        return nullptr;
    if (header != oldHeader)
        memmove(raw + header, raw + oldHeader, std::min(oldSize, size));
    void* fresh = raw + header;
    SizeWord(fresh) = (static_cast<uintptr_t>(size) << 1) | (wasFreed ? 1 : 0);
    Link(fresh) = oldLink;
    RawStart(fresh) = raw;
    if (!wasFreed)
    {
        m_UsedBytes = m_UsedBytes - static_cast<uint32_t>(oldSize) + static_cast<uint32_t>(size);
        m_PeakUsedBytes = std::max(m_PeakUsedBytes, m_UsedBytes);
    }

    if (ptr == m_Last)
    {
        m_Last = fresh;
        return fresh;
    }
    // The block may have moved, so the allocation that links to it must be repointed.
    for (void* above = m_Last; above; above = Link(above))
    {
        if (Link(above) == ptr)
        {
            Link(above) = fresh;
            return fresh;
        }
    }
    FatalErrorString("Allocation no found in temp allocation list");
    return fresh;
}

bool StackAllocator::OwnsPointer(const void* ptr)
{
    if (!m_Last)
        return false;
    if (InBlock(ptr))
        return true;
    for (void* p = m_Last; p && !InBlock(p); p = Link(p))
        if (p == ptr)
            return true;
    return false;
}

size_t StackAllocator::GetBlockSize(const void* ptr) const
{
    return SizeOf(ptr);
}
