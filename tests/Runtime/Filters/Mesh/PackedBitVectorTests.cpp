#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Math/Quaternionf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(PackedFloatVectorTest, PacksAndUnpacksWithinTheRange)
{
    const float values[] = {0.0f, 0.5f, 1.0f};
    PackedFloatVector packed;
    packed.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(packed.m_Range, 1.0f);
    EXPECT_EQ(packed.m_Start, 0.0f);
    ASSERT_EQ(packed.m_Data.size(), 1u);
    // Codes 0, 1, 3 in 2 bits each, least significant bit first.
    EXPECT_EQ(packed.m_Data[0], 0b110100);
    float out[3];
    packed.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(out[2], 1.0f);

    // Adjusted bit sizes follow the range.
    const float wide[] = {0.0f, 4.0f};
    packed.PackFloats(wide, 2, 8, 1, 16, true);
    EXPECT_EQ(packed.m_BitSize, 18);
    const float narrow[] = {0.0f, 0.25f};
    packed.PackFloats(narrow, 2, 8, 1, 16, true);
    EXPECT_EQ(packed.m_BitSize, 14);
}

TEST(PackedFloatVectorTest, ZeroRangeAndNaNDecodeToStart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {2.5f, 2.5f, nan, 2.5f};
    PackedFloatVector packed;
    packed.PackFloats(values, 1, 4, 4, 6, false);
    EXPECT_EQ(packed.m_Range, 0.0f);
    for (std::uint8_t byte : packed.m_Data)
        EXPECT_EQ(byte, 0);
    float out[4];
    packed.UnpackFloats(out, 1, 4, 0, -1);
    for (float v : out)
        EXPECT_EQ(v, 2.5f);
}

TEST(PackedIntVectorTest, BitSizesAndRoundTrip)
{
    struct Case
    {
        std::vector<std::uint32_t> values;
        int bits;
    };
    for (const Case& c : {Case{{0, 5, 3}, 3}, Case{{0, 0, 0}, 0}, Case{{256}, 9}, Case{{1u << 31, 7}, 32},
                          Case{{0xffffffffu, 1}, 32}})
    {
        PackedIntVector packed;
        packed.PackInts(c.values.data(), static_cast<int>(c.values.size()));
        EXPECT_EQ(packed.m_BitSize, c.bits);
        EXPECT_EQ(packed.m_Data.size(), (c.values.size() * c.bits + 7) / 8);
        std::vector<std::uint32_t> out(c.values.size(), 99);
        packed.UnpackInts(out.data());
        EXPECT_EQ(out, c.values);
    }
}

TEST(PackedQuatVectorTest, HeaderAndDecoding)
{
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f),
                                  Quaternionf(0.1f, -0.7f, 0.1f, 0.7f)};
    PackedQuatVector packed;
    packed.PackQuats(values, 4);
    ASSERT_EQ(packed.m_Data.size(), 16u);
    EXPECT_EQ(packed.m_Data[0] & 7, 3);
    EXPECT_EQ(packed.m_Data[4] & 7, 7);
    EXPECT_EQ(packed.m_Data[8] & 7, 0); // ties keep x
    Quaternionf out[4];
    packed.UnpackQuats(out);
    EXPECT_NEAR(out[0].w, 1.0f, 1e-2f);
    EXPECT_NEAR(out[1].w, -1.0f, 1e-2f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(out[i].x, values[i].x, 4e-3f);
        EXPECT_NEAR(out[i].y, values[i].y, 4e-3f);
        EXPECT_NEAR(out[i].z, values[i].z, 4e-3f);
        EXPECT_NEAR(out[i].w, values[i].w, 4e-3f);
    }
}

TEST(PackedBitVectorConsistency, RefusesShortDataAndWideBits)
{
    PackedIntVector ints;
    ints.m_NumItems = 10;
    ints.m_BitSize = 8;
    ints.m_Data.resize(9);
    EXPECT_FALSE(ints.IsConsistent());
    ints.m_Data.resize(10);
    EXPECT_TRUE(ints.IsConsistent());
    ints.m_BitSize = 40;
    EXPECT_FALSE(ints.IsConsistent());

    PackedQuatVector quats;
    quats.m_NumItems = 2;
    quats.m_Data.resize(7);
    EXPECT_FALSE(quats.IsConsistent());

    // Components whose squares exceed 1 rebuild the omitted one as 0, not NaN.
    quats.m_NumItems = 1;
    quats.m_Data.assign(4, 0xff);
    Quaternionf q;
    quats.UnpackQuats(&q);
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
}
