// JPEG and PNG decoding into textures, the placeholder for bytes that decode as nothing, the
// compressed path, and robustness against cut and corrupted files read at a guard page.
#include "Runtime/Export/WWW.h"
#include "Runtime/Export/WWWImageLoading.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Textures/PNGTestSupport.h"
#include "Runtime/Graphics/Textures/TextureTestSupport.h"
#include "TestSupport/ImageCodecFixtures.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/TestSupport/TestPaths.h"
#include "tests/fuzz/FuzzTarget.h"

namespace
{
// The fuzz entry compiled into this suite, found by its name.
int ImageDecodeEntry(const uint8_t* data, size_t size)
{
    // Walks the linked list of registered targets. If the name is missing, the -1 also fails the
    // corpus test, which expects 0 for every file.
    for (const TovakFuzz::Target* target = TovakFuzz::Targets(); target != nullptr; target = target->next)
        if (std::string(target->name) == "image_decode")
            return target->entry(data, size);
    ADD_FAILURE() << "no fuzz entry image_decode";
    return -1;
}
} // namespace

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The placeholder's red columns per row, bottom row first.
const char* const kPlaceholderRows[8] = {"...XX...", "...XX...", "........", "...XX...",
                                         "....XX..", ".XX..XX.", ".XX..XX.", "..XXXX.."};

// Runs decoding tests with DXT support switched on, so that the compress argument alone decides
// whether the compressed path is taken. The whole capability set is saved and restored because
// tests also change the maximum texture size.
class ImageDecodingTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        SetDXTSupport(true);
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        TextureTest::TearDown();
    }
    static void SetDXTSupport(bool on)
    {
        for (int format : {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5})
            SetGraphicsCapsField(GetGraphicsCaps(), "supportsTextureFormat[" + std::to_string(format) + "]", on);
    }
    // Expects success even for bytes that cannot be decoded, since the loader then fills in the
    // placeholder and still returns true. Tests tell the two apart with IsPlaceholder. A nonzero
    // compress value asks for DXT output.
    Texture2D* Load(const Bytes& bytes, std::uint8_t compress = 0, bool makeNonReadable = false)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, bytes.data(), bytes.size(), compress, makeNonReadable));
        return texture;
    }
    // Returns a pixel's raw bytes in the texture's own channel order, so ARGB32 gives alpha first.
    // Row 0 is the bottom row. The offset needs a whole number of bytes per pixel, so this does
    // not work for DXT formats.
    static Bytes Pixel(const Texture2D& texture, int x, int y)
    {
        const int bpp = GetBytesPerPixel(texture.GetTextureFormat());
        const std::uint8_t* p = texture.GetRawImageData() + (y * texture.GetDataWidth() + x) * bpp;
        return Bytes(p, p + bpp);
    }
    static bool IsPlaceholder(const Texture2D& texture)
    {
        // Size, format and pixel storage are checked first, because the loop below reads 8 x 8
        // pixels without further bounds checks.
        if (texture.GetDataWidth() != 8 || texture.GetDataHeight() != 8 ||
            texture.GetTextureFormat() != kTexFormatRGB24 || !texture.HasPixels())
            return false;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const bool red = kPlaceholderRows[y][x] == 'X';
                if (Pixel(texture, x, y) != (red ? Bytes{255, 0, 0} : Bytes{255, 255, 255}))
                    return false;
            }
        return true;
    }

    GfxCapabilities m_SavedCaps{};
};

Bytes SmallRGBPNG()
{
    PNGFixture png;
    png.width = 2;
    png.height = 2;
    // Top row red, green; bottom row blue, white.
    png.rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    return EncodePNGFixture(png);
}

// Builds a gradient whose red follows x and green follows y. The cast keeps the low byte, so
// beyond 16 pixels the ramp starts again: x = 17 gives 272, stored as 16.
Bytes SmallJPEG(int width = 16, int height = 16)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 128});
    return EncodeJPEGFixture(width, height, 3, pixels);
}
// Where the entropy-coded scan begins: after the start-of-scan segment.
std::size_t JPEGScanStart(const Bytes& jpeg)
{
    // Skips the two-byte start-of-image marker, which has no length field.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF)
    {
        // Segment lengths are big-endian and count their own two bytes but not the two marker
        // bytes. The next marker is therefore at + 2 + length: a segment at 2 with length 16 ends
        // at 20.
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (jpeg[at + 1] == 0xDA)
            return at + 2 + length;
        at += 2 + length;
    }
    // Zero means no scan segment was found; it cannot be a real position, since the search starts
    // at 2.
    return 0;
}
} // namespace

TEST_F(ImageDecodingTest, PNGColourTypesDecodeIntoARGB32TopRowLast)
{
    Texture2D* rgb = Load(SmallRGBPNG());
    ASSERT_EQ(kTexFormatARGB32, rgb->GetTextureFormat());
    ASSERT_EQ(2, rgb->GetDataWidth());
    // The texture is ARGB32, so the file's blue pixel 0, 0, 255 reads back as alpha 255, then 0,
    // 0, 255.
    EXPECT_EQ((Bytes{255, 0, 0, 255}), Pixel(*rgb, 0, 0)) << "the file's bottom row is row 0";
    EXPECT_EQ((Bytes{255, 255, 255, 255}), Pixel(*rgb, 1, 0));
    EXPECT_EQ((Bytes{255, 255, 0, 0}), Pixel(*rgb, 0, 1)) << "the file's top row is row 1";
    EXPECT_EQ((Bytes{255, 0, 255, 0}), Pixel(*rgb, 1, 1));

    PNGFixture grey16;
    grey16.bitDepth = 16;
    grey16.colorType = PNG_COLOR_TYPE_GRAY;
    grey16.rows = {0x00, 0x80}; // 0x8000 little-endian
    // Sixteen-bit samples are reduced to their high byte, 0x80 = 128, and grey is copied to all
    // three colour channels.
    EXPECT_EQ((Bytes{255, 128, 128, 128}), Pixel(*Load(EncodePNGFixture(grey16)), 0, 0));

    PNGFixture palette;
    palette.width = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    // Only palette entry 0 has a transparency value. Entry 1 must come out opaque, as the 255
    // below shows.
    palette.transparency = {7};
    // Two four-bit pixels share this byte, high half first: index 0, then index 1.
    palette.rows = {0x01};
    Texture2D* indexed = Load(EncodePNGFixture(palette));
    EXPECT_EQ((Bytes{7, 10, 20, 30}), Pixel(*indexed, 0, 0));
    EXPECT_EQ((Bytes{255, 40, 50, 60}), Pixel(*indexed, 1, 0));

    PNGFixture greyAlpha;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {90, 33};
    EXPECT_EQ((Bytes{33, 90, 90, 90}), Pixel(*Load(EncodePNGFixture(greyAlpha)), 0, 0));

    PNGFixture rgba;
    rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.rows = {1, 2, 3, 4};
    EXPECT_EQ((Bytes{4, 1, 2, 3}), Pixel(*Load(EncodePNGFixture(rgba)), 0, 0));
}

TEST_F(ImageDecodingTest, InterlacedPNGEqualsItsNonInterlacedForm)
{
    // Neither 9 nor 7 is a multiple of the 8 x 8 interlace pattern, so the passes also have to
    // handle partial blocks at the right and top or bottom edges.
    PNGFixture png;
    png.width = 9;
    png.height = 7;
    // Multiplying by 7 modulo 256 does not repeat within these 189 bytes, so any pixel put in the
    // wrong place changes the comparison.
    for (int i = 0; i < 9 * 7 * 3; ++i)
        png.rows.push_back(static_cast<std::uint8_t>(i * 7));
    Texture2D* plain = Load(EncodePNGFixture(png));
    png.interlaced = true;
    Texture2D* interlaced = Load(EncodePNGFixture(png));
    // The sizes must match first, since memcmp reads the plain image's length from both buffers.
    ASSERT_EQ(plain->GetCompleteImageSize(), interlaced->GetCompleteImageSize());
    EXPECT_EQ(0, std::memcmp(plain->GetRawImageData(), interlaced->GetRawImageData(), plain->GetCompleteImageSize()));
}

TEST_F(ImageDecodingTest, JPEGKeepsItsColoursAndGreyBecomesRGB)
{
    const Bytes colours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (const Bytes& colour : colours)
    {
        Texture2D* texture = Load(EncodeJPEGFixture(8, 8, 3, SolidPixels(8, 8, colour)));
        ASSERT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
        const Bytes pixel = Pixel(*texture, 3, 3);
        // JPEG is lossy, so colours are compared with a small tolerance.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(colour[c], pixel[c], 3) << "channel " << c;
    }
    Texture2D* grey = Load(EncodeJPEGFixture(8, 8, 1, SolidPixels(8, 8, {77})));
    const Bytes pixel = Pixel(*grey, 2, 5);
    EXPECT_NEAR(77, pixel[0], 2);
    // The three channels must be exactly equal, because they are copies of a single grey sample.
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[0], pixel[2]);
}

TEST_F(ImageDecodingTest, JPEGRowsAreFlippedIntoTheTexture)
{
    Bytes pixels = SolidPixels(8, 16, {0, 0, 0});
    // Eight rows of eight three-byte pixels, 192 of the 384 bytes. The edge lies on an 8 x 8 block
    // boundary, so the blocks on either side stay flat.
    std::fill(pixels.begin(), pixels.begin() + 8 * 8 * 3, 255); // top half white
    Texture2D* texture = Load(EncodeJPEGFixture(8, 16, 3, pixels));
    EXPECT_LT(Pixel(*texture, 4, 2)[0], 10) << "the file's bottom is row 0";
    // Texture row 13 is file row 15 - 13 = 2, in the white half; row 2 above is file row 13, in
    // the black half.
    EXPECT_GT(Pixel(*texture, 4, 13)[0], 245);
}

TEST_F(ImageDecodingTest, UndecodableBytesGiveThePlaceholder)
{
    LogCapture log;
    Texture2D* garbage = Load(Bytes(100, 0x5A));
    EXPECT_TRUE(IsPlaceholder(*garbage));
    // An empty vector may return a null data pointer, so this covers a zero size together with a
    // possibly null address.
    EXPECT_TRUE(IsPlaceholder(*Load(Bytes{})));
    // A valid JPEG with four components is refused too, and ends in the same placeholder as
    // garbage.
    Texture2D* cmyk = Load(EncodeJPEGFixture(8, 8, 4, SolidPixels(8, 8, {0, 0, 0, 0})));
    EXPECT_TRUE(IsPlaceholder(*cmyk));
}

TEST_F(ImageDecodingTest, ACutJPEGDecodesAtFullSizeWithOnePrematureEndWarning)
{
    const Bytes whole = SmallJPEG(32, 32);
    const std::size_t scan = JPEGScanStart(whole);
    ASSERT_GT(scan, 0u);
    // Keeps the whole header and half of the scan data. With a scan starting at 600 in a 1000-byte
    // file, the cut is at 600 + 200 = 800. The size is then still known, and only the pixel data
    // runs out.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(scan + (whole.size() - scan) / 2));
    LogCapture log;
    Texture2D* texture = Load(cut);
    EXPECT_EQ(32, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    EXPECT_EQ(1u, log.Count("Premature end of JPEG file"));
}

namespace
{
// The bytes with the frame header's height and width (JPEG) or IHDR's width and height (PNG,
// its CRC made good) replaced.
Bytes WithClaimedJPEGSize(Bytes jpeg, std::uint16_t width, std::uint16_t height)
{
    // Visits the segments until the frame header. The bound of nine bytes covers the furthest one
    // written below, at + 8.
    for (std::size_t at = 2; at + 9 <= jpeg.size() && jpeg[at] == 0xFF;)
    {
        if (jpeg[at + 1] == 0xC0)
        {
            // After the marker and length come one precision byte, then height, then width, both
            // big-endian. Height comes first, the reverse of PNG.
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
        at += 2 + static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    ADD_FAILURE() << "no baseline frame header";
    return jpeg;
}

Bytes WithClaimedPNGSize(Bytes png, std::uint32_t width, std::uint32_t height)
{
    const auto put = [&](std::size_t at, std::uint32_t value) {
        // Writes the value big-endian: 10000 is 0x2710 and becomes 00 00 27 10.
        for (int i = 0; i < 4; ++i)
            png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    // Signature (8), IHDR length (4) and type (4), then width, height, five bytes, the CRC.
    put(16, width);
    put(20, height);
    // The checksum covers the four type bytes and 13 data bytes, 17 in all from offset 12, and is
    // stored right behind them at 29. With a stale checksum the PNG library would reject the
    // header before the claimed size mattered.
    put(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}
} // namespace

// Each case sets the device limit, loads the bytes and expects either a clean decode or one
// specific refusal. The first two claim sizes within the limit of 16384 but far beyond what their
// few bytes can encode; the others lie on or past the limit itself.
TEST_F(ImageDecodingTest, AHeaderClaimingMoreThanTheDeviceOrTheBytesHoldGivesThePlaceholder)
{
    PNGFixture smallPNG;
    smallPNG.width = 16;
    smallPNG.height = 16;
    smallPNG.rows = SolidPixels(16, 16, {10, 20, 30});
    const Bytes png = EncodePNGFixture(smallPNG);
    const Bytes jpeg = SmallJPEG(16, 16);
    const char* const kTooLarge = "larger than the maximum texture size";
    const char* const kTooFewBytes = "cannot be held by its";
    struct Case
    {
        const char* what;
        Bytes bytes;
        int maxTextureSize;
        const char* refusal; // null: decodes
    };
    const Case cases[] = {
        {"a 10000 x 10000 JPEG in a few hundred bytes", WithClaimedJPEGSize(jpeg, 10000, 10000), 16384, kTooFewBytes},
        {"a 10000 x 10000 PNG in a few dozen bytes", WithClaimedPNGSize(png, 10000, 10000), 16384, kTooFewBytes},
        {"a JPEG wider than the device allows", jpeg, 8, kTooLarge},
        {"a PNG taller than the device allows", png, 15, kTooLarge},
        {"a JPEG at the device's limit", jpeg, 16, nullptr},
        {"a PNG at the device's limit", png, 16, nullptr},
    };
    // Both settings are tried because the compressed and the ordinary path must each refuse the
    // sizes.
    for (const Case& c : cases)
        for (std::uint8_t compress : {0, 1})
        {
            GetGraphicsCaps().maxTextureSize = c.maxTextureSize;
            // A fresh capture for each round keeps one case's messages out of the next case's
            // count.
            LogCapture log;
            Texture2D* texture = Load(c.bytes, compress);
            if (c.refusal == nullptr)
            {
                EXPECT_EQ(16, texture->GetDataWidth()) << c.what;
                EXPECT_EQ(0u, log.Count()) << c.what;
                continue;
            }
            EXPECT_TRUE(IsPlaceholder(*texture)) << c.what << ", compress " << int(compress);
            const std::vector<LogCapture::Entry> entries = log.Entries();
            // Exactly one entry: falling back to the placeholder must not log a second message.
            ASSERT_EQ(1u, entries.size()) << c.what << ", compress " << int(compress);
            EXPECT_NE(std::string::npos, entries[0].message.find(c.refusal)) << entries[0].message;
        }
}

TEST_F(ImageDecodingTest, PNGBytesReachOnlyThePNGDecoder)
{
    // The JPEG library's "Not a JPEG file" must not be printed for every PNG.
    LogCapture log;
    EXPECT_EQ(2, Load(SmallRGBPNG())->GetDataWidth());
    EXPECT_EQ(16, Load(SmallJPEG())->GetDataWidth());
    EXPECT_EQ(0u, log.Count());
}

TEST_F(ImageDecodingTest, MakeNonReadableDropsThePixels)
{
    Texture2D* texture = Load(SmallRGBPNG(), 0, true);
    // The pixels are uploaded before they are dropped, so the texture stays usable on the device
    // but can no longer be read or reloaded from memory.
    EXPECT_FALSE(texture->HasPixels());
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
    EXPECT_TRUE(texture->IsUploaded());
}

TEST_F(ImageDecodingTest, AnOversizedPNGFallsBackToThePlaceholderWithoutTouchingTheOldImage)
{
    LogCapture log;
    PNGFixture wide;
    wide.width = 10001;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.rows.assign(10001, 200);
    const Bytes png = EncodePNGFixture(wide);
    Texture2D* texture = Make(64, 64, kTexFormatARGB32);
    std::uint8_t* buffer = nullptr;
    // Called directly, the decoder reports the failure and leaves the 64 x 64 texture as it was.
    // The placeholder comes only from LoadMemoryImageIntoTexture, which is tried on the same bytes
    // below.
    EXPECT_FALSE(DecodePNGIntoTexture(*texture, png.data(), png.size(), false, buffer));
    EXPECT_EQ(64, texture->GetDataWidth()) << "refused by InitTexture; no rows written";
    EXPECT_EQ(nullptr, buffer);
    EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, png.data(), png.size(), 0, false));
    EXPECT_TRUE(IsPlaceholder(*texture));
}

TEST_F(ImageDecodingTest, CompressedPathFillsDXTLevelsWhenTheDeviceSupportsThem)
{
    PNGFixture png;
    png.width = 8;
    png.height = 8;
    png.colorType = PNG_COLOR_TYPE_RGB;
    png.rows = SolidPixels(8, 8, {200, 40, 10});
    const Bytes pngBytes = EncodePNGFixture(png);
    const Bytes jpegBytes = EncodeJPEGFixture(8, 8, 3, SolidPixels(8, 8, {30, 200, 60}));
    struct Case
    {
        const Bytes* bytes;
        int format;
        // The target format follows the source: PNG, which may carry alpha, becomes DXT5, and JPEG
        // becomes DXT1. Alpha is expected to be 255 in both.
        Bytes colour;
    } cases[] = {{&pngBytes, kTexFormatDXT5, {200, 40, 10, 255}}, {&jpegBytes, kTexFormatDXT1, {30, 200, 60, 255}}};
    for (const Case& c : cases)
    {
        // The texture starts as DXT5 for both cases, so the JPEG case also shows that the format
        // is replaced rather than kept.
        Texture2D* texture = Make(8, 8, kTexFormatDXT5, true);
        ASSERT_TRUE(LoadMemoryImageIntoTexture(*texture, c.bytes->data(), c.bytes->size(), 1, false));
        EXPECT_EQ(c.format, texture->GetTextureFormat());
        EXPECT_TRUE(texture->HasMipMap());
        std::vector<ColorRGBA32> pixels(64);
        ASSERT_TRUE(texture->GetPixels32(0, pixels.data()));
        // Index 27 is row 3, column 3 of the 8-wide image: 3 * 8 + 3.
        const std::uint8_t* got = reinterpret_cast<const std::uint8_t*>(&pixels[27]);
        // DXT stores its endpoint colours with five or six bits per channel, where neighbouring
        // levels of a five-bit channel are about 8 apart, hence the tolerance.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(c.colour[channel], got[channel], 8) << "format " << c.format << " channel " << channel;
        std::vector<ColorRGBA32> smallest(1);
        // Level 3 of an 8 x 8 texture is its last, 1 x 1 level. Reading the right colour there
        // shows that the smaller levels were filled as well as the first.
        ASSERT_TRUE(texture->GetPixels32(3, smallest.data()));
        EXPECT_NEAR(c.colour[0], reinterpret_cast<const std::uint8_t*>(&smallest[0])[0], 8) << "levels compressed";
        EXPECT_TRUE(texture->IsUploaded());
    }

    SetDXTSupport(false);
    Texture2D* plain = Load(pngBytes, 1);
    EXPECT_EQ(kTexFormatARGB32, plain->GetTextureFormat()) << "no DXT support: decoded as usual";
}

// Feeds the loader each prefix of a PNG and of a JPEG, then copies with one altered byte. The data
// is placed against a guard page, so reading beyond the given size stops the test at once. One
// texture is reused throughout, so every load also has to cope with what the previous one left
// behind.
TEST_F(ImageDecodingTest, EveryTruncationAndCorruptionDecodesSafely)
{
    LogCapture log;
    PNGFixture fixture;
    fixture.width = 5;
    fixture.height = 3;
    fixture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int i = 0; i < 5 * 3 * 4; ++i)
        fixture.rows.push_back(static_cast<std::uint8_t>(i * 13));
    const Bytes png = EncodePNGFixture(fixture);
    const Bytes jpeg = SmallJPEG(16, 8);
    GuardedBuffer guard(std::max(png.size(), jpeg.size()));
    Texture2D* texture = NewTestObject<Texture2D>();
    // Whatever the bytes, the load must end in either the placeholder or a texture whose stored
    // size agrees with its width, height and format. ASSERT macros return only from this lambda,
    // so the loops around it go on after a failure.
    auto loadSafely = [&](const Bytes& bytes, std::size_t size) {
        const std::uint8_t* data = guard.Place(bytes.data(), size);
        ASSERT_TRUE(LoadMemoryImageIntoTexture(*texture, data, size, 0, false));
        const bool placeholder = IsPlaceholder(*texture);
        if (!placeholder)
        {
            ASSERT_TRUE(texture->HasPixels());
            EXPECT_EQ(CalculateImageByteSize(texture->GetDataWidth(), texture->GetDataHeight(),
                                             texture->GetTextureFormat()),
                      static_cast<std::size_t>(texture->GetCompleteImageSize()));
        }
    };

    // A baseline decoder ignores the scan header's last three bytes (spectral selection and
    // approximation), so a cut there still decodes.
    const std::size_t jpegHeaderEnd = JPEGScanStart(jpeg) - 3;
    ASSERT_GT(jpegHeaderEnd, 0u);
    for (std::size_t size = 0; size < png.size(); ++size)
    {
        std::uint8_t* buffer = nullptr;
        const std::uint8_t* data = guard.Place(png.data(), size);
        // Each shorter prefix has to fail, even one that lacks just the last byte of the closing
        // chunk.
        EXPECT_FALSE(DecodePNGIntoTexture(*texture, data, size, false, buffer)) << "PNG cut at " << size;
        // Freed whatever the result was, and buffer may still be null at this point.
        FreeDecodedImageBuffer(buffer);
        loadSafely(png, size);
    }
    for (std::size_t size = 0; size < jpeg.size(); ++size)
    {
        std::uint8_t* buffer = nullptr;
        const std::uint8_t* data = guard.Place(jpeg.data(), size);
        const bool decoded = DecodeJPEGIntoTexture(*texture, data, size, false, buffer);
        FreeDecodedImageBuffer(buffer);
        // Only cuts inside the header must fail. Past it the decoder may still deliver an image
        // from partial data, so the result is left open and just loadSafely's conditions apply.
        if (size < jpegHeaderEnd)
        {
            EXPECT_FALSE(decoded) << "JPEG cut in its header at " << size;
        }
        loadSafely(jpeg, size);
    }
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(59);
    for (const Bytes* source : {&png, &jpeg})
        for (int round = 0; round < 200; ++round)
        {
            // Each round starts from an intact copy, so changes do not pile up and at most one
            // byte differs.
            Bytes corrupted = *source;
            corrupted[random() % corrupted.size()] = static_cast<std::uint8_t>(random());
            loadSafely(corrupted, corrupted.size());
        }
}

TEST(ImageDecoding, MultiplyFitsImageSize)
{
    // The largest product accepted here is 134217727: 11585 squared is 134212225 and fits, 11586
    // squared is 134235396 and does not. 65536 squared is 2 to the power 32, which would wrap to 0
    // in 32 bits and seem to fit. A negative side is refused unless the other side is 0.
    const struct
    {
        int width;
        int height;
        bool fits;
    } cases[] = {{0, 0, true},          {1, 1, true},           {11585, 11585, true}, {11586, 11586, false},
                 {-3, 1, false},        {-4, 1, false},         {1, -3, false},       {65536, 65536, false},
                 {134217727, 1, true},  {134217728, 1, false},  {-4, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.fits, MultiplyFitsImageSize(c.width, c.height)) << c.width << " x " << c.height;
}

TEST_F(ImageDecodingTest, EncodedPNGsDecodeAgain)
{
    // Large enough for zlib's full 32 KB window, so its header reads 78 01 at level 1.
    Image large(128, 128, kTexFormatRGB24);
    std::memset(large.GetImageData(), 7, 128 * 128 * 3);
    Bytes png;
    ASSERT_TRUE(EncodePNG(large, png));
    // After the signature and IHDR (8 + 25 bytes) the IDAT chunk: length, type, then zlib's header.
    std::size_t idat = 0;
    // Starts behind the signature and looks for the chunk type byte by byte. The bound leaves room
    // for the four type bytes and the two header bytes read afterwards.
    for (std::size_t i = 8; i + 8 < png.size(); ++i)
        if (std::memcmp(&png[i], "IDAT", 4) == 0)
        {
            idat = i + 4;
            break;
        }
    ASSERT_GT(idat, 0u);
    EXPECT_EQ(0x78, png[idat]);
    EXPECT_EQ(0x01, png[idat + 1]) << "compression level 1";

    Image rgba(3, 2, kTexFormatRGBA32);
    for (int i = 0; i < 24; ++i)
        rgba.GetImageData()[i] = static_cast<std::uint8_t>(i * 10);
    png.clear();
    ASSERT_TRUE(EncodePNG(rgba, png));
    Texture2D* texture = Load(png);
    ASSERT_EQ(3, texture->GetDataWidth());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const std::uint8_t* source = rgba.GetRowPtr(y) + x * 4;
            // The source is RGBA and the texture ARGB, so alpha moves to the front. Rows compare
            // directly, because the flip made when encoding is undone when decoding.
            EXPECT_EQ((Bytes{source[3], source[0], source[1], source[2]}), Pixel(*texture, x, y));
        }

    Image alpha(1, 1, kTexFormatAlpha8);
    alpha.GetImageData()[0] = 99;
    png.clear();
    ASSERT_TRUE(EncodePNG(alpha, png));
    const DecodedPNG decoded = DecodePNG(png);
    EXPECT_EQ(6, decoded.colorType);
    // An alpha-only image is written as white with its value in the alpha channel.
    EXPECT_EQ((Bytes{255, 255, 255, 99}), decoded.rgba) << "the 1 x 1 image's row 0";

    TestTempFolder folder;
    const std::string path = folder.Join("image.png");
    ASSERT_TRUE(EncodePNGToFile(rgba, path));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(3, DecodePNG(stored).width);
    // The file variant reports the encoder's refusal of an empty image as well.
    EXPECT_FALSE(EncodePNGToFile(ImageReference(), folder.Join("empty.png")));
}

namespace
{
// Stands in for a completed download: it serves fixed bytes from memory and counts locks. The byte
// vector is never changed after construction, so the pointer from GetData stays valid as long as
// the object lives.
class FinishedDownload : public WWW
{
public:
    explicit FinishedDownload(Bytes bytes) : WWW(false, 0), m_Bytes(std::move(bytes)) {}
    ~FinishedDownload() override = default;
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { --locks; }
    void Cancel() override {}
    const char* GetUrl() const override { return "http://localhost/image"; }
    bool IsDownloadFinished() const override { return true; }
    const std::uint8_t* GetData() override { return m_Bytes.data(); }
    std::size_t GetSize() override { return m_Bytes.size(); }

    // Goes up on lock and down on unlock, so 0 after the loads means that each lock was matched by
    // an unlock.
    int locks = 0;

private:
    Bytes m_Bytes;
};
} // namespace

TEST_F(ImageDecodingTest, DownloadsDecodeCompressedIntoDXTTextures)
{
    FinishedDownload* download = new FinishedDownload(SmallRGBPNG());
    // The format the destination already has selects the path: RGB24 gets an ordinary ARGB32
    // decode, while the DXT1 texture below asks for compressed output.
    Texture2D* plain = Make(4, 4, kTexFormatRGB24);
    LoadDownloadedImageIntoTexture(*download, *plain);
    EXPECT_EQ(kTexFormatARGB32, plain->GetTextureFormat());
    Texture2D* compressed = Make(4, 4, kTexFormatDXT1);
    LoadDownloadedImageIntoTexture(*download, *compressed);
    EXPECT_EQ(kTexFormatDXT5, compressed->GetTextureFormat()) << "a PNG compresses to DXT5";
    EXPECT_EQ(0, download->locks);
    // The download is given up through Release instead of being deleted directly.
    download->Release();
}

// Replays the fuzz corpus through the fuzz entry's own body.
TEST(ImageDecodeFuzzCorpus, EveryFileDecodesSafely)
{
    LogCapture log;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TovakTestPaths::FuzzCorpusDir()) / "image_decode"))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The buffer is sized to each file, so the data ends at the guard page and a read past the
        // end is caught.
        GuardedBuffer guard(bytes.size());
        EXPECT_EQ(0, ImageDecodeEntry(guard.Place(bytes.data(), bytes.size()), bytes.size()))
            << entry.path();
        ++files;
    }
    // An empty corpus folder would otherwise pass without having tested anything.
    EXPECT_GT(files, 0);
}
