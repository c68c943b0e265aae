// Image views and buffers: validity, clipping, blits with their three modes, flipping, border
// padding, mip chains and the block copies of compressed data.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
// Goes through GetRowPtr, so it respects the row stride of clipped views. The image must use four
// bytes per pixel and the position is not checked. The result is in storage order.
std::array<std::uint8_t, 4> RGBAAt(const ImageReference& image, int x, int y)
{
    const std::uint8_t* p = image.GetRowPtr(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. The argument c
// is the byte offset within the pixel, and it equals the channel only for RGBA32.
void FillRGBA(ImageReference& image, std::uint8_t (*pixel)(int x, int y, int c))
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            for (int c = 0; c < 4; ++c)
                image.GetRowPtr(y)[x * 4 + c] = pixel(x, y, c);
}
} // namespace

TEST(ImageReference, ViewsOnlyForPositiveSizesAndViewFormats)
{
    std::uint8_t bytes[64] = {};
    // Size, stride and data are good here, so the format alone makes these views invalid.
    for (int format : {0, 9, 10, 30, 41})
        EXPECT_FALSE(ImageReference(2, 2, 8, format, bytes).IsValid()) << format;
    // The format is fine in these two, which leaves the zero width and the negative height as the
    // reason.
    EXPECT_FALSE(ImageReference(0, 2, 8, kTexFormatRGBA32, bytes).IsValid());
    EXPECT_FALSE(ImageReference(2, -1, 8, kTexFormatRGBA32, bytes).IsValid());
    for (int format : {1, 2, 3, 4, 5, 6, 7, 8, 37})
        EXPECT_TRUE(ImageReference(1, 1, 16, format, bytes).IsValid()) << format;
    // An owning Image follows the same format rule as a view: a block-compressed format gives an
    // invalid image, although the size is positive.
    Image none(4, 4, kTexFormatDXT1);
    EXPECT_FALSE(none.IsValid());
}

TEST(ImageReference, ClipClampsIntoTheImage)
{
    Image image(8, 4, kTexFormatRGB24);
    const ImageReference inside = image.ClipImage(2, 1, 3, 2);
    EXPECT_EQ(3, inside.GetWidth());
    EXPECT_EQ(2, inside.GetHeight());
    // A clipped view keeps the stride of the whole image and points into its memory. With a stride
    // computed from its own width, row 1 of the view would start in the wrong place.
    EXPECT_EQ(image.GetRowBytes(), inside.GetRowBytes());
    // Column 2 of an RGB24 row starts 2 * 3 = 6 bytes in.
    EXPECT_EQ(image.GetRowPtr(1) + 6, inside.GetImageData());

    // x = -3 is moved to 0 and the width is cut to the 8 columns there are. From y = 2, 4 - 2 = 2
    // rows remain.
    const ImageReference cut = image.ClipImage(-3, 2, 20, 20);
    EXPECT_EQ(8, cut.GetWidth());
    EXPECT_EQ(2, cut.GetHeight());
    EXPECT_EQ(image.GetRowPtr(2), cut.GetImageData());

    // x = 9 lies beyond the width 8, so nothing is left, and an empty result is an invalid view.
    // Clipping a default view gives the same result.
    EXPECT_FALSE(image.ClipImage(9, 0, 4, 4).IsValid());
    EXPECT_FALSE(ImageReference().ClipImage(0, 0, 1, 1).IsValid());
}

TEST(ImageReference, CopyModeConvertsTheOverlap)
{
    Image source(3, 2, kTexFormatRGB24);
    // 3 * 2 pixels of 3 bytes, numbered from 1, so each byte tells where it came from.
    for (int i = 0; i < 18; ++i)
        source.GetImageData()[i] = static_cast<std::uint8_t>(i + 1);
    Image target(2, 3, kTexFormatARGB32);
    // 0xEE marks bytes that the blit leaves alone.
    std::fill(target.GetImageData(), target.GetImageData() + 24, 0xEE);
    ASSERT_TRUE(target.BlitImage(source, kBlitCopy));
    // Sizes differ, so the copy covers the common 2 x 2 area without scaling. Target pixel (1, 1)
    // comes from source bytes 1 * 9 + 3 = 12 onwards, which hold 13, 14 and 15, with an opaque
    // alpha put in front.
    const std::uint8_t* p = target.GetRowPtr(1) + 4;
    EXPECT_EQ((std::vector<std::uint8_t>{255, 13, 14, 15}), std::vector<std::uint8_t>(p, p + 4));
    // Row 2 is outside the source: untouched.
    EXPECT_EQ(0xEE, target.GetRowPtr(2)[0]);

    // Pairs without RGBA32 on either side go through RGBA bytes too.
    Image alpha(3, 2, kTexFormatAlpha8);
    ASSERT_TRUE(alpha.BlitImage(source, kBlitCopy));
    // RGB24 carries no alpha, so the converted pixel counts as opaque and Alpha8 stores 255.
    EXPECT_EQ(255, alpha.GetRowPtr(0)[0]);
    Image packed(1, 1, kTexFormatRGB565);
    ASSERT_TRUE(packed.BlitImage(source, kBlitCopy));
    // The 16-bit word is put together low byte first. Red and blue keep their top 5 bits and green
    // its top 6, so the first pixel (1, 2, 3) becomes 0 in each field.
    const int word = packed.GetImageData()[0] | packed.GetImageData()[1] << 8;
    EXPECT_EQ((1 >> 3) << 11 | (2 >> 2) << 5 | (3 >> 3), word);
}

TEST(ImageReference, ResamplingModes)
{
    Image source(2, 1, kTexFormatRGBA32);
    // Two texels, 0 and 200, with alpha fixed at 255, so a wrong blend shows in the colour
    // channels.
    FillRGBA(source, [](int x, int, int c) -> std::uint8_t { return c == 3 ? 255 : (x == 0 ? 0 : 200); });

    Image nearest(4, 1, kTexFormatRGBA32);
    // Doubling the width gives each source texel two target pixels, so the step falls between
    // pixels 1 and 2.
    ASSERT_TRUE(nearest.BlitImage(source, kBlitNearest));
    EXPECT_EQ(0, RGBAAt(nearest, 1, 0)[0]);
    EXPECT_EQ(200, RGBAAt(nearest, 2, 0)[0]);

    Image filtered(4, 1, kTexFormatRGBA32);
    // Pixel centres are mapped onto each other: target 1 samples at 1.5 / 2 - 0.5 = 0.25, which
    // gives 50, and target 2 at 0.75, which gives 150. The outer pixels fall at -0.25 and 1.25 and
    // are held at the edge texels.
    ASSERT_TRUE(filtered.BlitImage(source, kBlitFiltered));
    EXPECT_EQ(0, RGBAAt(filtered, 0, 0)[0]);
    EXPECT_EQ(50, RGBAAt(filtered, 1, 0)[0]);
    EXPECT_EQ(150, RGBAAt(filtered, 2, 0)[0]);
    EXPECT_EQ(200, RGBAAt(filtered, 3, 0)[0]);

    // Filtering needs equal formats; otherwise the nearest texel is taken.
    Image converted(4, 1, kTexFormatARGB32);
    ASSERT_TRUE(converted.BlitImage(source, kBlitFiltered));
    // Red sits one byte into an ARGB32 pixel. A filtered result would have been 50 and 150 here.
    EXPECT_EQ(0, converted.GetRowPtr(0)[4 + 1]);
    EXPECT_EQ(200, converted.GetRowPtr(0)[8 + 1]);
}

TEST(ImageReference, FloatImagesAreOnlyCopied)
{
    LogCapture log;
    Image a(2, 2, kTexFormat16BytesPerPixel);
    Image b(2, 2, kTexFormat16BytesPerPixel);
    std::fill(a.GetImageData(), a.GetImageData() + 64, 7);
    // Size and format match, so the filtered mode has nothing to resample and the blit succeeds as
    // a plain copy. Byte 63 is the last of 2 * 2 * 16.
    EXPECT_TRUE(b.BlitImage(a, kBlitFiltered));
    EXPECT_EQ(7, b.GetImageData()[63]);

    Image bigger(4, 4, kTexFormat16BytesPerPixel);
    Image rgba(2, 2, kTexFormatRGBA32);
    // The first call fails for the different size and the second for the different format, even in
    // copy mode. The count of 2 also shows that the successful copy logged nothing.
    EXPECT_FALSE(bigger.BlitImage(a, kBlitFiltered));
    EXPECT_FALSE(rgba.BlitImage(a, kBlitCopy));
    EXPECT_EQ(2u, log.Count("Float blitting is not supported in the standalone player"));
}

TEST(ImageReference, BlitAtAndFlip)
{
    Image canvas(4, 3, kTexFormatAlpha8);
    std::fill(canvas.GetImageData(), canvas.GetImageData() + 12, 0);
    Image stamp(2, 2, kTexFormatAlpha8);
    const std::uint8_t values[4] = {1, 2, 3, 4};
    std::copy(values, values + 4, stamp.GetImageData());
    // From column 3 just one column of the stamp fits, so its left values 1 and 3 land in rows 1
    // and 2 and the rest is cut off.
    ASSERT_TRUE(canvas.BlitImageAt(stamp, 3, 1));
    EXPECT_EQ(1, canvas.GetRowPtr(1)[3]);
    EXPECT_EQ(3, canvas.GetRowPtr(2)[3]);
    EXPECT_EQ(0, canvas.GetRowPtr(0)[3]);

    // Flips in place: rows 0 and 2 change places and the middle row of the three stays where it
    // is.
    canvas.FlipImageY();
    EXPECT_EQ(3, canvas.GetRowPtr(0)[3]);
    EXPECT_EQ(1, canvas.GetRowPtr(1)[3]);
    EXPECT_EQ(0, canvas.GetRowPtr(2)[3]);
}

TEST(Image, SetImageKeepsALargeEnoughBuffer)
{
    Image image(8, 8, kTexFormatRGBA32);
    std::uint8_t* buffer = image.GetImageData();
    // With the last argument false, a smaller image reuses the memory it has. The stride still
    // shrinks to 4 * 4 = 16.
    image.SetImage(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(buffer, image.GetImageData());
    EXPECT_EQ(16, image.GetRowBytes());
    image.SetImage(8, 8, kTexFormatRGBA32, false);
    EXPECT_EQ(buffer, image.GetImageData()) << "the capacity stays that of the first buffer";
    // With true the test asks for a buffer but not for a particular address, so either the old or
    // a new one passes.
    image.SetImage(4, 4, kTexFormatRGBA32, true);
    EXPECT_NE(nullptr, image.GetImageData());
    // A zero width makes the image invalid even though a buffer existed before.
    image.SetImage(0, 4, kTexFormatRGBA32, false);
    EXPECT_FALSE(image.IsValid());
}

TEST(Image, ReformatAdoptsTheConvertedPixels)
{
    Image image(2, 1, kTexFormatRGBA32);
    FillRGBA(image, [](int x, int, int c) -> std::uint8_t { return static_cast<std::uint8_t>(x * 10 + c); });
    // The image is both source and target, so its old pixels have to last until the converted ones
    // are ready.
    ASSERT_TRUE(image.ReformatImage(image, 2, 1, kTexFormatRGB24));
    EXPECT_EQ(kTexFormatRGB24, image.GetFormat());
    EXPECT_EQ(6, image.GetRowBytes());
    // Pixel 1 held 10, 11, 12, 13. Without alpha it starts at byte 3, so byte 5 is its blue, 12.
    EXPECT_EQ(12, image.GetImageData()[5]);
    // Size and format already match, and that counts as success.
    EXPECT_TRUE(image.ReformatImageIfNeeded(2, 1, kTexFormatRGB24));
    ASSERT_TRUE(image.ReformatImageIfNeeded(4, 1, kTexFormatRGB24, kBlitNearest));
    // Nearest doubling repeats the pixels as 0, 0, 1, 1, so byte 9 opens pixel 3, a copy of old
    // pixel 1.
    EXPECT_EQ(10, image.GetImageData()[9]);
    // DXT1 cannot be the target of a reformat. The call fails and the image keeps its previous
    // format.
    EXPECT_FALSE(image.ReformatImage(image, 4, 1, kTexFormatDXT1));
    EXPECT_EQ(kTexFormatRGB24, image.GetFormat());
}

TEST(Image, PadImageBorderRepeatsTheEdges)
{
    Image image(4, 3, kTexFormatAlpha8);
    std::fill(image.GetImageData(), image.GetImageData() + 12, 0);
    image.GetRowPtr(0)[0] = 1;
    image.GetRowPtr(0)[1] = 2;
    image.GetRowPtr(1)[0] = 3;
    image.GetRowPtr(1)[1] = 4;
    // Columns 0 and 1 of rows 0 and 1 are the content. Each row is extended with its own last
    // value, and row 2 then repeats the extended row 1, so the corner holds the 4 of pixel (1, 1).
    PadImageBorder(image, 2, 2);
    const std::vector<std::uint8_t> expected = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(expected, std::vector<std::uint8_t>(image.GetImageData(), image.GetImageData() + 12));
}

TEST(Image, CreateMipMapHalvesEachLevel)
{
    // 4x1 RGBA32: levels 2x1 and 1x1 follow the first.
    std::vector<std::uint8_t> chain(CalculateImageMipMapSize(4, 1, kTexFormatRGBA32), 0xAA);
    // Red is 0, 100, 200, 200. Level 1 averages pairs to 50 and 200, and level 2 averages those to
    // 125.
    const std::uint8_t first[16] = {0, 0, 0, 255, 100, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255};
    std::copy(first, first + 16, chain.begin());
    CreateMipMap(chain.data(), 4, 1, 1, kTexFormatRGBA32);
    // 16 + 8 + 4 bytes, the levels packed one after another, so they start at 0, 16 and 24.
    EXPECT_EQ(28u, chain.size());
    EXPECT_EQ(50, chain[16]);
    EXPECT_EQ(200, chain[20]);
    EXPECT_EQ(125, chain[24]);
    EXPECT_EQ(255, chain[27]);
}

TEST(Image, CreateMipMapMatchesTheFilteredBlitOfEachLevel)
{
    // Sides that halve exactly, a side of 1 and odd sides on the way down, in each format with a
    // byte per channel and in one packed format.
    struct Case
    {
        int format, width, height;
    };
    const Case cases[] = {{kTexFormatRGBA32, 8, 4},  {kTexFormatRGBA32, 1, 8},  {kTexFormatRGBA32, 8, 1},
                          {kTexFormatRGBA32, 6, 6},  {kTexFormatRGBA32, 5, 4},  {kTexFormatARGB32, 4, 4},
                          {kTexFormatBGRA32, 4, 2},  {kTexFormatRGB24, 4, 4},   {kTexFormat3BytesPerPixel, 2, 4},
                          {kTexFormatAlpha8, 8, 8},  {kTexFormatRGB565, 4, 4}};
    for (const Case& c : cases)
    {
        const int bytes = GetImageBytesPerPixel(c.format);
        std::vector<std::uint8_t> chain(CalculateImageMipMapSize(c.width, c.height, c.format), 0);
        std::uint32_t seed = 12345;
        for (int i = 0; i < c.width * c.height * bytes; ++i)
        {
            // A fixed seed makes failures repeatable, and the unsigned arithmetic may wrap freely.
            // The byte comes from the upper bits because the lowest bits of such a generator
            // repeat after a few steps.
            seed = seed * 1103515245u + 12345u;
            chain[static_cast<size_t>(i)] = static_cast<std::uint8_t>(seed >> 16);
        }
        // Copied before CreateMipMap runs, so both buffers start with the same first level and
        // zeros behind it.
        std::vector<std::uint8_t> expected = chain;
        CreateMipMap(chain.data(), c.width, c.height, 1, c.format);
        size_t offset = 0;
        // Goes on until both sides are 1. A side that gets there first stays at 1, and odd sides
        // round down: 5 x 4, then 2 x 2, then 1 x 1.
        for (int w = c.width, h = c.height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2))
        {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            const size_t next = offset + static_cast<size_t>(w) * h * bytes;
            // The source is the level made in the previous turn, so rounding builds up here in the
            // same way as in a chain made level by level.
            ImageReference from(w, h, w * bytes, c.format, expected.data() + offset);
            ImageReference to(nw, nh, nw * bytes, c.format, expected.data() + next);
            ASSERT_TRUE(to.BlitImage(from, kBlitFiltered));
            offset = next;
        }
        // Compares the whole buffers, so a changed first level would fail too.
        EXPECT_EQ(expected, chain) << "format " << c.format << ", " << c.width << " x " << c.height;
    }
}

TEST(Image, CompressedPaddingAndDXT1Expansion)
{
    // 8x4 DXT1 (two blocks) into a 16x8 grid (four blocks across, two down).
    std::vector<std::uint8_t> source(16);
    for (int i = 0; i < 16; ++i)
        source[i] = static_cast<std::uint8_t>(i + 1);
    std::vector<std::uint8_t> target(64, 0xCC);
    // The two source blocks fill the start of the first block row. The remaining six blocks, 48
    // bytes, must be cleared to 0 and not keep the 0xCC.
    CopyCompressedImageWithPadding(kTexFormatDXT1, source.data(), 8, 4, target.data(), 16, 8, true);
    EXPECT_EQ(std::vector<std::uint8_t>(source.begin(), source.end()), std::vector<std::uint8_t>(target.begin(), target.begin() + 16));
    EXPECT_EQ(std::vector<std::uint8_t>(48, 0), std::vector<std::uint8_t>(target.begin() + 16, target.end()));

    std::vector<std::uint8_t> expanded(64, 0x11);
    // Each 8-byte block becomes 16 bytes: eight 0xFF bytes, which read as full 4-bit alpha in the
    // DXT3 layout, followed by the unchanged colour block.
    ExpandDXT1BlocksTo16Bytes(source.data(), 8, 4, expanded.data(), 16);
    EXPECT_EQ(std::vector<std::uint8_t>(8, 0xFF), std::vector<std::uint8_t>(expanded.begin(), expanded.begin() + 8));
    EXPECT_EQ(std::vector<std::uint8_t>(source.begin(), source.begin() + 8),
              std::vector<std::uint8_t>(expanded.begin() + 8, expanded.begin() + 16));
    // The second expanded block starts at 16 and its colour half at 24, which holds source byte 8,
    // value 9.
    EXPECT_EQ(9, expanded[24]);
    EXPECT_EQ(0x11, expanded[32]) << "blocks past the source stay untouched";
}
