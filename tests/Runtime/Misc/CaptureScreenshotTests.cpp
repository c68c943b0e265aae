/*
 * Captures the screen through a fake device and recording hooks, then reads the written PNG back
 * to see where each pixel went. PatternDevice stamps column, row and read number into the pixels,
 * so a finished picture shows which tile each one came from. A capture has three steps in fixed
 * order: CaptureScreenshot stores the request, UpdateCaptureScreenshot reads the screen, and
 * WaitForScreenshotThread waits for the file. The fixture's Capture runs all three, while tests of
 * failures and request state call them one by one. Device, hooks and sandbox root are global, so
 * TearDown resets them.
 */
#include "Runtime/Misc/CaptureScreenshot.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Each read fills the rectangle with pixel (c, r) = (c, r, 40 * read number, 255), bytes wrapping.
class PatternDevice : public RecordingGfxDevice
{
public:
    bool ReadPixels(int x, int y, int width, int height, std::uint8_t* rgba) override
    {
        // Recorded before the failure check, so a failed read is counted too and still uses up its
        // number.
        reads.push_back({x, y, width, height});
        const int index = static_cast<int>(reads.size()) - 1;
        // Returns without touching the buffer, so whatever the caller had there stays; the
        // failed-tile test relies on this.
        if (index == failRead || failAll)
            return false;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
            {
                std::uint8_t* pixel = rgba + (static_cast<size_t>(r) * width + c) * 4;
                // The cast keeps the low 8 bits, so column 300 is stored as 44, and tests of wide
                // pictures have to cast their expected values in the same way.
                pixel[0] = static_cast<std::uint8_t>(c);
                pixel[1] = static_cast<std::uint8_t>(r);
                pixel[2] = static_cast<std::uint8_t>(40 * index);
                pixel[3] = 255;
            }
        return true;
    }

    struct Read
    {
        int x, y, width, height;
    };
    std::vector<Read> reads;
    // Index of the one read that fails. Reads count from 0, so -1 matches none of them.
    int failRead = -1;
    bool failAll = false;
};

struct PNGPicture
{
    bool loaded = false;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> rgb; // top row first

    // Pixel (column, row) counted from the bottom row, as the capture reads them.
    const std::uint8_t* FromBottom(int column, int row) const
    {
        // Row 0 from the bottom is the last stored row. In a 6 by 4 picture, pixel (1, 0) starts
        // at byte (3 * 6 + 1) * 3 = 57. There is no range check, so callers have to stay inside
        // the picture.
        return rgb.data() + (static_cast<size_t>(height - 1 - row) * width + column) * 3;
    }
};

PNGPicture ReadPNG(const std::string& path)
{
    PNGPicture picture;
    // The simplified libpng interface wants the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // Taken from the file's own format, so it has to come before the next line, which replaces
    // that format with the requested one; afterwards the answer would be 3 for any file.
    picture.channels = static_cast<int>(PNG_IMAGE_SAMPLE_CHANNELS(image.format));
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // The size depends on the requested format, so the buffer can be made only after that has been
    // set.
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 stands for tightly packed rows, which is what FromBottom counts on.
    picture.loaded = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    return picture;
}

class CaptureScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test writes below an
        // empty root.
        ASSERT_FALSE(m_Sandbox.Path().empty());
        SetSandboxRootFolder(m_Sandbox.Path());
        // A screenshot does not create its folder, so without this each store would fail.
        std::filesystem::create_directories(m_Sandbox.Join("Documents"));
        SetGfxDevice(&m_Device);
        SetRenderManagerHooks(&m_Render);
        SetTextureHooks(&m_Textures);
        SetGUIManagerHooks(&m_GUI);
        m_Render.windowRect = Rectf(0.0f, 0.0f, 6.0f, 4.0f);
    }
    void TearDown() override
    {
        // A test that stopped early may have left the writer thread running, so it has to finish
        // before the globals are reset.
        WaitForScreenshotThread();
        SetGfxDevice(nullptr);
        SetRenderManagerHooks(nullptr);
        SetTextureHooks(nullptr);
        SetGUIManagerHooks(nullptr);
        SetSandboxRootFolder(std::string());
    }

    std::string Document(const std::string& name) const { return m_Sandbox.Join("Documents/" + name); }
    PNGPicture Capture(const std::string& name, int superSize)
    {
        CaptureScreenshot(name, superSize);
        // The file is written on another thread, so it must not be opened before the wait below
        // has returned.
        UpdateCaptureScreenshot();
        WaitForScreenshotThread();
        return ReadPNG(Document(name));
    }

    // The globals point to the device and hooks declared below, which is why TearDown clears them
    // before these members are destroyed.
    TestTempFolder m_Sandbox;
    PatternDevice m_Device;
    RecordingRenderManagerHooks m_Render;
    RecordingTextureHooks m_Textures;
    RecordingGUIManagerHooks m_GUI;
};
} // namespace

TEST_F(CaptureScreenshotTest, RequestLifecycle)
{
    EXPECT_FALSE(IsScreenshotRequested());
    UpdateCaptureScreenshot();
    EXPECT_TRUE(m_Device.reads.empty());

    CaptureScreenshot("shot.png", 0);
    EXPECT_TRUE(IsScreenshotRequested());
    UpdateCaptureScreenshot();
    // The request is gone as soon as the update has taken it, before the file is known to be
    // written.
    EXPECT_FALSE(IsScreenshotRequested());
    WaitForScreenshotThread();
    EXPECT_TRUE(std::filesystem::exists(Document("shot.png")));
}

// 0, 1 and negative sizes read the screen once at its size; 20 counts as 16.
TEST_F(CaptureScreenshotTest, SuperSizeIsClamped)
{
    // Fractions are cut off, not rounded: the expected rectangle is 3, 2, 6, 4, while rounding
    // would give 4 for x and 7 for the width.
    m_Render.windowRect = Rectf(3.7f, 2.2f, 6.9f, 4.5f);
    for (int superSize : {0, 1, -5})
    {
        m_Device.reads.clear();
        const PNGPicture picture = Capture("small.png", superSize);
        ASSERT_TRUE(picture.loaded) << superSize;
        EXPECT_EQ(picture.width, 6);
        EXPECT_EQ(picture.height, 4);
        ASSERT_EQ(m_Device.reads.size(), 1u);
        EXPECT_EQ(m_Device.reads[0].x, 3);
        EXPECT_EQ(m_Device.reads[0].y, 2);
        EXPECT_EQ(m_Device.reads[0].width, 6);
        EXPECT_EQ(m_Device.reads[0].height, 4);
        // At normal size the capture takes what is already on the screen, without rendering again.
        EXPECT_EQ(m_Render.renderCount, 0);
    }

    // Clamped to 16, the factor turns 2 by 1 into 32 by 16 and needs 16 * 16 = 256 tiles, each
    // rendered, overlaid with the GUI and read once. A factor of 20 would have needed 400.
    m_Render.windowRect = Rectf(0.0f, 0.0f, 2.0f, 1.0f);
    m_Device.reads.clear();
    const PNGPicture big = Capture("big.png", 20);
    ASSERT_TRUE(big.loaded);
    EXPECT_EQ(big.width, 32);
    EXPECT_EQ(big.height, 16);
    EXPECT_EQ(m_Device.reads.size(), 256u);
    EXPECT_EQ(m_Render.renderCount, 256);
    EXPECT_EQ(m_GUI.repaintCount, 256);
}

TEST_F(CaptureScreenshotTest, WritesThreeChannelsTopRowFirst)
{
    const PNGPicture picture = Capture("rgb.png", 1);
    ASSERT_TRUE(picture.loaded);
    EXPECT_EQ(picture.channels, 3);
    // The green value is the row counted from the bottom, so a picture stored upside down would
    // fail here. Blue is 0 because this is the first read.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column)
        {
            const std::uint8_t* pixel = picture.FromBottom(column, row);
            EXPECT_EQ(pixel[0], column);
            EXPECT_EQ(pixel[1], row);
            EXPECT_EQ(pixel[2], 0);
        }
}

// Tile (row phase i, column phase j) is read as number 2i + j; its pixel (c, r) lands on
// (2c + j, 2r + i), so the even rows and columns come from the first tile.
TEST_F(CaptureScreenshotTest, SuperSizeTwoInterleavesFourTiles)
{
    m_Render.windowRect = Rectf(0.0f, 0.0f, 480.0f, 320.0f);
    const PNGPicture picture = Capture("double.png", 2);
    ASSERT_TRUE(picture.loaded);
    EXPECT_EQ(picture.width, 960);
    EXPECT_EQ(picture.height, 640);
    ASSERT_EQ(m_Device.reads.size(), 4u);
    EXPECT_EQ(m_Render.renderCount, 4);
    EXPECT_EQ(m_GUI.repaintCount, 4);

    // Mismatches are counted and checked once, since a check for each pixel could print up to
    // 614400 failures.
    int mismatches = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x)
        {
            const std::uint8_t* pixel = picture.FromBottom(x, y);
            // Pixel (5, 3), for example, belongs to tile 2 * 1 + 1 = 3 and is pixel (2, 1) of that
            // read, so its blue value is 120.
            const int tile = 2 * (y % 2) + (x % 2);
            mismatches += pixel[0] != static_cast<std::uint8_t>(x / 2) || pixel[1] != static_cast<std::uint8_t>(y / 2) ||
                          pixel[2] != 40 * tile;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(CaptureScreenshotTest, TwoRequestsInOneFrameWriteOneFile)
{
    // Only one request is kept, so the second name replaces the first before any update has run.
    CaptureScreenshot("first.png", 0);
    CaptureScreenshot("second.png", 0);
    UpdateCaptureScreenshot();
    WaitForScreenshotThread();
    EXPECT_FALSE(std::filesystem::exists(Document("first.png")));
    EXPECT_TRUE(std::filesystem::exists(Document("second.png")));
    EXPECT_EQ(m_Device.reads.size(), 1u);
}

// Cameras are jittered by a sub-pixel per phase; afterwards cameras, textures and the
// anisotropic limits are as before.
TEST_F(CaptureScreenshotTest, SuperSizedCaptureRestoresEverything)
{
    m_Render.windowRect = Rectf(0.0f, 0.0f, 4.0f, 2.0f);
    RecordingRenderManagerHooks::FakeCamera perspective;
    perspective.viewport = Rectf(0.1f, 0.2f, 0.5f, 0.6f);
    perspective.pixelRect = Rectf(0.0f, 0.0f, 480.0f, 320.0f);
    // These matrices start with values other than 0, so an offset that is added can be told from
    // one that overwrites the entry.
    perspective.implicitMatrix[8] = 0.25f;
    perspective.implicitMatrix[9] = 0.5f;
    RecordingRenderManagerHooks::FakeCamera orthographic;
    orthographic.orthographic = true;
    orthographic.pixelRect = Rectf(0.0f, 0.0f, 200.0f, 100.0f);
    orthographic.implicitMatrix[12] = 1.0f;
    orthographic.implicitMatrix[13] = 2.0f;
    m_Render.cameras[11] = perspective;
    m_Render.cameras[12] = orthographic;
    m_Render.cameraList = {11, 99, 12}; // 99 no longer resolves

    // Neither bias is 0, so resetting them to a default instead of the saved value would fail at
    // the end. The two limits below differ from each other and from 16 for the same reason.
    m_Textures.textures[5] = {0.5f, true, 0};
    m_Textures.textures[6] = {0.25f, false, 0};
    m_Textures.minAniso = 2;
    m_Textures.maxAniso = 9;

    // The state during one render. It is restored by the time Capture returns, so it can be
    // observed only from inside the render hook.
    struct Seen
    {
        Matrix4x4f perspective;
        Matrix4x4f orthographic;
        float mippedBias;
        float plainBias;
        int minAniso;
    };
    std::vector<Seen> seen;
    // The lambda refers to the local list, so nothing may render once the test body has ended.
    m_Render.onRender = [&]() {
        seen.push_back({m_Render.GetProjectionMatrix(11), m_Render.GetProjectionMatrix(12),
                        m_Textures.textures[5].mipBias, m_Textures.textures[6].mipBias, m_Textures.minAniso});
    };

    const PNGPicture picture = Capture("restore.png", 2);
    ASSERT_TRUE(picture.loaded);
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
        {
            // Tiles are rendered row phase by row phase, so phase (i, j) is entry 2i + j.
            const Seen& s = seen[2 * i + j];
            // The phases lie at -0.5 and 0 pixels. Clip space is 2 wide, so one of 480 pixels is
            // 1/240 and phase j = 0 shifts by -0.5/240; the height of 320 gives 1/160.
            const float dxPerspective = (j / 2.0f - 0.5f) / 240.0f;
            const float dyPerspective = (i / 2.0f - 0.5f) / 160.0f;
            EXPECT_FLOAT_EQ(s.perspective[8], 0.25f + dxPerspective) << i << j;
            EXPECT_FLOAT_EQ(s.perspective[9], 0.5f + dyPerspective) << i << j;
            EXPECT_FLOAT_EQ(s.perspective[12], 0.0f);
            // Here a pixel is 2/200 = 1/100 wide and 2/100 = 1/50 high. The offset goes into the
            // translation and is subtracted, because a perspective projection that divides by -z
            // turns the sign of an offset in entries 8 and 9.
            const float dxOrthographic = (j / 2.0f - 0.5f) / 100.0f;
            const float dyOrthographic = (i / 2.0f - 0.5f) / 50.0f;
            EXPECT_FLOAT_EQ(s.orthographic[12], 1.0f - dxOrthographic) << i << j;
            EXPECT_FLOAT_EQ(s.orthographic[13], 2.0f - dyOrthographic) << i << j;
            EXPECT_FLOAT_EQ(s.orthographic[8], 0.0f);
            // -1 - log2(2) for textures with mip maps only; both limits at 16.
            EXPECT_FLOAT_EQ(s.mippedBias, -1.5f);
            // Texture 5 went from 0.5 to 0.5 - 1 - 1 = -1.5, while texture 6 has no mip maps and
            // keeps its bias.
            EXPECT_FLOAT_EQ(s.plainBias, 0.25f);
            EXPECT_EQ(s.minAniso, 16);
        }

    EXPECT_EQ(m_Render.cameras[11].viewport, perspective.viewport);
    EXPECT_EQ(m_Render.cameras[12].viewport, orthographic.viewport);
    // The cameras are back on their implicit projection and do not keep the last shifted matrix.
    EXPECT_TRUE(m_Render.cameras[11].implicitProjection);
    EXPECT_TRUE(m_Render.cameras[12].implicitProjection);
    // The lookup with count adds no entry, so it shows that nothing was stored for the camera that
    // does not resolve.
    EXPECT_EQ(m_Render.cameras.count(99), 0u);
    EXPECT_FLOAT_EQ(m_Textures.textures[5].mipBias, 0.5f);
    EXPECT_FLOAT_EQ(m_Textures.textures[6].mipBias, 0.25f);
    EXPECT_EQ(m_Textures.minAniso, 2);
    EXPECT_EQ(m_Textures.maxAniso, 9);
    // Each texture is applied with the forced limits, then again after they were restored.
    EXPECT_EQ(m_Textures.calls, (std::vector<std::string>{"SetAnisoLimits 16 16", "Apply 5 aniso 16",
                                                          "Apply 6 aniso 16", "SetAnisoLimits 2 9",
                                                          "Apply 5 aniso 2", "Apply 6 aniso 2"}));
}

TEST_F(CaptureScreenshotTest, CaptureFailuresDropTheRequest)
{
    // One log covers all three failures, so the expected counts run 1, 2, 3.
    LogCapture log;
    m_Device.failAll = true;
    CaptureScreenshot("failed.png", 0);
    UpdateCaptureScreenshot();
    WaitForScreenshotThread();
    // A failed capture clears the request too, so later frames do not try it again.
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(std::filesystem::exists(Document("failed.png")));
    EXPECT_EQ(log.Count("Failed to capture screen shot"), 1u);

    // An empty window gives no image to read into.
    m_Device.failAll = false;
    m_Render.windowRect = Rectf(0.0f, 0.0f, 0.0f, 4.0f);
    CaptureScreenshot("empty.png", 2);
    UpdateCaptureScreenshot();
    EXPECT_EQ(log.Count("Failed to capture screen shot"), 2u);

    // Without a render manager there is nothing to capture.
    SetRenderManagerHooks(nullptr);
    CaptureScreenshot("none.png", 0);
    UpdateCaptureScreenshot();
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_EQ(log.Count("Failed to capture screen shot"), 3u);
    // All three failures happen before there is a picture to write, so the message of the writing
    // step does not appear.
    EXPECT_EQ(log.Count("Failed to store screen shot"), 0u);
}

TEST_F(CaptureScreenshotTest, FailedTileReadDoesNotStopTheCapture)
{
    // Read 1 is the tile with i = 0 and j = 1, which supplies the odd columns of the even rows.
    m_Device.failRead = 1;
    const PNGPicture picture = Capture("tiles.png", 2);
    ASSERT_TRUE(picture.loaded);
    EXPECT_EQ(m_Device.reads.size(), 4u);
    // The failed tile keeps what the first tile left in the buffer.
    EXPECT_EQ(picture.FromBottom(1, 0)[2], 0);
    // This pixel belongs to tile 2, read after the failed one, and 40 * 2 = 80 shows that the
    // capture went on with the right numbering.
    EXPECT_EQ(picture.FromBottom(0, 1)[2], 80);
}

TEST_F(CaptureScreenshotTest, MissingFolderFailsWhenWriting)
{
    LogCapture log;
    CaptureScreenshot("no/such/folder/shot.png", 0);
    UpdateCaptureScreenshot();
    WaitForScreenshotThread();
    // Reading the screen succeeds, and the missing folder is noticed only on writing, so the one
    // message is about storing and names the full path.
    EXPECT_EQ(log.Count("Failed to capture screen shot"), 0u);
    EXPECT_EQ(log.Count("Failed to store screen shot '" + Document("no/such/folder/shot.png") + "'"), 1u);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Document("no/such/folder/shot.png")));
}

// Start-up makes every sandbox folder the player writes into; one that cannot be made (a file
// stands in its place) is one error naming it, and a screenshot into it one error naming the file.
TEST_F(CaptureScreenshotTest, TheSandboxFoldersAreMadeAtStartUpAndAShotThatCannotBeStoredNamesItsFile)
{
    const char* const folders[] = {"Documents", "Library/Preferences", "Library/Caches"};
    const std::string fresh = m_Sandbox.Join("fresh");
    SetSandboxRootFolder(fresh);
    {
        // The scope ends this log before the loop below creates its own, so each round counts from
        // 0.
        LogCapture log;
        EXPECT_TRUE(CreateSandboxFolders());
        EXPECT_EQ(log.Count(), 0u);
    }
    for (const char* folder : folders)
        EXPECT_TRUE(std::filesystem::is_directory(fresh + "/" + folder)) << folder;

    for (std::size_t i = 0; i < std::size(folders); ++i)
    {
        const char* folder = folders[i];
        const std::string root = m_Sandbox.Join("blocked-" + std::to_string(i));
        const std::string blocked = root + "/" + folder;
        // Only the parent is created, for example "blocked-1/Library", which leaves the last name
        // free for the file that blocks it.
        std::filesystem::create_directories(std::filesystem::path(blocked).parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the folders are made.
        std::ofstream(blocked) << "not a folder";
        SetSandboxRootFolder(root);
        LogCapture log;
        EXPECT_FALSE(CreateSandboxFolders()) << folder;
        EXPECT_EQ(log.Count("Could not create the sandbox folder '" + blocked + "'"), 1u) << folder;
        EXPECT_EQ(log.Count(), 1u) << folder;
        // One blocked folder must not keep the others from being made, whatever its place in the
        // list.
        for (const char* other : folders)
        {
            // This compares addresses, not text, which works because both pointers come from the
            // same array.
            if (other != folder)
            {
                EXPECT_TRUE(std::filesystem::is_directory(root + "/" + other)) << folder << ": " << other;
            }
        }

        // Screenshots are stored in "Documents", so the other rounds have nothing more to show.
        if (std::string(folder) != "Documents")
            continue;
        CaptureScreenshot("demo.png", 0);
        UpdateCaptureScreenshot();
        WaitForScreenshotThread();
        EXPECT_EQ(log.Count("Failed to store screen shot '" + blocked + "/demo.png'"), 1u);
        // One message for the folder and one for the file: the capture itself succeeded and added
        // none.
        EXPECT_EQ(log.Count(), 2u);
    }
}
