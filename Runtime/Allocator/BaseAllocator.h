#pragma once

#include <cstddef>
#include <cstdint>

// Abstract allocator under the memory manager. Statistics are plain counters that each
// allocator keeps under its own rules.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() = default;
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int alignment) = 0;
    virtual void* Reallocate(void* ptr, size_t size, int alignment);
    virtual void Deallocate(void* ptr) = 0;
    virtual bool OwnsPointer(const void* ptr) = 0;
    // Frees the block when this allocator owns it; false (nothing done) when it does not.
    virtual bool DeallocateIfOwned(void* ptr);

    virtual uint32_t GetUsedBytes() const { return m_UsedBytes; }
    virtual uint32_t GetUsedBytesWithOverhead() const { return m_UsedBytes + m_OverheadBytes; }
    virtual uint32_t GetReservedBytes() const { return m_ReservedBytes; }
    virtual uint32_t GetPeakUsedBytes() const { return m_PeakUsedBytes; }
    // Per power-of-two size class; no allocator here keeps them.
    virtual void FillSizeClassUsedCounts(uint32_t* counts, int count) const;
    virtual void FillSizeClassFreeCounts(uint32_t* counts, int count) const;
    virtual size_t GetBlockSize(const void* ptr) const;
    virtual const char* GetName() const { return m_Name; }

    int GetAllocatorIndex() const { return m_AllocatorIndex; }
    virtual uint32_t GetAllocationCount() const { return m_NumAllocations; }
    virtual uint32_t GetOverheadBytes() const { return m_OverheadBytes; }

protected:
    const char* m_Name;
    int m_AllocatorIndex;
    uint32_t m_UsedBytes = 0;
    uint32_t m_ReservedBytes = 0;
    uint32_t m_OverheadBytes = 0;
    uint32_t m_PeakUsedBytes = 0;
    uint32_t m_NumAllocations = 0;
};
