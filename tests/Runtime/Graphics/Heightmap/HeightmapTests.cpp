/*
 * Checks the terrain heightmap from its quantised samples up to the physics kit's field. Heights
 * go in as fractions of 0 to 1, are stored as integers up to 32766, and come back as raw integers,
 * as fractions or scaled by the y of the size. Patch errors, height ranges, normals, patch meshes
 * and the kit field follow from the samples, so the tests write samples and then read these
 * derived values. Maps built with nullptr have no owning TerrainData; the tests of change notices,
 * neighbours, storage and the kit use a real one.
 */
#include "Runtime/Terrain/TerrainDataRecorder.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "TestSupport/LogCapture.h"

#include "Platform/PhysicsKit/KitHeightField.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Utilities/StringUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A 33 x 33 grid of world height 10 at the largest sample, 1 unit per cell.
void MakeSmall(Heightmap& map)
{
    // The resolution goes first because changing it keeps the spacing between samples and so
    // alters the size. SetSize then spreads 32 units over the 32 cells.
    map.SetResolution(33);
    map.SetSize(Vector3f(32.0f, 10.0f, 32.0f));
}

void SetOne(Heightmap& map, int x, int y, float value, bool delay = false)
{
    ASSERT_TRUE(map.SetHeights(x, y, 1, 1, &value, delay));
}
} // namespace

TEST(HeightmapTest, QuantisesHeightsRoundingDownAndClamping)
{
    const struct
    {
        // Half of 32766 is 16383, and input below 0 or above 1 is clamped, infinities included;
        // NaN becomes 0. The top step begins a little before 1: 0.99999 is 32765.67 steps of 32766
        // and is still stored as 32766.
        float value;
        int stored;
    } cases[] = {{1.0f, 32766}, {0.5f, 16383}, {-0.2f, 0},  {1.5f, 32766}, {0.99999f, 32766},
                 {kNaN, 0},     {kInf, 32766}, {-kInf, 0}, {0.0f, 0},     {1.0f / 32766.0f, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Heightmap::QuantizeHeight(c.value), c.stored) << c.value;
}

TEST(HeightmapTest, ResolutionIsSixteenTimesAPowerOfTwoPlusOne)
{
    // The grid has 16 * 2^levels + 1 samples a side, with at least one level: 513 is 16 * 32 + 1,
    // while 17, 0 and -5 end at 33. A size between two grids, such as 100, moves up to 129.
    const struct
    {
        int size;
        int levels;
        int resolution;
    } cases[] = {{513, 5, 513}, {17, 1, 33}, {0, 1, 33}, {-5, 1, 33}, {100, 3, 129}, {65, 2, 65}};
    for (const auto& c : cases)
    {
        Heightmap map(nullptr);
        map.SetResolution(c.size);
        EXPECT_EQ(map.GetLevels(), c.levels) << c.size;
        EXPECT_EQ(map.GetWidth(), c.resolution) << c.size;
        EXPECT_EQ(map.GetHeight(), c.resolution) << c.size;
        EXPECT_EQ(map.GetAdjustedSize(c.size), c.resolution) << c.size;
        EXPECT_EQ(map.GetPrecomputedErrors().size(), static_cast<size_t>(map.GetPatchCount()));
        EXPECT_EQ(map.GetMinMaxPatchHeights().size(), static_cast<size_t>(map.GetPatchCount()) * 2);
    }
}

TEST(HeightmapTest, ResolutionsPastTheLargestGridAreRefusedUnchanged)
{
    Heightmap map(nullptr);
    MakeSmall(map);
    SetOne(map, 3, 4, 0.5f);
    // The sizes tested fit an integer division by 17 rounded up to a power of two: 4368 / 17 is
    // 256, giving 16 * 256 + 1 = 4097, whereas 4369 / 17 is 257, which would need 512 and a grid
    // of 8193.
    EXPECT_EQ(Heightmap::GetAdjustedSize(4368), 4097);
    for (int size : {100000, 4369, 0x7fffffff})
    {
        LogCapture log;
        map.SetResolution(size);
        EXPECT_EQ(log.Count(FormatString("Heightmap resolution %d is too large; the heightmap keeps 33.", size)), 1u);
        EXPECT_EQ(map.GetWidth(), 33);
        EXPECT_EQ(map.GetLevels(), 1);
        EXPECT_EQ(map.GetRawHeight(3, 4), Heightmap::QuantizeHeight(0.5f));
    }
}

TEST(HeightmapTest, PatchesTheGridLacksAreFlatAndExact)
{
    Heightmap map(nullptr);
    map.SetResolution(65); // levels 2
    map.SetSize(Vector3f(64.0f, 8.0f, 128.0f));
    SetOne(map, 3, 1, 1.0f);
    const struct
    {
        // This grid has 4 x 4, 2 x 2 and 1 patches on levels 0 to 2. The cases leave it by the
        // level or by one coordinate, and level 40 would also be too large a shift count for a
        // 32-bit int.
        int px, py, level;
    } outside[] = {{0, 0, 3}, {0, 0, 40}, {0, 0, -1}, {4, 0, 0}, {0, 2, 1}, {-1, 0, 0}, {1, 0, 2}};
    for (const auto& c : outside)
    {
        EXPECT_EQ(map.GetPatchError(c.px, c.py, c.level), 0.0f) << c.px << "," << c.py << "," << c.level;
        const AABB box = map.GetPatchBounds(c.px, c.py, c.level);
        EXPECT_EQ(box.GetMin().y, 0.0f);
        EXPECT_EQ(box.GetMax().y, 0.0f);
    }
    // Where the patch would lie: level 3 spans 128 samples.
    const AABB box = map.GetPatchBounds(0, 0, 3);
    EXPECT_EQ(box.GetMin(), Vector3f(0.0f, 0.0f, 0.0f));
    // A patch covers 16 << level cells, here 128. Samples are 64 / 64 = 1 unit apart in x and 128
    // / 64 = 2 in z, hence 128 by 256 units.
    EXPECT_EQ(box.GetMax(), Vector3f(128.0f, 0.0f, 256.0f));
    // The real top patch has an error because sample (3, 1) lies between the points it keeps, so
    // the zeros above do not come from flat ground.
    EXPECT_GT(map.GetPatchError(0, 0, 2), 0.0f);
}

TEST(HeightmapTest, PatchIndicesRunLevelByLevelRowByRow)
{
    Heightmap map(nullptr);
    map.SetResolution(129); // three levels: 8 x 8, 4 x 4, 2 x 2 and 1 patch
    ASSERT_EQ(map.GetLevels(), 3);
    EXPECT_EQ(map.GetPatchIndex(0, 0, 0), 0);
    EXPECT_EQ(map.GetPatchIndex(7, 7, 0), 63);
    EXPECT_EQ(map.GetPatchIndex(0, 0, 1), 64);
    // Level 0 takes the first 64 indices and level 1 has four patches a row, so (1, 1) is 64 + 1 *
    // 4 + 1 = 69. Level 2 starts at 64 + 16 = 80 and level 3 at 80 + 4 = 84.
    EXPECT_EQ(map.GetPatchIndex(1, 1, 1), 69);
    EXPECT_EQ(map.GetPatchIndex(0, 0, 2), 80);
    EXPECT_EQ(map.GetPatchIndex(0, 0, 3), 84);
    EXPECT_EQ(map.GetPatchCount(), 85);
}

TEST(HeightmapTest, SingleSampleReadsAreClampedToTheGrid)
{
    Heightmap map(nullptr);
    MakeSmall(map);
    SetOne(map, 0, 32, 0.5f);
    EXPECT_FLOAT_EQ(map.GetHeight(-3, 1000), 16383.0f * 10.0f / 32766.0f);
    EXPECT_FLOAT_EQ(map.GetHeight(0, 32), map.GetHeight(-3, 1000));
    EXPECT_EQ(map.GetSize(), Vector3f(32.0f, 10.0f, 32.0f));
}

TEST(HeightmapTest, InterpolationSplitsEachCellAlongItsRisingDiagonal)
{
    Heightmap map(nullptr);
    MakeSmall(map);
    SetOne(map, 1, 1, 1.0f);
    const float H = map.GetHeight(1, 1);
    const auto at = [&](float tx, float ty) { return map.GetInterpolatedHeight(tx / 32.0f, ty / 32.0f); };
    // With only corner (1, 1) raised, either triangle of cell (0, 0) gives H times the smaller of
    // tx and ty. A split along the other diagonal would give 0 at the first three points, since
    // that line joins two zero corners.
    EXPECT_NEAR(at(0.75f, 0.25f), 0.25f * H, 1e-4f); // first triangle, tx > ty
    EXPECT_NEAR(at(0.25f, 0.75f), 0.25f * H, 1e-4f); // second triangle
    EXPECT_NEAR(at(0.5f, 0.5f), 0.5f * H, 1e-4f);    // on the diagonal: the second triangle's formula
    EXPECT_NEAR(at(1.0f, 1.0f), H, 1e-4f);
    // Coordinates without an integer part read the edge.
    EXPECT_EQ(map.GetInterpolatedHeight(kNaN, 1.0f / 32.0f), map.GetInterpolatedHeight(0.0f, 1.0f / 32.0f));
    // Neither 1e30 nor an infinity or NaN converts to int with a defined result, so such
    // coordinates have to be bounded before the cell is chosen.
    EXPECT_EQ(map.GetInterpolatedHeight(1e30f, 0.5f), map.GetHeight(32, 16));
    EXPECT_EQ(map.GetInterpolatedNormal(-kInf, kNaN), map.GetInterpolatedNormal(-1.0f / 32.0f, 0.0f));
}

TEST(HeightmapTest, FlatGroundHasUpNormalAndNoSteepness)
{
    Heightmap map(nullptr);
    MakeSmall(map);
    for (float u : {0.0f, 0.3f, 1.0f})
    {
        EXPECT_EQ(map.GetInterpolatedNormal(u, 0.6f), Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(map.GetSteepness(u, 0.6f), 0.0f);
    }
    EXPECT_EQ(map.ComputeNormal(-1, 40), Vector3f(0.0f, 1.0f, 0.0f));
    // A rise towards +x tilts the normal towards -x.
    SetOne(map, 6, 5, 1.0f);
    // The raised sample is the +x neighbour of (5, 5), and the samples on both sides in z are
    // equal, so the slope has no z part.
    const Vector3f n = map.ComputeNormal(5, 5);
    EXPECT_LT(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.z, 0.0f);
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-6f);
    EXPECT_GT(map.GetSteepness(5.0f / 32.0f, 5.0f / 32.0f), 0.0f);
}

TEST(HeightmapTest, BlocksReadAndWriteRowsOfTheSecondIndex)
{
    Heightmap map(nullptr);
    MakeSmall(map);
    const float block[6] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.125f}; // 3 wide, 2 high
    ASSERT_TRUE(map.SetHeights(4, 7, 3, 2, block, false));
    EXPECT_EQ(map.GetRawHeight(5, 7), Heightmap::QuantizeHeight(0.25f));
    EXPECT_EQ(map.GetRawHeight(4, 8), Heightmap::QuantizeHeight(0.75f));
    float out[6];
    ASSERT_TRUE(map.GetHeights(4, 7, 3, 2, out));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], block[i], 1.0f / 32766.0f);
}

TEST(HeightmapTest, BlocksOutsideTheGridAreRefusedUntouched)
{
    EnsureGameObjectTestsInitialized();
    TerrainDataRecorder recorder;
    TerrainData* owner = NewTestObject<TerrainData>();
    Heightmap& map = owner->GetHeightmap();
    MakeSmall(map);
    recorder.Clear();
    std::vector<float> values(64 * 64, 1.0f);
    const struct
    {
        // The first two start before the grid; {32, 0, 2, 1} and {0, 30, 1, 4} both end at 34,
        // past the 33 samples. In the last, 1 + 0x7fffffff overflows an int, so a bound check on
        // that sum could not be relied on.
        int x, y, w, h;
    } bad[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {32, 0, 2, 1}, {0, 30, 1, 4}, {0, 0, 34, 1}, {0, 0, -1, 1}, {1, 1, 0x7fffffff, 1}};
    for (const auto& b : bad)
    {
        EXPECT_FALSE(map.SetHeights(b.x, b.y, b.w, b.h, values.data(), false)) << b.x << "," << b.y;
        EXPECT_FALSE(map.GetHeights(b.x, b.y, b.w, b.h, values.data()));
    }
    EXPECT_TRUE(recorder.FlagsOf(*owner).empty());
    for (int x = 0; x < 33; ++x)
        for (int y = 0; y < 33; ++y)
            ASSERT_EQ(map.GetRawHeight(x, y), 0);
    // The far corner still fits.
    EXPECT_TRUE(map.SetHeights(32, 32, 1, 1, values.data(), false));
    EXPECT_EQ(recorder.FlagsOf(*owner), std::vector<int>({1}));
    DestroySingleObject(owner);
}

TEST(HeightmapTest, DelayedWritesLeaveExactlyTheTouchedPatchesToCompute)
{
    EnsureGameObjectTestsInitialized();
    TerrainDataRecorder recorder;
    TerrainData* owner = NewTestObject<TerrainData>();
    Heightmap& map = owner->GetHeightmap();
    map.SetResolution(65); // levels 2: 4 x 4 + 2 x 2 + 1 patches
    map.SetSize(Vector3f(64.0f, 8.0f, 64.0f));
    recorder.Clear();
    const float block[4] = {1.0f, 0.5f, 0.25f, 0.0f};
    ASSERT_TRUE(map.SetHeights(3, 5, 2, 2, block, true));
    EXPECT_EQ(recorder.FlagsOf(*owner), std::vector<int>({4}));
    // An infinite error marks a patch whose error is still to be computed; patches the write did
    // not touch keep their finite one.
    std::set<int> pending;
    for (int i = 0; i < map.GetPatchCount(); ++i)
        if (map.GetPrecomputedErrors()[i] == kInf)
            pending.insert(i);
    // The block lies in patch (0, 0) of every level.
    EXPECT_EQ(pending, std::set<int>({map.GetPatchIndex(0, 0, 0), map.GetPatchIndex(0, 0, 1), map.GetPatchIndex(0, 0, 2)}));
    // The height ranges follow at once.
    EXPECT_FLOAT_EQ(map.GetMinMaxPatchHeights()[map.GetPatchIndex(0, 0, 0) * 2 + 1], 1.0f);

    // The stale 99 shows that the call empties the list before filling it.
    std::vector<int> computed = {99};
    map.RecomputeInvalidPatchErrors(computed);
    EXPECT_EQ(std::set<int>(computed.begin(), computed.end()), pending);
    EXPECT_EQ(computed.size(), pending.size());
    for (float error : map.GetPrecomputedErrors())
        EXPECT_TRUE(std::isfinite(error));
    map.RecomputeInvalidPatchErrors(computed);
    EXPECT_TRUE(computed.empty());
    DestroySingleObject(owner);
}

TEST(HeightmapTest, PatchErrorIsTheLargestMissOfTheCoarseGrid)
{
    Heightmap map(nullptr);
    map.SetResolution(65);
    map.SetSize(Vector3f(64.0f, 8.0f, 64.0f));
    // Sample (3, 1) lies between the level-1 grid points; (4, 4) is one of them.
    SetOne(map, 3, 1, 0.5f);
    // Both samples cost level 1 the same: it interpolates 0 at (3, 1), which is 0.5 * 8 = 4 high,
    // and 4 at (3, 4), which is 0. Level 2 puts (3, 4) at 3/4 * 8 = 6 and so has the larger error.
    SetOne(map, 4, 4, 1.0f);
    EXPECT_FLOAT_EQ(map.GetPatchError(0, 0, 0), 0.0f);
    // Level 1 keeps (4, 4) and misses (3, 1) and the slopes around (4, 4) at half steps.
    EXPECT_NEAR(map.GetPatchError(0, 0, 1), 4.0f, 1e-4f);
    EXPECT_NEAR(map.GetPatchError(1, 1, 1), 0.0f, 1e-6f);
    // Level 2 samples every 4th point: (4, 4) is kept, and (3, 4) now lies 3/4 up its slope.
    EXPECT_NEAR(map.GetPatchError(0, 0, 2), 6.0f, 1e-4f);

    const AABB bounds = map.GetPatchBounds(0, 0, 1);
    EXPECT_EQ(bounds.GetMin(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bounds.GetMax(), Vector3f(32.0f, 8.0f, 32.0f));
    const AABB empty = map.GetPatchBounds(1, 1, 0);
    EXPECT_EQ(empty.GetMax().y, 0.0f);
}

TEST(HeightmapTest, NeighbouringTerrainsContinueTheGrid)
{
    EnsureGameObjectTestsInitialized();
    TerrainData* self = NewTestObject<TerrainData>();
    TerrainData* west = NewTestObject<TerrainData>();
    TerrainData* north = NewTestObject<TerrainData>();
    for (TerrainData* data : {self, west, north})
        MakeSmall(data->GetHeightmap());
    // Adjoining grids share their edge samples, so a neighbour is offset by 32, not 33: x = -1
    // here is 31 in the west, and y = 33 is 1 in the north.
    SetOne(west->GetHeightmap(), 31, 4, 0.5f);
    SetOne(north->GetHeightmap(), 2, 1, 1.0f);
    TerrainNeighbors westRecord{{}, west};
    TerrainNeighbors northRecord{{}, north};
    TerrainNeighbors record;
    record.terrainData = self;
    record.neighbors[TerrainNeighbors::kNegativeX] = &westRecord;
    record.neighbors[TerrainNeighbors::kPositiveZ] = &northRecord;
    const Heightmap& map = self->GetHeightmap();
    EXPECT_FLOAT_EQ(map.GetHeightWithNeighbors(-1, 4, &record), 5.0f);
    EXPECT_FLOAT_EQ(map.GetHeightWithNeighbors(2, 33, &record), 10.0f);
    // No neighbour on +x: clamped on this grid.
    EXPECT_FLOAT_EQ(map.GetHeightWithNeighbors(40, 4, &record), 0.0f);
    // The edge normal sees the neighbour's slope.
    EXPECT_NE(map.ComputeNormalWithNeighbors(0, 4, &record), map.ComputeNormal(0, 4));
    for (TerrainData* data : {self, west, north})
        DestroySingleObject(data);
}

TEST(HeightmapTest, PatchMeshHoldsTheSamplesOfItsLevel)
{
    EnsureGameObjectTestsInitialized();
    Heightmap map(nullptr);
    map.SetResolution(65);
    map.SetSize(Vector3f(128.0f, 8.0f, 64.0f));
    SetOne(map, 34, 2, 1.0f);
    Mesh* mesh = NewTestObject<Mesh>();
    // The mesh has 17 x 17 = 289 vertices, two samples apart on level 1. Patch (1, 0) starts at
    // sample (32, 0), so vertex (1, 1) is (32 + 2, 0 + 2) and stands at 34 * 2 = 68 in x.
    map.FillPatchMesh(*mesh, 1, 0, 1, nullptr);
    ASSERT_EQ(mesh->GetVertexCount(), 289u);
    const std::uint32_t channels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
    EXPECT_EQ(mesh->GetAvailableChannels() & channels, channels);
    std::vector<Vector3f> positions(289), normals(289);
    std::vector<Vector2f> uvs(289);
    mesh->GetVertices(&positions[0].x);
    mesh->GetNormals(normals.data());
    mesh->GetUV(0, uvs.data());
    // Vertex (t, i) = (1, 1) is sample (34, 2): level 1 steps two samples.
    const int v = 1 * 17 + 1;
    EXPECT_EQ(positions[v], Vector3f(68.0f, 8.0f, 2.0f));
    EXPECT_FLOAT_EQ(uvs[v].x, 34.0f / 64.0f);
    EXPECT_FLOAT_EQ(uvs[v].y, 2.0f / 64.0f);
    EXPECT_EQ(normals[v], map.ComputeNormal(34, 2));
    EXPECT_EQ(positions[288], Vector3f(128.0f, 0.0f, 32.0f));
    EXPECT_EQ(mesh->GetBounds(), map.GetPatchBounds(1, 0, 1));

    // The strip zigzags between vertices 0 to 2 and their counterparts 17 to 19 in the next line
    // of the patch; six indices make four triangles.
    const std::uint16_t strip[] = {0, 17, 1, 18, 2, 19};
    Heightmap::SetPatchIndices(*mesh, strip, 6);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);
    DestroySingleObject(mesh);
}

class HeightmapAssetTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
    }
};

TEST_F(HeightmapAssetTest, StoredHeightmapReadsBackWhole)
{
    TerrainData* written = Make<TerrainData>();
    MakeSmall(written->GetHeightmap());
    const float block[2] = {0.25f, 0.75f};
    ASSERT_TRUE(written->GetHeightmap().SetHeights(9, 3, 1, 2, block, false));
    TerrainData* read = Make<TerrainData>();
    const std::vector<uint8_t> bytes = WriteObject(*written);
    LogCapture log;
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_EQ(log.Count(), 0u);
    const Heightmap& map = read->GetHeightmap();
    EXPECT_EQ(map.GetWidth(), 33);
    EXPECT_EQ(map.GetLevels(), 1);
    EXPECT_EQ(map.GetScale(), written->GetHeightmap().GetScale());
    EXPECT_EQ(map.GetRawHeight(9, 4), Heightmap::QuantizeHeight(0.75f));
    EXPECT_EQ(map.GetPrecomputedErrors(), written->GetHeightmap().GetPrecomputedErrors());
    EXPECT_EQ(map.GetMinMaxPatchHeights(), written->GetHeightmap().GetMinMaxPatchHeights());
}

TEST_F(HeightmapAssetTest, InconsistentStoredHeightmapIsResetWithAnError)
{
    TerrainData* written = Make<TerrainData>();
    written->SetName("Hills");
    MakeSmall(written->GetHeightmap());
    SetOne(written->GetHeightmap(), 2, 2, 1.0f);
    const std::vector<uint8_t> good = WriteObject(*written);
    // The grid's integers end the record: width, height, levels, then the three scale floats.
    const size_t widthAt = good.size() - 24;
    const struct
    {
        int offset;
        int value;
        // The reset follows the stored width, adjusted as SetResolution does: 65 stays 65, while
        // 40 and -7 become 33. A wrong height or level count leaves the width of 33 in force. The
        // stored samples are lost in each case.
        int resetTo;
    } cases[] = {{0, 65, 65}, {0, 40, 33}, {4, 65, 33}, {8, 2, 33}, {8, 0, 33}, {0, -7, 33}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[widthAt + c.offset], &c.value, 4);
        TerrainData* read = Make<TerrainData>();
        read->SetName("Hills");
        LogCapture log;
        ReadObject(bytes, *read);
        EXPECT_EQ(log.Count("Heightmap of terrain data 'Hills' is inconsistent and was reset."), 1u) << c.offset;
        const Heightmap& map = read->GetHeightmap();
        EXPECT_EQ(map.GetWidth(), c.resetTo);
        EXPECT_EQ(map.GetHeight(), c.resetTo);
        EXPECT_EQ(map.GetRawHeight(2, 2), 0);
        EXPECT_EQ(map.GetPrecomputedErrors().size(), static_cast<size_t>(map.GetPatchCount()));
        EXPECT_FLOAT_EQ(map.GetHeight(1000, 1000), 0.0f);
    }
}

// The kit height field over the recording kit: its samples, and how changes reach it.
class HeightmapKitTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        m_Data = Make<TerrainData>();
        MakeSmall(m_Data->GetHeightmap());
    }
    // GetHeightField creates the field on first use, whereas PeekHeightField returns null until
    // then. The cast relies on the kit in use creating KitHeightField objects.
    KitHeightField& Field() { return *static_cast<KitHeightField*>(m_Data->GetHeightmap().GetHeightField()); }
    // A material with the kit index wanted: the scene numbers them in creation order.
    PhysicMaterial* MaterialWithIndex(int index)
    {
        // An index already passed cannot be had again, so the result may lie above the one asked
        // for; the caller has to check for equality.
        for (;;)
        {
            PhysicMaterial* material = Make<PhysicMaterial>();
            material->ResetDefaults();
            material->AfterLoad(0);
            if (material->GetMaterialIndex() >= index)
                return material;
        }
    }
    TerrainData* m_Data = nullptr;
};

TEST_F(HeightmapKitTest, HeightFieldSamplesCarryHeightAndMaterials)
{
    Heightmap& map = m_Data->GetHeightmap();
    SetOne(map, 3, 7, 0.5f);
    EXPECT_EQ(map.PeekHeightField(), nullptr);
    PhysicMaterial* material = MaterialWithIndex(130);
    ASSERT_EQ(material->GetMaterialIndex(), 130);
    map.SetDefaultPhysicMaterial(material);
    EXPECT_EQ(map.GetMaterialIndex(), 130);
    KitHeightField& field = Field();
    EXPECT_EQ(field.getNbRows(), 33u);
    EXPECT_EQ(field.getNbColumns(), 33u);
    EXPECT_FLOAT_EQ(field.GetConvexEdgeThreshold(), 4.0f);
    const NxHeightFieldSample sample = field.getSample(3, 7);
    EXPECT_EQ(sample.height, 16383);
    // 130 splits into 2 in the low seven bits and 128 above them. The first index also has its top
    // bit set, so it reads 130 while the second reads 2; the collider hands the 128 to its shape
    // separately.
    EXPECT_EQ(sample.materialIndex0, (130 & 127) | 128);
    EXPECT_EQ(sample.materialIndex1, 130 & 127);
    EXPECT_EQ(field.getSample(7, 3).height, 0);
    EXPECT_EQ(map.GetHeightField(), &field);
}

TEST_F(HeightmapKitTest, ChangesReachTheFieldInPlaceOrAnew)
{
    Heightmap& map = m_Data->GetHeightmap();
    KitHeightField& field = Field();
    const int loads = field.GetLoadCount();
    const float block[6] = {1.0f, 0.5f, 0.25f, 0.125f, 0.0f, 1.0f}; // 2 wide, 3 high
    // New heights replace a block inside the loaded field, while a new size loads it again. The
    // object stays the same throughout, even across a change of resolution, so the reference taken
    // above remains valid.
    ASSERT_TRUE(map.SetHeights(30, 10, 2, 3, block, false));
    EXPECT_EQ(field.GetReplaceCount(), 1);
    EXPECT_EQ(field.GetLoadCount(), loads);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(field.getSample(30 + i, 10 + j).height, map.GetRawHeight(30 + i, 10 + j));
    map.SetSize(Vector3f(64.0f, 20.0f, 64.0f));
    EXPECT_EQ(field.GetLoadCount(), loads + 1);
    map.SetResolution(65);
    EXPECT_EQ(field.getNbRows(), 65u);
    // Sample (30, 10) held 1.0 before; changing the resolution discards the heights.
    EXPECT_EQ(field.getSample(30, 10).height, 0);
}
