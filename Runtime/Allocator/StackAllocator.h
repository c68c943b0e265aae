#pragma once

#include "Runtime/Allocator/BaseAllocator.h"

#include <cstddef>
#include <cstdint>

// One block per thread used as a stack. Each allocation has a header of three words in front:
// size word (size << 1, bit 0 = freed mark), link to the previous allocation, start of the raw
// region. Frees out of order only mark; a block is released when everything above it goes.
// When the block is full, allocations fall back to the heap under TempOverflow.
class StackAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kHeaderWords = 3;
    static constexpr size_t kHeaderBytes = kHeaderWords * sizeof(uintptr_t);

    StackAllocator(uint32_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool OwnsPointer(const void* ptr) override;
    size_t GetBlockSize(const void* ptr) const override;

    bool InBlock(const void* ptr) const
    {
        const char* p = static_cast<const char*>(ptr);
        return p >= m_Block && p < m_Block + m_ReservedBytes;
    }
    void* GetLastAllocation() const { return m_Last; }

    // The hot paths, inline for the labelled entry points: an allocation that fits in the block,
    // and freeing the topmost block. Both answer null/false and change nothing otherwise.
    void* TryAllocate(size_t size, int alignment)
    {
        const size_t align = EffectiveAlignment(alignment);
        const size_t header = RoundUp(kHeaderBytes, align);
        const size_t total = RoundUp(size + header, align);
        char* start = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(Top()), align));
        if (!InBlock(start) || total >= static_cast<size_t>(m_Block + m_ReservedBytes - start))
            return nullptr;
        return Push(start + header, start, size);
    }
    bool TryDeallocateTop(void* ptr)
    {
        if (ptr != m_Last || !InBlock(ptr) || IsFreed(ptr))
            return false;
        m_UsedBytes -= static_cast<uint32_t>(SizeOf(ptr));
        m_OverheadBytes -= kHeaderBytes;
        --m_NumAllocations;
        m_Last = Link(ptr);
        if (m_Last && IsFreed(m_Last))
            Deallocate(m_Last);
        return true;
    }

private:
    static uintptr_t& SizeWord(void* ptr) { return static_cast<uintptr_t*>(ptr)[-3]; }
    static void*& Link(void* ptr) { return reinterpret_cast<void**>(ptr)[-2]; }
    static void*& RawStart(void* ptr) { return reinterpret_cast<void**>(ptr)[-1]; }
    static size_t SizeOf(const void* ptr) { return static_cast<const uintptr_t*>(ptr)[-3] >> 1; }
    static bool IsFreed(const void* ptr) { return static_cast<const uintptr_t*>(ptr)[-3] & 1; }

    // Headers are pointer-wide words, so blocks are at least pointer aligned.
    static size_t EffectiveAlignment(int alignment)
    {
        return alignment > static_cast<int>(sizeof(uintptr_t)) ? static_cast<size_t>(alignment) : sizeof(uintptr_t);
    }
    static uintptr_t RoundUp(uintptr_t value, size_t alignment)
    {
        return (value + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    }
    char* Top() const { return m_Last ? static_cast<char*>(m_Last) + SizeOf(m_Last) : m_Block; }
    void* Push(void* ptr, void* raw, size_t size)
    {
        SizeWord(ptr) = static_cast<uintptr_t>(size) << 1;
        Link(ptr) = m_Last;
        RawStart(ptr) = raw;
        m_Last = ptr;
        m_UsedBytes += static_cast<uint32_t>(size);
        m_OverheadBytes += kHeaderBytes;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        ++m_NumAllocations;
        return ptr;
    }

    char* m_Block;
    void* m_Last = nullptr;
};
