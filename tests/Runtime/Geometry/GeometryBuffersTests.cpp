/*
 * Tests two geometry helpers: a sorter that yields an order of indices rather than moving the
 * keys, and a byte buffer that grows in chunks and can be flattened into one block. The sorter
 * keeps its ranks between calls, so the tests check both how a later sort builds on an earlier one
 * and when it starts afresh. The buffer tests compare the flattened bytes with a plain vector
 * filled alongside.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "Runtime/Geometry/GrowableBuffer.h"
#include "Runtime/Geometry/RadixSorter.h"

namespace
{
// Entry i of the result is the index of the key that comes i-th in sorted order.
std::vector<uint32_t> Ranks(const RadixSorter& sorter, size_t count)
{
    return std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + count);
}

// The cast keeps the two's complement bits, so -1 becomes 0xffffffff; whether those bits count as
// signed is decided by the flag given to Sort.
std::vector<uint32_t> Keys(std::initializer_list<int32_t> values)
{
    std::vector<uint32_t> keys;
    for (int32_t v : values)
        keys.push_back(static_cast<uint32_t>(v));
    return keys;
}
} // namespace

TEST(RadixSorter, SignedKeysPutNegativesFirstAndKeepTiesInOrder)
{
    // The values differ in low and high bytes alike, so no single byte settles the order. The
    // smallest int is written as a subtraction because 0x80000000 is an unsigned literal and would
    // not fit the int32_t list.
    const std::vector<uint32_t> keys = Keys({5, -3, 0x01000000, -3, 7, -100000, 5, 0x10000, -0x7fffffff - 1, 256});
    RadixSorter sorter;
    sorter.Sort(keys.data(), uint32_t(keys.size()), true);
    EXPECT_EQ(Ranks(sorter, keys.size()), (std::vector<uint32_t>{8, 5, 1, 3, 0, 6, 4, 9, 7, 2}));

    // The same bits unsigned: the negative keys are the largest.
    RadixSorter unsignedSorter;
    unsignedSorter.Sort(keys.data(), uint32_t(keys.size()), false);
    EXPECT_EQ(Ranks(unsignedSorter, keys.size()), (std::vector<uint32_t>{0, 6, 4, 9, 7, 2, 8, 5, 1, 3}));
}

TEST(RadixSorter, SortedInputKeepsThePreviousRanks)
{
    RadixSorter sorter;
    const std::vector<uint32_t> first = Keys({3, 1, 2});
    sorter.Sort(first.data(), 3, true);
    ASSERT_EQ(Ranks(sorter, 3), (std::vector<uint32_t>{1, 2, 0}));
    // Equal keys are in order in any rank order, so the ranks stay as they were.
    const std::vector<uint32_t> equal = Keys({4, 4, 4});
    sorter.Sort(equal.data(), 3, true);
    EXPECT_EQ(Ranks(sorter, 3), (std::vector<uint32_t>{1, 2, 0}));
}

TEST(RadixSorter, CallsRefineThePreviousOrder)
{
    // Minor key first, then major: the result is ordered by major, then minor.
    const std::vector<uint32_t> major = Keys({2, 1, 2, 1, -1, 2});
    const std::vector<uint32_t> minor = Keys({0, 9, -5, 3, 7, 0});
    RadixSorter sorter;
    // Sorting by minor gives 2, 0, 5, 3, 4, 1. The major sort keeps that order among equals: 4 for
    // key -1, then 3, 1 for key 1, then 2, 0, 5 for key 2.
    sorter.Sort(minor.data(), 6, true);
    sorter.Sort(major.data(), 6, true);
    EXPECT_EQ(Ranks(sorter, 6), (std::vector<uint32_t>{4, 3, 1, 2, 0, 5}));
}

TEST(RadixSorter, ASmallerOrLargerCountStartsFromFreshRanks)
{
    RadixSorter sorter;
    const std::vector<uint32_t> five = Keys({50, 40, 30, 20, 10});
    sorter.Sort(five.data(), 5, true);
    ASSERT_EQ(Ranks(sorter, 5), (std::vector<uint32_t>{4, 3, 2, 1, 0}));

    // The two 7s reveal the starting order: going on from the old descending ranks would give 2,
    // 1, 0, while fresh ranks give 2, 0, 1.
    const std::vector<uint32_t> three = Keys({7, 7, 1});
    sorter.Sort(three.data(), 3, true);
    EXPECT_EQ(Ranks(sorter, 3), (std::vector<uint32_t>{2, 0, 1}));

    std::vector<uint32_t> many(1000);
    // 7919 and 1000 share no factor, so the keys are a permutation of 0 to 999 and the key at
    // sorted position i must be i itself.
    for (uint32_t i = 0; i < many.size(); ++i)
        many[i] = (i * 7919u) % 1000u;
    sorter.Sort(many.data(), uint32_t(many.size()), false);
    const std::vector<uint32_t> ranks = Ranks(sorter, many.size());
    for (size_t i = 0; i < ranks.size(); ++i)
        EXPECT_EQ(many[ranks[i]], i);
}

TEST(GrowableBuffer, AppendsAcrossDoublingChunksAndFlattensInOrder)
{
    for (size_t firstCapacity : {1u, 3u, 16u, 4096u})
    {
        GrowableBuffer buffer;
        buffer.Init(firstCapacity);
        std::vector<uint8_t> expected;
        // Runs on from piece to piece and wraps at 256, so a lost or swapped piece shows up as a
        // mismatch.
        uint8_t next = 0;
        // Pieces of varied sizes, some larger than any chunk so far.
        for (size_t piece : {1u, 7u, 2u, 100u, 5000u, 13u, 40000u, 3u})
        {
            std::vector<uint8_t> bytes(piece);
            for (uint8_t& b : bytes)
                b = next++;
            ASSERT_TRUE(buffer.Append(bytes.data(), bytes.size()));
            expected.insert(expected.end(), bytes.begin(), bytes.end());
            if (piece == 5000u)
            {
                // A flatten in the middle; appending afterwards goes on where it left.
                const uint8_t* flat = static_cast<const uint8_t*>(buffer.Flatten());
                ASSERT_NE(flat, nullptr);
                EXPECT_EQ(std::memcmp(flat, expected.data(), expected.size()), 0);
            }
        }
        // The eight pieces add up to 45126 bytes, and the flatten in the middle must not change
        // that count.
        EXPECT_EQ(buffer.GetUsedSize(), expected.size());
        const uint8_t* flat = static_cast<const uint8_t*>(buffer.Flatten());
        ASSERT_NE(flat, nullptr);
        EXPECT_EQ(std::memcmp(flat, expected.data(), expected.size()), 0) << firstCapacity;
        // A second flatten with nothing appended must give the same contents; the address is not
        // compared.
        const uint8_t* again = static_cast<const uint8_t*>(buffer.Flatten());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(std::memcmp(again, expected.data(), expected.size()), 0) << firstCapacity;
    }
}

TEST(GrowableBuffer, AnEmptyBufferFlattensToABlockAndInitDropsTheOldData)
{
    GrowableBuffer buffer;
    buffer.Init(8);
    EXPECT_NE(buffer.Flatten(), nullptr);
    const uint32_t values[3] = {1, 2, 3};
    ASSERT_TRUE(buffer.Append(values, sizeof(values)));
    buffer.Init(8);
    EXPECT_EQ(buffer.GetUsedSize(), 0u);
    // Had the second Init kept the old 12 bytes, flat[0] would be 1 instead of the 3 appended
    // here.
    ASSERT_TRUE(buffer.Append(values + 2, sizeof(uint32_t)));
    const uint32_t* flat = static_cast<const uint32_t*>(buffer.Flatten());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat[0], 3u);
}
