// PNG encoding of image views: the colour type by source format, colours and rows in PNG order,
// and the refusals.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Textures/PNGTestSupport.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

TEST(ImageConversion, EncodePNGWritesRGBFor565AndRGBAForTheRest)
{
    // 1 x 2 RGB565: red below, blue above.
    Image packed(1, 2, kTexFormatRGB565);
    // 0xF800 sets the five red bits and 0x001F the five blue ones. Images store the bottom row
    // first and PNG the top row first, so blue leads in the decoded result.
    const std::uint16_t words[2] = {0xF800, 0x001F};
    std::memcpy(packed.GetImageData(), words, sizeof(words));
    std::vector<std::uint8_t> png = {1, 2, 3};
    ASSERT_TRUE(EncodePNG(packed, png));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), std::vector<std::uint8_t>(png.begin(), png.begin() + 3))
        << "appended";
    // The decoder needs the PNG signature at the first byte, so the three older bytes are removed.
    png.erase(png.begin(), png.begin() + 3);
    DecodedPNG decoded = DecodePNG(png);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}), decoded.rgba);
    // PNG colour type 2 is RGB without alpha; type 6, expected below, is RGB with alpha.
    EXPECT_EQ(2, decoded.colorType);

    Image bgra(1, 1, kTexFormatBGRA32);
    // In memory order this is blue 30, green 20, red 10, alpha 40.
    const std::uint8_t pixel[4] = {30, 20, 10, 40};
    std::memcpy(bgra.GetImageData(), pixel, 4);
    // Encoding appends, so the previous file must be cleared first.
    png.clear();
    ASSERT_TRUE(EncodePNG(bgra, png));
    decoded = DecodePNG(png);
    EXPECT_EQ((std::vector<std::uint8_t>{10, 20, 30, 40}), decoded.rgba);
    EXPECT_EQ(6, decoded.colorType);
}

TEST(ImageConversion, EncodePNGRefusesEmptyAndFloatImages)
{
    LogCapture log;
    std::vector<std::uint8_t> png;
    EXPECT_FALSE(EncodePNG(ImageReference(), png));
    Image floats(1, 1, kTexFormat16BytesPerPixel);
    std::memset(floats.GetImageData(), 0, 16);
    EXPECT_FALSE(EncodePNG(floats, png));
    // Neither refusal may leave partial output in the caller's buffer.
    EXPECT_TRUE(png.empty());
}
