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

TEST(PackedFloatVectorTest, EdgeCasesBitForBit)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        int bits;
        bool adjust;
        int bitSize;
        std::vector<std::uint8_t> bytes;
        std::vector<float> decoded;
    };
    const float tiny = 1.0f + std::ldexp(1.0f, -20);
    const Case cases[] = {
        {"0, 0.5, 1 in 2 bits", {0.0f, 0.5f, 1.0f}, 2, false, 2, {0x34}, {0.0f, 1.0f / 3.0f, 1.0f}},
        {"uvs over 0 to 4", {0.0f, 4.0f}, 16, true, 18, {0x00, 0x00, 0xFC, 0xFF, 0x0F}, {0.0f, 4.0f}},
        {"uvs over 0 to 0.25", {0.0f, 0.25f}, 16, true, 14, {0x00, 0xC0, 0xFF, 0x0F}, {0.0f, 0.25f}},
        {"range 0", {2.5f, 2.5f}, 8, false, 8, {0x00, 0x00}, {2.5f, 2.5f}},
        {"a range of 2^-20 keeps one bit", {1.0f, tiny}, 16, true, 1, {0x02}, {1.0f, tiny}},
        {"32 bits", {0.0f, 32768.0f, 65536.0f}, 16, true, 32,
         {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}, {0.0f, 32768.0f, 65536.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PackedFloatVector packed;
        packed.PackFloats(c.values.data(), 1, 4, static_cast<int>(c.values.size()), c.bits, c.adjust);
        EXPECT_EQ(packed.m_BitSize, c.bitSize);
        EXPECT_EQ(std::vector<std::uint8_t>(packed.m_Data.begin(), packed.m_Data.end()), c.bytes);
        std::vector<float> out(c.values.size());
        packed.UnpackFloats(out.data(), 1, 4, 0, -1);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.decoded[i], 1e-6f);
    }

    // A stored width of 0 decodes every item to the start, not to 0 / 0.
    PackedFloatVector zero;
    zero.m_NumItems = 3;
    zero.m_Range = 1.0f;
    zero.m_Start = 7.0f;
    zero.m_BitSize = 0;
    float out[3] = {};
    zero.UnpackFloats(out, 1, 4, 0, -1);
    for (float v : out)
        EXPECT_EQ(v, 7.0f);

    // Integer codes, least significant bit first: 0, 5, 3 in 3 bits.
    const std::uint32_t ints[] = {0, 5, 3};
    PackedIntVector packedInts;
    packedInts.PackInts(ints, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(packedInts.m_Data.begin(), packedInts.m_Data.end()),
              (std::vector<std::uint8_t>{0xE8, 0x00}));
}
