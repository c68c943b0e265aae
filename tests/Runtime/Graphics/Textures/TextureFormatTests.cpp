// Texture format numbers: validity, sizes of levels and chains, and mip level arithmetic.
#include "Runtime/Graphics/TextureFormat.h"

#include <gtest/gtest.h>

// Pins down the arithmetic on format numbers that needs neither a texture object nor a device. It
// starts with which numbers are valid or compressed, goes on to the bytes of a pixel, a row and a
// level, and then adds levels up into chains and offsets. Expected values are mostly written out
// by hand, so a change to a size rule shows up here directly.
TEST(TextureFormat, ValidAndCompressedRanges)
{
    // Starts and ends one outside the valid numbers, and crosses the gap from 21 to 29.
    for (int format = -1; format <= 41; ++format)
    {
        const bool valid = (format >= 1 && format <= 20) || (format >= 30 && format <= 40);
        // 37 is valid but uncompressed. The open end also takes in 41, which is why the result is
        // combined with valid below.
        const bool compressed = (format >= 10 && format <= 20) || (format >= 30 && format <= 36) || format >= 38;
        EXPECT_EQ(valid, IsValidTextureFormat(format)) << format;
        EXPECT_EQ(compressed && valid, IsCompressedTextureFormat(format)) << format;
    }
}

TEST(TextureFormat, BytesPerPixelAndRows)
{
    // Compressed formats such as 10 and 34 have no whole number of bytes per pixel and report 0,
    // and so does their row size.
    const struct
    {
        int format;
        int bytes;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 16}, {7, 2}, {8, 3}, {9, 2}, {10, 0}, {34, 0}, {37, 4}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.bytes, GetBytesPerPixel(c.format)) << c.format;
        EXPECT_EQ(c.bytes * 7, ComputeRowBytes(7, c.format)) << c.format;
    }
}

TEST(TextureFormat, LevelByteSizes)
{
    const struct
    {
        int width, height, format;
        std::size_t bytes;
    } cases[] = {
        {1, 1, kTexFormatDXT1, 8},          {5, 5, kTexFormatDXT1, 32},       {5, 5, kTexFormatDXT5, 64},
        {4, 4, kTexFormatPVRTC_RGB4, 32},   {4, 4, kTexFormatPVRTC_RGB2, 32}, {32, 16, kTexFormatPVRTC_RGBA2, 128},
        {8, 8, kTexFormatETC_RGB4, 32},     {8, 8, kTexFormatATC_RGBA8, 64},  {3, 5, kTexFormatRGB24, 45},
        {10, 3, 13, 8 * 8 * 4 / 8 * 2},     {5, 5, 19, 8 * 8 * 32 / 8},       {16, 16, 38, 0},
        {16, 16, kTexFormat2BytesPerPixel, 512},
    };
    // Sizes count whole blocks: 5 x 5 in DXT1 is 2 x 2 blocks of 8 bytes, 32 in total. PVRTC has a
    // minimum size, so 4 x 4 takes 32 bytes in both variants. Format 38 is valid yet has size 0.
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageByteSize(c.width, c.height, c.format))
            << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureFormat, BlockRoundingAndDecodeGranularity)
{
    int width = 9, height = 5;
    RoundToBlockSize(14, width, height);
    EXPECT_EQ(16, width);
    EXPECT_EQ(8, height);
    width = 9;
    height = 5;
    // DXT1 dimensions are left as they are, although its level size still counts whole blocks.
    RoundToBlockSize(kTexFormatDXT1, width, height);
    EXPECT_EQ(9, width);
    EXPECT_EQ(5, height);

    EXPECT_EQ(4, GetDecodeBlockSize(kTexFormatDXT3));
    EXPECT_EQ(4, GetDecodeBlockSize(20));
    EXPECT_EQ(16, GetDecodeBlockSize(kTexFormatPVRTC_RGBA2));
    EXPECT_EQ(8, GetDecodeBlockSize(kTexFormatPVRTC_RGB4));
    EXPECT_EQ(4, GetDecodeBlockSize(kTexFormatATC_RGB4));
    EXPECT_EQ(1, GetDecodeBlockSize(kTexFormatRGBA32));
    EXPECT_EQ(1, GetDecodeBlockSize(13));
}

TEST(TextureFormat, MipChains)
{
    EXPECT_EQ(1, CalculateMipMapCount(1, 1));
    EXPECT_EQ(1, CalculateMipMapCount(0, 0));
    EXPECT_EQ(9, CalculateMipMapCount(256, 64));
    EXPECT_EQ(9, CalculateMipMapCount(300, 200));
    EXPECT_EQ(10, CalculateMipMapCount(512, 256));
    // The third argument is a smallest side: 2 counts as 8, giving 8, 4, 2, 1.
    EXPECT_EQ(4, CalculateMipMapCount(2, 2, 8));

    // 256x64 RGBA32: ..., 4x1, 2x1, 1x1.
    EXPECT_EQ(87388u, CalculateImageMipMapSize(256, 64, kTexFormatRGBA32));
    EXPECT_EQ(256u * 64 * 4, CalculateMipMapOffset(256, 64, kTexFormatRGBA32, 1));
    // Level 7 is 2 x 1, so its 8 bytes and the 4 of the last level are what remains after the
    // offset.
    EXPECT_EQ(87388u - 4 - 8, CalculateMipMapOffset(256, 64, kTexFormatRGBA32, 7));
    // Compressed levels below a block still take a whole block.
    EXPECT_EQ(8u * (64 + 16 + 4 + 1 + 1 + 1), CalculateImageMipMapSize(32, 32, kTexFormatDXT1));
}

TEST(TextureFormat, MipLevelForSize)
{
    EXPECT_EQ(0, GetMipLevelForSize(256, 256, 256, 256));
    EXPECT_EQ(0, GetMipLevelForSize(256, 256, 1024, 1024));
    EXPECT_EQ(2, GetMipLevelForSize(256, 256, 64, 64));
    // The larger reduction wins: the width drops three levels from 256 to 32, the height none.
    EXPECT_EQ(3, GetMipLevelForSize(256, 64, 32, 64));
    // Sizes count by their next power of two: 300 and 512 are the same level.
    EXPECT_EQ(0, GetMipLevelForSize(300, 200, 512, 256));
    // 300 counts as 512, which is nine halvings from 1.
    EXPECT_EQ(9, GetMipLevelForSize(300, 200, 1, 1));
}
