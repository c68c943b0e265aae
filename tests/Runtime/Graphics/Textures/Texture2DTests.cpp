// Texture2D: initialisation limits, the two uploads of sizes that are not powers of two,
// readability, script pixel access (DXT decoded), read-back clipping, PNG encoding, the
// pending-upload queue and the stored form.
#include "Runtime/Graphics/Textures/TextureTestSupport.h"

#include "Runtime/Graphics/Textures/PNGTestSupport.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Threads/Mutex.h"
#include "TestSupport/LogCapture.h"

#include <cstring>
#include <limits>
#include <thread>

namespace
{
// Drives Texture2D against a device that records uploads and calls instead of drawing. Tests
// usually write bytes straight into the raw image memory, run one operation, and compare what
// reached the device, the script-side pixels, the PNG or the serialized bytes. Log counts add up
// from the point where a LogCapture is created, so a repeated message is expected with its running
// total. Uploads add up in the same way, which is why a test clears them before it counts a second
// batch.
const char kNotReadable[] = "Texture 'Sky' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.";

// Sets each byte from its offset, over the complete image size and so through the mip levels as
// well as level 0. The texture must already own pixels. The parameter is a plain function pointer,
// so a lambda passed here can't capture anything.
void Fill(Texture2D& texture, std::uint8_t (*value)(std::size_t))
{
    std::uint8_t* data = texture.GetRawImageData();
    for (std::size_t i = 0; i < static_cast<std::size_t>(texture.GetCompleteImageSize()); ++i)
        data[i] = value(i);
}
} // namespace

TEST_F(TextureTest, InitTextureLimits)
{
    LogCapture log;
    Texture2D* texture = NewTestObject<Texture2D>();
    // 10000 is the largest side accepted, and the device size is the next power of two, 16384.
    EXPECT_TRUE(texture->InitTexture(10000, 1, kTexFormatAlpha8, 0, 1));
    EXPECT_EQ(10000, texture->GetDataWidth());
    EXPECT_EQ(2, texture->GetDimension());
    EXPECT_EQ(16384, texture->GetGLWidth());

    // One step past the limit and a negative value, for width and then for height, so each of the
    // four checks logs once.
    const int sizes[4][2] = {{10001, 1}, {-1, 1}, {1, 10001}, {1, -2}};
    for (const auto& size : sizes)
        EXPECT_FALSE(texture->InitTexture(size[0], size[1], kTexFormatAlpha8, 0, 1));
    EXPECT_EQ(4u, log.Count("Texture has out of range widht / height"));
    // 25 lies in the gap between the valid format ranges 1 to 20 and 30 to 40.
    EXPECT_FALSE(texture->InitTexture(4, 4, 25, 0, 1));
    EXPECT_EQ(1u, log.Count("TextureFormat is invalid!"));
    EXPECT_EQ(texture->GetInstanceID(), log.Entries().back().objectInstanceID);

    // 10000 x 10000 x 16 bytes x 3 images is 4,800,000,000, more than the 4,294,967,296 values of
    // 32 bits. This refusal has no message, so the log size is taken first and compared
    // afterwards.
    const size_t before = log.Count();
    EXPECT_FALSE(texture->InitTexture(10000, 10000, kTexFormat16BytesPerPixel, 0, 3)) << "4.8 GB overflows";
    EXPECT_EQ(before, log.Count()) << "silently";
    EXPECT_EQ(10000, texture->GetDataWidth()) << "the texture keeps what it had";
}

TEST_F(TextureTest, PowerOfTwoTexturesUploadOnce)
{
    Texture2D* texture = Make(256, 256, kTexFormatRGBA32, true);
    EXPECT_TRUE(texture->IsPowerOfTwo());
    texture->UploadTexture(false);
    ASSERT_EQ(1u, m_Device.uploads.size());
    const TextureUploadDevice::Upload& upload = m_Device.uploads[0];
    EXPECT_EQ(texture->GetTextureID(), upload.texture);
    EXPECT_EQ(256, upload.width);
    // 256 down to 1 by halving gives nine levels, and the byte count below covers the whole chain.
    EXPECT_EQ(9, upload.mipCount);
    EXPECT_EQ(1, upload.uploadFlags);
    EXPECT_EQ(static_cast<std::size_t>(texture->GetCompleteImageSize()), upload.bytes.size());
    // With a power-of-two size there is no second device texture, and the unscaled ID falls back
    // to the ordinary one.
    EXPECT_EQ(texture->GetTextureID(), texture->GetUnscaledTextureID());
    EXPECT_FALSE(texture->IsUnscaledUploaded());
    EXPECT_FLOAT_EQ(1.0f / 256.0f, texture->GetTexelWidth());
    EXPECT_EQ(1u, m_Device.TextureParams().size());

    // The first upload carried flag 1 although false was passed. Once the texture has been
    // uploaded, the argument decides: false gives 0 and true gives 1.
    texture->UploadTexture(false);
    EXPECT_EQ(0, m_Device.uploads.back().uploadFlags);
    texture->UploadTexture(true);
    EXPECT_EQ(1, m_Device.uploads.back().uploadFlags);
}

TEST_F(TextureTest, OtherSizesUploadAScaledAndAPaddedCopy)
{
    Texture2D* texture = Make(300, 200, kTexFormatRGB24, true);
    // The data chain halves 300 to 150, 75, 37, 18, 9, 4, 2, 1, which is nine levels; the device
    // size of 512 x 256 needs ten.
    EXPECT_EQ(9, texture->CountMipmaps());
    EXPECT_EQ(10, texture->CountMipmapsForGLSize());
    // Level 0: red grows along x, green along y; blue marks the last column and row.
    ImageReference level;
    // The reference points into the texture's own memory, so the writes below are what gets
    // uploaded.
    ASSERT_TRUE(texture->GetImageReference(&level, 0, 0));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
        {
            std::uint8_t* p = level.GetRowPtr(y) + x * 3;
            // Red wraps at 256, so column 299 holds 43; blue is there to tell the last column from
            // column 43.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = (x == 299 || y == 199) ? 200 : 0;
        }
    texture->UploadTexture(false);

    ASSERT_EQ(2u, m_Device.uploads.size());
    const TextureUploadDevice::Upload& scaled = m_Device.uploads[0];
    const TextureUploadDevice::Upload& padded = m_Device.uploads[1];
    EXPECT_EQ(texture->GetTextureID(), scaled.texture);
    EXPECT_EQ(texture->GetUnscaledTextureIDRaw(), padded.texture);
    EXPECT_EQ(texture->GetUnscaledTextureIDRaw(), texture->GetUnscaledTextureID());
    // Both copies have the device size and a full device chain; they differ only in how the 300 x
    // 200 pixels are placed in it.
    for (const TextureUploadDevice::Upload* upload : {&scaled, &padded})
    {
        EXPECT_EQ(512, upload->width);
        EXPECT_EQ(256, upload->height);
        EXPECT_EQ(10, upload->mipCount);
        EXPECT_EQ(kTexFormatRGB24, upload->format);
        EXPECT_EQ(CalculateImageMipMapSize(512, 256, kTexFormatRGB24), upload->bytes.size());
    }
    // Texel size follows the device width of 512, not the data width of 300.
    EXPECT_FLOAT_EQ(1.0f / 512.0f, texture->GetTexelWidth());

    // Address of a pixel in level 0 of an upload: rows are 512 pixels of 3 bytes with no padding
    // between them.
    const auto at = [](const TextureUploadDevice::Upload& upload, int x, int y) {
        return upload.bytes.data() + (static_cast<std::size_t>(y) * 512 + x) * 3;
    };
    // Padded: the pixels unscaled in the corner, the last column and row repeated outward.
    EXPECT_EQ(17, at(padded, 17, 5)[0]);
    EXPECT_EQ(5, at(padded, 17, 5)[1]);
    // Column 400 lies beyond the data and repeats column 299, so red is 43 and blue 200.
    EXPECT_EQ(static_cast<std::uint8_t>(299), at(padded, 400, 5)[0]);
    EXPECT_EQ(200, at(padded, 400, 5)[2]);
    // Row 250 repeats row 199, and the far corner repeats pixel (299, 199).
    EXPECT_EQ(199, at(padded, 17, 250)[1]);
    EXPECT_EQ(200, at(padded, 511, 255)[2]);
    // Scaled: the whole picture stretched over the device size.
    EXPECT_EQ(200, at(scaled, 511, 100)[2]);
    EXPECT_EQ(200, at(scaled, 100, 255)[2]);
    // Column 400 of 512 comes from about column 234 of 300, well short of the blue edge, where the
    // padded copy already shows it.
    EXPECT_EQ(0, at(scaled, 400, 100)[2]);
    // Row 128 of 256 comes from row 100 of 200; the tolerance of 1 allows for filtering and
    // rounding.
    EXPECT_NEAR(100, at(scaled, 100, 128)[1], 1);

    // Settings reach both device textures.
    m_Device.ClearCalls();
    texture->SetFilterMode(0);
    const std::vector<std::vector<double>> params = m_Device.TextureParams();
    // One setter call sends parameters twice, first for the scaled texture and then for the
    // unscaled one; the first value of an entry is the texture ID.
    ASSERT_EQ(2u, params.size());
    EXPECT_EQ(texture->GetUnscaledTextureIDRaw(), params[1][0]);
}

TEST_F(TextureTest, NonReadableTexturesDropTheirPixelsAfterUpload)
{
    LogCapture log;
    Texture2D* texture = Make(8, 8, kTexFormatRGBA32);
    texture->SetName("Sky");
    // Must come before AfterLoad, which uploads the pixels and then frees them because of this
    // flag.
    texture->SetIsReadable(false);
    texture->AfterLoad(0);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_FALSE(texture->HasPixels());
    EXPECT_EQ(0, texture->GetCompleteImageSize());

    // A refused read returns a colour with its channels at 1 and logs the reason, so callers get a
    // defined value rather than an error code.
    const ColorRGBAf color = texture->GetPixel(0, 1, 1);
    EXPECT_EQ(1.0f, color.r);
    EXPECT_EQ(1.0f, color.a);
    EXPECT_EQ(1u, log.Count(kNotReadable));
    EXPECT_FALSE(texture->Resize(4, 4));
    EXPECT_EQ(1u, log.Count("Texture is not readable."));

    // A texture that was not given any memory is reported differently: it has no data, as opposed
    // to having data that scripts may not read.
    Texture2D* empty = NewTestObject<Texture2D>();
    empty->SetName("Sky");
    // The output pointer can be null because the missing data ends the call before anything is
    // written.
    EXPECT_FALSE(empty->GetPixels32(0, nullptr));
    EXPECT_EQ(1u, log.Count("Texture 'Sky' has no data"));
    empty->UploadTexture(false);
    EXPECT_EQ(1u, log.Count("No Texture memory available to upload"));
}

TEST_F(TextureTest, AfterLoadUploadsOnlyWhatNeedsIt)
{
    Texture2D* created = NewTestObject<Texture2D>();
    // Having no pixels is not an error on this path: AfterLoad just leaves the device alone,
    // whichever of the two modes is passed.
    created->AfterLoad(0);
    created->AfterLoad(4);
    EXPECT_TRUE(m_Device.uploads.empty()) << "created or cloned without pixels";

    Texture2D* threaded = Make(4, 4, kTexFormatRGBA32);
    threaded->AfterLoad(0);
    // The second call finds the texture uploaded by the first and skips it; otherwise the count
    // would be 2.
    threaded->AfterLoad(2);
    EXPECT_EQ(1u, m_Device.uploads.size()) << "read on the loading thread and already uploaded";
}

TEST_F(TextureTest, PixelAccessThroughTheTexture)
{
    LogCapture log;
    Texture2D* texture = Make(4, 2, kTexFormatARGB32, true);
    // Wrap mode 1 clamps coordinates, so the write to (9, -3) lands on pixel (3, 0) of this 4 x 2
    // texture.
    texture->SetWrapMode(1);
    texture->SetPixel(0, 9, -3, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    const ColorRGBAf red = texture->GetPixel(0, 3, 0);
    EXPECT_EQ(1.0f, red.r);
    EXPECT_EQ(0.0f, red.g);

    // The texture holds a single image, so index 1 is out of range: the read logs and returns 1 in
    // the channel, and the write logs and changes nothing.
    EXPECT_EQ(1.0f, texture->GetPixel(1, 0, 0).g);
    EXPECT_EQ(1u, log.Count("GetPixel called on an undefined image (valid values are 0 - 0"));
    texture->SetPixel(1, 0, 0, ColorRGBAf());
    EXPECT_EQ(1u, log.Count("SetPixel called on an undefined image (valid values are 0 - 0"));

    std::vector<ColorRGBAf> block(8);
    // A block of width 0 succeeds without touching pixels, even though its height of 5 exceeds the
    // two rows.
    EXPECT_TRUE(texture->GetPixels(0, 0, 0, 5, 0, block.data()));
    // A 4x2 texture has a device chain of three levels; level 3 is invalid.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 3, block.data()));
    EXPECT_EQ(1u, log.Count("Invalid mip level"));
    ASSERT_TRUE(texture->GetPixels(0, 0, 4, 2, 0, block.data()));
    // Index 3 of the first row is pixel (3, 0), the one set through clamping above.
    EXPECT_EQ(1.0f, block[3].r);

    const std::vector<ColorRGBAf> green(2, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // Level 1 of a 4 x 2 texture is 2 x 1, so two colours fill it. It now differs from level 0 on
    // purpose, for the rebuild checked at the end.
    ASSERT_TRUE(texture->SetPixels(0, 0, 2, 1, green.size(), green.data(), 1));
    std::vector<ColorRGBA32> level1(2);
    ASSERT_TRUE(texture->GetPixels32(1, level1.data()));
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), level1[1]);

    const std::vector<ColorRGBA32> blue(8, ColorRGBA32(0, 0, 255, 128));
    texture->SetPixels32(0, blue.data(), blue.size());
    EXPECT_NEAR(128.0f / 255.0f, texture->GetPixel(0, 2, 1).a, 1e-6f);
    // Three colours are too few for the eight pixels, so the call logs and leaves level 0 blue.
    texture->SetPixels32(0, blue.data(), 3);
    EXPECT_EQ(1u, log.Count("Array size must be at least width*height"));

    // Recomputes the smaller levels from level 0, which replaces the green written into level 1.
    // Averaging equal blue pixels gives exactly the same blue.
    texture->UpdateImageData();
    ASSERT_TRUE(texture->GetPixels32(1, level1.data()));
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 128), level1[0]) << "rebuilt from level 0";
}

TEST_F(TextureTest, CompressedTexturesDecodeForReading)
{
    LogCapture log;
    Texture2D* texture = Make(16, 16, kTexFormatPVRTC_RGBA4, true);
    // An odd multiplier makes 256 successive offsets give 256 different bytes, so decoding from
    // the wrong level offset would show up as other colours.
    Fill(*texture, [](std::size_t i) { return static_cast<std::uint8_t>(i * 37 + 11); });
    // Level 3 is 2x2; its data is the 8x8 minimum of the format.
    std::vector<std::uint8_t> canvas(8 * 8 * 4);
    const std::uint8_t* level3 = texture->GetRawImageData() + CalculateMipMapOffset(16, 16, kTexFormatPVRTC_RGBA4, 3);
    // The reference result is decoded independently from the same 32 bytes at the full 8 x 8 size,
    // to be compared with what the texture returns for its 2 x 2 level.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 8, 8, level3, 32, 8, 8, canvas.data()));
    std::vector<ColorRGBA32> pixels(4);
    ASSERT_TRUE(texture->GetPixels32(3, pixels.data()));
    // Only the 2 x 2 corner of the canvas belongs to the level. The canvas has rows of 8 pixels
    // and the texture's output has rows of 2, so the two indices differ.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const std::uint8_t* p = canvas.data() + (y * 8 + x) * 4;
            EXPECT_EQ(ColorRGBA32(p[0], p[1], p[2], p[3]), pixels[y * 2 + x]) << x << "," << y;
        }

    ImageReference view;
    // Compressed data has no addressable pixels, so no view of it can be handed out; writing
    // pixels and rebuilding mip levels are refused for such formats too.
    EXPECT_FALSE(texture->GetImageReference(&view, 0, 0));
    texture->SetPixel(0, 0, 0, ColorRGBAf());
    EXPECT_EQ(1u, log.Count("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    texture->RebuildMipMap();
    EXPECT_EQ(1u, log.Count("Rebuilding mipmaps of compressed textures is not supported"));
    EXPECT_FALSE(texture->Resize(8, 8, kTexFormatDXT1, false));
    EXPECT_EQ(1u, log.Count("Can't resize to a compressed texture format"));

    // A compressed texture of another size uploads a decoded scaled copy and a padded one.
    Texture2D* odd = Make(24, 16, kTexFormatPVRTC_RGB4, false);
    Fill(*odd, [](std::size_t i) { return static_cast<std::uint8_t>(i); });
    m_Device.uploads.clear();
    // 24 x 16 becomes 32 x 16 on the device. Scaling needs real pixels, so that copy is sent
    // decoded as RGBA32, while the padded copy keeps the compressed format and size.
    odd->UploadTexture(false);
    ASSERT_EQ(2u, m_Device.uploads.size());
    EXPECT_EQ(kTexFormatRGBA32, m_Device.uploads[0].format);
    EXPECT_EQ(kTexFormatPVRTC_RGB4, m_Device.uploads[1].format);
    EXPECT_EQ(CalculateImageByteSize(32, 16, kTexFormatPVRTC_RGB4), m_Device.uploads[1].bytes.size());
}

TEST_F(TextureTest, ReadPixelsClipsToTheSourceAndTheTexture)
{
    LogCapture log;
    Texture2D* texture = Make(128, 4, kTexFormatRGB24);
    m_Device.ClearCalls();
    // The source starts 10 pixels left of the screen, so 100 columns shrink to 90 read from column
    // 0. The destination column stays at 5 and does not move along with the clipped edge.
    texture->ReadPixels(0, -10, 0, 100, 2, 5, 1, false, false);
    // Without this count, the loop below would pass when no read-back was recorded at all.
    ASSERT_EQ(1, m_Device.CountSlot(GfxSlot::ReadbackImage));
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
    {
        if (call.slot == GfxSlot::ReadbackImage)
        {
            EXPECT_EQ((std::vector<double>{0, 0, 90, 2, 5, 1}), call.values);
        }
    }

    m_Device.ClearCalls();
    // From column 60 only 128 - 60 = 68 columns fit, and the texture has only 4 rows for the 10
    // requested.
    texture->ReadPixels(0, 0, 0, 100, 10, 60, 0, false, false);
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
    {
        if (call.slot == GfxSlot::ReadbackImage)
        {
            EXPECT_EQ((std::vector<double>{0, 0, 68, 4, 60, 0}), call.values);
        }
    }

    texture->ReadPixels(1, 0, 0, 1, 1, 0, 0, false, false);
    EXPECT_EQ(1u, log.Count("ReadPixels called on undefined image 1 (valid values are 0 - 0"));
    // RGBA32 is refused although it has the same channels as ARGB32; only ARGB32 and RGB24 can
    // receive a read-back.
    Texture2D* rgba = Make(4, 4, kTexFormatRGBA32);
    rgba->ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
    EXPECT_EQ(1u, log.Count("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
}

TEST_F(TextureTest, PendingUploadsHoldTheLoadingThreadBackForLargeBatches)
{
    // The two sizes fall on either side of the batch limit: 524,288 bytes still upload with the
    // queue mutex free, while 2,097,152 bytes keep it locked, so the loading thread can't queue
    // more in the meantime.
    for (const int side : {256, 512})
    {
        // 256x256 ARGB32 is 262,144 bytes per texture: two make 524,288, at the limit; two of 512
        // make 2 MB.
        Texture2D* a = Make(side, side, kTexFormatARGB32);
        Texture2D* b = Make(side, side, kTexFormatARGB32);
        a->AfterLoadOnLoadingThread();
        b->AfterLoadOnLoadingThread();
        EXPECT_EQ(2u, Texture2D::GetPendingUploadCount());

        std::vector<bool> lockedDuringUpload;
        m_Device.uploads.clear();
        // Runs during each upload and asks from another thread whether the mutex is held, since
        // the uploading thread is its possible owner. A successful TryLock has to be undone at
        // once or the probe itself would block the queue.
        m_Device.onUpload = [&] {
            bool locked = false;
            std::thread probe([&] {
                locked = !Texture2D::GetPendingUploadMutex().TryLock();
                if (!locked)
                    Texture2D::GetPendingUploadMutex().Unlock();
            });
            // The probe must finish before its answer is read, and before the local it refers to
            // goes out of scope.
            probe.join();
            lockedDuringUpload.push_back(locked);
        };
        Texture2D::UploadPendingTextures();
        // The callback refers to a vector local to this loop pass, so it must be removed before
        // the pass ends.
        m_Device.onUpload = nullptr;
        EXPECT_EQ(2u, m_Device.uploads.size());
        EXPECT_EQ(0u, Texture2D::GetPendingUploadCount());
        const bool large = side == 512;
        // One entry for each upload: the lock is held through both large uploads and through
        // neither of the small ones.
        EXPECT_EQ((std::vector<bool>{large, large}), lockedDuringUpload) << side;
        DestroySingleObject(a);
        DestroySingleObject(b);
    }
}

TEST_F(TextureTest, DestroyedTexturesLeaveTheQueue)
{
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32);
    texture->AfterLoadOnLoadingThread();
    // Destroying a queued texture has to take it out of the queue; otherwise the next upload pass
    // would work on a deleted object.
    DestroySingleObject(texture);
    EXPECT_EQ(0u, Texture2D::GetPendingUploadCount());
    Texture2D::UploadPendingTextures();
    EXPECT_TRUE(m_Device.uploads.empty());
}

TEST_F(TextureTest, StoredFormRoundTrips)
{
    Texture2D* texture = Make(3, 2, kTexFormatRGB24, true);
    texture->SetName("Grass");
    // Counting from 1 keeps the 21 bytes non-zero, so cleared memory can't pass for loaded pixels.
    Fill(*texture, [](std::size_t i) { return static_cast<std::uint8_t>(i + 1); });
    texture->GetSettings().m_Aniso = 3;
    texture->GetSettings().m_MipBias = 0.25f;
    texture->SetLightmapFormat(2);
    const ByteVector bytes = WriteObject(*texture);
    const std::size_t imageBytes = static_cast<std::size_t>(texture->GetCompleteImageSize());
    EXPECT_EQ(21u, imageBytes) << "3x2 and 1x1 levels of RGB24";

    Texture2D* loaded = NewTestObject<Texture2D>();
    // The reader must consume exactly what was written; a field missing on either side would shift
    // the ones after it.
    EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes));
    EXPECT_STREQ("Grass", loaded->GetName());
    EXPECT_EQ(3, loaded->GetDataWidth());
    EXPECT_EQ(2, loaded->GetDataHeight());
    // The device width is not stored but derived again on load: 3 rounds up to 4, while a height
    // of 2 stays and gives the texel height of 0.5.
    EXPECT_EQ(4, loaded->GetGLWidth());
    EXPECT_FALSE(loaded->IsPowerOfTwo());
    EXPECT_FLOAT_EQ(0.5f, loaded->GetTexelHeight());
    EXPECT_TRUE(loaded->HasMipMap());
    EXPECT_EQ(1, loaded->GetImageCount());
    EXPECT_EQ(2, loaded->GetDimension());
    EXPECT_EQ(3, loaded->GetAnisoLevel());
    EXPECT_EQ(0.25f, loaded->GetMipBias());
    EXPECT_EQ(2, loaded->GetLightmapFormat());
    ASSERT_TRUE(loaded->HasPixels());
    EXPECT_EQ(0, std::memcmp(texture->GetRawImageData(), loaded->GetRawImageData(), imageBytes));

    // The layout as it lies in the file, up to the image data.
    ByteBuilder expected;
    // Name, width, height, complete size and format come first, then three one-byte flags padded
    // to a multiple of 4.
    expected.String("Grass").Int(3).Int(2).Int(21).Int(kTexFormatRGB24).Bool(true).Bool(true).Bool(true).Align();
    // Image count, dimension, the four sampling settings, lightmap format and colour space, and
    // last the length of the image data that follows.
    expected.Int(1).Int(2).Int(1).Int(3).Float(0.25f).Int(0).Int(2).Int(0).Int(21);
    const ByteVector prefix = expected.Bytes();
    // The 21 image bytes are padded to 24.
    ASSERT_EQ(bytes.size(), prefix.size() + 24) << "the bytes aligned to 4";
    EXPECT_EQ(prefix, ByteVector(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(prefix.size())));
}

TEST_F(TextureTest, StoredSizesThatDoNotMatchTheDataLoadNoPixels)
{
    LogCapture log;
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32);
    ByteVector bytes = WriteObject(*texture);
    Texture2D* loaded = NewTestObject<Texture2D>();
    // An unchanged read comes first, so that the damaged one below has pixels to replace: a failed
    // load must not leave the earlier image in place.
    ReadObject(*loaded, bytes);
    ASSERT_TRUE(loaded->HasPixels());

    // Claim 64x64: the 64 bytes that follow could not hold it.
    ByteVector lying = bytes;
    const std::int32_t big = 64;
    // In these bytes the width lies at offset 4 and the height at offset 8.
    std::memcpy(lying.data() + 4, &big, 4);
    std::memcpy(lying.data() + 8, &big, 4);
    ReadObject(*loaded, lying);
    EXPECT_FALSE(loaded->HasPixels());
    EXPECT_EQ(0, loaded->GetDataWidth());
    EXPECT_EQ(1u, log.Count("Texture '' has image data that does not match its size and format; the pixels are "
                            "not loaded"));
    // The rejected texture behaves like one without pixels, so a read returns 1.
    EXPECT_EQ(1.0f, loaded->GetPixel(0, 0, 0).r);

    // A DXT1 texture claiming 2048 x 2048 in its sizes over the 8 bytes of one block: the image
    // count of 0 must not let the claim stand.
    Texture2D* block = Make(4, 4, kTexFormatDXT1);
    ByteVector dxt = WriteObject(*block);
    const std::int32_t side = 2048;
    // DXT1 takes half a byte per pixel, so 2048 x 2048 is 2,097,152 bytes. The claimed size agrees
    // with the claimed dimensions, and only the length of the actual data contradicts them.
    const std::int32_t complete = side * side / 2;
    const std::int32_t noImages = 0;
    std::memcpy(dxt.data() + 4, &side, 4);
    std::memcpy(dxt.data() + 8, &side, 4);
    // Offset 12 is the complete size and offset 24 the image count, which follows the format and
    // the padded flags.
    std::memcpy(dxt.data() + 12, &complete, 4);
    std::memcpy(dxt.data() + 24, &noImages, 4);
    Texture2D* claimed = NewTestObject<Texture2D>();
    ReadObject(*claimed, dxt);
    EXPECT_FALSE(claimed->HasPixels());
    EXPECT_EQ(0, claimed->GetDataWidth());
    EXPECT_EQ(0, claimed->GetCompleteImageSize());
    // The total is 2 because the 64 x 64 case above logged the same text.
    EXPECT_EQ(2u, log.Count("Texture '' has image data that does not match its size and format; the pixels are "
                            "not loaded"));
}

TEST_F(TextureTest, TypeTreeNamesTheStoredFields)
{
    Texture2D* texture = Make(2, 2, kTexFormatAlpha8);
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, texture, static_cast<int>(sizeof(Texture2D)));
    texture->TransferTypeTree(transfer);
    EXPECT_EQ("Texture2D", tree.m_Type);
    std::vector<std::string> names;
    // Each field becomes name, type and the low five bits of its flags. Comparing whole lists also
    // fixes the order, which must match the order of the stored bytes.
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_MetaFlag & 0x1F));
    EXPECT_EQ((std::vector<std::string>{"m_Name:string:1", "m_Width:int:16", "m_Height:int:16",
                                        "m_CompleteImageSize:int:16", "m_TextureFormat:int:1", "m_MipMap:bool:16",
                                        "m_IsReadable:bool:0", "m_ReadAllowed:bool:16", "m_ImageCount:int:16",
                                        "m_TextureDimension:int:1", "m_TextureSettings:GLTextureSettings:0",
                                        "m_LightmapFormat:int:0", "m_ColorSpace:int:0", "image data:TypelessData:1"}),
              names);
    // The settings are a nested node, so their four fields are not in the list above and need a
    // check of their own.
    const TypeTree* settings = TypeTree::FindChildByPath(tree, "m_TextureSettings");
    ASSERT_NE(nullptr, settings);
    std::vector<std::string> settingNames;
    for (const TypeTree& child : settings->m_Children)
        settingNames.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ((std::vector<std::string>{"m_FilterMode:int", "m_Aniso:int", "m_MipBias:float", "m_WrapMode:int"}),
              settingNames);
}

namespace
{
// One DXT colour block of a single colour (indices 0 of a four-colour block).
void PutSolidBlock(std::uint8_t* block, std::uint16_t color)
{
    // The colour goes in low byte first, so 0xF800 is stored as 0x00, 0xF8. The second colour is
    // 0, which makes any non-zero first colour the larger one and selects the four-colour mode;
    // the zero index bytes then pick the first colour for all 16 pixels.
    const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8), 0, 0,
                                   0, 0, 0, 0};
    std::memcpy(block, bytes, 8);
}
} // namespace

TEST_F(TextureTest, DXTTexturesReadTheirDecodedColours)
{
    // 5 x 5 DXT1: two block rows of two blocks, read through a block-rounded canvas.
    Texture2D* texture = Make(5, 5, kTexFormatDXT1);
    // Red, blue, green and white as 5-6-5 values, whose full channels expand to exactly 255, so
    // the comparisons need no tolerance.
    const std::uint16_t colors[4] = {0xF800, 0x001F, 0x07E0, 0xFFFF};
    const ColorRGBA32 expected[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                     ColorRGBA32(0, 255, 0, 255), ColorRGBA32(255, 255, 255, 255)};
    // A DXT1 block is 8 bytes, and the blocks of a row are stored next to each other.
    for (int i = 0; i < 4; ++i)
        PutSolidBlock(texture->GetRawImageData() + i * 8, colors[i]);
    std::vector<ColorRGBA32> pixels(25);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data()));
    // Dividing by 4 finds the block: pixel (4, 3) is in column 1 of row 0 and so blue, pixel (3,
    // 4) is in column 0 of row 1 and so green.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(expected[(y / 4) * 2 + x / 4], pixels[y * 5 + x]) << x << "," << y;
    EXPECT_EQ(ColorRGBAf(expected[3]), texture->GetPixel(0, 4, 4));
    // The sample lies inside the first block, so its neighbours are red too and blending changes
    // nothing.
    EXPECT_EQ(ColorRGBAf(expected[0]), texture->GetPixelBilinear(0, 0.25f, 0.25f));
    std::vector<ColorRGBAf> block(4);
    // The 2 x 2 square from (3, 3) touches all four blocks: its first pixel is in the red one and
    // its last, (4, 4), in the white one.
    ASSERT_TRUE(texture->GetPixels(3, 3, 2, 2, 0, block.data()));
    EXPECT_EQ(ColorRGBAf(expected[0]), block[0]);
    EXPECT_EQ(ColorRGBAf(expected[3]), block[3]);

    // A whole-block size decodes straight into the output.
    Texture2D* even = Make(8, 4, kTexFormatDXT1);
    PutSolidBlock(even->GetRawImageData(), 0x001F);
    PutSolidBlock(even->GetRawImageData() + 8, 0x07E0);
    std::vector<ColorRGBA32> evenPixels(32);
    ASSERT_TRUE(even->GetPixels32(0, evenPixels.data()));
    // Columns 3 and 4 of the last row lie on either side of the border between the two blocks.
    EXPECT_EQ(expected[1], evenPixels[3 * 8 + 3]);
    EXPECT_EQ(expected[2], evenPixels[3 * 8 + 4]);
}

TEST_F(TextureTest, NonPowerOfTwoDXTUploadsADecodedScaledCopy)
{
    // 12 x 12 DXT5: opaque alpha (255, 255, indices 0) and green in every block.
    Texture2D* texture = Make(12, 12, kTexFormatDXT5);
    // 12 x 12 pixels are 3 x 3 blocks of 16 bytes, 8 for alpha followed by 8 for colour.
    for (int i = 0; i < 9; ++i)
    {
        std::uint8_t* block = texture->GetRawImageData() + i * 16;
        std::memset(block, 0, 16);
        block[0] = block[1] = 255;
        PutSolidBlock(block + 8, 0x07E0);
    }
    texture->UploadTexture(false);
    ASSERT_EQ(2u, m_Device.uploads.size());
    const TextureUploadDevice::Upload& scaled = m_Device.uploads[0];
    EXPECT_EQ(kTexFormatRGBA32, scaled.format);
    ASSERT_EQ(16u * 16u * 4u, scaled.bytes.size());
    // Scaling from 12 to 16 blends equal pixels only, so every result must be exactly opaque
    // green.
    for (std::size_t i = 0; i < scaled.bytes.size(); i += 4)
        ASSERT_EQ((std::vector<std::uint8_t>{0, 255, 0, 255}),
                  std::vector<std::uint8_t>(scaled.bytes.begin() + i, scaled.bytes.begin() + i + 4))
            << "pixel " << i / 4;
    EXPECT_EQ(kTexFormatDXT5, m_Device.uploads[1].format);

    // ETC1 has no decoder here: no pixels for scripts, and a black scaled copy.
    LogCapture log;
    Texture2D* etc = Make(12, 12, kTexFormatETC_RGB4);
    // A non-zero fill makes sure that the zeros expected below can't be the raw data passed
    // through.
    std::memset(etc->GetRawImageData(), 0x5A, static_cast<std::size_t>(etc->GetCompleteImageSize()));
    std::vector<ColorRGBA32> pixels(144);
    EXPECT_FALSE(etc->GetPixels32(0, pixels.data()));
    m_Device.uploads.clear();
    etc->UploadTexture(false);
    ASSERT_EQ(2u, m_Device.uploads.size());
    // The device still gets both textures at the right size; the scaled one is zero throughout,
    // alpha included.
    EXPECT_EQ(std::vector<std::uint8_t>(16 * 16 * 4, 0), m_Device.uploads[0].bytes);
}

TEST_F(TextureTest, TheExtraLevelOfADeviceChainIsReadOnlyWhereASparePixelExists)
{
    LogCapture log;
    // 12 x 12 DXT1 with mip maps: data levels 12, 6, 3 and 1; the device chain of 16 has five.
    Texture2D* dxt = Make(12, 12, kTexFormatDXT1, true);
    // The device chain 16, 8, 4, 2, 1 has one level more than the data, so level 4 is a legal
    // number for the device but has no data of its own.
    ASSERT_EQ(4, dxt->CountMipmaps());
    ASSERT_EQ(5, dxt->CountMipmapsForGLSize());
    std::memset(dxt->GetRawImageData(), 0, static_cast<std::size_t>(dxt->GetCompleteImageSize()));
    ColorRGBAf pixel;
    EXPECT_TRUE(dxt->GetPixels(0, 0, 1, 1, 3, &pixel));
    // A compressed chain has no spare pixel to stand for that level, so reading it has to fail
    // rather than run past the data.
    EXPECT_FALSE(dxt->GetPixels(0, 0, 1, 1, 4, &pixel));
    EXPECT_EQ(1u, log.Count("Invalid mip level"));

    // Uncompressed, the extra level is the spare pixel after the data.
    Texture2D* rgba = Make(12, 12, kTexFormatRGBA32, true);
    const std::size_t bytes = static_cast<std::size_t>(rgba->GetCompleteImageSize());
    const std::uint8_t spare[4] = {10, 20, 30, 40};
    // The allocation reaches one pixel past the complete image size, and that is where level 4 is
    // read from.
    std::memcpy(rgba->GetRawImageData() + bytes, spare, 4);
    ASSERT_TRUE(rgba->GetPixels(0, 0, 1, 1, 4, &pixel));
    EXPECT_EQ(ColorRGBAf(ColorRGBA32(10, 20, 30, 40)), pixel);
}

TEST_F(TextureTest, SetPixelStoresZeroForANaNChannel)
{
    Texture2D* texture = Make(1, 1, kTexFormatARGB32);
    // A NaN fails ordinary range comparisons, so clamping needs care to give a defined byte. In
    // memory the order is alpha, red, green, blue: red is 0 and the others keep their values.
    texture->SetPixel(0, 0, 0, ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 1.0f));
    const std::uint8_t* p = texture->GetRawImageData();
    EXPECT_EQ((std::vector<std::uint8_t>{255, 0, 255, 0}), std::vector<std::uint8_t>(p, p + 4));
    // On a 1 x 1 texture any coordinate should find the one pixel. These values have no int
    // equivalent, so converting them directly would be undefined; passing -u as well covers the
    // negative side.
    for (const float u : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e20f})
    {
        const ColorRGBAf c = texture->GetPixelBilinear(0, u, -u);
        EXPECT_EQ(1.0f, c.g) << u;
    }
}

TEST_F(TextureTest, EncodeToPNGWritesTheColoursTopRowFirst)
{
    LogCapture log;
    // 2 x 2 ARGB32: the bottom row red then blue, the top row half-transparent green then white.
    Texture2D* texture = Make(2, 2, kTexFormatARGB32);
    // Memory holds the bottom row first with alpha leading each pixel, whereas the PNG starts with
    // the top row and puts alpha last, so both orders have to be turned round.
    const std::uint8_t argb[16] = {255, 255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 255, 255, 255, 255};
    std::memcpy(texture->GetRawImageData(), argb, sizeof(argb));
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(texture->EncodeToPNG(png));
    DecodedPNG decoded = DecodePNG(png);
    // Colour type 6 is RGB with alpha; the RGB24 texture further down gives type 2, without alpha.
    EXPECT_EQ(6, decoded.colorType);
    EXPECT_EQ(2, decoded.width);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 255, 0, 128, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255}),
              decoded.rgba);

    Texture2D* rgb = Make(2, 1, kTexFormatRGB24);
    const std::uint8_t pixels[6] = {255, 0, 0, 0, 0, 255};
    std::memcpy(rgb->GetRawImageData(), pixels, sizeof(pixels));
    png.clear();
    ASSERT_TRUE(rgb->EncodeToPNG(png));
    decoded = DecodePNG(png);
    EXPECT_EQ(2, decoded.colorType);
    // The file has no alpha, and the decoder fills in 255.
    EXPECT_EQ((std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}), decoded.rgba);
    EXPECT_EQ(0u, log.Count());

    Texture2D* other = Make(2, 1, kTexFormatRGBA32);
    // Emptied first, so that finding it empty afterwards shows that the refused encoding wrote
    // nothing.
    png.clear();
    EXPECT_FALSE(other->EncodeToPNG(png));
    EXPECT_TRUE(png.empty());
    EXPECT_EQ(1u, log.Count("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
    Texture2D* empty = NewTestObject<Texture2D>();
    EXPECT_FALSE(empty->EncodeToPNG(png));
    EXPECT_EQ(1u, log.Count("Unable to retrieve image reference"));
}
