// ES 2.0 texture uploads (format fallback, software PVRTC, conversion, levels), read-back,
// render surfaces and targets, grabbing, immediate mode and the resource reload.
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/ResolveLog.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Runtime/Shaders/Pass.h"

#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// What glTexImage2D was given, captured from the recorder's downstream table.
struct CapturedImage
{
    GLenum target;
    GLint level;
    GLsizei width, height;
    // Stays empty unless the call brought pixels as GL_RGBA with GL_UNSIGNED_BYTE, so check its
    // size before indexing into it.
    std::vector<std::uint8_t> rgba;
};
// The capture hook is a plain GL function pointer with no user data, so the images have to sit in
// static storage. They outlive a test, which is why TearDown clears them and why tests clear them
// between phases.
std::vector<CapturedImage>& Captured()
{
    static std::vector<CapturedImage> images;
    return images;
}
// Stands in for the driver's entry and forwards nothing: while it is installed, textures get no
// storage in GL. The pixels are copied at once because GL callers need keep them valid only for
// the length of the call.
void GL_APIENTRY CaptureTexImage2D(GLenum target, GLint level, GLint, GLsizei width, GLsizei height, GLint, GLenum format,
                                   GLenum type, const void* pixels)
{
    CapturedImage image{target, level, width, height, {}};
    if (pixels && format == GL_RGBA && type == GL_UNSIGNED_BYTE)
    {
        const std::uint8_t* p = static_cast<const std::uint8_t*>(pixels);
        image.rgba.assign(p, p + static_cast<std::size_t>(width) * height * 4);
    }
    // Pushed even when no pixels were copied, so the number of images equals the number of
    // glTexImage2D calls.
    Captured().push_back(std::move(image));
}

// Builds a whole mip chain of noise, levels laid end to end from largest to smallest. Sides halve
// but stop at 1, so size 256 with 9 levels ends at 1 x 1. The fixed seed gives the same bytes on
// every run.
std::vector<std::uint8_t> PVRTCLevels(int size, int levels)
{
    std::size_t total = 0;
    for (int l = 0, s = size; l < levels; ++l, s = std::max(s / 2, 1))
        total += CalculateImageByteSize(s, s, kTexFormatPVRTC_RGBA4);
    std::vector<std::uint8_t> data(total);
    std::uint32_t seed = 3;
    for (std::uint8_t& b : data)
    {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of a generator modulo 2^32 repeat after short
        // periods.
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return data;
}

class TexturesGLES20Test : public GLES20DeviceFixture
{
protected:
    // These hooks are set through free functions and would otherwise stay in force for the next
    // test, so defaults go back before the base fixture's own teardown.
    void TearDown() override
    {
        Captured().clear();
        SetMultisampledOffscreenTargetQuery(nullptr);
        SetPlatformSurfaceHooks(PlatformSurfaceHooks());
        SetGraphicsResourceReloadHooks(GraphicsResourceReloadHooks());
        GLES20DeviceFixture::TearDown();
    }
};

TEST(TextureFormatTableTest, RowsSizesAndCompressedFormats)
{
    EXPECT_EQ(GetFormatInfoGLES20(kTexFormatRGB565).type, static_cast<GLenum>(GL_UNSIGNED_SHORT_5_6_5));
    // An internal format of 0 marks a row that cannot be handed to GL as it is; the fallback then
    // names the format to convert to.
    EXPECT_EQ(GetFormatInfoGLES20(kTexFormatARGB32).internalFormat, 0);
    EXPECT_EQ(GetFormatInfoGLES20(kTexFormatARGB32).fallback, 4);
    EXPECT_EQ(GetFormatInfoGLES20(9).fallback, 1);
    EXPECT_EQ(GetFormatInfoGLES20(40).internalFormat, 0);
    for (int f : {10, 20, 30, 36, 38, 40})
        EXPECT_TRUE(IsCompressedTextureFormat(f)) << f;
    for (int f : {4, 9, 21, 37})
        EXPECT_FALSE(IsCompressedTextureFormat(f)) << f;
    GLint internal = 0;
    // DXT sizes round up to whole 4 x 4 blocks: 5 x 5 needs 2 x 2 blocks of 8 bytes, 32 in all,
    // while a 4 x 4 DXT5 image is one block of 16.
    EXPECT_EQ(GetCompressedImageSizeGLES20(kTexFormatDXT1, 5, 5, internal), 32u);
    EXPECT_EQ(GetCompressedImageSizeGLES20(kTexFormatDXT5, 4, 4, internal), 16u);
    // PVRTC at 2 bits per pixel is never smaller than 16 x 8 pixels, so 4 x 4 still takes 16 * 8 *
    // 2 / 8 = 32 bytes. 64 x 64 is above that floor and takes 1024.
    EXPECT_EQ(GetCompressedImageSizeGLES20(kTexFormatPVRTC_RGB2, 4, 4, internal), 32u);
    EXPECT_EQ(GetCompressedImageSizeGLES20(kTexFormatPVRTC_RGB2, 64, 64, internal), 1024u);
    EXPECT_EQ(internal, static_cast<GLint>(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG));
}

// The source rows are 12 bytes for two pixels, the zero pixel being padding. A blitter that
// stepped by width * 4 = 8 would read {9, 10, 11, 12} for the last pixel and give {10, 11, 12, 9}
// instead of {14, 15, 16, 13}.
TEST(ImageBlitterTest, ConversionsHonourRowBytes)
{
    const std::uint8_t argb[2][3][4] = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}}, {{9, 10, 11, 12}, {13, 14, 15, 16}, {0, 0, 0, 0}}};
    std::uint8_t rgba[2][2][4] = {};
    ImageReference from(2, 2, 12, kTexFormatARGB32, const_cast<std::uint8_t*>(&argb[0][0][0]));
    ImageReference to(2, 2, 8, kTexFormatRGBA32, &rgba[0][0][0]);
    ASSERT_TRUE(BlitImage(from, to));
    EXPECT_EQ(std::vector<std::uint8_t>(rgba[1][1], rgba[1][1] + 4), (std::vector<std::uint8_t>{14, 15, 16, 13}));
    struct Case
    {
        int format;
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> out;
    };
    // 16-bit pixels are stored low byte first. {0x4F, 0x1A} is 0x1A4F, so a = 1, r = 10, g = 4, b
    // = 15, each times 17: 17, 170, 68, 255. {0x1F, 0xF8} is 0xF81F, full red and blue with no
    // green. Alpha8 expands to white with that alpha, and formats without alpha become opaque.
    const Case cases[] = {
        {kTexFormatAlpha8, {77}, {255, 255, 255, 77}},
        {kTexFormatARGB4444, {0x4F, 0x1A}, {17, 170, 68, 255}},
        {kTexFormatRGB565, {0x1F, 0xF8}, {255, 0, 255, 255}},
        {kTexFormatRGB24, {1, 2, 3}, {1, 2, 3, 255}},
        {kTexFormatBGRA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> in = c.in, out(4);
        ImageReference a(1, 1, static_cast<int>(in.size()), c.format, in.data());
        ImageReference b(1, 1, 4, kTexFormatRGBA32, out.data());
        ASSERT_TRUE(BlitImage(a, b)) << c.format;
        EXPECT_EQ(out, c.out) << c.format;
    }
    // Rows wider than four pixels take the four-at-a-time path plus a tail.
    for (int format : {kTexFormatARGB32, kTexFormatBGRA32})
    {
        // Five pixels make one group of four and a tail of one, so both paths run. Every byte
        // holds its own index, which makes a misplaced channel or pixel show up.
        std::vector<std::uint8_t> in(5 * 4), out(5 * 4), back(5 * 4);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<std::uint8_t>(i);
        ImageReference a(5, 1, 20, format, in.data());
        ImageReference b(5, 1, 20, kTexFormatRGBA32, out.data());
        ASSERT_TRUE(BlitImage(a, b));
        for (int p = 0; p < 5; ++p)
        {
            const std::uint8_t* px = &in[p * 4];
            const std::vector<std::uint8_t> expected = format == kTexFormatARGB32
                                                           ? std::vector<std::uint8_t>{px[1], px[2], px[3], px[0]}
                                                           : std::vector<std::uint8_t>{px[2], px[1], px[0], px[3]};
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + p * 4, out.begin() + p * 4 + 4), expected) << p;
        }
        // Only ARGB32 is also converted back, which checks the RGBA32 to ARGB32 direction by a
        // round trip.
        if (format == kTexFormatARGB32)
        {
            ImageReference c(5, 1, 20, kTexFormatARGB32, back.data());
            ASSERT_TRUE(BlitImage(b, c));
            EXPECT_EQ(back, in);
        }
    }
    // RGB24 drops the alpha and Alpha8 keeps nothing else, so the last colour byte is 30 and the
    // single alpha byte 40. RGB24 to Alpha8 is a pair the blitter turns down by returning false.
    std::uint8_t pixel[4] = {10, 20, 30, 40}, three[3] = {}, one = 0;
    ImageReference source(1, 1, 4, kTexFormatRGBA32, pixel);
    ImageReference rgb(1, 1, 3, kTexFormatRGB24, three);
    ImageReference alpha(1, 1, 1, kTexFormatAlpha8, &one);
    EXPECT_TRUE(BlitImage(source, rgb));
    EXPECT_TRUE(BlitImage(source, alpha));
    EXPECT_EQ(three[2], 30);
    EXPECT_EQ(one, 40);
    EXPECT_FALSE(BlitImage(rgb, alpha));
}

// Runs the same mip chain through both upload paths by flipping the capability flag: on, the
// blocks go to glCompressedTexImage2D untouched; off, each level is decoded on the CPU and sent as
// RGBA through glTexImage2D.
TEST_F(TexturesGLES20Test, PVRTCUploadsCompressedWhenSupportedAndDecodedOtherwise)
{
    MakeDevice();
    const std::vector<std::uint8_t> data = PVRTCLevels(256, 9);
    GetGraphicsCaps().supportsTextureFormat[kTexFormatPVRTC_RGBA4] = true;
    {
        LogCapture log;
        GLCallRecorder recorder;
        Device().UploadTexture2D(5, kTexDim2D, data.data(), static_cast<int>(data.size()), 256, 256,
                                 kTexFormatPVRTC_RGBA4, 9, 0, 0, 0, 0);
        // Reading the error also clears it, so it does not linger for a later GetError.
        GL().GetError(); // the host has no PVRTC: INVALID_ENUM
        const std::vector<GLCall> calls = recorder.GetCalls(GLEntry::CompressedTexImage2D);
        // Four bits per pixel with a floor of 8 x 8 pixels: 256 * 256 / 2 = 32768, and from the 8
        // x 8 level down each level takes 32 bytes.
        const int sizes[9] = {32768, 8192, 2048, 512, 128, 32, 32, 32, 32};
        ASSERT_EQ(calls.size(), 9u);
        for (int i = 0; i < 9; ++i)
        {
            // For glCompressedTexImage2D argument 1 is the level and argument 6 the image size.
            EXPECT_EQ(calls[i].args[1].i, i);
            EXPECT_EQ(calls[i].args[6].i, sizes[i]) << i;
        }
        // One pixel store call serves the whole chain instead of one for each of the nine levels.
        EXPECT_EQ(recorder.GetCount(GLEntry::PixelStorei), 1u);
    }

    GetGraphicsCaps().supportsTextureFormat[kTexFormatPVRTC_RGBA4] = false;
    LogCapture log;
    GLCallRecorder recorder;
    // Only the downstream entry is replaced; the recorder still sits in front of it.
    recorder.Downstream().TexImage2D = &CaptureTexImage2D;
    Device().UploadTexture2D(5, kTexDim2D, data.data(), static_cast<int>(data.size()), 256, 256, kTexFormatPVRTC_RGBA4,
                             9, 0, 0, 0, 0);
    EXPECT_NE(log.Console().find("WARNING: PVRTC texture format is not supported, decompressing texture\n"),
              std::string::npos);
    ASSERT_EQ(Captured().size(), 9u);
    // The 2 x 2 level is the top-left of a 4 x 4 decode, packed.
    std::size_t offset = 0;
    // Adds up levels 0 to 6, sides 256 down to 4, which puts level 7 at byte 43712.
    for (int l = 0, s = 256; l < 7; ++l, s /= 2)
        offset += CalculateImageByteSize(s, s, kTexFormatPVRTC_RGBA4);
    std::vector<std::uint8_t> decoded(4 * 4 * 4);
    PVRTCDecompress4bpp(data.data() + offset, 4, 4, decoded.data());
    const CapturedImage& level7 = Captured()[7];
    EXPECT_EQ(level7.width, 2);
    ASSERT_EQ(level7.rgba.size(), 16u);
    // Row 0 of the level is the first two pixels, 8 bytes, of decoded row 0. Its row 1 comes from
    // decoded byte 16, since a decoded row is 4 pixels of 4 bytes; copying 16 bytes straight would
    // have taken all of decoded row 0 instead.
    EXPECT_TRUE(std::equal(level7.rgba.begin(), level7.rgba.begin() + 8, decoded.begin()));
    EXPECT_TRUE(std::equal(level7.rgba.begin() + 8, level7.rgba.end(), decoded.begin() + 16));
    EXPECT_EQ(Captured()[8].width, 1);
}

TEST_F(TexturesGLES20Test, ConversionLevelsSkipsAndLimits)
{
    // The device script lowers the texture size limit to 64, so the 128 level of the uploads below
    // is too large while the 64 level just fits.
    MakeDevice("cap GL_MAX_TEXTURE_SIZE 64\n");
    GLCallRecorder recorder;
    recorder.Downstream().TexImage2D = &CaptureTexImage2D;
    const std::uint8_t argb[8] = {255, 10, 20, 30, 128, 40, 50, 60};
    // ARGB32 has no GL format of its own and arrives converted: {255, 10, 20, 30} turns into {10,
    // 20, 30, 255}.
    Device().UploadTexture2D(3, kTexDim2D, argb, 8, 2, 1, kTexFormatARGB32, 1, 0, 0, 0, 0);
    ASSERT_EQ(Captured().size(), 1u);
    EXPECT_EQ(Captured()[0].rgba, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 128}));

    // 5 levels of 128 RGBA, 1 skipped: level 0 (128) skipped by the limit... levels 1-4 as 0-3.
    Captured().clear();
    // Room for 131072 bytes, more than the 87296 that five RGBA levels from 128 down to 8 need, so
    // the uploads here are not refused for a short source.
    std::vector<std::uint8_t> rgba(128 * 128 * 4 * 2);
    // Skipping two levels drops 128 and 64 and renumbers the rest: 32, 16 and 8 become GL levels
    // 0, 1 and 2.
    Device().UploadTexture2D(3, kTexDim2D, rgba.data(), static_cast<int>(rgba.size()), 128, 128, kTexFormatRGBA32, 5, 0,
                             2, 0, 0);
    ASSERT_EQ(Captured().size(), 3u);
    EXPECT_EQ(Captured()[0].level, 0);
    EXPECT_EQ(Captured()[0].width, 32);
    EXPECT_EQ(Captured()[2].width, 8);
    Captured().clear();
    // Levels dropped by the size limit, unlike skipped ones, do not shift the others: 64 and 32
    // stay at GL levels 1 and 2.
    Device().UploadTexture2D(3, kTexDim2D, rgba.data(), static_cast<int>(rgba.size()), 128, 128, kTexFormatRGBA32, 3, 0,
                             0, 0, 0);
    ASSERT_EQ(Captured().size(), 2u); // 128 is over the limit; 64 keeps GL level 1
    EXPECT_EQ(Captured()[0].level, 1);
    EXPECT_EQ(Captured()[0].width, 64);

    // From here three uploads are refused, each for its own reason: an unknown dimension, a format
    // without a decoder and a source that is too short. None may reach GL, and three errors are
    // expected in total.
    LogCapture log;
    Captured().clear();
    Device().UploadTexture2D(3, static_cast<TextureDimension>(3), rgba.data(), 16, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_TRUE(HasEntry(log, "Incorrect texture dimension! (dimension = 3)"));
    const std::vector<std::uint8_t> atc(64);
    Device().UploadTexture2D(3, kTexDim2D, atc.data(), 64, 8, 8, kTexFormatATC_RGBA8, 1, 0, 0, 0, 0);
    EXPECT_NE(log.Console().find("WARNING: ATC texture format is not supported, decompressing texture\n"),
              std::string::npos);
    // 2 x 2 RGBA32 needs 16 bytes; 15 is one short.
    Device().UploadTexture2D(3, kTexDim2D, rgba.data(), 15, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_TRUE(Captured().empty());
    EXPECT_EQ(recorder.GetCount(GLEntry::CompressedTexImage2D), 0u);
    int errors = 0;
    // Counts entries by mode, so the warnings printed on the way do not add to the total.
    for (const LogCapture::Entry& entry : log.Entries())
        errors += entry.mode == kLogModeError;
    EXPECT_EQ(errors, 3);
}

TEST_F(TexturesGLES20Test, CubeFacesInOrderAndSubData)
{
    MakeDevice();
    GLCallRecorder recorder;
    recorder.Downstream().TexImage2D = &CaptureTexImage2D;
    // Six faces of 2 x 2 RGBA, 16 bytes each, back to back. The first byte of each face is its
    // number plus one, so a swapped face can be told from the captured pixels.
    std::vector<std::uint8_t> faces(6 * 4 * 4);
    for (int face = 0; face < 6; ++face)
        faces[static_cast<std::size_t>(face) * 16] = static_cast<std::uint8_t>(face + 1);
    Device().UploadTextureCube(9, faces.data(), static_cast<int>(faces.size()), 16, 2, kTexFormatRGBA32, 1);
    ASSERT_EQ(Captured().size(), 6u);
    for (int face = 0; face < 6; ++face)
    {
        // The six cube face targets are consecutive GL enums, starting at positive X.
        EXPECT_EQ(Captured()[face].target, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face));
        EXPECT_EQ(Captured()[face].rgba[0], face + 1);
    }
    // Two RGBA pixels, 8 bytes, match the 2 x 1 rectangle. Only the call is counted, because the
    // capture hook has kept the texture's storage from the driver.
    Device().UploadTextureSubData2D(9, faces.data(), 8, 0, 1, 1, 2, 1, kTexFormatRGBA32);
    EXPECT_EQ(recorder.GetCount(GLEntry::TexSubImage2D), 1u);
}

TEST_F(TexturesGLES20Test, ReadbackThroughTheRGBAPathAndIntoARectangle)
{
    MakeDevice("", 4, 4);
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    // The cleared values read back as 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153. Index
    // 47 is the blue byte of the last RGB pixel, so the whole image must have been written.
    Device().Clear(kGfxClearColor, color, 1.0f, 0);
    std::uint8_t rgb[4 * 4 * 3] = {};
    ImageReference rgbImage(4, 4, 12, kTexFormatRGB24, rgb);
    ASSERT_TRUE(Device().ReadbackImage(rgbImage, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(rgb[0], 51);
    EXPECT_EQ(rgb[47], 153);

    // The filler value 7 shows which bytes the read leaves alone: a 2 x 2 read placed at (1, 1)
    // may change only columns and rows 1 and 2.
    std::vector<std::uint8_t> rgba(4 * 4 * 4, 7);
    ImageReference image(4, 4, 16, kTexFormatRGBA32, rgba.data());
    ASSERT_TRUE(Device().ReadbackImage(image, 0, 0, 2, 2, 1, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(rgba[(y * 4 + x) * 4], inside ? 51 : 7) << x << "," << y;
        }
    // Two pixels starting at 3 would end at 5, past the 4 x 4 image, so the read is refused
    // instead of clipped.
    EXPECT_FALSE(Device().ReadbackImage(image, 0, 0, 2, 2, 3, 3));
    std::uint8_t other[16];
    // RGB565 is not accepted as a destination, although its size and row bytes fit the request.
    ImageReference unsupported(2, 2, 8, kTexFormatRGB565, other);
    EXPECT_FALSE(Device().ReadbackImage(unsupported, 0, 0, 2, 2, 0, 0));
}

TEST_F(TexturesGLES20Test, RenderSurfacesAndTargets)
{
    MakeDevice();
    // Pairs each colour format with each depth format. A pair passes only if GL finds the
    // framebuffer complete and the device logs nothing while binding it.
    for (int format : {0, 4, 5, 6})
        for (int depthFormat : {1, 2})
        {
            RenderSurfaceHandle color = Device().CreateRenderColorSurface(CreateNewTextureID(), 4, 4, format, 0);
            RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, 4, 4, depthFormat);
            ASSERT_NE(color, nullptr) << format;
            LogCapture log;
            ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
            EXPECT_EQ(GL().CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE))
                << format << " " << depthFormat;
            EXPECT_TRUE(log.Entries().empty());
            Device().DestroyRenderSurface(depth);
            Device().DestroyRenderSurface(color);
        }
    // The last pair was destroyed while bound, so this checks that the device went back to the
    // context's screen framebuffer, whose name need not be 0.
    GLint bound = -1;
    GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), m_Context->GetScreenFramebuffer());

    // Default formats follow the bound colour buffer.
    EXPECT_EQ(Device().ResolveDefaultRenderTextureFormat(), 0);
    RenderSurfaceHandle rgb565 = Device().CreateRenderColorSurface(CreateNewTextureID(), 4, 4, 4, 0);
    RenderSurfaceHandle depth16 = Device().CreateRenderDepthSurface(0, 4, 4, 1);
    ASSERT_TRUE(Device().SetRenderTargets(1, &rgb565, depth16, 0));
    EXPECT_EQ(Device().ResolveDefaultRenderTextureFormat(), 4);
    EXPECT_EQ(Device().ResolveDefaultHDRRenderTextureFormat(), 4);
    // With the bound format marked unsupported, the default falls back to format 0 even though the
    // surface is still bound.
    GetGraphicsCaps().supportsRenderTextureFormat[4] = false;
    EXPECT_EQ(Device().ResolveDefaultRenderTextureFormat(), 0);
    Device().DestroyRenderSurface(rgb565);
    Device().DestroyRenderSurface(depth16);

    // The same pair twice counts once; leaving a mip-mapped target regenerates its mips.
    LogCapture log;
    // The last argument, 2 here and 0 for the surfaces above, asks for a mip chain. That brings
    // the warning now and the mip regeneration when the target is left.
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(CreateNewTextureID(), 4, 4, 0, 2);
    EXPECT_NE(log.Console().find("WARNING: Render target created with mip-map chain - potential performance penalty!\n"),
              std::string::npos);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(CreateNewTextureID(), 4, 4, 2);
    // Taken before the first bind, so the repeated call, which returns false, must leave the count
    // exactly one higher.
    const int before = Device().GetFrameStats().changes.renderTargetChanges;
    EXPECT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
    EXPECT_FALSE(Device().SetRenderTargets(1, &color, depth, 0));
    EXPECT_EQ(Device().GetFrameStats().changes.renderTargetChanges, before + 1);
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), color);
    {
        GLCallRecorder recorder;
        // A null colour handle stands for the screen. Switching to it leaves the mip-mapped
        // target, and that is the moment its mips are generated, once.
        RenderSurfaceHandle screen = nullptr;
        EXPECT_TRUE(Device().SetRenderTargets(1, &screen, nullptr, 0));
        EXPECT_EQ(recorder.GetCount(GLEntry::GenerateMipmap), 1u);
    }
    // Destroying the current surface switches to the screen first.
    ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
    // The handle is passed by reference and comes back null. The surface must be unbound before it
    // goes, otherwise the device would keep a dead surface as its active one.
    Device().DestroyRenderSurface(color);
    EXPECT_EQ(color, nullptr);
    EXPECT_TRUE(HasEntry(log, "RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), nullptr);
    Device().DestroyRenderSurface(depth);

    // An incomplete pair says so once.
    RenderSurfaceHandle empty = Device().CreateRenderColorSurface(CreateNewTextureID(), 0, 0, 0, 0);
    RenderSurfaceHandle emptyDepth = Device().CreateRenderDepthSurface(0, 0, 0, 1);
    LogCapture incomplete;
    RenderSurfaceHandle screen = nullptr;
    // Going back to the screen in between makes the second bind a real change; binding the same
    // pair twice in a row would be skipped and prove nothing about the message being given once.
    for (int i = 0; i < 2; ++i)
    {
        Device().SetRenderTargets(1, &empty, emptyDepth, 0);
        Device().SetRenderTargets(1, &screen, nullptr, 0);
    }
    int errors = 0;
    for (const LogCapture::Entry& entry : incomplete.Entries())
        errors += entry.message.find("incomplete") != std::string::npos;
    EXPECT_EQ(errors, 1);
    Device().DestroyRenderSurface(empty);
    Device().DestroyRenderSurface(emptyDepth);
}

TEST_F(TexturesGLES20Test, GrabResolvesAMultisampledScreen)
{
    MakeDevice();
    PlatformSurfaceHooks hooks;
    hooks.resolveMultisampledSurfaceInto = &ResolveLog::Resolve;
    SetPlatformSurfaceHooks(hooks);
    // Reports every framebuffer as multisampled, so grabs take the resolve path on an ordinary
    // context. The resolve itself goes to ResolveLog, whose count is shared and therefore reset
    // first.
    SetMultisampledOffscreenTargetQuery([](GLuint) { return true; });
    ResolveLog::Count() = 0;
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(CreateNewTextureID(), 8, 8, 0, 0);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, 8, 8, 1);
    {
        GLCallRecorder recorder;
        // The grab covers the 8 x 8 target exactly, so the resolve can write into it directly and
        // no copy follows.
        Device().GrabIntoRenderTexture(color, depth, 0, 0, 8, 8);
        EXPECT_EQ(ResolveLog::Count(), 1);
        EXPECT_EQ(recorder.GetCount(GLEntry::CopyTexSubImage2D), 0u);
    }
    GLCallRecorder recorder;
    // A part of the screen cannot be resolved straight into the target. It is resolved into
    // temporary textures first, then the 4 x 4 rectangle is copied once and the temporaries are
    // deleted.
    Device().GrabIntoRenderTexture(color, depth, 1, 1, 4, 4);
    EXPECT_EQ(ResolveLog::Count(), 2);
    EXPECT_EQ(recorder.GetCount(GLEntry::CopyTexSubImage2D), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteTextures), 2u); // both temporaries
    // A null colour surface must be tolerated as well.
    Device().GrabIntoRenderTexture(nullptr, depth, 0, 0, 8, 8);
    Device().DestroyRenderSurface(color);
    Device().DestroyRenderSurface(depth);
}

TEST_F(TexturesGLES20Test, ImmediateModeFlushesAtWholePrimitives)
{
    MakeDevice();
    LogCapture log;
    // Components are clamped to 0..1 and packed with red in the lowest byte: 1.5 gives FF, 0.5
    // gives 127.5 cut to 7F, -1 gives 00 and alpha 1 gives FF.
    Device().ImmediateColor(1.5f, 0.5f, -1.0f, 1.0f);
    EXPECT_EQ(Device().GetImmediateColor(), 0xFF007FFFu);
    // A copy, not a reference, so the later comparison can show that a refused unit left the
    // current vertex unchanged.
    const ImmediateVertexGLES20 before = Device().GetImmediateCurrentVertex();
    Device().ImmediateTexCoord(8, 1.0f, 2.0f, 3.0f);
    Device().ImmediateTexCoord(-1, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(std::memcmp(&before, &Device().GetImmediateCurrentVertex(), sizeof(before)), 0);
    int errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        errors += entry.message == "Invalid unit for texcoord";
    EXPECT_EQ(errors, 2);

    // Each case sends one vertex more than the flush size. Kind 0 draws 2046 vertices, a multiple
    // of 3; kind 2 draws 2044 vertices as 511 quads of 6 indices, 3066 in all. The odd vertex
    // stays buffered, since flushing in the middle of a primitive would tear it.
    struct Case
    {
        int kind;
        int vertices;
        GLEntry entry;
        int drawn;
    };
    for (const Case& c : {Case{0, 2047, GLEntry::DrawArrays, 2046}, Case{2, 2045, GLEntry::DrawElements, 2044 / 4 * 6}})
    {
        GLCallRecorder recorder;
        Device().ImmediateBegin(c.kind);
        for (int i = 0; i < c.vertices; ++i)
            Device().ImmediateVertex(0.0f, 0.0f, 0.0f);
        const std::vector<GLCall> draws = recorder.GetCalls(c.entry);
        ASSERT_EQ(draws.size(), 1u) << c.kind;
        // The count is argument 2 of glDrawArrays, after mode and first, but argument 1 of
        // glDrawElements.
        EXPECT_EQ(draws[0].args[c.entry == GLEntry::DrawArrays ? 2 : 1].i, c.drawn);
        EXPECT_EQ(Device().GetImmediateVertexCount(), 1u);
        // Ending the batch must empty the buffer even when the vertex left over is too few for a
        // primitive.
        Device().ImmediateEnd();
        EXPECT_EQ(Device().GetImmediateVertexCount(), 0u);
    }
}

// A strip triangle uses the two vertices before it, so a flush has to carry the last two into the
// next batch. Here vertices 2042 and 2043 fall before the split, 2044 and 2045 after it. Without
// the carry the second batch would hold two vertices and draw nothing.
TEST_F(TexturesGLES20Test, ASplitStripKeepsItsTriangles)
{
    MakeDevice();
    // With zero texture stages the immediate colour alone decides the result, so a green pixel on
    // the black clear means a strip triangle was drawn.
    ShaderLang::TextureStage none;
    TextureCombinersHandle combiners = Device().CreateTextureCombiners(0, &none, nullptr, true, false);
    Device().SetTextureCombiners(combiners, nullptr);
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
    Device().SetViewport(0, 0, 8, 8);
    const float black[4] = {0, 0, 0, 1};
    Device().Clear(kGfxClearColor, black, 1.0f, 0);
    Device().ImmediateColor(0.0f, 1.0f, 0.0f, 1.0f);
    Device().ImmediateBegin(1);
    // 2042 degenerate vertices, then the two strip triangles that cover the screen straddle the
    // flush at 2044.
    for (int i = 0; i < 2042; ++i)
        Device().ImmediateVertex(-1.0f, -1.0f, 0.0f);
    Device().ImmediateVertex(-1.0f, 1.0f, 0.0f);
    Device().ImmediateVertex(-1.0f, -1.0f, 0.0f);
    Device().ImmediateVertex(1.0f, -1.0f, 0.0f);
    Device().ImmediateVertex(1.0f, 1.0f, 0.0f);
    Device().ImmediateEnd();
    std::uint8_t pixel[4] = {};
    GL().ReadPixels(6, 6, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    Device().DeleteTextureCombiners(combiners);
}

TEST_F(TexturesGLES20Test, TexturedQuadIntoARenderTextureAndBack)
{
    MakeDevice();
    LogCapture log;
    // An RGBA32 texture and a software-decoded PVRTC one (opaque white everywhere).
    const TextureID rgbaTexture = CreateNewTextureID();
    // Four different texels, red, green, blue and yellow, so a flipped or shifted image cannot
    // pass the comparison.
    const std::uint8_t texels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    Device().UploadTexture2D(rgbaTexture, kTexDim2D, texels, 16, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    Device().SetTextureParams(rgbaTexture, kTexDim2D, 0, 1, 1, false);
    const TextureID pvrtcTexture = CreateNewTextureID();
    // A 4 x 4 PVRTC image still occupies the 8 x 8 minimum, four blocks of 8 bytes.
    std::vector<std::uint8_t> pvrtc(32);
    for (int b = 0; b < 4; ++b)
    {
        const std::uint32_t words[2] = {0xFFFFFFFFu, 0xFFFF8000u};
        std::memcpy(&pvrtc[b * 8], words, 8);
    }
    Device().UploadTexture2D(pvrtcTexture, kTexDim2D, pvrtc.data(), 32, 4, 4, kTexFormatPVRTC_RGB4, 1, 0, 0, 0, 0);
    Device().SetTextureParams(pvrtcTexture, kTexDim2D, 0, 1, 1, false);

    RenderSurfaceHandle color = Device().CreateRenderColorSurface(CreateNewTextureID(), 2, 2, 0, 0);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, 2, 2, 2);
    ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
    Device().SetViewport(0, 0, 2, 2);
    // Stage 0 yields the RGBA texture and stage 1 multiplies it by the white one. The product
    // equals the first texture only if the decoded PVRTC is white in every channel, so one
    // read-back checks both uploads.
    ShaderLang::TextureStage stages[2];
    stages[0].colorCombiner = stages[0].alphaCombiner = 0x01010000u; // texture, scale 1
    stages[1].colorCombiner = stages[1].alphaCombiner = 0x01010100u; // texture * previous
    TextureCombinersHandle combiners = Device().CreateTextureCombiners(2, stages, nullptr, true, false);
    Device().SetTextureCombiners(combiners, nullptr);
    Device().SetTexture(0, rgbaTexture, kTexDim2D);
    Device().SetTextureTransform(0, kTexDim2D, kTexGenNone, true, Matrix4x4f());
    Device().SetTexture(1, pvrtcTexture, kTexDim2D);
    Device().SetTextureTransform(1, kTexDim2D, kTexGenNone, true, Matrix4x4f());
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
    Device().ImmediateBegin(2);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
    {
        // Maps the corners from -1..1 to 0..1. It comes before the vertex, which takes the texture
        // coordinates current at that time. On a 2 x 2 target each pixel centre, at 0.25 or 0.75,
        // meets a texel centre, so filtering cannot blend neighbours.
        Device().ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0.0f);
        Device().ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    Device().ImmediateEnd();
    std::uint8_t read[2 * 2 * 4] = {};
    ASSERT_TRUE(Device().ReadPixels(0, 0, 2, 2, read));
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 16), std::vector<std::uint8_t>(texels, texels + 16));

    // Back to the screen; grab its corner into the render texture and read that back.
    RenderSurfaceHandle screen = nullptr;
    // The grab reads from the current target, so the screen has to be bound and cleared first.
    ASSERT_TRUE(Device().SetRenderTargets(1, &screen, nullptr, 0));
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Device().Clear(kGfxClearColor, blue, 1.0f, 0);
    Device().GrabIntoRenderTexture(color, depth, 0, 0, 2, 2);
    ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
    ASSERT_TRUE(Device().ReadPixels(0, 0, 2, 2, read));
    // The first pixel was red from the quad; blue without red shows that the grab replaced the old
    // contents.
    EXPECT_EQ(read[2], 255);
    EXPECT_EQ(read[0], 0);
    // Leaves the render texture before destroying it, as destroying the active one logs a warning.
    Device().SetRenderTargets(1, &screen, nullptr, 0);
    Device().DeleteTextureCombiners(combiners);
    Device().DestroyRenderSurface(color);
    Device().DestroyRenderSurface(depth);
}

// Static because the hooks below are lambdas without captures and can reach only globals and
// functions.
std::vector<std::string>& ReloadOrder()
{
    static std::vector<std::string> order;
    return order;
}

TEST_F(TexturesGLES20Test, ReloadResourcesRecreatesThenReloadsThenEmptiesTheCaches)
{
    MakeDevice();
    ReloadOrder().clear();
    GraphicsResourceReloadHooks hooks;
    hooks.reloadTextures = [] { ReloadOrder().push_back("textures"); };
    hooks.reloadShaders = [] { ReloadOrder().push_back("shaders"); };
    // Notes whether the program cache is still filled when this hook runs, which places the
    // emptying of the caches after the last hook.
    hooks.releaseRenderTextures = [] {
        ReloadOrder().push_back(GetFixedFunctionCacheSizesGLES20().programs ? "render textures (caches full)"
                                                                            : "render textures");
    };
    SetGraphicsResourceReloadHooks(hooks);
    VBO* vbo = Device().CreateVBO();
    const float positions[9] = {};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = positions;
    data.vertexCount = 3;
    vbo->UpdateVertexData(data);
    Device().BeforeDrawCall(false); // fills the fixed-function caches
    // Without a filled cache, finding it empty after the reload would show nothing.
    ASSERT_GT(GetFixedFunctionCacheSizesGLES20().programs, 0u);
    // Clears the upload made by UpdateVertexData, so the single upload counted below belongs to
    // the reload.
    Device().GetFrameStats().ResetCounters();
    Device().ReloadResources();
    EXPECT_EQ(Device().GetFrameStats().changes.vertexBufferUploads, 1); // recreated first
    EXPECT_EQ(ReloadOrder(),
              (std::vector<std::string>{"textures", "shaders", "render textures (caches full)"}));
    EXPECT_EQ(GetFixedFunctionCacheSizesGLES20().programs, 0u);
    EXPECT_EQ(Device().GetState().workFramebuffer, 0u);
    Device().DeleteVBO(vbo);
}
} // namespace
