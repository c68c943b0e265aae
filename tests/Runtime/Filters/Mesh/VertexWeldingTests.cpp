/*
 * Checks that vertices at equal positions are merged and the index buffer is rewritten to match,
 * with a remap table from old to new vertex numbers. Welding works in place, so the tests keep
 * copies of the input to compare against. Input that cannot be welded, or has no duplicates, must
 * come back unchanged. A last test covers an eased interpolation between two values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Filters/Mesh/VertexWelding.h"
#include "Runtime/Math/FloatMath.h"

namespace
{
// A unit cube as a renderer builds it: four vertices per face, so every corner three times.
void MakeSeamedCube(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices)
{
    const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& face : faces)
    {
        // Taken before the face's corners are added, so that its six indices refer to its own four
        // vertices.
        const uint16_t base = static_cast<uint16_t>(positions.size());
        for (int corner : face)
            positions.emplace_back(c[corner][0], c[corner][1], c[corner][2]);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + i));
    }
}

TEST(VertexWelding, ASeamedCubeWeldsToItsEightCorners)
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    MakeSeamedCube(positions, indices);
    ASSERT_EQ(positions.size(), 24u);
    ASSERT_EQ(indices.size(), 36u);
    const std::vector<Vector3f> before = positions;
    const std::vector<uint16_t> beforeIndices = indices;

    std::vector<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 8u);
    ASSERT_EQ(remap.size(), 24u);
    // Every index still names the same point; kept vertices in order of first appearance.
    for (size_t i = 0; i < indices.size(); ++i)
    {
        ASSERT_LT(indices[i], 8u);
        EXPECT_EQ(positions[indices[i]], before[beforeIndices[i]]) << i;
        EXPECT_EQ(indices[i], remap[beforeIndices[i]]);
    }
    // The first face has four different corners, and they come first, so each keeps its number.
    for (size_t j = 0; j < 4; ++j)
        EXPECT_EQ(remap[j], j);
    for (size_t a = 0; a < positions.size(); ++a)
        for (size_t b = a + 1; b < positions.size(); ++b)
            EXPECT_NE(positions[a], positions[b]);
}

TEST(VertexWelding, SignedZerosMergeAndNaNNeverDoes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Vertices 0, 1 and 4 compare equal because -0 equals +0, so all become vertex 0. NaN is
    // unequal even to itself, so vertices 2 and 3 stay apart and become 1 and 2.
    std::vector<Vector3f> positions = {{0, 0, 0}, {-0.0f, -0.0f, -0.0f}, {nan, 0, 0}, {nan, 0, 0}, {0.0f, -0.0f, 0.0f}};
    std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 1};
    std::vector<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(remap, (std::vector<uint16_t>{0, 0, 1, 2, 0}));
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 0, 1, 2, 0, 0}));
}

TEST(VertexWelding, NothingToWeldOrUnweldableInputChangesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
        // A false result has two meanings, told apart by the remap: an identity table when there
        // was nothing to merge, an empty one when the input could not be handled.
        bool identityRemap;
    };
    // 16-bit indices can name 65536 vertices, 0 to 65535, and this is one more.
    std::vector<Vector3f> many(65537, Vector3f(1, 2, 3)); // all equal, yet too many to number
    std::vector<Case> cases = {
        {"unique", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, true},
        {"empty", {}, {}, true},
        {"more than 16-bit indices can name", many, {0, 1, 2}, false},
        {"index past the last vertex", {{0, 0, 0}, {0, 0, 0}}, {0, 1, 2}, false},
    };
    for (Case& c : cases)
    {
        const std::vector<Vector3f> positions = c.positions;
        const std::vector<uint16_t> indices = c.indices;
        // Starts with stale content so that a table left unwritten would be noticed.
        std::vector<uint16_t> remap = {9, 9};
        EXPECT_FALSE(WeldVertices(c.positions, c.indices, remap)) << c.name;
        EXPECT_EQ(c.positions, positions) << c.name;
        EXPECT_EQ(c.indices, indices) << c.name;
        if (c.identityRemap)
        {
            ASSERT_EQ(remap.size(), positions.size()) << c.name;
            for (size_t j = 0; j < remap.size(); ++j)
                EXPECT_EQ(remap[j], j) << c.name;
        }
        else
        {
            EXPECT_TRUE(remap.empty()) << c.name;
        }
    }

    // The largest mesh 16-bit indices can name still welds.
    std::vector<Vector3f> largest(65536, Vector3f(1, 2, 3));
    // 65535 is the highest 16-bit index and names the last of the 65536 vertices.
    std::vector<uint16_t> indices = {65535, 0};
    std::vector<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(largest, indices, remap));
    EXPECT_EQ(largest.size(), 1u);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 0}));
}

TEST(SmoothStepLerp, ClampsAndEasesBetweenTheEnds)
{
    // The parameter is clamped to 0..1 first, so -1 and 2 give the two ends exactly.
    EXPECT_FLOAT_EQ(SmoothStepLerp(2.0f, 6.0f, -1.0f), 2.0f);
    EXPECT_FLOAT_EQ(SmoothStepLerp(2.0f, 6.0f, 2.0f), 6.0f);
    EXPECT_FLOAT_EQ(SmoothStepLerp(2.0f, 6.0f, 0.5f), 4.0f);
    // The easing is t * t * (3 - 2t): for 0.25 that is 0.0625 * 2.5 = 0.15625, below the 0.25 of a
    // straight line.
    EXPECT_FLOAT_EQ(SmoothStepLerp(0.0f, 1.0f, 0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(SmoothStepLerp(6.0f, 2.0f, 0.0f), 6.0f);
}
} // namespace
