// ES 1.x texture rows, sub-image uploads and read-back on a real ES 1.1 context, the textures
// seen by drawing them.
#include "Runtime/GfxDevice/GLESDeviceFixture.h"
#include "Runtime/GfxDevice/TexturedQuadGLES.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdint>
#include <vector>

namespace
{
// Side of the square render target; the rectangles drawn and read back by these tests have to fit
// in it.
constexpr int kSize = 8;

class TexturesGLESTest : public GLESDeviceFixture
{
protected:
    void SetUp() override { MakeDevice("", kSize, kSize); }
    // Rows are tightly packed and start at the bottom, as glReadPixels delivers them. In a 4 pixel
    // wide image, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    static std::vector<int> PixelOf(const std::vector<std::uint8_t>& rgba, int width, int x, int y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
};

TEST(TextureFormatTableGLESTest, CompressedRowsCarryOnlyInternalFormats)
{
    for (int format : {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2,
                       kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA4, kTexFormatETC_RGB4})
    {
        // Format and type are 0 since glCompressedTexImage2D takes only an internal format.
        const TextureFormatInfoGLES20& row = GetFormatInfoGLES(format);
        EXPECT_NE(row.internalFormat, 0) << format;
        EXPECT_EQ(row.format, 0u) << format;
        EXPECT_EQ(row.type, 0u) << format;
    }
    // A zero internal format leaves no compressed upload for ATC, which is why the last test in
    // the file sees it refused.
    EXPECT_EQ(GetFormatInfoGLES(kTexFormatATC_RGB4).internalFormat, 0);
    EXPECT_EQ(GetFormatInfoGLES(kTexFormatATC_RGBA8).internalFormat, 0);
    // BGRA needs a row of its own here: the extension enum serves as internal format as well as
    // pixel format.
    EXPECT_EQ(GetFormatInfoGLES(kTexFormatBGRA32).internalFormat, GL_BGRA_EXT);
    EXPECT_EQ(GetFormatInfoGLES(kTexFormatBGRA32).format, static_cast<GLenum>(GL_BGRA_EXT));
    // The other rows are the ES 2.0 ones.
    for (int format : {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB565, kTexFormatARGB32})
    {
        EXPECT_EQ(GetFormatInfoGLES(format).internalFormat, GetFormatInfoGLES20(format).internalFormat) << format;
        EXPECT_EQ(GetFormatInfoGLES(format).type, GetFormatInfoGLES20(format).type) << format;
    }
    // The two indices just outside the table, one below and one past the end, must give an empty
    // row instead of reading beyond it.
    EXPECT_EQ(GetFormatInfoGLES(-1).internalFormat, 0);
    EXPECT_EQ(GetFormatInfoGLES(kTexFormatTableSize).internalFormat, 0);
}

// A sub-image replaces its rectangle only; a format the device converts goes through the
// blitter; compressed formats and short sources are refused.
TEST_F(TexturesGLESTest, SubImageReplacesItsRectangle)
{
    constexpr int kTex = 4;
    // Only red and alpha are set, the rest stays 0, which makes every texel opaque red.
    std::vector<std::uint8_t> red(kTex * kTex * 4);
    for (int i = 0; i < kTex * kTex; ++i)
        red[i * 4] = 255, red[i * 4 + 3] = 255;
    const TextureID texture = CreateNewTextureID();
    Device().UploadTexture2D(texture, kTexDim2D, red.data(), static_cast<int>(red.size()), kTex, kTex,
                             kTexFormatRGBA32, 1, 0, 0, 0, 0);
    const std::uint8_t green[2 * 2 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    Device().UploadTextureSubData2D(texture, green, sizeof(green), 0, 1, 1, 2, 2, kTexFormatRGBA32);
    // ARGB32 bytes a, r, g, b: blue, converted to the texture's RGBA.
    const std::uint8_t blue[4] = {255, 0, 0, 255};
    // One pixel at the right end of row 0, outside the green square, so the two updates can be
    // told apart when drawn.
    Device().UploadTextureSubData2D(texture, blue, sizeof(blue), 0, 3, 0, 1, 1, kTexFormatARGB32);
    {
        LogCapture log;
        GLCallRecorder recorder;
        // 2 x 2 RGBA needs 16 bytes and is given 8.
        Device().UploadTextureSubData2D(texture, green, 8, 0, 0, 0, 2, 2, kTexFormatRGBA32);
        // Eight bytes are exactly one 4 x 4 ETC block, so this second refusal is due to the format
        // and not to the size.
        const std::uint8_t block[8] = {};
        Device().UploadTextureSubData2D(texture, block, sizeof(block), 0, 0, 0, 4, 4, kTexFormatETC_RGB4);
        EXPECT_EQ(recorder.GetCount(GLEntry::TexSubImage2D), 0u);
        EXPECT_FALSE(log.Entries().empty());
    }
    // The texture is drawn at its own size with nearest filtering, so pixel (x, y) shows texel (x,
    // y) unblended.
    const std::vector<std::uint8_t> pixels = DrawTextureGLES(Device(), texture, kTex, kTex);
    const std::vector<int> r = {255, 0, 0, 255}, g = {0, 255, 0, 255}, b = {0, 0, 255, 255};
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x)
        {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            const bool corner = x == 3 && y == 0;
            EXPECT_EQ(PixelOf(pixels, kTex, x, y), inside ? g : corner ? b : r) << x << "," << y;
        }
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// BGRA32 blue shows blue, uploaded as BGRA with the extension and converted without it.
TEST_F(TexturesGLESTest, BGRAShowsItsColourWithAndWithoutTheExtension)
{
    const std::uint8_t blue[4] = {255, 0, 0, 255};
    // The first pass uses the device from SetUp; the second needs a new one, because the
    // extensions are hidden through the script given to MakeDevice.
    for (bool hidden : {false, true})
    {
        if (hidden)
        {
            TearDownDevice();
            MakeDevice("es1 hide-extension GL_EXT_texture_format_BGRA8888\n"
                       "es1 hide-extension GL_APPLE_texture_format_BGRA8888\n",
                       kSize, kSize);
        }
        EXPECT_EQ(GetGraphicsCaps().supportsTextureFormat[kTexFormatBGRA32], !hidden);
        const TextureID texture = CreateNewTextureID();
        GLCallRecorder recorder;
        Device().UploadTexture2D(texture, kTexDim2D, blue, 4, 1, 1, kTexFormatBGRA32, 1, 0, 0, 0, 0);
        ASSERT_EQ(recorder.GetCount(GLEntry::TexImage2D), 1u);
        // Argument 6 of glTexImage2D is the pixel format: BGRA passes straight through with the
        // extension, RGBA shows the bytes were swapped beforehand.
        EXPECT_EQ(recorder.GetCalls(GLEntry::TexImage2D)[0].args[6].u,
                  hidden ? static_cast<GLenum>(GL_RGBA) : static_cast<GLenum>(GL_BGRA_EXT));
        EXPECT_EQ(PixelOf(DrawTextureGLES(Device(), texture, 1, 1), 1, 0, 0), (std::vector<int>{0, 0, 255, 255}))
            << hidden;
    }
}

// Answer given for the implementation's read format; set it before the hook below is used.
GLint s_ReadFormat = 0;
// The real entry, saved so that the hook can pass on the queries it does not answer. It must be
// set before the hook is installed, or the first such query would call a null pointer.
void(GL_APIENTRY* s_DriverGetIntegerv)(GLenum, GLint*) = nullptr;
void GL_APIENTRY AnswerReadFormat(GLenum pname, GLint* value)
{
    if (pname == GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES)
        *value = s_ReadFormat;
    else if (pname == GL_IMPLEMENTATION_COLOR_READ_TYPE_OES)
        *value = GL_UNSIGNED_BYTE;
    else
        s_DriverGetIntegerv(pname, value);
}

// Alpha8 and ARGB32 read back through RGBA and the blitter, or straight when the implementation
// reads that format itself.
TEST_F(TexturesGLESTest, Alpha8AndARGB32ReadBack)
{
    // The 8-bit values are 51, 102, 153 and 204 for alpha, all different, so a swapped channel is
    // noticed.
    const float color[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    Device().Clear(kGfxClearColor, color, 1.0f, 0);
    std::uint8_t alpha[kSize * kSize] = {};
    ImageReference alphaImage(kSize, kSize, kSize, kTexFormatAlpha8, alpha);
    ASSERT_TRUE(Device().ReadbackImage(alphaImage, 0, 0, kSize, kSize, 0, 0));
    EXPECT_EQ(alpha[0], 204);
    EXPECT_EQ(alpha[kSize * kSize - 1], 204);
    std::uint8_t argb[2 * 2 * 4] = {};
    ImageReference argbImage(2, 2, 8, kTexFormatARGB32, argb);
    // Reads the single pixel at (3, 3) into (1, 1) of a 2 x 2 image with 8-byte rows, which is
    // byte 1 * 8 + 1 * 4 = 12. Byte 0 has to stay 0.
    ASSERT_TRUE(Device().ReadbackImage(argbImage, 3, 3, 1, 1, 1, 1));
    EXPECT_EQ(std::vector<int>(argb + 12, argb + 16), (std::vector<int>{204, 51, 102, 153}));
    EXPECT_EQ(argb[0], 0);

    // An implementation that reads GL_ALPHA gets the Alpha8 read straight.
    s_ReadFormat = GL_ALPHA;
    GLCallRecorder recorder;
    // Saved before the next line replaces it; in the other order the hook would forward to itself
    // without end.
    s_DriverGetIntegerv = recorder.Downstream().GetIntegerv;
    recorder.Downstream().GetIntegerv = &AnswerReadFormat;
    (void)Device().ReadbackImage(alphaImage, 0, 0, kSize, kSize, 0, 0);
    // Only the request is checked, through argument 4, the format. The return value is dropped
    // because the GL_ALPHA support is merely claimed by the hook, and the real driver may refuse
    // it.
    ASSERT_EQ(recorder.GetCount(GLEntry::ReadPixels), 1u);
    EXPECT_EQ(recorder.GetCalls(GLEntry::ReadPixels)[0].args[4].u, static_cast<GLenum>(GL_ALPHA));
}
} // namespace

namespace
{
// Compressed formats on this host: ETC1 goes up compressed with its block size, PVRTC is decoded,
// ATC has no decoder and is refused after its warning.
TEST_F(TexturesGLESTest, CompressedFormatsUploadDecodeOrAreRefused)
{
    // The expectations below hold only on a host with ETC1 and without PVRTC, so any other stops
    // here.
    ASSERT_TRUE(GetGraphicsCaps().supportsTextureFormat[kTexFormatETC_RGB4]);
    ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatPVRTC_RGB4]);
    // 32 bytes cover the largest upload here, 8 x 8 PVRTC at 4 bits per pixel. The two 4 x 4
    // uploads use the first 8.
    std::vector<std::uint8_t> blocks(32, 0x55);
    {
        GLCallRecorder recorder;
        Device().UploadTexture2D(CreateNewTextureID(), kTexDim2D, blocks.data(), 8, 4, 4, kTexFormatETC_RGB4, 1, 0, 0,
                                 0, 0);
        ASSERT_EQ(recorder.GetCount(GLEntry::CompressedTexImage2D), 1u);
        const GLCall call = recorder.GetCalls(GLEntry::CompressedTexImage2D)[0];
        // Argument 2 is the internal format and argument 6 the size, 8 bytes for a single ETC
        // block.
        EXPECT_EQ(call.args[2].u, static_cast<GLenum>(GL_ETC1_RGB8_OES));
        EXPECT_EQ(call.args[6].i, static_cast<std::int64_t>(CalculateImageByteSize(4, 4, kTexFormatETC_RGB4)));
        EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    {
        LogCapture log;
        GLCallRecorder recorder;
        Device().UploadTexture2D(CreateNewTextureID(), kTexDim2D, blocks.data(), 32, 8, 8, kTexFormatPVRTC_RGB4, 1, 0,
                                 0, 0, 0);
        ASSERT_EQ(recorder.GetCount(GLEntry::TexImage2D), 1u);
        // Argument 3 is the width: the decoded image keeps its full 8 pixels and goes up as plain
        // RGBA.
        EXPECT_EQ(recorder.GetCalls(GLEntry::TexImage2D)[0].args[3].i, 8);
        EXPECT_EQ(recorder.GetCalls(GLEntry::TexImage2D)[0].args[6].u, static_cast<GLenum>(GL_RGBA));
        EXPECT_NE(log.Console().find("WARNING: PVRTC texture format is not supported, decompressing texture\n"),
                  std::string::npos);
    }
    LogCapture log;
    GLCallRecorder recorder;
    Device().UploadTexture2D(CreateNewTextureID(), kTexDim2D, blocks.data(), 8, 4, 4, kTexFormatATC_RGB4, 1, 0, 0, 0, 0);
    // Neither upload entry may be reached, so the two counts are added and must be 0.
    EXPECT_EQ(recorder.GetCount(GLEntry::TexImage2D) + recorder.GetCount(GLEntry::CompressedTexImage2D), 0u);
    EXPECT_NE(log.Console().find("WARNING: ATC texture format is not supported, decompressing texture\n"),
              std::string::npos);
    // Guards the back() call below, which is undefined on an empty list.
    ASSERT_FALSE(log.Reports().empty());
    EXPECT_EQ(log.Reports().back().message,
              "Texture format 35 has no software decoder on this device; the texture is not uploaded");
}
} // namespace
