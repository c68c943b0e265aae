// Device creation by the platform layer, the present step and the screen capture.
#include <gtest/gtest.h>

#include "Platform/GL/GLTestSupport.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Platform/GLES/PNGImageWriter.h"
#include "Runtime/GfxDevice/GfxDeviceGL.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include <png.h>

namespace
{
int s_FactoryCalls = 0;
// The API version of the context that existed when the factory ran, or 0 if there was none.
int s_FactoryAPI = 0;

GfxDevice* CreateRecordingES2()
{
    ++s_FactoryCalls;
    s_FactoryAPI = GetPlatformGLESContext() ? GetPlatformGLESContext()->GetAPIVersion() : 0;
    return new RecordingGfxDevice(kGfxRendererOpenGLES20);
}

GfxDevice* CreateRecordingES1()
{
    ++s_FactoryCalls;
    s_FactoryAPI = GetPlatformGLESContext() ? GetPlatformGLESContext()->GetAPIVersion() : 0;
    return new RecordingGfxDevice(kGfxRendererOpenGLES);
}

// Acts like a device that cannot be created; the platform layer then has to undo the context it
// made for it.
GfxDevice* FailingFactory()
{
    ++s_FactoryCalls;
    return nullptr;
}

int s_SurfaceSizeCalls = 0;
int s_SurfaceWidth = 0;
int s_SurfaceHeight = 0;

void RecordSurfaceSize(int width, int height)
{
    ++s_SurfaceSizeCalls;
    s_SurfaceWidth = width;
    s_SurfaceHeight = height;
}

// A shell whose window is 6 x 3 pixels, whatever the options ask for.
bool CreateSmallWindow(const GLESContextOptions& options, PlatformWindow& window)
{
    // The options are constant, so the size is changed in a copy. The same size goes into window,
    // which is how the platform layer learns what the shell really made.
    GLESContextOptions own = options;
    own.width = window.width = 6;
    own.height = window.height = 3;
    window.apiVersion = own.apiVersion;
    // The hook creates the context itself and reports only whether that worked.
    return CreatePlatformGLESContext(own) != nullptr;
}

// The factories and the platform's context are global, so each test puts them back to nothing when
// it ends, even after a failed ASSERT.
class PlatformDevice : public ::testing::Test
{
protected:
    void SetUp() override { s_FactoryCalls = s_FactoryAPI = 0; }
    void TearDown() override
    {
        SetGfxDeviceFactories(nullptr, nullptr);
        DestroyPlatformGLESContext();
    }
};

TEST_F(PlatformDevice, CallsTheFactoryOfTheContextsAPI)
{
    SetGfxDeviceFactories(&CreateRecordingES2, &CreateRecordingES1);
    for (int api : {2, 1})
    {
        // Reset for each API, so that the count of 1 below belongs to this pass.
        s_FactoryCalls = 0;
        GLESContextOptions options;
        options.apiVersion = api;
        options.width = 48;
        options.height = 32;
        GfxDevice* device = CreatePlatformGfxDevice(options);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(s_FactoryCalls, 1);
        EXPECT_EQ(s_FactoryAPI, api); // the context existed and was current when the factory ran
        EXPECT_EQ(device->GetRenderer(), api == 2 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES);
        ASSERT_NE(GetPlatformGLESContext(), nullptr);
        EXPECT_TRUE(GetPlatformGLESContext()->IsCurrent());
        // The options' size must reach the context; 48 is set above for that purpose.
        EXPECT_EQ(GetPlatformGLESContext()->GetWidth(), 48);
        // Deletes the device only. The context stays with the platform layer until the next
        // creation or TearDown.
        device->DeleteSelf();
    }
}

TEST_F(PlatformDevice, TheLowerOfProfileAndRequestIsTheHighestAPI)
{
    SetGfxDeviceFactories(&CreateRecordingES2, &CreateRecordingES1);
    struct Case
    {
        const char* profile;
        int requested;
        int highest;
    };
    // The result is the smaller of the two numbers, where an empty profile counts as 2: a request
    // of 2 under "max-api 1" gives 1, and so does a request of 1 under "max-api 2".
    const Case cases[] = {{"", 2, 2}, {"", 1, 1}, {"max-api 2\n", 1, 1}, {"max-api 1\n", 2, 1}, {"max-api 1\n", 1, 1}};
    for (const Case& c : cases)
    {
        GLDeviceProfile profile;
        ASSERT_TRUE(profile.Parse(c.profile, "test.profile"));
        GLESContextOptions options;
        options.profile = &profile;
        // The request is global and outlives the loop, so it is put back to 2 afterwards.
        SetRequestedGLESAPI(c.requested);
        EXPECT_EQ(GetHighestGLESAPI(options), c.highest) << c.profile << c.requested;
        // Without the shell, the platform layer asks for no more than that.
        GfxDevice* device = CreatePlatformGfxDevice(options);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(s_FactoryAPI, c.highest) << c.profile << c.requested;
        device->DeleteSelf();
    }
    SetRequestedGLESAPI(2);
    GLESContextOptions unreadable;
    unreadable.profilePath = "/nonexistent/device.profile";
    LogCapture log;
    // 0 says that no API can be offered, because a profile that cannot be read is an error and not
    // an empty profile.
    EXPECT_EQ(GetHighestGLESAPI(unreadable), 0);
    EXPECT_EQ(CreatePlatformGfxDevice(unreadable), nullptr);
}

TEST_F(PlatformDevice, NoFactoryOrNoDeviceGivesNothing)
{
    LogCapture log;
    GLESContextOptions options;
    EXPECT_EQ(CreatePlatformGfxDevice(options), nullptr);
    ASSERT_EQ(log.Reports().size(), 1u);
    // The default options ask for ES 2, so that is the factory found missing.
    EXPECT_EQ(log.Reports()[0].message, "No graphics device factory for OpenGL ES 2");
    EXPECT_EQ(GetPlatformGLESContext(), nullptr);

    SetGfxDeviceFactories(&FailingFactory, &FailingFactory);
    EXPECT_EQ(CreatePlatformGfxDevice(options), nullptr);
    // Exactly one call: when the factory returns null, the other API's factory is not tried.
    EXPECT_EQ(s_FactoryCalls, 1);
    // The context had been made for the factory's sake, so it must be gone again when no device
    // came of it.
    EXPECT_EQ(GetPlatformGLESContext(), nullptr);
}

TEST_F(PlatformDevice, ContextFailuresAreLoggedAndGiveNothing)
{
    SetGfxDeviceFactories(&CreateRecordingES2, &CreateRecordingES1);
    LogCapture log;
    GLESContextOptions options;
    options.apiVersion = 3;
    EXPECT_EQ(CreatePlatformGfxDevice(options), nullptr);
    // The factory runs only once a context exists, so a context that fails never reaches it.
    EXPECT_EQ(s_FactoryCalls, 0);
    ASSERT_FALSE(log.Reports().empty());
    EXPECT_NE(log.Reports()[0].message.find("unknown API version 3"), std::string::npos);

    // A screen larger than any render buffer cannot be complete, on either API.
    log.Clear();
    options.apiVersion = 2;
    // 1 << 20 is 1048576, the width named in the expected message.
    options.width = 1 << 20;
    options.height = 1;
    EXPECT_EQ(CreatePlatformGfxDevice(options), nullptr);
    EXPECT_EQ(s_FactoryCalls, 0);
    // Two reports, one per API: when the ES 2 context fails, the platform layer goes on to try ES
    // 1 before it gives up.
    ASSERT_EQ(log.Reports().size(), 2u);
    EXPECT_NE(log.Reports()[0].message.find("OpenGL ES 2 screen framebuffer 1048576x1 is incomplete"),
              std::string::npos)
        << log.Reports()[0].message;
    EXPECT_NE(log.Reports()[1].message.find("OpenGL ES 1 screen framebuffer"), std::string::npos);
    // The failed attempts must not leave a half-made context current.
    EXPECT_EQ(GLESContext::GetCurrent(), nullptr);
}

TEST_F(PlatformDevice, TellsTheRegisteredEngineCallbackTheSizeOfTheShellsNewSurface)
{
    SetGfxDeviceFactories(&CreateRecordingES2, &CreateRecordingES1);
    PlatformEngineCallbacks callbacks;
    callbacks.surfaceSizeChanged = &RecordSurfaceSize;
    SetPlatformEngineCallbacks(callbacks);
    PlatformSurfaceHooks hooks;
    hooks.createWindow = &CreateSmallWindow;
    SetPlatformSurfaceHooks(hooks);
    s_SurfaceSizeCalls = 0;
    // The default options do not ask for 6 x 3, so that size can only have come from the shell's
    // window.
    GfxDevice* device = CreatePlatformGfxDevice(GLESContextOptions());
    // The hooks and callbacks are global. They are cleared before the first ASSERT, which could
    // otherwise leave the test with them still set.
    SetPlatformSurfaceHooks({});
    SetPlatformEngineCallbacks({});
    ASSERT_NE(device, nullptr);
    // One new surface means one notification, not one for each step of its creation.
    EXPECT_EQ(s_SurfaceSizeCalls, 1);
    EXPECT_EQ(s_SurfaceWidth, 6);
    EXPECT_EQ(s_SurfaceHeight, 3);
    device->DeleteSelf();
}

TEST_F(PlatformDevice, PresentKeepsTheStatisticsAndFinishes)
{
    SetGfxDeviceFactories(&CreateRecordingES2, &CreateRecordingES1);
    GfxDevice* device = CreatePlatformGfxDevice(GLESContextOptions());
    ASSERT_NE(device, nullptr);

    GfxDeviceStats stats;
    stats.draws.calls = 12;
    stats.draws.triangles = 340;
    stats.clearTicks = 99;
    stats.furtherValue = 5;
    // The counter is global and earlier tests may have presented frames, so only the difference is
    // checked.
    const std::uint64_t framesBefore = GetPresentedFrameCount();
    LogCapture log;
    PresentSurfaceWithStats(stats);
    EXPECT_EQ(GetPresentedFrameCount(), framesBefore + 1);
    EXPECT_EQ(GetPresentedFrameStats().draws.calls, 12);
    EXPECT_EQ(GetPresentedFrameStats().draws.triangles, 340);
    EXPECT_EQ(GetPresentedFrameStats().clearTicks, 99u);
    EXPECT_EQ(GetPresentedFrameStats().furtherValue, 5u);
    // A present that succeeds prints nothing, which makes the message after the context is
    // destroyed meaningful.
    EXPECT_EQ(log.Console(), "");

    EXPECT_FALSE(IsMultisampledOffscreenTarget(GetPlatformGLESContext()->GetScreenFramebuffer()));
    EXPECT_FALSE(IsMultisampledOffscreenTarget(12345));
    // A framebuffer that is not a multisampled target cannot be resolved, and the call says so by
    // returning false.
    EXPECT_FALSE(ResolveMultisampleIntoSurface(12345, 1, 0, 2, 0));

    device->DeleteSelf();
    DestroyPlatformGLESContext();
    // With no context left, the present has to log its failure and return.
    PresentSurfaceWithStats(stats);
    // Compares only the start, up to the colon after the file name, so the rest of the message may
    // change.
    EXPECT_EQ(log.Console().rfind("failed to present renderbuffer (Platform/GLES/GLESPlatform.cpp:", 0), 0u)
        << log.Console();
}

TEST_F(PlatformDevice, PresentWritesARequestedCapture)
{
    SetGfxDeviceFactories(&CreateRecordingES2, &CreateRecordingES1);
    GLESContextOptions options;
    options.width = 4;
    options.height = 2;
    GfxDevice* device = CreatePlatformGfxDevice(options);
    ASSERT_NE(device, nullptr);
    // Translucent in the framebuffer, opaque in the file: the screen shows no alpha.
    GL().ClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    GL().Clear(GL_COLOR_BUFFER_BIT);
    // GL's top row (y = 1) green: the file must hold it first.
    GL().Enable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so in a framebuffer two rows high y = 1 is the upper one.
    GL().Scissor(0, 1, 4, 1);
    GL().ClearColor(0.0f, 1.0f, 0.0f, 0.5f);
    GL().Clear(GL_COLOR_BUFFER_BIT);
    GL().Disable(GL_SCISSOR_TEST);

    const std::string path = ::testing::TempDir() + "capture_" + std::to_string(getpid()) + ".png";
    // A file left by an earlier run must not pass for the new capture.
    std::remove(path.c_str());
    // The request comes after the drawing and before the present, which is the step expected to
    // write the file.
    RequestScreenCapture(path);
    LogCapture log;
    PresentSurfaceWithStats(GfxDeviceStats());
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "no capture written";
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 33 bytes are the 8-byte signature and the 25 bytes of the IHDR chunk: length 4, type 4, data
    // 13 and checksum 4.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The type follows the signature and the chunk's length, 8 + 4 = 12; width and height start
    // right after it at 16.
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // PNG stores numbers with the highest byte first. The explicit length of 8 is needed because
    // the text starts with a zero byte, at which a plain C string would end.
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\0\x04\0\0\0\x02", 8)); // 4 x 2
    EXPECT_TRUE(log.Reports().empty());

    png_image image{};
    // libpng's simplified reader refuses an image whose version field is not set.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    // The first pixel of the file is from the green top row. Its alpha is 255 although the clear
    // used 0.5.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    // The last pixel is from the red bottom row, cleared with alpha 0 and opaque in the file as
    // well.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // One capture per request.
    log.Clear();
    // The request was used up by the first present, so this one must pass without a report.
    PresentSurfaceWithStats(GfxDeviceStats());
    EXPECT_TRUE(log.Reports().empty());
    std::remove(path.c_str());
    device->DeleteSelf();
}
} // namespace
