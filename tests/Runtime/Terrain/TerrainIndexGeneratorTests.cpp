// The 16 stitched index strips of a terrain patch.
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include "Runtime/Filters/Mesh/TriangleStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace
{
using Triangle = std::array<int, 3>;

// A patch has 17 x 17 vertices numbered u * 17 + w, so index 18 is (1, 1) and index 17 is (1, 0).
int U(int index) { return index / 17; }
int W(int index) { return index % 17; }

// Twice the signed area in (u, w); the interior quads give negative values.
int Cross(const Triangle& t)
{
    // For 0, 1, 18 the edges from the first vertex are (0, 1) and (1, 1), which gives 0 * 1 - 1 *
    // 1 = -1: half a cell, doubled, with the expected sign.
    const int au = U(t[1]) - U(t[0]), aw = W(t[1]) - W(t[0]);
    const int bu = U(t[2]) - U(t[0]), bw = W(t[2]) - W(t[0]);
    return au * bw - aw * bu;
}

// The same triangle whatever its first index.
Triangle Canonical(Triangle t)
{
    // Rotating instead of sorting keeps the winding: 18, 0, 1 becomes 0, 1, 18, but 0, 18, 1 stays
    // a different triangle. The loop ends after two turns at most, because the smallest index is
    // one of the three.
    while (t[0] != std::min({t[0], t[1], t[2]}))
        t = {t[1], t[2], t[0]};
    return t;
}

std::vector<Triangle> Triangles(const int* indices, unsigned count)
{
    std::vector<Triangle> triangles;
    for (unsigned i = 0; i + 2 < count; i += 3)
        triangles.push_back(Canonical({indices[i], indices[i + 1], indices[i + 2]}));
    // Sorting makes two lists comparable whatever order their triangles came in. Duplicates stay,
    // so a triangle emitted twice still shows as a difference.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

bool Contains(const Triangle& t, double u, double w)
{
    // Tells by its sign on which side of the edge from a to b the point lies. The comparisons
    // below are strict, so a point on an edge is in neither triangle, and either winding is
    // accepted.
    const auto side = [&](int a, int b) {
        return (U(t[b]) - U(t[a])) * (w - W(t[a])) - (W(t[b]) - W(t[a])) * (u - U(t[a]));
    };
    const double s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
    return (s0 < 0 && s1 < 0 && s2 < 0) || (s0 > 0 && s1 > 0 && s2 > 0);
}
} // namespace

TEST(TerrainIndexGenerator, EveryMaskGivesOneStripOfItsTrianglesTilingThePatch)
{
    // Points inside each cell, off every grid line and diagonal a triangle could use.
    const double offsets[][2] = {{0.3, 0.45}, {0.7, 0.2}, {0.55, 0.9}, {0.1, 0.6}, {0.85, 0.65}};
    for (unsigned mask = 0; mask < 16; ++mask)
    {
        unsigned count = 0;
        // The array is handed over to the caller, and the unique_ptr for arrays frees it at the
        // end of each round.
        std::unique_ptr<int[]> built(TerrainIndexGenerator::BuildPatchTriangles(mask, count));
        ASSERT_LE(count, static_cast<unsigned>(TerrainIndexGenerator::kMaxTriangleIndices));
        const std::vector<Triangle> triangles = Triangles(built.get(), count);

        unsigned stripCount = 0;
        const std::uint16_t* strip = TerrainIndexGenerator::GetPatchIndexStrip(mask, stripCount);
        ASSERT_NE(strip, nullptr) << mask;
        ASSERT_GT(stripCount, 0u) << mask;
        // The output buffer has to be sized before the strip is unrolled: three indices for each
        // triangle the strip holds.
        std::vector<int> unstripped(3 * CountTrianglesInStrip(strip, stripCount));
        DestripifyToInt(strip, stripCount, unstripped.data());
        EXPECT_EQ(Triangles(unstripped.data(), static_cast<unsigned>(unstripped.size())), triangles) << mask;

        // Sums twice the area of each triangle. Cross is negative for the right winding, so it is
        // subtracted to make the total positive.
        int area = 0;
        for (const Triangle& t : triangles)
        {
            EXPECT_LT(Cross(t), 0) << "mask " << mask << ": " << t[0] << " " << t[1] << " " << t[2];
            area -= Cross(t);
            // A clear bit in the mask means a stitched side: bit 1 is u = 0, bit 2 is u = 16, bit
            // 4 is w = 16 and bit 8 is w = 0. Mask 15 stitches none and mask 0 all four.
            for (int index : t)
            {
                // A stitched side uses only its even vertices.
                const bool onStitchedU = ((mask & 1) == 0 && U(index) == 0) || ((mask & 2) == 0 && U(index) == 16);
                const bool onStitchedW = ((mask & 4) == 0 && W(index) == 16) || ((mask & 8) == 0 && W(index) == 0);
                EXPECT_FALSE(onStitchedU && W(index) % 2 != 0) << "mask " << mask << ": vertex " << index;
                EXPECT_FALSE(onStitchedW && U(index) % 2 != 0) << "mask " << mask << ": vertex " << index;
            }
        }
        // The patch has 16 x 16 = 256 cells, doubled like Cross. The total alone could hide an
        // overlap that makes up for a hole, so the points below are tested as well.
        EXPECT_EQ(area, 2 * 256) << mask;
        for (int u = 0; u < 16; ++u)
        {
            for (int w = 0; w < 16; ++w)
            {
                for (const auto& o : offsets)
                {
                    // Zero would mean a hole at this point, and two or more an overlap.
                    const auto covering = std::count_if(triangles.begin(), triangles.end(),
                                                        [&](const Triangle& t) { return Contains(t, u + o[0], w + o[1]); });
                    ASSERT_EQ(covering, 1) << "mask " << mask << " at " << u + o[0] << ", " << w + o[1];
                }
            }
        }
    }
}

TEST(TerrainIndexGenerator, FullResolutionIsTheGridAndOnlyTheLowBitsCount)
{
    unsigned count = 0;
    std::unique_ptr<int[]> full(TerrainIndexGenerator::BuildPatchTriangles(15, count));
    // 256 cells with two triangles of three indices each.
    EXPECT_EQ(count, 1536u);
    // The first interior quad.
    EXPECT_EQ(std::vector<int>(full.get(), full.get() + 6), (std::vector<int>{0, 1, 18, 0, 18, 17}));
    std::unique_ptr<int[]> stitched(TerrainIndexGenerator::BuildPatchTriangles(0, count));
    // Triangles: 14 x 14 inner cells with two each make 392, and the rim adds 72 + 16 = 88, so 480
    // triangles or 1440 indices. That is 32 triangles fewer than the full grid, one for each of
    // the eight odd vertices dropped on each of the four sides.
    EXPECT_EQ(count, 3u * (4 * 18 + 4 * 4 + 2 * 14 * 14));

    unsigned a = 0, b = 0;
    const std::uint16_t* low = TerrainIndexGenerator::GetPatchIndexStrip(0, a);
    const std::uint16_t* high = TerrainIndexGenerator::GetPatchIndexStrip(16, b);
    // The pointers themselves are compared: masks with the same low four bits share one stored
    // strip, so 16 gives the strip of 0.
    EXPECT_EQ(low, high);
    EXPECT_EQ(a, b);
    // The low four bits of 0xfffffff5 are 5, so high bits that are set change nothing.
    EXPECT_EQ(TerrainIndexGenerator::GetPatchIndexStrip(0xfffffff5u, a), TerrainIndexGenerator::GetPatchIndexStrip(5, b));
}
