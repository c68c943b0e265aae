#pragma once

// A counting allocator for one benchmark or test program: the program's own malloc family
// forwards to the C library's and counts the calls made on the thread that turned counting on,
// keeping the largest request. Every
// allocation of the process passes here (the engine's operator new, the script runtime's string
// conversions), so a count is the whole cost of a call, not only the engine's share. Include it
// in exactly one file of a program. Under a sanitizer, which owns malloc, nothing is counted and
// CountedMallocs answers -1.

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVAK_BENCH_COUNTS_MALLOC 0
#else
#define TOVAK_BENCH_COUNTS_MALLOC 1
#endif

namespace CountingMalloc
{
inline thread_local bool t_Counting = false;
inline thread_local std::uint64_t t_Calls = 0;
inline thread_local std::size_t t_Largest = 0;

inline void Count(std::size_t size)
{
    if (!t_Counting)
        return;
    ++t_Calls;
    if (size > t_Largest)
        t_Largest = size;
}

// Counts the allocations `body` makes on this thread.
template <class Body>
double CountedMallocs(Body&& body)
{
#if TOVAK_BENCH_COUNTS_MALLOC
    t_Calls = 0;
    t_Counting = true;
    body();
    t_Counting = false;
    return static_cast<double>(t_Calls);
#else
    body();
    return -1.0;
#endif
}

// The largest single request `body` makes on this thread; -1 where nothing is counted.
template <class Body>
double LargestMalloc(Body&& body)
{
#if TOVAK_BENCH_COUNTS_MALLOC
    t_Largest = 0;
    t_Counting = true;
    body();
    t_Counting = false;
    return static_cast<double>(t_Largest);
#else
    body();
    return -1.0;
#endif
}
} // namespace CountingMalloc

#if TOVAK_BENCH_COUNTS_MALLOC
extern "C"
{
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) noexcept
{
    CountingMalloc::Count(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    CountingMalloc::Count(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) noexcept
{
    CountingMalloc::Count(size);
    return __libc_realloc(pointer, size);
}

void free(void* pointer) noexcept
{
    __libc_free(pointer);
}
}
#endif
