/*
 * Forwards the physics kit's allocation calls to the engine's labelled allocator. The debug forms
 * pass on the caller's file and line, the plain forms give this file's own, and the class name and
 * type number are dropped.
 */
#include "Runtime/Dynamics/PhysicsKitAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// Shared by allocation and reallocation, so a resized block keeps its alignment.
constexpr int kKitAlignment = 16;
} // namespace

void* PhysicsKitAllocator::mallocDEBUG(size_t size, const char* fileName, int line)
{
    return AllocateWithLabel(size, kKitAlignment, kMemPhysics, 0, fileName, line);
}

void* PhysicsKitAllocator::mallocDEBUG(size_t size, const char* fileName, int line, const char*, int)
{
    return AllocateWithLabel(size, kKitAlignment, kMemPhysics, 0, fileName, line);
}

void* PhysicsKitAllocator::malloc(size_t size)
{
    return AllocateWithLabel(size, kKitAlignment, kMemPhysics, 0, __FILE__, __LINE__);
}

void* PhysicsKitAllocator::malloc(size_t size, int)
{
    return AllocateWithLabel(size, kKitAlignment, kMemPhysics, 0, __FILE__, __LINE__);
}

void* PhysicsKitAllocator::realloc(void* memory, size_t size)
{
    return ReallocateWithLabel(memory, size, kKitAlignment, kMemPhysics, 0, __FILE__, __LINE__);
}

void PhysicsKitAllocator::free(void* memory)
{
    FreeWithLabel(memory, kMemPhysics);
}
