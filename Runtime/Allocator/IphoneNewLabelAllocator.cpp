#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// malloc's own guarantee; larger alignments (aligned operator new) need posix_memalign.
constexpr int kMallocAlignment = alignof(max_align_t);
} // namespace

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete")
{
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    void* ptr = nullptr;
    if (alignment > kMallocAlignment)
    {
        if (posix_memalign(&ptr, alignment, size) != 0)
            return nullptr;
    }
    else
    {
        ptr = malloc(size);
    }
    if (!ptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Bitmap.Register(ptr))
    {
        free(ptr);
        return nullptr;
    }
    return ptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    void* result;
    if (alignment > kMallocAlignment)
    {
        result = Allocate(size, alignment);
        if (!result)
            return nullptr;
        memcpy(result, ptr, std::min(size, malloc_usable_size(ptr)));
        Deallocate(ptr);
        return result;
    }
    // The lock spans the realloc: a block freed by it cannot be handed out and registered by
    // another thread before the old address is unregistered here.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Bitmap.Unregister(ptr);
    result = realloc(ptr, size);
    if (!result)
    {
        m_Bitmap.Register(ptr); // untouched by the failed realloc: still ours
        return nullptr;
    }
    if (!m_Bitmap.Register(result))
    {
        free(result);
        return nullptr;
    }
    return result;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Bitmap.Unregister(ptr);
    }
    free(ptr);
}

bool IphoneNewLabelAllocator::OwnsPointer(const void* ptr)
{
    // The bitmap answers without the lock.
    return m_Bitmap.Contains(ptr);
}

size_t IphoneNewLabelAllocator::GetBlockSize(const void* ptr) const
{
    return malloc_usable_size(const_cast<void*>(ptr));
}
