#pragma once

#include <cstdint>

// Least-significant-byte radix sort of 32-bit keys producing ranks (key indices in ascending key
// order) rather than moving the keys. The ranks of one call are the starting order of the next
// call of the same count, so sorting by a minor key and then by a major one orders by both.
class RadixSorter
{
public:
    RadixSorter();
    ~RadixSorter();
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    // Stable. Keys already in order (in the current rank order) return at once, ranks unchanged.
    RadixSorter& Sort(const uint32_t* keys, uint32_t count, bool isSigned);
    // The ranks of the last sort; null when it ran out of memory (or nothing was sorted yet).
    const uint32_t* GetRanks() const { return m_Ranks; }

private:
    bool PrepareRanks(uint32_t count);
    void FreeRanks();

    uint32_t m_Histogram[4 * 256];
    uint32_t m_Offsets[256];
    uint32_t m_RankCapacity;
    uint32_t* m_Ranks;
    uint32_t* m_Ranks2;
    // Ranks left by a call of another count would index past the new keys.
    uint32_t m_PreviousCount;
};
