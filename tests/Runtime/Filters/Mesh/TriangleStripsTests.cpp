/*
 * Checks the conversion between triangle strips and triangle lists in both directions. One table
 * of strips runs through the counter, the two unrollers that write to a plain array and the one
 * that appends to a list, and all must agree. The other direction accepts a list only if it joins
 * into a single strip, and otherwise leaves the output list alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Filters/Mesh/TriangleStrips.h"

namespace
{
GeometryIntList MakeList(std::initializer_list<int> values)
{
    GeometryIntList list{LabelledAllocator<int>(kMemGeometryTemp)};
    list.assign(values);
    return list;
}
} // namespace

TEST(TriangleStrips, StripsUnrollIntoTrianglesOfOneWinding)
{
    struct Case
    {
        std::vector<uint16_t> strip;
        std::vector<int> triangles;
    };
    // Odd windows swap their first two indices to keep the winding: in 0 1 2 3, window 1 is (1, 2,
    // 3) and comes out as 2 1 3. Windows with a repeated index give no triangle but still count
    // towards the parity.
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        // Windows 1 and 2 are degenerate; window 3 is odd.
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
        {{}, {}},
        {{5, 5, 5}, {}},
        {{2, 0, 1, 1, 5, 5, 5, 3, 4}, {2, 0, 1, 5, 3, 4}},
        {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        // The count leaves out degenerate windows, and it is what tells a caller how large the
        // output array must be.
        const size_t count = CountTrianglesInStrip(c.strip.data(), c.strip.size());
        ASSERT_EQ(3 * count, c.triangles.size());

        std::vector<int> asInt(c.triangles.size());
        DestripifyToInt(c.strip.data(), c.strip.size(), asInt.data());
        EXPECT_EQ(asInt, c.triangles);

        std::vector<uint16_t> as16(c.triangles.size());
        DestripifyU16(c.strip.data(), c.strip.size(), as16.data());
        EXPECT_EQ(std::vector<int>(as16.begin(), as16.end()), c.triangles);

        // Appending keeps what the list held.
        GeometryIntList list = MakeList({-7, 9});
        AppendStripAsTriangles(c.strip.data(), c.strip.size(), list);
        std::vector<int> expected = {-7, 9};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(std::vector<int>(list.begin(), list.end()), expected);
    }
}

TEST(TriangleStrips, StripifyingKeepsOnlyASingleJoinedStrip)
{
    // Two triangles without a common edge join into one strip; a stray eighth index is ignored.
    const std::vector<int> disjoint = {0, 1, 2, 3, 4, 5, 9};
    // Starts with more elements than the nine of the result, so the capacity check below shows
    // that no spare storage is kept.
    GeometryIntList out = MakeList({42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53});
    EXPECT_EQ(StripifyTriangles(disjoint.data(), disjoint.size(), out), 1);
    // The repeated 1 and 5 form degenerate windows that join the triangles. The second one starts
    // at window 6, an even one, so 5 3 4 keeps the winding of 3 4 5.
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{2, 0, 1, 1, 5, 5, 5, 3, 4}));
    EXPECT_EQ(out.capacity(), out.size());
    EXPECT_EQ(out.get_allocator().GetLabel(), kMemGeometryTemp);

    // Three triangles on one edge have no strip: the list stays as it was.
    const std::vector<int> fin = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    GeometryIntList untouched = MakeList({7, 8, 9});
    EXPECT_EQ(StripifyTriangles(fin.data(), fin.size(), untouched), 0);
    EXPECT_EQ(std::vector<int>(untouched.begin(), untouched.end()), (std::vector<int>{7, 8, 9}));
}
