// The PVRTC software decoder on hand-built blocks (no encoder at hand): colour unpacking,
// modulation modes, the Morton block order, the wrap, and refused input.
#include <gtest/gtest.h>

#include "Runtime/Graphics/PVRTCDecompressor.h"

#include <cstdint>
#include <vector>

namespace
{
void PutBlock(std::vector<std::uint8_t>& data, std::size_t index, std::uint32_t modulation, std::uint32_t color)
{
    for (int i = 0; i < 4; ++i)
    {
        data[index * 8 + i] = static_cast<std::uint8_t>(modulation >> (8 * i));
        data[index * 8 + 4 + i] = static_cast<std::uint8_t>(color >> (8 * i));
    }
}

std::vector<std::uint8_t> AllAlike(std::size_t blocks, std::uint32_t modulation, std::uint32_t color)
{
    std::vector<std::uint8_t> data(blocks * 8);
    for (std::size_t b = 0; b < blocks; ++b)
        PutBlock(data, b, modulation, color);
    return data;
}

std::vector<std::uint8_t> Decode(int format, int width, int height, const std::vector<std::uint8_t>& source)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4, 0xEE);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, width, height, source.data(), source.size(), width, height,
                                              out.data()));
    return out;
}

// The 8-bit value a 5-bit colour channel becomes.
int Widen5(int v)
{
    return (v << 3) + (v >> 2);
}

TEST(PVRTCDecompressorTest, OpaqueWhiteWithFullModulation)
{
    // 4 x 4 at 4 bpp: 2 x 2 blocks (the wrap blends the pixels with all four).
    const std::vector<std::uint8_t> source = AllAlike(4, 0xFFFFFFFFu, 0xFFFFu << 16 | 0x8000u);
    EXPECT_EQ(GetPVRTCLevelSourceSize(4, 4, false), 32u);
    for (std::uint8_t byte : Decode(32, 4, 4, source))
        EXPECT_EQ(byte, 255);
    // 8 x 4 at 2 bpp: 2 x 2 blocks as well; mode 0 with every bit set is value 3 everywhere.
    EXPECT_EQ(GetPVRTCLevelSourceSize(8, 4, true), 32u);
    for (std::uint8_t byte : Decode(30, 8, 4, source))
        EXPECT_EQ(byte, 255);
}

TEST(PVRTCDecompressorTest, PunchThroughIsTransparentHalfway)
{
    // Colour A opaque (8, 16, 6) with the mode bit, colour B opaque (30, 2, 31); values all 2.
    const std::uint32_t colorA = 0x8000u | 8u << 10 | 16u << 5 | 6u | 1u;
    const std::uint32_t colorB = 0x8000u | 30u << 10 | 2u << 5 | 31u;
    const std::vector<std::uint8_t> out = Decode(33, 8, 8, AllAlike(4, 0xAAAAAAAAu, colorB << 16 | colorA));
    const int a[3] = {Widen5(8), Widen5(16), Widen5(6 | 6 >> 4)};
    const int b[3] = {Widen5(30), Widen5(2), Widen5(31)};
    for (std::size_t p = 0; p < 64; ++p)
    {
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(out[p * 4 + c], (a[c] + b[c]) / 2) << p << " " << c;
        ASSERT_EQ(out[p * 4 + 3], 0) << p;
    }
}

TEST(PVRTCDecompressorTest, TranslucentColoursWidenTheirBlue)
{
    // B translucent: alpha bits 5, red 9, green 3, blue bits 0-3 all set. Values 3 give B.
    const std::uint32_t colorB = 5u << 12 | 9u << 8 | 3u << 4 | 15u;
    // A translucent: blue bits 1-3 all set, alpha 7. Values 0 give A.
    const std::uint32_t colorA = 7u << 12 | 2u << 8 | 14u;
    std::vector<std::uint8_t> out = Decode(32, 8, 8, AllAlike(4, 0xFFFFFFFFu, colorB << 16 | colorA));
    EXPECT_EQ(out[0], Widen5(9 << 1 | 9 >> 3));
    EXPECT_EQ(out[1], Widen5(3 << 1 | 3 >> 3));
    EXPECT_EQ(out[2], 255); // blue 31
    EXPECT_EQ(out[3], (10 << 4) + 10); // alpha bits 5 -> 10 of 15
    out = Decode(32, 8, 8, AllAlike(4, 0u, colorB << 16 | colorA));
    EXPECT_EQ(out[2], 255); // blue 31 from three stored bits
    EXPECT_EQ(out[3], (14 << 4) + 14);
}

TEST(PVRTCDecompressorTest, MortonOrderOfFourDifferentBlocks)
{
    // 8 x 8 at 4 bpp: blocks (column, row) (0,0), (0,1), (1,0), (1,1) lie at indexes 0, 1, 2, 3.
    // Value 0 everywhere: each pixel is colour A interpolated between the four blocks, and the
    // pixels at (2, 2) + 4 * block sit exactly on their block's colour.
    std::vector<std::uint8_t> source(32);
    const int reds[4] = {3, 11, 19, 27};
    for (std::size_t index = 0; index < 4; ++index)
        PutBlock(source, index, 0u, 0x8000u | static_cast<std::uint32_t>(reds[index]) << 10);
    const std::vector<std::uint8_t> out = Decode(32, 8, 8, source);
    const auto red = [&](int x, int y) { return out[(static_cast<std::size_t>(y) * 8 + x) * 4]; };
    EXPECT_EQ(red(2, 2), Widen5(3));
    EXPECT_EQ(red(2, 6), Widen5(11));
    EXPECT_EQ(red(6, 2), Widen5(19));
    EXPECT_EQ(red(6, 6), Widen5(27));
    // Halfway between the two columns of row 0 of blocks.
    EXPECT_GT(red(4, 2), Widen5(3));
    EXPECT_LT(red(4, 2), Widen5(19));
}

TEST(PVRTCDecompressorTest, TwoBppModeOneInterpolatesTheCellsNotStored)
{
    // Stored values: rows 0 and 2 of each block 3 (weight 8), rows 1 and 3 value 0.
    const std::uint32_t color = 0xFFFFu << 16 | 0x8000u | 1u; // A black with the mode bit, B white
    const std::vector<std::uint8_t> out = Decode(31, 16, 8, AllAlike(4, 0x00FF00FFu, color));
    const auto red = [&](int x, int y) { return out[(static_cast<std::size_t>(y) * 16 + x) * 4]; };
    EXPECT_EQ(red(0, 0), 255); // stored 3
    EXPECT_EQ(red(1, 1), 0);   // stored 0
    EXPECT_EQ(red(1, 0), 127); // (0 + 0 + 8 + 8 + 2) / 4 = 4 of 8
    EXPECT_EQ(red(0, 1), 127);
}

TEST(PVRTCDecompressorTest, RefusedInputLeavesTheDestinationAlone)
{
    const std::vector<std::uint8_t> source = AllAlike(16, 0u, 0x80008000u);
    std::vector<std::uint8_t> out(16 * 16 * 4, 0x5A);
    for (int format : {34, 29, 4, 37})
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 8, 8, source.data(), source.size(), 8, 8, out.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(32, 12, 8, source.data(), source.size(), 12, 8, out.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(32, 16, 16, source.data(), 16 * 8 - 1, 16, 16, out.data()));
    for (std::uint8_t byte : out)
        ASSERT_EQ(byte, 0x5A);
    EXPECT_TRUE(DecompressNativeTextureFormatLevel(32, 16, 16, 99, source.data(), 16 * 8, 16, 16, out.data()));
}

TEST(PVRTCDecompressorTest, ReuseOfTheBlockAreaChangesNothing)
{
    std::vector<std::uint8_t> source(64 * 8);
    std::uint32_t seed = 7;
    for (std::uint8_t& byte : source)
    {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    for (bool twoBpp : {false, true})
    {
        const int width = twoBpp ? 64 : 32;
        std::vector<std::uint8_t> reused(static_cast<std::size_t>(width) * 32 * 4), fresh(reused.size());
        PVRTCDecompress(source.data(), width, 32, reused.data(), twoBpp, true);
        PVRTCDecompress(source.data(), width, 32, fresh.data(), twoBpp, false);
        EXPECT_EQ(reused, fresh) << twoBpp;
    }
}
} // namespace
