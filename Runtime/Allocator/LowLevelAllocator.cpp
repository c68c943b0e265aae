/*
 * Stores each block's requested size in front of it. Callers hold raw + 16, so resizing and
 * freeing step back 16 bytes to the address the C library knows, and a resize rewrites the stored
 * size.
 */
#include "Runtime/Allocator/LowLevelAllocator.h"

#include <cstdlib>
#include <cstring>

void* LowLevelAllocator::Malloc(size_t size)
{
    char* raw = static_cast<char*>(malloc(size + kPrefixSize));
    if (!raw)
        return nullptr;
    memcpy(raw, &size, sizeof(size));
    return raw + kPrefixSize;
}

void* LowLevelAllocator::Realloc(void* ptr, size_t size)
{
    if (!ptr)
        return Malloc(size);
    char* raw = static_cast<char*>(realloc(static_cast<char*>(ptr) - kPrefixSize, size + kPrefixSize));
    if (!raw)
        return nullptr;
    memcpy(raw, &size, sizeof(size));
    return raw + kPrefixSize;
}

void LowLevelAllocator::Free(void* ptr)
{
    if (ptr)
        free(static_cast<char*>(ptr) - kPrefixSize);
}
