/*
 * Lets one shared allocator object serve many threads, each from its own allocator: a thread
 * installs one with SetCurrent, and must do so before it allocates, reallocates, frees or asks for
 * a block's size, since those calls use Current() unchecked.
 */
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"

// Forwards to the calling thread's own allocator, kept in thread-specific storage. Asking a
// thread that has none answers false or 0; its peak is never updated.
template <class Allocator>
class TLSAllocator : public BaseAllocator
{
public:
    TLSAllocator() : BaseAllocator("ALLOC_TEMP_THREAD") {}

    void* Allocate(size_t size, int alignment) override { return Current()->Allocate(size, alignment); }
    void* Reallocate(void* ptr, size_t size, int alignment) override
    {
        return Current()->Reallocate(ptr, size, alignment);
    }
    // Goes to the freeing thread's allocator, whichever thread made the block.
    void Deallocate(void* ptr) override { Current()->Deallocate(ptr); }
    bool OwnsPointer(const void* ptr) override
    {
        Allocator* allocator = Current();
        return allocator && allocator->OwnsPointer(ptr);
    }
    // Counts the calling thread's allocator alone, not a sum over threads.
    uint32_t GetUsedBytes() const override { return Current() ? Current()->GetUsedBytes() : 0; }
    uint32_t GetUsedBytesWithOverhead() const override
    {
        return Current() ? Current()->GetUsedBytesWithOverhead() : 0;
    }
    uint32_t GetReservedBytes() const override { return Current() ? Current()->GetReservedBytes() : 0; }
    size_t GetBlockSize(const void* ptr) const override { return Current()->GetBlockSize(ptr); }

    static Allocator* Current() { return s_ThreadAllocator; }
    // Stores the pointer only: the previous allocator is not destroyed, and the new one must
    // outlive its use here.
    static void SetCurrent(Allocator* allocator) { s_ThreadAllocator = allocator; }

private:
    // Static, so on one thread all instances with the same Allocator type share it.
    static thread_local Allocator* s_ThreadAllocator;
};

template <class Allocator>
thread_local Allocator* TLSAllocator<Allocator>::s_ThreadAllocator = nullptr;
