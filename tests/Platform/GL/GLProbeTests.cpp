// The common probe step on real contexts of both APIs in one process.
#include <gtest/gtest.h>

#include "Platform/GL/GLTestSupport.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"

#include <string>

namespace
{
// The prefix is searched for anywhere in the text, not just at line starts, and the first hit
// wins. A missing prefix gives an empty string, which can't equal the expected lines below, since
// those begin with the prefix.
std::string LineStartingWith(const std::string& text, const std::string& prefix)
{
    const size_t at = text.find(prefix);
    if (at == std::string::npos)
        return "";
    // Without a newline after the hit, find returns npos; npos - at is still no less than the
    // remaining length, so substr runs to the end of the text.
    return text.substr(at, text.find('\n', at) - at);
}

TEST(ProbeCommonCapabilities, ES2ThenES1InOneProcess)
{
    DeviceQueryStandIn standIn;
    standIn.systemMemoryMB = 512;
    SetDeviceQueryStandIn(&standIn);

    std::string failure;
    std::unique_ptr<GLESContext> es2 = CreateTestContext(2, failure);
    ASSERT_NE(es2, nullptr) << failure;
    GfxCapabilities caps;
    std::string es2Console;
    {
        LogCapture log;
        ProbeCommonCapabilities(caps);
        // Copied out because the capture ends with this block while the text is checked further
        // down.
        es2Console = log.Console();
    }
    // rfind with position 0 tries only the start of the string, so a result of 0 means "starts
    // with". The request for ES 2 is answered by a driver that reports ES 3.
    EXPECT_EQ(caps.versionString.rfind("OpenGL ES 3", 0), 0u) << caps.versionString;
    EXPECT_EQ(caps.driverVersionString, caps.versionString);
    EXPECT_EQ(caps.videoMemoryMB, 32.0f);
    EXPECT_EQ(LineStartingWith(es2Console, "Renderer: "), "Renderer: " + caps.rendererString);
    EXPECT_EQ(LineStartingWith(es2Console, "Vendor:   "), "Vendor:   " + caps.vendorString);
    EXPECT_EQ(LineStartingWith(es2Console, "Version:  "), "Version:  " + caps.versionString);
    EXPECT_NE(es2Console.find("GL_OES_vertex_array_object"), std::string::npos);
    EXPECT_TRUE(QueryGLExtension("GL_OES_vertex_array_object"));
    EXPECT_TRUE(QueryGLExtension("GL_EXT_texture_compression_dxt1"));

    // The ES 1.1 context while the ES 2.0 one still exists: its own list, without the hidden
    // names, both in what is printed and in what the query answers afterwards.
    std::unique_ptr<GLESContext> es1 = CreateTestContext(1, failure);
    ASSERT_NE(es1, nullptr) << failure;
    // Creating the context also makes it current, so the query follows the ES 1.1 list before any
    // probe has run on it.
    EXPECT_FALSE(QueryGLExtension("GL_OES_vertex_array_object"));
    std::string es1Console;
    {
        LogCapture log;
        // Cleared so that values left by the ES 2.0 probe can't satisfy the ES 1.1 checks.
        caps.Reset();
        ProbeCommonCapabilities(caps);
        es1Console = log.Console();
    }
    EXPECT_EQ(caps.versionString.rfind("OpenGL ES-CM 1.1", 0), 0u) << caps.versionString;
    // Keeps what was printed after the Version line. Whole names are matched in it, because a
    // plain substring search would also hit a longer name containing the one asked for.
    const std::string es1List = es1Console.substr(es1Console.find('\n', es1Console.find("Version:  ")) + 1);
    EXPECT_FALSE(HasSpaceSeparatedToken(es1List.c_str(), "GL_OES_vertex_array_object")) << es1List;
    EXPECT_FALSE(HasSpaceSeparatedToken(es1List.c_str(), "GL_EXT_texture_compression_dxt1")) << es1List;
    EXPECT_TRUE(HasSpaceSeparatedToken(es1List.c_str(), "GL_OES_framebuffer_object")) << es1List;
    EXPECT_FALSE(QueryGLExtension("GL_OES_vertex_array_object"));
    EXPECT_FALSE(QueryGLExtension("GL_EXT_texture_compression_dxt1"));
    EXPECT_TRUE(QueryGLExtension("GL_OES_framebuffer_object"));

    // Back on the ES 2.0 context the query answers from its list again.
    ASSERT_TRUE(es2->MakeCurrent());
    EXPECT_TRUE(QueryGLExtension("GL_OES_vertex_array_object"));
    SetDeviceQueryStandIn(nullptr);
}

TEST(ProbeCommonCapabilities, DestroyingTheContextDropsItsList)
{
    std::string failure;
    {
        std::unique_ptr<GLESContext> es2 = CreateTestContext(2, failure);
        ASSERT_NE(es2, nullptr) << failure;
        // Shows the name was listed while the context lived; without that, the false expected
        // after the block would prove nothing.
        ASSERT_TRUE(QueryGLExtension("GL_OES_vertex_array_object"));
    }
    LogCapture log;
    // No context: nothing is listed (the unavailable entry reports once).
    EXPECT_FALSE(QueryGLExtension("GL_OES_vertex_array_object"));
    std::unique_ptr<GLESContext> es1 = CreateTestContext(1, failure);
    ASSERT_NE(es1, nullptr) << failure;
    EXPECT_FALSE(QueryGLExtension("GL_OES_vertex_array_object"));
}
} // namespace
