/*
 * Checks how cube and volume textures validate their sizes, count mip levels and hand their pixels
 * to the graphics device. The device is a recording one: a test clears its call list, uploads,
 * then filters the calls by slot and compares the recorded arguments. Size rules are enforced at
 * initialization, while the face count is checked again at upload, because a deserialized object
 * has not passed through the cube's own initialization.
 */
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Textures/TextureTestSupport.h"
#include "TestSupport/LogCapture.h"

namespace
{
// Returns the argument lists of the calls made to one slot, in call order, so tests can check both
// how many uploads happened and each argument by position.
std::vector<std::vector<double>> Uploads(const RecordingGfxDevice& device, int slot)
{
    std::vector<std::vector<double>> values;
    for (const RecordingGfxDevice::Call& call : device.GetCalls())
        if (call.slot == slot)
            values.push_back(call.values);
    return values;
}

TEST_F(TextureTest, CubemapSizesAndFaceUpload)
{
    Cubemap* cube = NewTestObject<Cubemap>();
    EXPECT_EQ(cube->GetDimension(), 4);
    LogCapture log;
    EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatARGB32));
    EXPECT_EQ(log.Count("Cubemap faces must be square"), 1u);
    // 48 x 48 passes the square check, so only the power-of-two rule can refuse it.
    EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatARGB32));
    EXPECT_EQ(log.Count("Texture has non-power of two size"), 1u);

    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatARGB32, Texture2D::kMipmapMask, 1));
    // One image was requested, yet the cube allocates six, one per face.
    EXPECT_EQ(cube->GetImageCount(), 6);
    // 64 halves down to 1 in seven levels: 64, 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(cube->CountMipmaps(), 7);
    // Starts from a different wrap mode so that the value 1 found afterwards must come from the
    // upload.
    cube->GetSettings().m_WrapMode = 0;
    m_Device.ClearCalls();
    cube->UploadTexture(false);
    const auto uploads = Uploads(m_Device, GfxSlot::UploadTextureCube);
    ASSERT_EQ(uploads.size(), 1u);
    const int face = cube->GetCompleteImageSize();
    // The arguments are the texture ID, the bytes of all six faces, the bytes of one face, the
    // edge length, the format and the mip count.
    EXPECT_EQ(uploads[0], (std::vector<double>{static_cast<double>(cube->GetTextureID()), 6.0 * face, 1.0 * face, 64,
                                               kTexFormatARGB32, 7}));
    EXPECT_EQ(cube->GetWrapMode(), 1) << "cube maps sample clamped once uploaded";
    EXPECT_TRUE(cube->IsUploaded());

    // Without cube support nothing reaches the device.
    GetGraphicsCaps().maxCubeMapSize = 0;
    m_Device.ClearCalls();
    cube->UploadTexture(true);
    EXPECT_TRUE(Uploads(m_Device, GfxSlot::UploadTextureCube).empty());
    // The capabilities are global, so a cube size left at 0 would switch off uploads in later
    // tests.
    GetGraphicsCaps().Reset();
}

TEST_F(TextureTest, CubemapWithFewerFacesUploadsNothing)
{
    // Four images, as a damaged file would store them.
    Cubemap* written = NewTestObject<Cubemap>();
    // The qualified call goes past the cube's own InitTexture, which would have forced six images.
    ASSERT_TRUE(written->Texture2D::InitTexture(8, 8, kTexFormatARGB32, 0, 4));
    const std::vector<uint8_t> bytes = WriteObject(*written);
    Cubemap* read = NewTestObject<Cubemap>();
    ReadObject(bytes, *read);
    ASSERT_EQ(read->GetImageCount(), 4);
    LogCapture log;
    m_Device.ClearCalls();
    read->UploadTexture(false);
    EXPECT_EQ(log.Count("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"), 1u);
    EXPECT_TRUE(Uploads(m_Device, GfxSlot::UploadTextureCube).empty());
}

TEST_F(TextureTest, VolumeTexturesCheckSizesAndCountMipsFromDepth)
{
    Texture3D* volume = NewTestObject<Texture3D>();
    EXPECT_EQ(volume->GetDimension(), 3);
    LogCapture log;
    EXPECT_FALSE(volume->InitTexture(4, 4, kTexFormatARGB32, Texture2D::kMipmapMask, 12));
    EXPECT_EQ(log.Count("Texture has non-power of two size"), 1u);
    ASSERT_TRUE(volume->InitTexture(4, 4, kTexFormatARGB32, Texture2D::kMipmapMask, 16));
    // The longest side decides the count. A depth of 16 gives 16, 8, 4, 2, 1, which is five
    // levels, where the 4 x 4 face alone would give three.
    EXPECT_EQ(volume->CountMipmaps(), 5);
    m_Device.ClearCalls();
    volume->UploadTexture(false);
    const auto uploads = Uploads(m_Device, GfxSlot::UploadTexture3D);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0][4], 16) << "the depth";
    EXPECT_EQ(uploads[0][6], 5);
}
} // namespace
