#pragma once

#include "Runtime/Allocator/AllocationBitmap.h"
#include "Runtime/Allocator/BaseAllocator.h"

#include <mutex>

// Serves operator new and delete straight from the C library. It registers the blocks it hands
// out, so asking it about a pointer it never made reads nothing but its own bitmap.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool OwnsPointer(const void* ptr) override;
    size_t GetBlockSize(const void* ptr) const override;

private:
    // Never taken again by its holder (the bitmap's nodes come from the C library), so a plain
    // mutex: every operator new and delete takes it.
    std::mutex m_Mutex;
    AllocationBitmap m_Bitmap;
};
