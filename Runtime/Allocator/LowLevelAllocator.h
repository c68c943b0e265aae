#pragma once

#include <cstddef>
#include <cstring>

// The raw layer under the default allocators: C malloc with a 16-byte prefix that holds the
// requested size.
class LowLevelAllocator
{
public:
    static constexpr size_t kPrefixSize = 16;

    static void* Malloc(size_t size);
    static void* Realloc(void* ptr, size_t size);
    static void Free(void* ptr);
    // Inline: the default allocator's free path reads it for every block it caches.
    static size_t GetSize(const void* ptr)
    {
        size_t size;
        memcpy(&size, static_cast<const char*>(ptr) - kPrefixSize, sizeof(size));
        return size;
    }
};
