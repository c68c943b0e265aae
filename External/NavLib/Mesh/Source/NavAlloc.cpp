/*
 * Sends allocations through two process-wide function pointers that start at the labelled
 * defaults. A block is released by the free hook installed at that moment, so replace hooks only
 * while no blocks from the other pair are live.
 */
#include "External/NavLib/Mesh/Source/NavAlloc.h"

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
NavAllocFunction s_Allocate = &NavAllocDefault;
NavFreeFunction s_Free = &NavFreeDefault;
} // namespace

void* NavAllocDefault(std::size_t size, int)
{
    return AllocateWithLabel(size, 4, kMemNavigation, 0, "External/NavLib/Mesh/Source/NavAlloc", 61);
}

void NavFreeDefault(void* pointer)
{
    FreeWithLabel(pointer, kMemNavigation);
}

void NavSetAllocHooks(NavAllocFunction allocate, NavFreeFunction free)
{
    s_Allocate = allocate != nullptr ? allocate : &NavAllocDefault;
    s_Free = free != nullptr ? free : &NavFreeDefault;
}

void* NavAlloc(std::size_t size, int hint)
{
    return s_Allocate(size, hint);
}

void NavFree(void* pointer)
{
    if (pointer != nullptr)
        s_Free(pointer);
}
