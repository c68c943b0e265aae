#pragma once

#include <cstddef>

// The raw layer under the default allocators: C malloc with a 16-byte prefix that holds the
// requested size.
class LowLevelAllocator
{
public:
    static constexpr size_t kPrefixSize = 16;

    static void* Malloc(size_t size);
    static void* Realloc(void* ptr, size_t size);
    static void Free(void* ptr);
    static size_t GetSize(const void* ptr);
};
