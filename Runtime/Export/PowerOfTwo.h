#pragma once

#include <cstdint>

// Smallest power of two not below v, by smearing the bits of v - 1 to the right. 0 gives 0,
// and so does anything above 2^31 (the sum wraps).
inline std::uint32_t NextPowerOfTwo(std::uint32_t v)
{
    std::uint32_t n = v - 1;
    n |= n >> 16;
    n |= n >> 8;
    n |= n >> 4;
    n |= n >> 2;
    n |= n >> 1;
    return n + 1;
}

// Index of the highest set bit; -1 for 0.
inline int HighestBitIndex(std::uint32_t v)
{
    int index = -1;
    while (v != 0)
    {
        v >>= 1;
        ++index;
    }
    return index;
}

// The nearer of the powers of two around v; a tie goes to the larger one (3 gives 4).
inline std::uint32_t ClosestPowerOfTwo(std::uint32_t v)
{
    std::uint32_t next = NextPowerOfTwo(v);
    std::uint32_t previous = next >> 1;
    if (v - previous < next - v)
        return previous;
    return next;
}

// True for 0 as well.
inline bool IsPowerOfTwo(std::uint32_t v)
{
    return (v & (v - 1)) == 0;
}
