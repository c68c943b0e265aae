// The video texture base on the recording device: buffer and device sizes, the edge copies of
// an upload, the per-frame pass, extraction, re-initialisation, refusals and the YUV tables.
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
// The smallest concrete video texture: it counts its updates and passes them to a callback,
// through which a test can upload a frame or do nothing.
class TestVideoTexture : public BaseVideoTexture
{
public:
    // While the base constructor runs, the override of GetBufferTextureFormat below cannot be
    // reached, so m_Format counts only after construction, as when InitVideoMemory is called.
    explicit TestVideoTexture(int format = kTexFormatARGB32)
        : BaseVideoTexture(kMemTexture, kCreateObjectDefault), m_Format(format)
    {
    }
    void Update() override
    {
        ++updates;
        if (onUpdate)
            onUpdate(*this);
    }
    int GetBufferTextureFormat() const override { return m_Format; }
    using BaseVideoTexture::m_DidUpdateThisFrame;

    int updates = 0;
    std::function<void(TestVideoTexture&)> onUpdate;

private:
    int m_Format;
};

using VideoTextureTest = TextureTest;

// Builds the word from bytes in memory order, so comparisons with the pixel buffer hold whatever
// the machine's byte order.
std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    const std::uint8_t bytes[4] = {b0, b1, b2, b3};
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}
} // namespace

TEST_F(VideoTextureTest, SizesAndUVScale)
{
    // The device size is the next power of two. If the data is smaller, one spare row or column is
    // added: 480 × 360 becomes 481 × 361 in 512 × 512, with the scales 480 / 512 = 0.9375 and 360
    // / 512 = 0.703125. A side that fits exactly gets no spare and the scale 1.
    const struct
    {
        int width, height, textureWidth, textureHeight, paddedWidth, paddedHeight;
        float scaleX, scaleY;
    } cases[] = {
        {480, 360, 512, 512, 481, 361, 0.9375f, 0.703125f},
        {512, 256, 512, 256, 512, 256, 1.0f, 1.0f},
        {3, 3, 4, 4, 4, 4, 0.75f, 0.75f},
    };
    for (const auto& c : cases)
    {
        TestVideoTexture video;
        EXPECT_EQ(16, video.GetDataWidth()) << "constructed at 16 x 16";
        // Cleared after construction, so that the single upload counted below is the one made by
        // InitVideoMemory.
        m_Device.uploads.clear();
        video.InitVideoMemory(c.width, c.height);
        EXPECT_EQ(c.textureWidth, video.GetTextureWidth());
        EXPECT_EQ(c.textureHeight, video.GetTextureHeight());
        EXPECT_EQ(c.paddedWidth, video.GetPaddedWidth());
        EXPECT_EQ(c.paddedHeight, video.GetPaddedHeight());
        EXPECT_EQ(c.scaleX, video.GetUVScaleX());
        EXPECT_EQ(c.scaleY, video.GetUVScaleY());
        EXPECT_EQ(c.textureWidth * c.textureHeight * 4, video.GetRuntimeMemorySize());
        ASSERT_EQ(1u, m_Device.uploads.size());
        EXPECT_EQ(c.textureWidth, m_Device.uploads[0].width);
        EXPECT_EQ(1, m_Device.uploads[0].mipCount);
        EXPECT_EQ(1, m_Device.uploads[0].uploadFlags);
        EXPECT_EQ((std::vector<double>{static_cast<double>(video.GetTextureID()), 2, 1, 1, 1, 0}),
                  m_Device.TextureParams().back());
        // The upload made during initialisation already counts as this frame's update.
        EXPECT_TRUE(video.DidUpdateThisFrame());
    }
}

TEST_F(VideoTextureTest, UploadRepeatsTheLastRowAndColumnIntoTheSpareOnes)
{
    TestVideoTexture video;
    video.InitVideoMemory(3, 3);
    std::uint32_t* buffer = video.GetImageBuffer();
    for (int i = 0; i < 16; ++i)
        buffer[i] = static_cast<std::uint32_t>(100 + i);
    m_Device.ClearCalls();
    video.UploadFrame();
    // Rows are 4 pixels apart. Row 2 holds 108, 109, 110 and then the repeated 110, and row 3 must
    // equal it, so the corner pixel also takes the last real one.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(buffer[2 * 4 + (x < 3 ? x : 2)], buffer[3 * 4 + x]) << "row 3 column " << x;
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(buffer[y * 4 + 2], buffer[y * 4 + 3]) << "row " << y;
    const auto& call = m_Device.GetCalls().back();
    ASSERT_EQ(static_cast<int>(GfxSlot::UploadTextureSubData2D), call.slot);
    // The whole 4 × 4 device area is sent, spare pixels included: 4 × 4 × 4 bytes = 64.
    EXPECT_EQ((std::vector<double>{static_cast<double>(video.GetTextureID()), 64, 0, 0, 0, 4, 4, kTexFormatARGB32}),
              call.values);

    TestVideoTexture exact;
    exact.InitVideoMemory(512, 256);
    std::uint32_t* frame = exact.GetImageBuffer();
    // Both sides are powers of two, so there is no spare row or column, and an edge copy would
    // overwrite real pixels.
    for (int i = 0; i < 512 * 256; ++i)
        frame[i] = static_cast<std::uint32_t>(i);
    exact.UploadFrame();
    for (int i = 0; i < 512 * 256; ++i)
        ASSERT_EQ(static_cast<std::uint32_t>(i), frame[i]) << "no edge copy";
}

TEST_F(VideoTextureTest, TheFramePassUpdatesOnlyPlayingTextures)
{
    TestVideoTexture playing;
    TestVideoTexture paused;
    playing.InitVideoMemory(4, 4);
    paused.InitVideoMemory(4, 4);
    // The frame pass only calls Update; it is the upload in here that marks the texture as
    // updated.
    playing.onUpdate = [](TestVideoTexture& self) { self.UploadFrame(); };
    playing.Play();
    paused.Play();
    paused.Pause();
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_EQ(1, playing.updates);
    EXPECT_TRUE(playing.DidUpdateThisFrame());
    EXPECT_EQ(0, paused.updates);
    // Initialisation had set this flag, so finding it false shows that the pass clears it even for
    // a paused texture.
    EXPECT_FALSE(paused.DidUpdateThisFrame());

    BaseVideoTexture::PauseAllVideoTextures();
    EXPECT_FALSE(playing.IsPlaying());
    // Playing has to resume first, since the pause above would already make the check after
    // stopping true.
    playing.Play();
    BaseVideoTexture::StopAllVideoTextures();
    EXPECT_FALSE(playing.IsPlaying());
}

TEST_F(VideoTextureTest, InitialColourAndExtraction)
{
    TestVideoTexture argb(kTexFormatARGB32);
    TestVideoTexture bgra(kTexFormatBGRA32);
    EXPECT_FALSE(argb.ExtractImage(*std::make_unique<Image>(1, 1, kTexFormatRGBA32))) << "no buffer yet";
    m_Device.uploads.clear();
    argb.InitVideoMemory(2, 2);
    bgra.InitVideoMemory(2, 2);
    EXPECT_EQ(Word(255, 0, 0, 0), argb.GetImageBuffer()[0]) << "opaque black, A R G B";
    EXPECT_EQ(Word(0, 0, 0, 255), bgra.GetImageBuffer()[3]) << "opaque black, B G R A";
    ASSERT_EQ(2u, m_Device.uploads.size());
    // The last four bytes of the second upload are the final pixel of the BGRA texture: the device
    // received the initial black, not just the buffer.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 255}),
              std::vector<std::uint8_t>(m_Device.uploads[1].bytes.end() - 4, m_Device.uploads[1].bytes.end()));
    EXPECT_EQ(kTexFormatBGRA32, m_Device.uploads[1].format);

    // 3 x 2 in a 4-pixel row: (B, G, R, A) pixels, the spare column holding something else.
    bgra.InitVideoMemory(3, 2);
    std::uint32_t* buffer = bgra.GetImageBuffer();
    const std::uint32_t words[8] = {Word(1, 2, 3, 4),    Word(5, 6, 7, 8),    Word(9, 10, 11, 12), Word(99, 99, 99, 99),
                                    Word(13, 14, 15, 16), Word(17, 18, 19, 20), Word(21, 22, 23, 24), Word(98, 98, 98, 98)};
    // The eight words fill the 4 × 2 buffer. Each row's fourth word is the spare column, so 99 and
    // 98 must not turn up in the extracted image.
    std::memcpy(buffer, words, sizeof(words));
    Image image(3, 2, kTexFormatRGBA32);
    ASSERT_TRUE(bgra.ExtractImage(image));
    // Extraction swaps red and blue for the RGBA image, (1, 2, 3, 4) becoming (3, 2, 1, 4), and
    // skips from the third pixel of a row to the next row.
    const std::vector<std::uint8_t> expected = {3,  2,  1,  4,  7,  6,  5,  8,  11, 10, 9,  12,
                                                15, 14, 13, 16, 19, 18, 17, 20, 23, 22, 21, 24};
    EXPECT_EQ(expected, std::vector<std::uint8_t>(image.GetImageData(), image.GetImageData() + 24));
}

TEST_F(VideoTextureTest, ReinitialisationFreesTheOldBufferAndOversizedRequestsAreRefused)
{
    TestVideoTexture video;
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemTexture);
    ASSERT_NE(nullptr, allocator);
    video.InitVideoMemory(64, 32);
    const std::uint32_t live = allocator->GetAllocationCount();
    for (int i = 0; i < 3; ++i)
        video.InitVideoMemory(64 + i, 32);
    // The number of allocations stays the same over three re-initialisations only if each frees
    // the buffer it replaces.
    EXPECT_EQ(live, allocator->GetAllocationCount());

    LogCapture log;
    std::uint32_t* before = video.GetImageBuffer();
    const std::size_t uploads = m_Device.uploads.size();
    video.InitVideoMemory(40000, 40000);
    video.InitVideoMemory(0, 5);
    // 40000 × 40000 × 4 is 6.4 billion bytes, beyond 32 bits. A zero width is refused with the
    // same message, which makes two entries.
    EXPECT_EQ(2u, log.Count("integer overflow in multiplication"));
    EXPECT_EQ(before, video.GetImageBuffer());
    // Refusal comes before anything is changed, so the size from the last accepted call, 64 + 2,
    // and its buffer remain.
    EXPECT_EQ(66, video.GetDataWidth());
    EXPECT_EQ(uploads, m_Device.uploads.size()) << "no device texture created";

    video.ReleaseVideoMemory();
    EXPECT_EQ(nullptr, video.GetImageBuffer());
    EXPECT_EQ(live - 1, allocator->GetAllocationCount());
}

TEST_F(VideoTextureTest, DestructionLeavesTheListAndDeletesTheDeviceTexture)
{
    auto video = std::make_unique<TestVideoTexture>();
    video->Play();
    // Read before the reset, because the ID is needed to recognise the deletion once the object is
    // gone.
    const TextureID id = video->GetTextureID();
    m_Device.ClearCalls();
    video.reset();
    bool deleted = false;
    for (const auto& call : m_Device.GetCalls())
        deleted |= call.slot == static_cast<int>(GfxSlot::DeleteTexture) && call.values[0] == id;
    EXPECT_TRUE(deleted);
    BaseVideoTexture::UpdateAllVideoTextures(); // would touch the destroyed texture if it stayed listed
}

TEST(VideoTextureTables, YUVTablesAndHooks)
{
    const BaseVideoTexture::YUVTables& tables = BaseVideoTexture::GetYUVTables();
    // In video-range YUV, luma 16 is black and chroma 128 means no colour, so both entries are
    // zero.
    EXPECT_EQ(0, tables.luma[16]);
    EXPECT_EQ(0, tables.redFromV[128]);
    // The inputs lie 384 below 0 and 384 above 255, so sums of table entries that overshoot this
    // far still clamp to a byte.
    EXPECT_EQ(0, tables.Clamp(-384));
    EXPECT_EQ(255, tables.Clamp(639));
    EXPECT_EQ(200, tables.Clamp(200));

    // The hooks are global, so the earlier ones are put back for later tests. The checks in
    // between are EXPECTs, which let the test reach the restoring calls even when they fail.
    const PlayerLoopHooks savedLoop = GetPlayerLoopHooks();
    const LevelLoadingHooks savedLoading = GetLevelLoadingHooks();
    BaseVideoTexture::InstallVideoTextureHooks();
    EXPECT_EQ(&BaseVideoTexture::UpdateAllVideoTextures, GetPlayerLoopHooks().updateVideoTextures);
    EXPECT_EQ(&BaseVideoTexture::PauseAllVideoTextures, GetLevelLoadingHooks().pauseVideoTextures);
    SetPlayerLoopHooks(savedLoop);
    SetLevelLoadingHooks(savedLoading);
}
