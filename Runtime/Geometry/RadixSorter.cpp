/*
 * Orders 32-bit keys by shuffling an index array in up to four counting passes, lowest byte first.
 * Sort readies the ranks, returns early if they already put the keys in order, counts the bytes
 * for all passes in one walk and then scatters m_Ranks into m_Ranks2 once per pass, swapping the
 * two. This works because each pass is stable: order built from lower bytes survives ties in
 * higher ones.
 */
#include "Runtime/Geometry/RadixSorter.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>
#include <utility>

RadixSorter::RadixSorter() : m_RankCapacity(0), m_Ranks(nullptr), m_Ranks2(nullptr), m_PreviousCount(0)
{
    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
}

RadixSorter::~RadixSorter()
{
    FreeRanks();
}

void RadixSorter::FreeRanks()
{
    FreeWithLabel(m_Ranks, kMemGeometry);
    FreeWithLabel(m_Ranks2, kMemGeometry);
    m_Ranks = nullptr;
    m_Ranks2 = nullptr;
    m_RankCapacity = 0;
}

bool RadixSorter::PrepareRanks(uint32_t count)
{
    const bool grow = count > m_RankCapacity;
    if (grow)
    {
        // The old ranks need no copying, since growth resets them to 0, 1, 2 and so on below.
        FreeRanks();
        const size_t bytes = sizeof(uint32_t) * count;
        m_Ranks = static_cast<uint32_t*>(AllocateWithLabel(bytes, 16, kMemGeometry,
                                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        m_Ranks2 = static_cast<uint32_t*>(AllocateWithLabel(bytes, 16, kMemGeometry,
                                                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (!m_Ranks || !m_Ranks2)
        {
            // One of the two may have been allocated. Freeing both also zeroes the capacity, so
            // the next call tries again.
            FreeRanks();
            m_PreviousCount = 0;
            return false;
        }
        m_RankCapacity = count;
    }
    if (grow || count != m_PreviousCount)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    m_PreviousCount = count;
    return true;
}

RadixSorter& RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool isSigned)
{
    // A count of 0 leaves the previous ranks and their count as they were.
    if (count == 0 || !PrepareRanks(count))
        return *this;

    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    uint32_t i = 0;
    // Histograms and the order check in one walk; once the order is broken only the histograms
    // are left, taken in key order.
    if (isSigned)
    {
        int32_t previous = static_cast<int32_t>(keys[m_Ranks[0]]);
        for (; i < count; ++i)
        {
            const int32_t key = static_cast<int32_t>(keys[m_Ranks[i]]);
            if (key < previous)
            {
                sorted = false;
                break;
            }
            previous = key;
        }
    }
    else
    {
        uint32_t previous = keys[m_Ranks[0]];
        for (; i < count; ++i)
        {
            const uint32_t key = keys[m_Ranks[i]];
            if (key < previous)
            {
                sorted = false;
                break;
            }
            previous = key;
        }
    }
    if (sorted)
        return *this;
    // Byte counts do not depend on key order, so one walk serves every pass even though the ranks
    // change in between.
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t key = keys[k];
        ++m_Histogram[key & 0xff];
        ++m_Histogram[256 + ((key >> 8) & 0xff)];
        ++m_Histogram[512 + ((key >> 16) & 0xff)];
        ++m_Histogram[768 + (key >> 24)];
    }

    for (int pass = 0; pass < 4; ++pass)
    {
        const uint32_t* histogram = m_Histogram + pass * 256;
        const int shift = pass * 8;
        // One bucket holding every key: this byte changes nothing.
        if (histogram[(keys[0] >> shift) & 0xff] == count)
            continue;

        uint32_t offset = 0;
        // For keys 5 and -1 the top bytes are 0 and 255. Starting at bucket 128 gives bucket 255
        // offset 0 and bucket 0 offset 1, so -1 comes first.
        if (isSigned && pass == 3)
        {
            // Negative keys have their top bit set and go before the others.
            for (int b = 128; b < 256; ++b)
            {
                m_Offsets[b] = offset;
                offset += histogram[b];
            }
            for (int b = 0; b < 128; ++b)
            {
                m_Offsets[b] = offset;
                offset += histogram[b];
            }
        }
        else
        {
            for (int b = 0; b < 256; ++b)
            {
                m_Offsets[b] = offset;
                offset += histogram[b];
            }
        }
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t rank = m_Ranks[k];
            // Walking the ranks forwards and advancing the bucket's offset keeps equal bytes in
            // their incoming order, which is what makes the pass stable.
            m_Ranks2[m_Offsets[(keys[rank] >> shift) & 0xff]++] = rank;
        }
        // The newest order is back in m_Ranks, where the next pass and GetRanks read it, however
        // many passes were skipped.
        std::swap(m_Ranks, m_Ranks2);
    }
    return *this;
}
