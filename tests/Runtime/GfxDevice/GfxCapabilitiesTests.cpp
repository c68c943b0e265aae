// The capability record's defaults, the extension-token test and the common probe step with
// the driver's answers injected through the GL table.
#include <gtest/gtest.h>

#include "Platform/GLES/GLFunctions.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"
#include "TestSupport/LogCapture.h"

#include <string>

namespace
{
// Checks the capability record from its defaults up to the probe that fills it. One shared helper
// compares a record with the defaults and serves both a fresh record and one that was changed and
// then reset. Fields can also be reached by name, and the token matching and memory estimate are
// tested on their own tables. For the probe, a fixture swaps GetString in the global GL table for
// a function that returns strings chosen by the test. The probe must run before an extension is
// queried, because the query answers from the list that the probe fetched.
void ExpectDefaults(const GfxCapabilities& caps)
{
    EXPECT_TRUE(caps.rendererString.empty());
    EXPECT_TRUE(caps.furtherString.empty());
    EXPECT_EQ(caps.vendorID, 0);
    EXPECT_EQ(caps.shaderLevel, 5);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_EQ(caps.maxTexImageUnits, 1);
    EXPECT_EQ(caps.maxTexCoords, 1);
    EXPECT_EQ(caps.maxTexUnits, 1);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxMRTs, 1);
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_FALSE(caps.hasBlendOps);
    EXPECT_FALSE(caps.hasGLSL);
    EXPECT_FALSE(caps.furtherFlag10);
    EXPECT_EQ(caps.npot, 0);

    // The samples sit on both sides of each edge: texture formats are on at 12 and off from 13,
    // and index 40 is the last one the name lookup accepts. Render texture formats alternate
    // around 7 and 9.
    EXPECT_TRUE(caps.supportsTextureFormat[0]);
    EXPECT_TRUE(caps.supportsTextureFormat[12]);
    EXPECT_FALSE(caps.supportsTextureFormat[13]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatPVRTC_RGB4]);
    EXPECT_FALSE(caps.supportsTextureFormat[40]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[8]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[9]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
}

TEST(GfxCapabilities, DefaultsBeforeAnyProbeAndAfterReset)
{
    GfxCapabilities caps;
    ExpectDefaults(caps);

    // Values are moved away from their defaults in both directions, some flags on and others off,
    // so a Reset that only clears to zero would fail as well.
    caps.rendererString = "x";
    caps.maxTextureSize = 4096;
    caps.hasFixedFunction = false;
    caps.supportsTextureFormat[13] = true;
    caps.supportsRenderTextureFormat[7] = false;
    caps.npot = 2;
    for (const char* flag : {"hasAnisoFilter", "furtherFlag1", "hasGLSL", "isMaliGPU2", "furtherFlag10",
                             "hasClientMemoryDynamicGeometry", "hasDepthTexturePackedDepthStencil"})
        ASSERT_TRUE(SetGraphicsCapsField(caps, flag, 1)) << flag;
    caps.Reset();
    ExpectDefaults(caps);
}

TEST(GfxCapabilities, FieldsByName)
{
    GfxCapabilities caps;
    EXPECT_TRUE(SetGraphicsCapsField(caps, "maxTextureSize", 2048));
    EXPECT_EQ(caps.maxTextureSize, 2048);
    EXPECT_TRUE(SetGraphicsCapsField(caps, "hasBlendOps", 1));
    EXPECT_TRUE(caps.hasBlendOps);
    EXPECT_TRUE(SetGraphicsCapsField(caps, "supportsTextureFormat[37]", 1));
    EXPECT_TRUE(caps.supportsTextureFormat[37]);
    EXPECT_TRUE(SetGraphicsCapsField(caps, "supportsRenderTextureFormat[7]", 0));
    EXPECT_FALSE(caps.supportsRenderTextureFormat[7]);

    // Each entry breaks the name syntax in its own way: an unknown name, an index on a plain
    // field, an index one past the end (41 and 11), an empty or negative index, a missing bracket
    // and an empty name.
    for (const char* bad : {"noSuchField", "maxTextureSize[1]", "supportsTextureFormat[41]",
                            "supportsTextureFormat[]", "supportsTextureFormat[-1]", "supportsTextureFormat[3",
                            "supportsRenderTextureFormat[11]", ""})
        EXPECT_FALSE(IsGraphicsCapsField(bad, 1)) << bad;
    // A flag takes 0 or 1 and refuses other numbers, also inside an array, while an integer field
    // accepts even a negative value.
    EXPECT_FALSE(IsGraphicsCapsField("hasBlendOps", 2));
    EXPECT_FALSE(IsGraphicsCapsField("supportsTextureFormat[4]", 5));
    EXPECT_TRUE(IsGraphicsCapsField("maxTextureSize", -3));
}

TEST(HasSpaceSeparatedToken, MatchesWholeTokensOnly)
{
    struct Case
    {
        const char* list;
        const char* word;
        bool found;
    };
    // A hit inside a longer name must not end the search. In "XGL_A GL_A" the text first matches
    // at offset 1, behind an X, and the whole token starts only at offset 6.
    const Case cases[] = {
        {"GL_A", "GL_A", true},                         // only token
        {"GL_A GL_B GL_C", "GL_A", true},               // first
        {"GL_A GL_B GL_C", "GL_B", true},               // middle
        {"GL_A GL_B GL_C", "GL_C", true},               // last
        {"GL_A GL_B GL_C ", "GL_C", true},              // trailing blank
        {"GL_OES_depth24", "GL_OES_depth", false},      // prefix of a listed name
        {"GL_OES_depth24 GL_X", "GL_OES_depth", false}, // prefix, not last
        {"GL_EXT_depth GL_B", "depth", false},          // suffix of a listed name
        {"XGL_A GL_A", "GL_A", true},                   // a later whole match after a partial one
        {"GL_A  GL_B", "GL_B", true},                   // doubled blanks
        {"GL_A  GL_B", "", false},                      // empty word
        {"a b c", "a b", false},                        // word containing a space
        {nullptr, "GL_A", false},                       // no list
        {"", "GL_A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasSpaceSeparatedToken(c.list, c.word), c.found)
            << "list '" << (c.list ? c.list : "(null)") << "' word '" << c.word << "'";
}

TEST(EstimateGraphicsMemory, FromSystemMemory)
{
    struct Case
    {
        int systemMB;
        int expected;
    };
    // 512, 1000 and 1024 give a sixteenth rounded down: 1000 / 16 = 62.5 becomes 62. The other
    // sizes show where that rule stops: 3000 gives 1024 instead of 187, and 17 gives 8 instead of
    // 1, while 1 still gives 0.
    const Case cases[] = {{0, 0}, {512, 32}, {1000, 62}, {1024, 64}, {3000, 1024}, {1, 0}, {17, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(EstimateGraphicsMemoryMB(c.systemMB), c.expected) << c.systemMB;
}

// Replaces GL_RENDERER/VENDOR/VERSION/EXTENSIONS answers for the test's lifetime.
class InjectedDriverStrings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The GL table is global, so the whole of it is saved before one entry is replaced;
        // otherwise later tests would keep calling the fake. The strings are static and outlive a
        // test, hence the clearing to null. System memory is fixed at 1000 MB to make the estimate
        // independent of the machine.
        m_Saved = GL();
        s_Renderer = s_Vendor = s_Version = s_Extensions = nullptr;
        GL().GetString = &FakeGetString;
        DeviceQueryStandIn standIn;
        standIn.systemMemoryMB = 1000;
        SetDeviceQueryStandIn(&standIn);
    }
    void TearDown() override
    {
        GL() = m_Saved;
        SetDeviceQueryStandIn(nullptr);
    }

    // Static because the table entry is a plain function pointer, which cannot carry an object;
    // that is also why the strings are static members. A string left null acts as a driver that
    // gives no answer.
    static const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
    {
        const char* text = name == GL_RENDERER ? s_Renderer
                         : name == GL_VENDOR   ? s_Vendor
                         : name == GL_VERSION  ? s_Version
                         : name == GL_EXTENSIONS ? s_Extensions
                                                 : nullptr;
        return reinterpret_cast<const GLubyte*>(text);
    }

    static inline const char* s_Renderer = nullptr;
    static inline const char* s_Vendor = nullptr;
    static inline const char* s_Version = nullptr;
    static inline const char* s_Extensions = nullptr;
    GLFunctions m_Saved;
};

TEST_F(InjectedDriverStrings, MissingStringsReadUnknownAndTheFailureLine)
{
    LogCapture log;
    GfxCapabilities caps;
    // Nonzero IDs go in first, so the zeros expected below prove that the probe writes them.
    caps.vendorID = 5;
    caps.deviceID = 6;
    ProbeCommonCapabilities(caps);
    EXPECT_EQ(caps.rendererString, "<unknown>");
    EXPECT_EQ(caps.vendorString, "<unknown>");
    EXPECT_EQ(caps.versionString, "<unknown>");
    EXPECT_EQ(caps.driverVersionString, "<unknown>");
    EXPECT_EQ(caps.vendorID, 0);
    EXPECT_EQ(caps.deviceID, 0);
    // 62 is the estimate for the 1000 MB set up by the fixture.
    EXPECT_EQ(caps.videoMemoryMB, 62.0f);
    // The full console text is compared, which fixes the order and padding of the lines. The
    // failure line stands where the extension list would be printed.
    EXPECT_EQ(log.Console(), "Renderer: <unknown>\nVendor:   <unknown>\nVersion:  <unknown>\n"
                             "glGetString(GL_EXTENSIONS) - failure\n");
    // After a failed fetch the query still has to answer, and the answer is no.
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));
}

TEST_F(InjectedDriverStrings, PrintsTheStringsAndAnswersFromTheFetchedList)
{
    LogCapture log;
    s_Renderer = "PowerVR SGX 543";
    s_Vendor = "Imagination Technologies";
    s_Version = "OpenGL ES 2.0 IMGSGX543";
    s_Extensions = "GL_OES_depth24 GL_OES_mapbuffer";
    GfxCapabilities caps;
    ProbeCommonCapabilities(caps);
    EXPECT_EQ(caps.rendererString, "PowerVR SGX 543");
    EXPECT_EQ(caps.driverVersionString, "OpenGL ES 2.0 IMGSGX543");
    EXPECT_EQ(log.Console(), "Renderer: PowerVR SGX 543\nVendor:   Imagination Technologies\n"
                             "Version:  OpenGL ES 2.0 IMGSGX543\nGL_OES_depth24 GL_OES_mapbuffer\n");
    EXPECT_TRUE(QueryGLExtension("GL_OES_mapbuffer"));
    // The list holds GL_OES_depth24, of which this name is only a prefix, so the query must
    // compare whole tokens.
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth"));

    // A later probe fetches anew rather than keeping the first list.
    s_Extensions = "GL_OES_depth_texture";
    ProbeCommonCapabilities(caps);
    EXPECT_FALSE(QueryGLExtension("GL_OES_mapbuffer"));
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth_texture"));
}
} // namespace
