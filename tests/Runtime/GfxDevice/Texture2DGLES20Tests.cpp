// Texture2D on the real ES 2.0 device: what its uploads leave in GL, drawn with point sampling
// and read back, and reading the screen back into a texture.
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/ImmediateScreenQuad.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Pass.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <cstdint>
#include <vector>

namespace
{
// Puts texels through an ES 2.0 device and compares the bytes that come back, for plain textures,
// a video frame and a baked texture; one test goes the other way and copies the screen into
// texture memory. MakeRGBA only fills the texture's own memory, so a test must upload before it
// draws. DrawAndRead then draws by texture ID, which lets it serve every kind of texture here, and
// Pixel cuts one texel out of the bytes it returns. Textures made with NewTestObject are not
// deleted by the tests but by TearDown.
class Texture2DGLES20Test : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        MakeDevice("", 8, 8);
        EnsureObjectModelInitialized();
    }
    void TearDown() override
    {
        // The pointers are gathered into a list first, so that destroying a texture cannot disturb
        // the search. This happens before the base class teardown, while the device the textures
        // were uploaded to is still there.
        std::vector<Object*> textures;
        Object::FindAllDerivedObjectPointers(Texture::GetClassIDStatic(), &textures, false);
        for (Object* texture : textures)
            DestroySingleObject(texture);
        GLES20DeviceFixture::TearDown();
    }

    // The texels are copied without a size check: they must not exceed width * height * 4 bytes,
    // 16 for a 2 x 2 texture. Nothing reaches GL until the caller uploads.
    Texture2D* MakeRGBA(int width, int height, const std::vector<std::uint8_t>& texels)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        std::copy(texels.begin(), texels.end(), texture->GetRawImageData());
        // Mode 0 is the point sampling that the exact comparisons need; a filtered read would mix
        // neighbouring texels.
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        return texture;
    }

    // Draws the texture over a width x height viewport of the screen and reads it back.
    std::vector<std::uint8_t> DrawAndRead(TextureID texture, int width, int height)
    {
        // With a viewport as large as the texture in GL, each texel lands on one pixel, so the
        // bytes can be compared exactly. The size has to stay within the 8 x 8 screen.
        Device().SetViewport(0, 0, width, height);
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        ShaderLang::TextureStage stage;
        stage.colorCombiner = stage.alphaCombiner = 0x01010000u; // the texture as it is
        TextureCombinersHandle combiners = Device().CreateTextureCombiners(1, &stage, nullptr, true, false);
        Device().SetTextureCombiners(combiners, nullptr);
        Device().SetTexture(0, texture, kTexDim2D);
        Device().SetTextureTransform(0, kTexDim2D, kTexGenNone, true, Matrix4x4f());
        GfxBlendState blend;
        // A source factor of one keeps the texture's colour from being scaled by its alpha.
        blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
        Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
        DrawImmediateScreenQuad(Device());
        // The cast comes first so that the whole product is computed as size_t.
        std::vector<std::uint8_t> read(static_cast<std::size_t>(width) * height * 4);
        EXPECT_TRUE(Device().ReadPixels(0, 0, width, height, read.data()));
        // The combiners are made anew on each call, so they are deleted here once the draw has
        // been read back.
        Device().DeleteTextureCombiners(combiners);
        return read;
    }
};

// Takes the four bytes at (y * width + x) * 4; with width 4, pixel (3, 0) is bytes 12 to 15. The
// width must be that of the image read, and x and y are not checked.
std::vector<std::uint8_t> Pixel(const std::vector<std::uint8_t>& rgba, int width, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return std::vector<std::uint8_t>(rgba.begin() + static_cast<std::ptrdiff_t>(at),
                                     rgba.begin() + static_cast<std::ptrdiff_t>(at + 4));
}
} // namespace

TEST_F(Texture2DGLES20Test, PowerOfTwoTextureDrawsItsTexels)
{
    const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Texture2D* texture = MakeRGBA(2, 2, texels);
    // This has to come before the upload, which then drops the pixels in memory. The draw below
    // can therefore only show what GL holds.
    texture->SetIsReadable(false);
    texture->UpdateImageDataKeepMips();
    EXPECT_FALSE(texture->HasPixels());
    EXPECT_EQ(texels, DrawAndRead(texture->GetTextureID(), 2, 2)) << "the device keeps what the memory dropped";
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

TEST_F(Texture2DGLES20Test, OtherSizesUploadScaledAndPaddedCopies)
{
    // 3x1: red, green, blue.
    Texture2D* texture = MakeRGBA(3, 1, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
    // Three is not a power of two, so the upload makes two textures, both 4 wide: a scaled one
    // under the normal ID and a padded one under the unscaled ID.
    texture->UpdateImageDataKeepMips();
    ASSERT_TRUE(texture->IsUnscaledUploaded());
    EXPECT_EQ(4, texture->GetGLWidth());

    // The padded copy holds the pixels unscaled, the last one repeated into the spare column.
    const std::vector<std::uint8_t> padded = DrawAndRead(texture->GetUnscaledTextureID(), 4, 1);
    EXPECT_EQ((std::vector<std::uint8_t>{255, 0, 0, 255}), Pixel(padded, 4, 0, 0));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 255, 255}), Pixel(padded, 4, 2, 0));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 255, 255}), Pixel(padded, 4, 3, 0));

    // The scaled copy stretches the three pixels over four: the ends keep their colours.
    const std::vector<std::uint8_t> scaled = DrawAndRead(texture->GetTextureID(), 4, 1);
    EXPECT_EQ((std::vector<std::uint8_t>{255, 0, 0, 255}), Pixel(scaled, 4, 0, 0));
    // Only the end columns are checked, since the middle ones depend on how the scaling mixes
    // neighbours.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 255, 255}), Pixel(scaled, 4, 3, 0));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

TEST_F(Texture2DGLES20Test, ReadPixelsTakesTheScreenIntoTheTexture)
{
    Device().SetViewport(0, 0, 8, 8);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    Device().Clear(kGfxClearColor, green, 1.0f, 0);
    Texture2D* texture = NewTestObject<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGB24, 0, 1));
    // 48 is 4 * 4 texels of 3 bytes. The filler 9 is neither 0 nor 255, so an untouched texel
    // differs from the green screen in every channel.
    std::fill(texture->GetRawImageData(), texture->GetRawImageData() + 48, 9);
    // The rectangle is 4 x 2 from screen column -2, to be written at texel (1, 2). Columns -2 and
    // -1 lie off the screen and are dropped; the two that remain are written from column 1 on, not
    // shifted right by the clipped amount, so column 3 keeps its filler.
    texture->ReadPixels(0, -2, 0, 4, 2, 1, 2, false, false);
    // Columns 1 and 2 of rows 2 and 3 came from the screen; the rest is as it was.
    EXPECT_EQ(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f).g, texture->GetPixel(0, 1, 2).g);
    EXPECT_EQ(0.0f, texture->GetPixel(0, 2, 3).r);
    EXPECT_NEAR(9.0f / 255.0f, texture->GetPixel(0, 3, 3).g, 1e-6f);
    EXPECT_NEAR(9.0f / 255.0f, texture->GetPixel(0, 1, 1).g, 1e-6f);
}

namespace
{
// Update does nothing, so a frame reaches GL only when the test calls UploadFrame.
class BGRAVideoTexture : public BaseVideoTexture
{
public:
    BGRAVideoTexture() : BaseVideoTexture(kMemTexture, kCreateObjectDefault) {}
    void Update() override {}
    int GetBufferTextureFormat() const override { return kTexFormatBGRA32; }
};
} // namespace

TEST_F(Texture2DGLES20Test, AVideoFrameDrawsWithItsEdgeRepeated)
{
    BGRAVideoTexture video;
    video.InitVideoMemory(3, 3);
    ASSERT_EQ(4, video.GetTextureWidth());
    // Pixel (x, y) in B, G, R, A: (10 + x, 20 + y, 200, 255).
    auto* bytes = reinterpret_cast<std::uint8_t*>(video.GetImageBuffer());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // Rows are GetPaddedWidth() pixels apart, not 3; at a padded width of 4, pixel (1, 2)
            // starts at byte (2 * 4 + 1) * 4 = 36.
            std::uint8_t* p = bytes + (y * video.GetPaddedWidth() + x) * 4;
            p[0] = static_cast<std::uint8_t>(10 + x);
            p[1] = static_cast<std::uint8_t>(20 + y);
            p[2] = 200;
            p[3] = 255;
        }
    video.UploadFrame();
    const std::vector<std::uint8_t> read = DrawAndRead(video.GetTextureID(), 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Column and row 3 repeat column and row 2: pixel (3, 3) expects blue 12 and green 22.
            // The screen is read as R, G, B, A, so the frame's third byte, 200, comes first.
            const std::uint8_t blue = static_cast<std::uint8_t>(10 + std::min(x, 2));
            const std::uint8_t green = static_cast<std::uint8_t>(20 + std::min(y, 2));
            EXPECT_EQ((std::vector<std::uint8_t>{200, green, blue, 255}), Pixel(read, 4, x, y)) << x << ", " << y;
        }
}

TEST_F(Texture2DGLES20Test, ProceduralTextureDrawsItsBakedCheckerAndRefusesAShortBake)
{
    // A 4 x 4 bake of 2 x 2 squares, red and blue.
    ProceduralTexture* texture = NewTestObject<ProceduralTexture>();
    texture->GetBakedParameters() = {4, 4, 1, kTexFormatRGBA32};
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_WrapMode = 1;
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Halving gives the square's column and row, and an even sum is red: (0, 0) and (2, 2)
            // are red, (2, 0) is blue.
            const bool red = ((x / 2) + (y / 2)) % 2 == 0;
            const std::uint8_t texel[4] = {static_cast<std::uint8_t>(red ? 255 : 0), 0,
                                           static_cast<std::uint8_t>(red ? 0 : 255), 255};
            expected.insert(expected.end(), texel, texel + 4);
        }
    // The bake gets a copy because the upload empties it, and expected is still needed for the
    // comparison.
    texture->GetBakedData().assign(expected.begin(), expected.end());
    texture->UploadBakedTexture();
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(texture->GetBakedData().empty());
    const std::vector<std::uint8_t> read = DrawAndRead(texture->GetTextureID(), 4, 4);
    // Read back bottom row first; the texture's first row is at the bottom.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(expected, 4, x, y), Pixel(read, 4, x, y)) << x << "," << y;

    // Two bytes short: the device refuses the whole bake and reads nothing past it.
    ProceduralTexture* shortBake = NewTestObject<ProceduralTexture>();
    shortBake->GetBakedParameters() = {4, 4, 1, kTexFormatRGBA32};
    // A 4 x 4 RGBA bake needs 4 * 4 * 4 = 64 bytes.
    shortBake->GetBakedData().assign(62, 0x7F);
    LogCapture log;
    shortBake->UploadBakedTexture();
    bool refused = false;
    for (const LogCapture::Entry& entry : log.Entries())
        refused |= entry.message == "Texture data too short: 62 bytes for 64; the texture is not uploaded";
    EXPECT_TRUE(refused);
    EXPECT_TRUE(shortBake->GetBakedData().empty()) << "the steps after the upload still run";
}
