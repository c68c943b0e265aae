// Pixel and rectangle reads and writes in the script-readable formats (DXT blocks decoded), with
// wrap modes, coordinates no read may overflow on, and the reported failures.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixelAccess.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Reads and writes accept different formats: BGRA32 and DXT can be read but not written, so each
// direction has its own message. The tests pass these texts to LogCapture::Count, so they must
// follow the wording that the pixel functions log.
const char kUnsupportedWrite[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char kUnsupportedRead[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";

// Two DXT blocks side by side (an 8 x 4 level) and the colours known to decode from them.
struct DXTCase
{
    // Goes into the failure messages, because the loops run the same checks over several formats.
    const char* name;
    int format;
    // The left block, which covers x 0 to 3, comes first and the right block, x 4 to 7, follows. A
    // DXT1 block takes 8 bytes and a DXT3 or DXT5 block 16, with the alpha half ahead of the
    // colour half.
    std::vector<std::uint8_t> blocks;
    struct Pixel
    {
        int x, y;
        ColorRGBA32 color;
    };
    // A sample of pixels, not the whole level. Each one was picked because its index or alpha
    // value exercises a particular decoding rule.
    std::vector<Pixel> pixels;
};

const ColorRGBA32 kRed(255, 0, 0, 255);
const ColorRGBA32 kBlue(0, 0, 255, 255);

// Builds a new vector on each call, so a pointer into the result is good only while that vector
// lives. Callers either keep a copy of the blocks or use the pointer within the same full
// expression.
std::vector<DXTCase> DXTCases()
{
    // Endpoints are stored low byte first, so 0x00, 0xF8 is 0xF800. Each index byte is one row
    // with the leftmost pixel in the lowest bits: 0x04 is 00 00 01 00, giving pixel 0 index 0 and
    // pixel 1 index 1. In DXT3 the low nibble comes first, so 0xF5 gives alpha 5 * 17 = 85 and
    // then 255. In DXT5, 6/7 of 255 is 218.57 and the expected value is cut down to 218.
    return {
        // Four-colour block (0xF800 > 0x001F): index 0 red, index 1 blue; then a three-colour block
        // (0x001F <= 0xF800) whose index 3 is transparent black.
        {"DXT1",
         kTexFormatDXT1,
         {0x00, 0xF8, 0x1F, 0x00, 0x04, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0xF8, 0x03, 0x00, 0x00, 0x00},
         {{0, 0, kRed}, {1, 0, kBlue}, {2, 3, kRed}, {4, 0, ColorRGBA32(0, 0, 0, 0)}, {5, 0, kBlue}}},
        // Explicit 4-bit alpha: 0x5 and 0xF in the first two pixels, 0 after them.
        {"DXT3",
         kTexFormatDXT3,
         {0xF5, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x00, 0x00, 0xF8, 0, 0, 0, 0},
         {{0, 0, ColorRGBA32(255, 0, 0, 85)}, {1, 0, kRed}, {2, 0, ColorRGBA32(255, 0, 0, 0)}, {4, 0, kBlue}}},
        // Interpolated alpha between 255 and 0: indices 0, 1 and 2 give 255, 0 and 6/7 of 255.
        {"DXT5",
         kTexFormatDXT5,
         {255, 0, 0x88, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0,
          128, 128, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0, 0, 0, 0},
         {{0, 0, kRed}, {1, 0, ColorRGBA32(255, 0, 0, 0)}, {2, 0, ColorRGBA32(255, 0, 0, 218)},
          {3, 3, kRed}, {4, 0, ColorRGBA32(0, 0, 255, 128)}}},
    };
}

// Brings the float results of the block and rectangle reads back to bytes, so they can be compared
// exactly with GetImagePixel and the constants above.
ColorRGBA32 FromFloats(const ColorRGBAf& c)
{
    // Rounds instead of truncating, since 85 / 255 * 255 may land just under 85 in float
    // arithmetic. Nothing is clamped, so channels have to lie between 0 and 1.
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}
} // namespace

TEST(ImagePixelAccess, DXTBlocksDecodeToTheirKnownColours)
{
    for (const DXTCase& c : DXTCases())
    {
        for (const DXTCase::Pixel& p : c.pixels)
        {
            // The last argument is the wrap mode, 0 for repeat and 1 for clamp. It has no
            // influence here, as the listed pixels all lie inside the 8 x 4 level.
            const ColorRGBA32 got = GetImagePixel(c.blocks.data(), 8, 4, c.format, p.x, p.y, 0);
            EXPECT_EQ(p.color, got) << c.name << " (" << p.x << ", " << p.y << ")";
        }
        // A 2 x 2 rectangle across the boundary of the two blocks.
        std::vector<ColorRGBAf> block(4);
        // Columns 3 and 4 belong to different blocks, so a single rectangle needs pixels from
        // both.
        ASSERT_TRUE(GetImagePixelBlock(c.blocks.data(), 8, 4, c.format, 3, 0, 2, 2, block.data())) << c.name;
        // Output is row by row: i = 3 stands for pixel (3 + 1, 0 + 1) = (4, 1). Comparing with the
        // single-pixel read ties the two decoding paths together.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GetImagePixel(c.blocks.data(), 8, 4, c.format, 3 + i % 2, i / 2, 0), FromFloats(block[i]))
                << c.name << " block pixel " << i;
    }
    // The boundary pixels themselves, in rows of increasing y.
    std::vector<ColorRGBAf> block(4);
    // This time the colours are checked against constants, so an error shared by both read paths
    // would still show. Pixel (4, 0) has index 3 in the three-colour block and is transparent,
    // while (4, 1) below it has index 0 and is blue.
    ASSERT_TRUE(GetImagePixelBlock(DXTCases()[0].blocks.data(), 8, 4, kTexFormatDXT1, 3, 0, 2, 2, block.data()));
    EXPECT_EQ(kRed, FromFloats(block[0]));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), FromFloats(block[1]));
    EXPECT_EQ(kBlue, FromFloats(block[3]));
}

TEST(ImagePixelAccess, LargeDXTRectanglesDecodeThroughTheHeap)
{
    // 64 x 64 DXT1 of one opaque red block repeated: 16 KB of decoded pixels.
    std::vector<std::uint8_t> blocks;
    for (int i = 0; i < 16 * 16; ++i)
        blocks.insert(blocks.end(), {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0});
    // The rectangle starts at (2, 3), inside a block on both axes, and covers rows 3 to 63. Its
    // lower bound 3 + 61 = 64 equals the height, the largest value that is still inside.
    std::vector<ColorRGBAf> out(60 * 61);
    ASSERT_TRUE(GetImagePixelBlock(blocks.data(), 64, 64, kTexFormatDXT1, 2, 3, 60, 61, out.data()));
    // The first and last elements are pixels (2, 3) and (61, 63), the two opposite corners of the
    // rectangle.
    EXPECT_EQ(kRed, FromFloats(out.front()));
    EXPECT_EQ(kRed, FromFloats(out.back()));
}

TEST(ImagePixelAccess, WrapCoordinateCannotOverflow)
{
    // The smallest int has no positive counterpart, so negating it or subtracting from it would
    // overflow.
    const int kMin = std::numeric_limits<int>::min();
    for (const int size : {1, 3, 4, 7, 10000, std::numeric_limits<int>::max()})
        for (const long long coordinate :
             {static_cast<long long>(kMin), kMin + 1LL, -1LL * size, -3LL * size, -1LL, 0LL,
              static_cast<long long>(std::numeric_limits<int>::max())})
        {
            // Three times the largest int does not fit an int when negated. The cast below would
            // change such a value, so it is skipped.
            if (coordinate < kMin)
                continue;
            // The remainder takes the sign of the dividend, hence the second step: -1 in 4 gives
            // -1, then 3, and -4 gives 0, then 4, then 0. The arithmetic is done in long long so
            // that adding a size near the int limit cannot overflow in the test itself.
            const long long expected = ((coordinate % size) + size) % size;
            EXPECT_EQ(expected, WrapCoordinate(static_cast<int>(coordinate), size, 0))
                << coordinate << " in " << size;
        }
}

TEST(ImagePixelAccess, BilinearReadsOfNonFiniteAndHugeCoordinates)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::uint8_t> alpha = {0, 255, 255, 255}; // 2 x 2 Alpha8
    const std::vector<std::uint8_t> dxt = DXTCases()[0].blocks;  // 8 x 4 DXT1
    // Both wrap modes are covered, since repeat and clamp have to bring such coordinates into
    // range in different ways.
    for (const int mode : {0, 1})
        for (const float u : {kNaN, kInf, -kInf, 1e20f, -1e20f})
        {
            // The first read uses the bad value on both axes and the second only for u, with an
            // ordinary v, on a block-compressed level.
            for (const ColorRGBAf c : {GetImagePixelBilinear(alpha.data(), 2, 2, kTexFormatAlpha8, mode, u, u),
                                       GetImagePixelBilinear(dxt.data(), 8, 4, kTexFormatDXT1, mode, u, 0.5f)})
                for (const float channel : {c.r, c.g, c.b, c.a})
                {
                    // Both comparisons are false for NaN, so a NaN channel fails this check as
                    // well as one outside the range.
                    EXPECT_TRUE(channel >= 0.0f && channel <= 1.0f) << u << " mode " << mode;
                }
        }
    // NaN reads at texel 0.
    EXPECT_FLOAT_EQ(0.0f, GetImagePixelBilinear(alpha.data(), 2, 2, kTexFormatAlpha8, 1, kNaN, kNaN).a);
    // Far to the right, clamped: the last column.
    EXPECT_FLOAT_EQ(1.0f, GetImagePixelBilinear(alpha.data(), 2, 2, kTexFormatAlpha8, 1, 1e20f, 0.0f).a);
}

TEST(ImagePixelAccess, NaNChannelsStoreZero)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    Image image(2, 1, kTexFormatRGBA32);
    // 7 is neither zero nor any expected result, so a channel that was skipped instead of stored
    // as 0 would be noticed.
    std::fill(image.GetImageData(), image.GetImageData() + 8, 7);
    // Pixel 0 goes through the single-pixel write and pixel 1 through the block write, because
    // both have to turn NaN into 0.
    SetImagePixel(image, 0, 0, 0, ColorRGBAf(kNaN, 1.0f, kNaN, kNaN));
    const std::vector<ColorRGBAf> colors = {ColorRGBAf(0.5f, kNaN, 0.0f, 1.0f)};
    ASSERT_TRUE(SetImagePixelBlock(image.GetImageData(), 2, 1, kTexFormatRGBA32, 1, 0, 1, 1, 1, colors.data()));
    // The 0.5 channel becomes 128, as 127.5 is rounded up.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 255, 0, 0, 128, 0, 0, 255}),
              std::vector<std::uint8_t>(image.GetImageData(), image.GetImageData() + 8));
}

TEST(ImagePixelAccess, WrapCoordinate)
{
    const struct
    {
        // A size of 0 must give 0 in both modes, without dividing by it or clamping to -1. In
        // repeat mode -9 in 4 lies more than one period below zero and still ends at 3.
        int coordinate, size, mode, expected;
    } cases[] = {{-1, 4, 0, 3}, {4, 4, 0, 0}, {-4, 4, 0, 0}, {-9, 4, 0, 3}, {9, 4, 0, 1}, {2, 0, 0, 0},
                 {-1, 4, 1, 0}, {4, 4, 1, 3}, {2, 4, 1, 2},  {5, 0, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, WrapCoordinate(c.coordinate, c.size, c.mode))
            << c.coordinate << " in " << c.size << " mode " << c.mode;
}

TEST(ImagePixelAccess, GetPixelReordersEveryReadableFormat)
{
    // The same colour in each byte order. The four values differ, so any two swapped channels
    // change the result.
    const std::uint8_t argb[4] = {40, 10, 20, 30};
    const std::uint8_t rgba[4] = {10, 20, 30, 40};
    const std::uint8_t bgra[4] = {30, 20, 10, 40};
    const std::uint8_t rgb[3] = {10, 20, 30};
    const std::uint8_t alpha[1] = {40};
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), GetImagePixel(argb, 1, 1, kTexFormatARGB32, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), GetImagePixel(rgba, 1, 1, kTexFormatRGBA32, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), GetImagePixel(bgra, 1, 1, kTexFormatBGRA32, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 255), GetImagePixel(rgb, 1, 1, kTexFormatRGB24, 0, 0, 0));
    // Alpha8 has no colour and reads as white with the stored alpha, just as RGB24 above reads as
    // opaque. The coordinates (5, -3) both wrap to 0, the sole texel.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 40), GetImagePixel(alpha, 1, 1, kTexFormatAlpha8, 5, -3, 0));

    LogCapture log;
    const std::uint8_t packed[2] = {1, 2};
    // A format that cannot be read yields opaque white and one log line instead of a value taken
    // from the bytes.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), GetImagePixel(packed, 1, 1, kTexFormatRGB565, 0, 0, 0));
    EXPECT_EQ(1u, log.Count(kUnsupportedRead));
}

TEST(ImagePixelAccess, OutOfRangeCoordinatesWrapOrClamp)
{
    // Row 0 holds 1, 2, 3 and row 1 holds 4, 5, 6. Repeat turns (-1, -1) into (2, 1), value 6, and
    // (3, 7) into (0, 1), value 4. Clamp turns them into (0, 0) and (2, 1).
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
    // u = 0.25 times the width 2 is 0.5, halfway between texels 0 and 1, so alpha is the mean of 0
    // and 1.
    EXPECT_NEAR(0.5f, GetImagePixelBilinear(pixels.data(), 2, 2, kTexFormatAlpha8, 1, 0.25f, 0.0f).a, 1e-6f);
    // Halfway on both axes gives each texel a quarter of the weight: (0 + 1 + 1 + 1) / 4 = 0.75.
    EXPECT_NEAR(0.75f, GetImagePixelBilinear(pixels.data(), 2, 2, kTexFormatAlpha8, 1, 0.25f, 0.25f).a, 1e-6f);
    // Repeat wraps the right neighbour of the last column onto the first.
    EXPECT_NEAR(0.5f, GetImagePixelBilinear(pixels.data(), 2, 2, kTexFormatAlpha8, 0, 0.75f, 0.0f).a, 1e-6f);

    LogCapture log;
    const ColorRGBAf unsupported = GetImagePixelBilinear(pixels.data(), 1, 1, kTexFormatETC_RGB4, 0, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, unsupported.r);
    // One line for the whole read, although a bilinear read blends four texels.
    EXPECT_EQ(1u, log.Count(kUnsupportedRead));
}

TEST(ImagePixelAccess, BlockReadErrorsNameTheLastFailingCheck)
{
    // One capture collects the lines of all four calls. The expected texts differ, so each count
    // stays at 1.
    LogCapture log;
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> out(64);
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 2, out.data()));
    EXPECT_EQ(1u, log.Count("Width and height must be positive"));
    // This rectangle breaks two rules, as it starts left of the image and -2 + 8 = 6 passes the
    // width 4. The message names the right edge, the later of the two checks.
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, -2, 0, 8, 2, out.data()));
    EXPECT_EQ(1u, log.Count("Texture rectangle is out of bounds (-2 + 8 > 4)"));
    // Here x is fine and -1 + 2 stays below the height, so the negative y is the only failure left
    // to report.
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 1, -1, 2, 2, out.data()));
    EXPECT_EQ(1u, log.Count("Texture rectangle is out of bounds (-1 < 0)"));
    // The rectangle is valid, which leaves the format as the reason for the refusal.
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGB565, 0, 0, 2, 2, out.data()));
    EXPECT_EQ(1u, log.Count(kUnsupportedRead));
}

TEST(ImagePixelAccess, BlockRoundTripRowsInIncreasingY)
{
    Image image(3, 2, kTexFormatARGB32);
    // The four colours go to (1, 0), (2, 0), (1, 1) and (2, 1) in that order. The last one has
    // channels outside 0 to 1 on purpose.
    const std::vector<ColorRGBAf> colors = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1),
                                            ColorRGBAf(0, 0, 1, 0.5f), ColorRGBAf(1.2f, -0.1f, 0.5f, 1)};
    ASSERT_TRUE(SetImagePixelBlock(image.GetImageData(), 3, 2, kTexFormatARGB32, 1, 0, 2, 2, colors.size(),
                                   colors.data()));
    // Row 1, column 2 took the fourth colour: clamped and rounded.
    const std::uint8_t* p = image.GetRowPtr(1) + 2 * 4;
    // Alpha comes first in ARGB32, then 1.2 clamped to 255, -0.1 clamped to 0 and 0.5 rounded to
    // 128.
    EXPECT_EQ((std::vector<std::uint8_t>{255, 255, 0, 128}), std::vector<std::uint8_t>(p, p + 4));

    std::vector<ColorRGBAf> back(4);
    ASSERT_TRUE(GetImagePixelBlock(image.GetImageData(), 3, 2, kTexFormatARGB32, 1, 0, 2, 2, back.data()));
    EXPECT_FLOAT_EQ(1.0f, back[0].r);
    EXPECT_FLOAT_EQ(1.0f, back[1].g);
    // 0.5 was stored as 128 and comes back as 128 / 255, about 0.502, so the tolerance has to
    // cover half a byte step.
    EXPECT_NEAR(0.5f, back[2].a, 0.003f);
    EXPECT_FLOAT_EQ(0.0f, back[3].g);
}

TEST(ImagePixelAccess, BlockWriteFailures)
{
    LogCapture log;
    std::vector<std::uint8_t> pixels(64, 0);
    const std::vector<ColorRGBAf> colors(4);
    // DXT1 and BGRA32 are both readable, so these two calls pin down that the write list is the
    // shorter one.
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatDXT1, 0, 0, 2, 2, 4, colors.data()));
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatBGRA32, 0, 0, 2, 2, 4, colors.data()));
    EXPECT_EQ(2u, log.Count(kUnsupportedWrite));
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 3, 2, 4, colors.data()));
    // 65536 * 65536 is 2^32, which becomes 0 in 32-bit arithmetic and would then pass as "at most
    // 4 colours". The call has to fail on the array size.
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 65536, 65536, 4, colors.data()));
    EXPECT_EQ(2u, log.Count("Array size must be at least width*height"));
    // Four colours are enough for 2 x 2, so the size check passes and 3 + 2 > 4 is what fails.
    EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 3, 3, 2, 2, 4, colors.data()));
    EXPECT_EQ(1u, log.Count("Texture rectangle is out of bounds"));
    // The buffer started as zeros and must still be so: a refused write stores nothing, not even
    // the part that would fit.
    EXPECT_EQ(std::vector<std::uint8_t>(64, 0), pixels);
}

TEST(ImagePixelAccess, SetPixelWrapsAndRefusesOtherFormats)
{
    Image image(2, 2, kTexFormatRGB24);
    std::fill(image.GetImageData(), image.GetImageData() + 12, 0);
    // Repeat takes (3, -1) to (1, 1), the second pixel of row 1, which starts 3 bytes into the
    // row.
    SetImagePixel(image, 3, -1, 0, ColorRGBAf(0.5f, 1.0f, 0.0f, 1.0f));
    const std::uint8_t* p = image.GetRowPtr(1) + 3;
    // RGB24 has no place for alpha, so three bytes are written.
    EXPECT_EQ((std::vector<std::uint8_t>{128, 255, 0}), std::vector<std::uint8_t>(p, p + 3));

    LogCapture log;
    Image bgra(1, 1, kTexFormatBGRA32);
    SetImagePixel(bgra, 0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    // SetImagePixel is called without a result to test, so the log line is the evidence of the
    // refusal.
    EXPECT_EQ(1u, log.Count(kUnsupportedWrite));
}
