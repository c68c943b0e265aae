/*
 * Supplies the fallbacks for allocators that override little: reallocation yields null and block
 * size 0, while DeallocateIfOwned joins the virtual OwnsPointer and Deallocate, so that ownership
 * is settled before anything is freed.
 */
#include "Runtime/Allocator/BaseAllocator.h"

#include <atomic>

namespace
{
// Each constructed allocator takes the next index.
std::atomic<int> s_NextAllocatorIndex{0};
} // namespace

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIndex(s_NextAllocatorIndex.fetch_add(1))
{
}

void* BaseAllocator::Reallocate(void*, size_t, int)
{
    return nullptr;
}

bool BaseAllocator::DeallocateIfOwned(void* ptr)
{
    if (!OwnsPointer(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void BaseAllocator::FillSizeClassUsedCounts(uint32_t*, int) const {}

void BaseAllocator::FillSizeClassFreeCounts(uint32_t*, int) const {}

size_t BaseAllocator::GetBlockSize(const void*) const
{
    return 0;
}
