// Pixel and rectangle reads and writes in the script-readable formats, with wrap modes and the
// reported failures.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixelAccess.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
const char kUnsupportedWrite[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char kUnsupportedRead[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
} // namespace

TEST(ImagePixelAccess, WrapCoordinate)
{
    const struct
    {
        int coordinate, size, mode, expected;
    } cases[] = {{-1, 4, 0, 3}, {4, 4, 0, 0}, {-4, 4, 0, 0}, {-9, 4, 0, 3}, {9, 4, 0, 1}, {2, 0, 0, 0},
                 {-1, 4, 1, 0}, {4, 4, 1, 3}, {2, 4, 1, 2},  {5, 0, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, WrapCoordinate(c.coordinate, c.size, c.mode))
            << c.coordinate << " in " << c.size << " mode " << c.mode;
}

TEST(ImagePixelAccess, GetPixelReordersEveryReadableFormat)
{
    const std::uint8_t argb[4] = {40, 10, 20, 30};
    const std::uint8_t rgba[4] = {10, 20, 30, 40};
    const std::uint8_t bgra[4] = {30, 20, 10, 40};
    const std::uint8_t rgb[3] = {10, 20, 30};
    const std::uint8_t alpha[1] = {40};
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), GetImagePixel(argb, 1, 1, kTexFormatARGB32, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), GetImagePixel(rgba, 1, 1, kTexFormatRGBA32, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), GetImagePixel(bgra, 1, 1, kTexFormatBGRA32, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 255), GetImagePixel(rgb, 1, 1, kTexFormatRGB24, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 40), GetImagePixel(alpha, 1, 1, kTexFormatAlpha8, 5, -3, 0));

    LogCapture log;
    const std::uint8_t packed[2] = {1, 2};
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), GetImagePixel(packed, 1, 1, kTexFormatRGB565, 0, 0, 0));
    EXPECT_EQ(1u, log.Count(kUnsupportedRead));
}

TEST(ImagePixelAccess, OutOfRangeCoordinatesWrapOrClamp)
{
    std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6}; // 3 x 2 Alpha8
    EXPECT_EQ(6, GetImagePixel(pixels.data(), 3, 2, kTexFormatAlpha8, -1, -1, 0).a);
    EXPECT_EQ(1, GetImagePixel(pixels.data(), 3, 2, kTexFormatAlpha8, -1, -1, 1).a);
    EXPECT_EQ(4, GetImagePixel(pixels.data(), 3, 2, kTexFormatAlpha8, 3, 7, 0).a);
    EXPECT_EQ(6, GetImagePixel(pixels.data(), 3, 2, kTexFormatAlpha8, 3, 7, 1).a);
}

TEST(ImagePixelAccess, BilinearBlendsFourTexels)
{
    // 2 x 2 Alpha8: 0 and 255 below, 255 and 255 above; texel (i, j) sits at u = i / 2.
    std::vector<std::uint8_t> pixels = {0, 255, 255, 255};
    EXPECT_FLOAT_EQ(0.0f, GetImagePixelBilinear(pixels.data(), 2, 2, kTexFormatAlpha8, 1, 0.0f, 0.0f).a);
    EXPECT_NEAR(0.5f, GetImagePixelBilinear(pixels.data(), 2, 2, kTexFormatAlpha8, 1, 0.25f, 0.0f).a, 1e-6f);
    EXPECT_NEAR(0.75f, GetImagePixelBilinear(pixels.data(), 2, 2, kTexFormatAlpha8, 1, 0.25f, 0.25f).a, 1e-6f);
    // Repeat wraps the right neighbour of the last column onto the first.
    EXPECT_NEAR(0.5f, GetImagePixelBilinear(pixels.data(), 2, 2, kTexFormatAlpha8, 0, 0.75f, 0.0f).a, 1e-6f);

    LogCapture log;
    const ColorRGBAf unsupported = GetImagePixelBilinear(pixels.data(), 1, 1, kTexFormatETC_RGB4, 0, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, unsupported.r);
    EXPECT_EQ(1u, log.Count(kUnsupportedRead));
}

TEST(ImagePixelAccess, BlockReadErrorsNameTheLastFailingCheck)
{
    LogCapture log;
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> out(64);
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 2, out.data()));
    EXPECT_EQ(1u, log.Count("Width and height must be positive"));
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, -2, 0, 8, 2, out.data()));
    EXPECT_EQ(1u, log.Count("Texture rectangle is out of bounds (-2 + 8 > 4)"));
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 1, -1, 2, 2, out.data()));
    EXPECT_EQ(1u, log.Count("Texture rectangle is out of bounds (-1 < 0)"));
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGB565, 0, 0, 2, 2, out.data()));
    EXPECT_EQ(1u, log.Count(kUnsupportedRead));
}

TEST(ImagePixelAccess, BlockRoundTripRowsInIncreasingY)
{
    Image image(3, 2, kTexFormatARGB32);
    const std::vector<ColorRGBAf> colors = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1),
                                            ColorRGBAf(0, 0, 1, 0.5f), ColorRGBAf(1.2f, -0.1f, 0.5f, 1)};
    ASSERT_TRUE(SetImagePixelBlock(image.GetImageData(), 3, 2, kTexFormatARGB32, 1, 0, 2, 2, colors.size(),
                                   colors.data()));
    // Row 1, column 2 took the fourth colour: clamped and rounded.
    const std::uint8_t* p = image.GetRowPtr(1) + 2 * 4;
    EXPECT_EQ((std::vector<std::uint8_t>{255, 255, 0, 128}), std::vector<std::uint8_t>(p, p + 4));

    std::vector<ColorRGBAf> back(4);
    ASSERT_TRUE(GetImagePixelBlock(image.GetImageData(), 3, 2, kTexFormatARGB32, 1, 0, 2, 2, back.data()));
    EXPECT_FLOAT_EQ(1.0f, back[0].r);
    EXPECT_FLOAT_EQ(1.0f, back[1].g);
    EXPECT_NEAR(0.5f, back[2].a, 0.003f);
    EXPECT_FLOAT_EQ(0.0f, back[3].g);
}

TEST(ImagePixelAccess, BlockWriteFailures)
{
    LogCapture log;
    std::vector<std::uint8_t> pixels(64, 0);
    const std::vector<ColorRGBAf> colors(4);
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatDXT1, 0, 0, 2, 2, 4, colors.data()));
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatBGRA32, 0, 0, 2, 2, 4, colors.data()));
    EXPECT_EQ(2u, log.Count(kUnsupportedWrite));
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 3, 2, 4, colors.data()));
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 65536, 65536, 4, colors.data()));
    EXPECT_EQ(2u, log.Count("Array size must be at least width*height"));
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 3, 3, 2, 2, 4, colors.data()));
    EXPECT_EQ(1u, log.Count("Texture rectangle is out of bounds"));
    EXPECT_EQ(std::vector<std::uint8_t>(64, 0), pixels);
}

TEST(ImagePixelAccess, SetPixelWrapsAndRefusesOtherFormats)
{
    Image image(2, 2, kTexFormatRGB24);
    std::fill(image.GetImageData(), image.GetImageData() + 12, 0);
    SetImagePixel(image, 3, -1, 0, ColorRGBAf(0.5f, 1.0f, 0.0f, 1.0f));
    const std::uint8_t* p = image.GetRowPtr(1) + 3;
    EXPECT_EQ((std::vector<std::uint8_t>{128, 255, 0}), std::vector<std::uint8_t>(p, p + 3));

    LogCapture log;
    Image bgra(1, 1, kTexFormatBGRA32);
    SetImagePixel(bgra, 0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(1u, log.Count(kUnsupportedWrite));
}
