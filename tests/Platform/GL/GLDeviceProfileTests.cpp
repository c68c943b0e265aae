// The device profile between the driver and the capability probes.
#include <gtest/gtest.h>

#include "Platform/GL/GLTestSupport.h"
#include "Platform/GLES/GLDeviceProfile.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"

#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
std::string TempPath(const char* name)
{
    // The process id keeps test runs that share a temporary folder from using the same file.
    return ::testing::TempDir() + name + std::to_string(getpid());
}

TEST(GLDeviceProfile, BuiltinLinesHideTheBrokenES1Features)
{
    // Nothing has been parsed yet, so what is seen here comes from the built-in lines alone.
    GLDeviceProfile profile;
    const std::vector<std::string>& es1 = profile.GetSettings(1).hiddenExtensions;
    EXPECT_EQ(es1, (std::vector<std::string>{"GL_OES_vertex_array_object", "GL_EXT_texture_compression_dxt1"}));
    EXPECT_TRUE(profile.GetSettings(2).hiddenExtensions.empty());
    // Names are removed whole and the rest joined by single spaces, with no gap left where a name
    // was.
    EXPECT_EQ(profile.FilterExtensions(1, "GL_A GL_OES_vertex_array_object GL_B GL_EXT_texture_compression_dxt1"),
              "GL_A GL_B");
    // Nothing is hidden for ES 2, so only the trailing space goes.
    EXPECT_EQ(profile.FilterExtensions(2, "GL_A GL_OES_vertex_array_object "), "GL_A GL_OES_vertex_array_object");
}

TEST(GLDeviceProfile, MaxAPIIsProfileWide)
{
    GLDeviceProfile profile;
    EXPECT_EQ(profile.GetMaxAPIVersion(), 2);
    ASSERT_TRUE(profile.Parse("max-api 1   # the device has ES 1.1 only\n", "a.profile"));
    EXPECT_EQ(profile.GetMaxAPIVersion(), 1);
    // A later max-api replaces the earlier one and may raise it again, unlike the caps of a limit,
    // where the lowest holds.
    ASSERT_TRUE(profile.Parse("max-api 2\n", "b.profile"));
    EXPECT_EQ(profile.GetMaxAPIVersion(), 2);
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The line number in a message counts comment lines too, as the second case shows.
    const Case bad[] = {
        {"max-api 0\n", "GL device profile c.profile:1: max-api takes 1 or 2"},
        {"# first\nmax-api 3\n", "GL device profile c.profile:2: max-api takes 1 or 2"},
        {"max-api\n", "GL device profile c.profile:1: max-api takes 1 or 2"},
        {"max-api 1 2\n", "GL device profile c.profile:1: max-api takes 1 or 2"},
        {"es1 max-api 1\n", "GL device profile c.profile:1: max-api applies to the whole profile, not to one API"},
        {"es2 max-api 2\n", "GL device profile c.profile:1: max-api applies to the whole profile, not to one API"},
    };
    for (const Case& c : bad)
    {
        LogCapture log;
        GLDeviceProfile rejected;
        // Sets 1 first, because the default is 2: a refused text that reset the value would
        // otherwise go unnoticed.
        ASSERT_TRUE(rejected.Parse("max-api 1\n", "setup"));
        EXPECT_FALSE(rejected.Parse(c.text, "c.profile")) << c.text;
        ASSERT_EQ(log.Reports().size(), 1u) << c.text;
        EXPECT_EQ(log.Reports()[0].message, c.message);
        EXPECT_EQ(rejected.GetMaxAPIVersion(), 1) << c.text; // left as it was
    }
}

TEST(GLDeviceProfile, ParsesSettingsPerAPI)
{
    LogCapture log;
    GLDeviceProfile profile;
    // A line without a prefix applies to both APIs, one with es1 or es2 to that API alone. Values
    // may hold spaces, but blanks at the end and anything from # on are dropped.
    ASSERT_TRUE(profile.Parse("# a simulated device\n"
                              "renderer PowerVR SGX 543   \n"
                              "es2 vendor Imagination Technologies\n"
                              "es1 cap GL_MAX_TEXTURE_SIZE 1024   # comment\n"
                              "cap GL_MAX_TEXTURE_SIZE 2048\n"
                              "\n"
                              "es2 hide-extension GL_OES_mapbuffer\n"
                              "es1 set-capability supportsTextureFormat[37] 1\n",
                              "device.profile"))
        << (log.Reports().empty() ? "" : log.Reports()[0].message);
    EXPECT_EQ(profile.GetSettings(1).renderer, "PowerVR SGX 543");
    EXPECT_EQ(profile.GetSettings(2).renderer, "PowerVR SGX 543");
    EXPECT_EQ(profile.GetSettings(2).vendor, "Imagination Technologies");
    // A text that was never set has no value, which tells it apart from an empty one.
    EXPECT_FALSE(profile.GetSettings(1).vendor.has_value());
    EXPECT_FALSE(profile.GetSettings(2).version.has_value());

    GLint size = 4096;
    // ES 1 has its own cap of 1024 and the general one of 2048, so the driver's 4096 becomes 1024.
    // ES 2 has only the general cap.
    profile.CapInteger(1, GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, 1024); // the lower of both caps
    size = 4096;
    profile.CapInteger(2, GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, 2048);
    size = 512;
    profile.CapInteger(2, GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, 512); // caps only lower
    GLint other = 9999;
    // A limit without a cap passes through unchanged.
    profile.CapInteger(2, GL_MAX_RENDERBUFFER_SIZE, &other);
    EXPECT_EQ(other, 9999);

    EXPECT_EQ(profile.FilterExtensions(2, "GL_OES_mapbuffer GL_X"), "GL_X");
    EXPECT_EQ(profile.FilterExtensions(1, "GL_OES_mapbuffer GL_X"), "GL_OES_mapbuffer GL_X");

    GfxCapabilities caps;
    // Applied for ES 2 first, because both calls write to the same object and the setting belongs
    // to ES 1 only.
    profile.ApplyCapabilitySettings(2, caps);
    EXPECT_FALSE(caps.supportsTextureFormat[37]);
    profile.ApplyCapabilitySettings(1, caps);
    EXPECT_TRUE(caps.supportsTextureFormat[37]);
}

TEST(GLDeviceProfile, BadLinesNameFileAndLineAndChangeNothing)
{
    struct Case
    {
        const char* line;
        const char* problem;
    };
    // Each problem is just a part of the message, looked for with find. A value of 2 for
    // hasBlendOps is refused with the same words as a field that does not exist.
    const Case cases[] = {
        {"frobnicate GL_X", "unknown key 'frobnicate'"},
        {"es3 hide-extension GL_X", "unknown key 'es3'"},
        {"es1", "missing key"},
        {"hide-extension", "one extension name"},
        {"hide-extension GL_A GL_B", "one extension name"},
        {"renderer", "needs a text"},
        {"cap GL_MAX_TEXTURE_SIZE -1", "negative cap"},
        {"cap GL_MAX_TEXTURE_SIZE big", "not an integer"},
        {"cap GL_MAX_TEXTURE_SIZE", "a limit name and a value"},
        {"cap GL_NO_SUCH_LIMIT 4", "unknown limit"},
        {"set-capability noSuchField 1", "unknown capability field"},
        {"set-capability hasBlendOps 2", "unknown capability field"},
        {"set-capability hasBlendOps", "a field name and an integer"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        GLDeviceProfile profile;
        // The bad line comes third, after a good line and an empty one, so the expected ":3:" also
        // proves that empty lines are counted.
        const std::string text = std::string("hide-extension GL_FIRST\n\n") + c.line + "\n";
        EXPECT_FALSE(profile.Parse(text, "bad.profile")) << c.line;
        ASSERT_EQ(log.Reports().size(), 1u) << c.line;
        const std::string message = log.Reports()[0].message;
        EXPECT_NE(message.find("bad.profile:3: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        // Not even the good first line was taken.
        EXPECT_TRUE(profile.GetSettings(2).hiddenExtensions.empty()) << c.line;
    }
}

TEST(GLDeviceProfile, ContextReportsWhatTheProfileSays)
{
    GLDeviceProfile profile;
    // The second name is not in the driver's list; hiding it must do no harm, so one profile can
    // serve several drivers.
    ASSERT_TRUE(profile.Parse("es2 hide-extension GL_OES_mapbuffer\n"
                              "es2 hide-extension GL_NOT_LISTED_BY_THE_DRIVER\n"
                              "es2 cap GL_MAX_TEXTURE_SIZE 1000\n"
                              "es2 cap GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 2\n"
                              "es2 renderer PowerVR SGX 543\n",
                              "test"));
    std::string failure;
    std::unique_ptr<GLESContext> context = CreateTestContext(2, failure, &profile);
    ASSERT_NE(context, nullptr) << failure;

    const char* driverList = reinterpret_cast<const char*>(context->GetDriverFunctions().GetString(GL_EXTENSIONS));
    // A precondition, checked on the table that bypasses the profile: if the driver did not list
    // the extension, its absence below would prove nothing.
    ASSERT_TRUE(HasSpaceSeparatedToken(driverList, "GL_OES_mapbuffer")) << "the driver no longer lists the name";
    EXPECT_FALSE(QueryGLExtension("GL_OES_mapbuffer"));
    // An extension the profile does not mention still shows through.
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth24"));

    GLint driverSize = 0;
    context->GetDriverFunctions().GetIntegerv(GL_MAX_TEXTURE_SIZE, &driverSize);
    // Caps only lower a limit, so the driver's own value must be above 1000 for the cap to be
    // visible.
    ASSERT_GT(driverSize, 1000);
    GLint size = 0;
    GL().GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, 1000);
    GLfloat aniso = 0.0f;
    GL().GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    // Caps hold for float queries as well as for integer ones.
    EXPECT_EQ(aniso, 2.0f);
    EXPECT_STREQ(reinterpret_cast<const char*>(GL().GetString(GL_RENDERER)), "PowerVR SGX 543");
    // No vendor was set, so the driver's own text comes through.
    EXPECT_STREQ(reinterpret_cast<const char*>(GL().GetString(GL_VENDOR)),
                 reinterpret_cast<const char*>(context->GetDriverFunctions().GetString(GL_VENDOR)));
}

TEST(GLDeviceProfile, FileFromOptionsOrEnvironment)
{
    const std::string path = TempPath("gl_device_profile_");
    {
        std::ofstream file(path);
        // A cap of 300 is far below what drivers offer, so reading 300 back can only come from
        // this file.
        file << "es2 cap GL_MAX_RENDERBUFFER_SIZE 300\n";
    }
    std::string failure;
    {
        LogCapture log;
        GLESContextOptions options;
        options.width = options.height = 8;
        options.profilePath = path;
        std::unique_ptr<GLESContext> context = GLESContext::Create(options);
        ASSERT_NE(context, nullptr);
        GLint size = 0;
        GL().GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &size);
        EXPECT_EQ(size, 300);
        // The file adds to the built-in lines.
        EXPECT_EQ(context->GetProfile().GetSettings(1).hiddenExtensions.size(), 2u);
    }
    {
        // This time the path is left out of the options, so the environment variable is the only
        // source of the file.
        ASSERT_EQ(setenv("TOVAK_GL_PROFILE", path.c_str(), 1), 0);
        GLESContextOptions options;
        options.width = options.height = 8;
        std::unique_ptr<GLESContext> context = GLESContext::Create(options);
        // Removed before the first check on the result, because a failing ASSERT leaves the test
        // and would leave the variable set for later ones.
        unsetenv("TOVAK_GL_PROFILE");
        ASSERT_NE(context, nullptr);
        GLint size = 0;
        GL().GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &size);
        EXPECT_EQ(size, 300);
    }
    {
        std::ofstream file(path);
        file << "es2 cap GL_MAX_RENDERBUFFER_SIZE -300\n";
    }
    {
        LogCapture log;
        GLESContextOptions options;
        options.profilePath = path;
        // A profile with an error gives no context at all, rather than one without the profile.
        EXPECT_EQ(GLESContext::Create(options), nullptr);
        ASSERT_EQ(log.Reports().size(), 1u);
        EXPECT_NE(log.Reports()[0].message.find(path + ":1: negative cap"), std::string::npos)
            << log.Reports()[0].message;

        log.Clear();
        options.profilePath = path + ".missing";
        EXPECT_EQ(GLESContext::Create(options), nullptr);
        ASSERT_EQ(log.Reports().size(), 1u);
        EXPECT_NE(log.Reports()[0].message.find(".missing:0: cannot be read"), std::string::npos);
    }
    std::remove(path.c_str());
}
} // namespace
