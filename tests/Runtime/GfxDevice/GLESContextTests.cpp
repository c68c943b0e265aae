// Pipeline check: both GL ES APIs the devices target render headless through the platform
// layer's EGL context, into the simulated screen (a framebuffer object of our own, as the iOS
// screen is one, or a pbuffer's default framebuffer).
#include <gtest/gtest.h>

#include "Platform/GLES/GLESContext.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{
struct ContextCase
{
    const char* name;
    int apiVersion;
    GLESScreenMode screenMode;
    const char* versionPrefix;
    std::uint8_t rgba[4];
};

void PrintTo(const ContextCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string ReportsText(LogCapture& log)
{
    std::string text;
    for (const LogCapture::Report& report : log.Reports())
        text += report.message + "\n";
    return text;
}

class GLESContextCheck : public ::testing::TestWithParam<ContextCase>
{
};

TEST_P(GLESContextCheck, ClearsTheScreenAndReadsPixelsBack)
{
    const ContextCase& c = GetParam();
    LogCapture log;
    GLESContextOptions options;
    options.apiVersion = c.apiVersion;
    options.width = 16;
    options.height = 8;
    options.screenMode = c.screenMode;
    std::unique_ptr<GLESContext> context = GLESContext::Create(options);
    ASSERT_NE(context, nullptr) << ReportsText(log);
    ASSERT_TRUE(context->IsCurrent());

    const char* version = reinterpret_cast<const char*>(GL().GetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind(c.versionPrefix, 0), 0u) << "GL_VERSION is " << version;

    GLint bound = -1;
    GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), context->GetScreenFramebuffer());
    if (c.screenMode == GLESScreenMode::kFramebufferObject)
        EXPECT_NE(context->GetScreenFramebuffer(), 0u);
    else
        EXPECT_EQ(context->GetScreenFramebuffer(), 0u);

    // Channels are n/255 so the float-to-byte conversion is exact.
    GL().ClearColor(c.rgba[0] / 255.0f, c.rgba[1] / 255.0f, c.rgba[2] / 255.0f, c.rgba[3] / 255.0f);
    GL().Clear(GL_COLOR_BUFFER_BIT);
    std::uint8_t pixel[4] = {};
    GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    GL().ReadPixels(15, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(std::vector<std::uint8_t>(pixel, pixel + 4), std::vector<std::uint8_t>(c.rgba, c.rgba + 4));

    std::vector<std::uint8_t> screen;
    ASSERT_TRUE(context->ReadScreenPixels(screen));
    ASSERT_EQ(screen.size(), 16u * 8u * 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(screen.end() - 4, screen.end()),
              std::vector<std::uint8_t>(c.rgba, c.rgba + 4));
    EXPECT_TRUE(log.Reports().empty()) << ReportsText(log);
}

// Different colours per API so a read that reached the wrong context cannot pass.
INSTANTIATE_TEST_SUITE_P(
    Headless, GLESContextCheck,
    ::testing::Values(
        ContextCase{"ES2", 2, GLESScreenMode::kFramebufferObject, "OpenGL ES ", {51, 102, 204, 255}},
        ContextCase{"ES1", 1, GLESScreenMode::kFramebufferObject, "OpenGL ES-CM 1.1", {204, 51, 153, 102}},
        ContextCase{"ES2Pbuffer", 2, GLESScreenMode::kPbuffer, "OpenGL ES ", {17, 34, 68, 255}},
        ContextCase{"ES1Pbuffer", 1, GLESScreenMode::kPbuffer, "OpenGL ES-CM 1.1", {68, 17, 34, 255}}),
    [](const ::testing::TestParamInfo<ContextCase>& info) { return std::string(info.param.name); });

bool ClearsAndReadsBack(const std::uint8_t (&rgba)[4])
{
    GL().ClearColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    GL().Clear(GL_COLOR_BUFFER_BIT);
    std::uint8_t pixel[4] = {};
    GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    GL().ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return GL().GetError() == GL_NO_ERROR && std::equal(pixel, pixel + 4, rgba);
}

// The display made ready on the warm-up thread is the one the contexts use; once the last context
// terminated it, a second warm-up and the next context start it again.
TEST(GLESDisplayWarmUp, ContextsMadeAfterItRenderAsBeforeAlsoAfterTheDisplayWasTerminated)
{
    LogCapture log;
    GLESContextOptions options;
    options.width = 4;
    options.height = 4;
    const std::uint8_t colours[2][4] = {{51, 102, 204, 255}, {204, 51, 153, 255}};
    for (const auto& rgba : colours)
    {
        BeginGLESDisplayWarmUp();
        // A second call while the first still runs or after it ended starts nothing new.
        BeginGLESDisplayWarmUp();
        std::unique_ptr<GLESContext> first = GLESContext::Create(options);
        ASSERT_NE(first, nullptr) << ReportsText(log);
        // With a context alive the display is in use: nothing to warm up.
        BeginGLESDisplayWarmUp();
        std::unique_ptr<GLESContext> second = GLESContext::Create(options);
        ASSERT_NE(second, nullptr) << ReportsText(log);
        EXPECT_TRUE(ClearsAndReadsBack(rgba));
        second.reset();
        ASSERT_TRUE(first->MakeCurrent());
        EXPECT_TRUE(ClearsAndReadsBack(rgba));
    }
    EXPECT_TRUE(log.Reports().empty()) << ReportsText(log);
}

// A process that ends while the driver still loads (a start-up that failed before its first
// context) waits for the load first: exit handlers run meanwhile freed what the loading thread
// used, and the process hung in its crash handler. Each child exits as soon as it has waited.
TEST(GLESDisplayWarmUp, AProcessEndingBeforeItsFirstContextWaitsForTheDriverFirst)
{
    for (int run = 0; run < 3; ++run)
        EXPECT_IN_FRESH_PROCESS({
            BeginGLESDisplayWarmUp();
            EndGLESDisplayWarmUp();
            EndGLESDisplayWarmUp(); // nothing left to wait for
        });
}
} // namespace
