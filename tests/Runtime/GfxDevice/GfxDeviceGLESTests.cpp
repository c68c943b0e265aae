// The OpenGL ES 1.x device on a real ES 1.1 context: its probe, the fixed-function state it
// sends (seen through the call recorder) and immediate mode (seen in the pixels).
#include "Runtime/GfxDevice/GLESDeviceFixture.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace
{
class GLESDeviceTest : public GLESDeviceFixture
{
protected:
    // Each test starts on a device with the default profile. A test that needs another profile
    // calls TearDown and then MakeDevice itself.
    void SetUp() override { MakeDevice(); }

    // Alpha testing is off unless asked for. The returned state belongs to the device that made
    // it, so it has to be created again after the device is replaced.
    const DeviceBlendState* Blend(int src, int dst, int srcAlpha, int dstAlpha, int alphaTest = kFuncDisabled)
    {
        GfxBlendState desc;
        desc.srcBlend = src;
        desc.dstBlend = dst;
        desc.srcBlendAlpha = srcAlpha;
        desc.dstBlendAlpha = dstAlpha;
        desc.alphaTest = alphaTest;
        return Device().CreateBlendState(desc);
    }
    static bool Has(const GLCallRecorder& recorder, GLEntry entry, GLenum first)
    {
        for (const GLCall& call : recorder.GetCalls(entry))
            if (call.args[0].u == first)
                return true;
        return false;
    }
    // The float the last call of entry gave for pname (its second argument), or NaN.
    static double LastFloat(const GLCallRecorder& recorder, GLEntry entry, GLenum pname)
    {
        // NaN keeps "no such call" apart from a sent zero. It equals nothing, itself included, so
        // an EXPECT_EQ against a number fails when the call is missing, and a test for its absence
        // needs std::isnan.
        double value = std::nan("");
        // The loop runs to the end, so a later call for the same parameter replaces the value of
        // an earlier one, as it does in GL.
        for (const GLCall& call : recorder.GetCalls(entry))
            if (call.args[1].u == pname)
                value = call.args[2].kind == GLCallArg::kFloat ? call.args[2].f : static_cast<double>(call.args[2].i);
        return value;
    }
    static int CountWith(const GLCallRecorder& recorder, GLEntry entry, GLenum pname)
    {
        int count = 0;
        for (const GLCall& call : recorder.GetCalls(entry))
            count += call.args[1].u == pname ? 1 : 0;
        return count;
    }
    std::vector<std::uint8_t> Screen(int width, int height)
    {
        std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        // Rows come bottom first. At four bytes a pixel they have no padding under GL's default
        // pack alignment, so the buffer size is exact for any width.
        GL().ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

TEST_F(GLESDeviceTest, CreationResetsTheRecordAndProbesTheHost)
{
    EXPECT_NE(m_CreationConsole.find("Version:  OpenGL ES-CM 1.1"), std::string::npos);
    EXPECT_NE(m_CreationConsole.find("Creating OpenGLES1.x graphics device\n"), std::string::npos);
    EXPECT_EQ(Device().GetRenderer(), kGfxRendererOpenGLES);
    EXPECT_TRUE(Device().GetTextureCoordsBottomUp());
    EXPECT_FALSE(Device().GetHalfTexelOffset());
    // Each quad becomes two triangles, 1 2 0 and 2 3 0, and the next quad adds 4 to each index.
    const std::uint16_t firstQuads[12] = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
    EXPECT_EQ(std::memcmp(Device().GetImmediateQuadIndices(), firstQuads, sizeof(firstQuads)), 0);
    // Entry 4 of a quad is its vertex 3, so quad 255 gives 255 x 4 + 3 = 1023. The table therefore
    // reaches at least 256 quads.
    EXPECT_EQ(Device().GetImmediateQuadIndices()[255 * 6 + 4], 1023);

    const GfxCapabilities& caps = GetGraphicsCaps();
    struct Expected
    {
        const char* what;
        int value;
        int expected;
    };
    // Flags and limits share one int column so that a single loop can check them, and the name in
    // the first column tells which row failed.
    const Expected table[] = {
        {"shader level", caps.shaderLevel, 6},
        {"vertex programs", caps.hasVertexPrograms, 0},
        {"fragment programs", caps.hasFragmentPrograms, 0},
        {"multisampling", caps.hasMultiSample, 0},
        {"full blend factors", caps.hasBlendSrcColor, 0},
        {"separate alpha blend", caps.hasSeparateAlphaBlend, 0},
        {"lights", caps.maxLights, 8},
        {"anisotropy", caps.maxAnisoLevel, 16},
        {"fixed-function units", caps.maxTexUnits, 8},
        {"image units", caps.maxTexImageUnits, 0},
        {"coordinate sets", caps.maxTexCoords, 2},
        {"texture size", caps.maxTextureSize, 16384},
        {"render-buffer size", caps.maxRenderTextureSize, 16384},
        {"cube size", caps.maxCubeMapSize, 0},
        {"LOD bias", caps.hasMipLevelBias, 1},
        {"max level", caps.hasMipMaxLevel, 1},
        {"render to texture", caps.hasRenderToTexture, 1},
        {"npot", caps.npot, 2},
        {"ETC1", caps.supportsTextureFormat[kTexFormatETC_RGB4], 1},
        {"BGRA32", caps.supportsTextureFormat[kTexFormatBGRA32], 1},
        {"ARGB32", caps.supportsTextureFormat[kTexFormatARGB32], 0},
        {"DXT1", caps.supportsTextureFormat[kTexFormatDXT1], 0},
        {"DXT3", caps.supportsTextureFormat[kTexFormatDXT3], 0},
        {"DXT5", caps.supportsTextureFormat[kTexFormatDXT5], 0},
        {"PVRTC", caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4], 0},
        {"ATC", caps.supportsTextureFormat[kTexFormatATC_RGBA8], 0},
        {"RT ARGB32", caps.supportsRenderTextureFormat[kRTFormatARGB32], 1},
        {"RT depth", caps.supportsRenderTextureFormat[kRTFormatDepth], 0},
        {"RT 565", caps.supportsRenderTextureFormat[kRTFormatRGB565], 1},
        {"RT 4444", caps.supportsRenderTextureFormat[kRTFormatARGB4444], 1},
        {"RT 1555", caps.supportsRenderTextureFormat[kRTFormatARGB1555], 1},
        {"RT 8", caps.supportsRenderTextureFormat[8], 0},
        {"VAO", caps.hasVertexArrayObject, 0},
        {"24-bit depth", caps.has24bitDepth, 1},
        {"PowerVR", caps.isPVRGPU, 0},
        {"Mali", caps.isMaliGPU, 0},
        {"depth textures", caps.hasNativeDepthTexture, 0},
        {"packed depth-stencil", caps.hasStencilInDepthTexture, 0},
    };
    for (const Expected& e : table)
        EXPECT_EQ(e.value, e.expected) << e.what;
}

using GLESDeviceProbe = GLESDeviceFixture;

TEST_F(GLESDeviceProbe, ProfilesChangeWhatIsProbed)
{
    struct Case
    {
        const char* profile;
        bool bgra;
        int units;
        bool mali;
        int lights;
        int level;
    };
    // The last row sets one value for es1 and one for es2. Only the es1 line applies here: the
    // lights drop to 4 while the shader level stays 6.
    const Case cases[] = {
        {"es1 hide-extension GL_EXT_texture_format_BGRA8888\n", false, 8, false, 8, 6},
        {"cap GL_MAX_TEXTURE_UNITS 2\n", true, 2, false, 8, 6},
        {"renderer Mali-400 MP\n", true, 8, true, 8, 6},
        {"es1 set-capability maxLights 4\nes2 set-capability shaderLevel 1\n", true, 8, false, 4, 6},
    };
    for (const Case& c : cases)
    {
        // A process that probed ES 2.0 before keeps nothing of it.
        GetGraphicsCaps().hasVertexPrograms = true;
        GetGraphicsCaps().maxCubeMapSize = 4096;
        // The old device and context go before the new ones are made. The test framework runs
        // TearDown once more after the body, so it has to bear repeated calls.
        TearDown();
        MakeDevice(c.profile);
        const GfxCapabilities& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.supportsTextureFormat[kTexFormatBGRA32], c.bgra) << c.profile;
        EXPECT_EQ(caps.maxTexUnits, c.units) << c.profile;
        EXPECT_EQ(caps.isMaliGPU, c.mali) << c.profile;
        EXPECT_EQ(caps.maxLights, c.lights) << c.profile;
        EXPECT_EQ(caps.shaderLevel, c.level) << c.profile;
        EXPECT_FALSE(caps.hasVertexPrograms);
        EXPECT_EQ(caps.maxCubeMapSize, 0);
    }
}

TEST_F(GLESDeviceProbe, FormatTestsUseTheOESCallsAndLeaveNothingBehind)
{
    std::string failure;
    // The context is made by hand instead of through MakeDevice, so that the bindings can be read
    // and the recorder started before the device's constructor probes anything.
    m_Context = CreateTestContext(1, failure, nullptr, 8, 8);
    ASSERT_NE(m_Context, nullptr) << failure;
    GLint framebuffer = 0, renderbuffer = 0;
    GL().GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    GL().GetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbuffer);
    GLCallRecorder recorder;
    {
        // Takes the creation log, and its scope ends with the block, before the checks.
        LogCapture quiet;
        m_Device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES()));
    }
    EXPECT_EQ(recorder.GetCount(GLEntry::GenFramebuffersOES), 1u);
    // Three formats are checked but only one framebuffer is generated, so the probe reuses it for
    // each of them.
    EXPECT_EQ(recorder.GetCount(GLEntry::CheckFramebufferStatusOES), 3u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteFramebuffersOES), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteRenderbuffersOES), 1u);
    const std::vector<GLCall> textures = recorder.GetCalls(GLEntry::DeleteTextures);
    ASSERT_EQ(textures.size(), 1u);
    // The first argument of glDeleteTextures is the number of names: all three test textures go in
    // a single call.
    EXPECT_EQ(textures[0].args[0].i, 3);
    GLint framebufferAfter = 0, renderbufferAfter = 0;
    GL().GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebufferAfter);
    GL().GetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbufferAfter);
    // The probe must put back what was bound before it, not merely unbind its own objects.
    EXPECT_EQ(framebufferAfter, framebuffer);
    EXPECT_EQ(renderbufferAfter, renderbuffer);
    // GL keeps an error flag until it is read, so one check at the end covers the whole probe.
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESDeviceProbe, LODBiasReachesGLOnlyWithItsExtension)
{
    for (const bool hidden : {false, true})
    {
        TearDown();
        MakeDevice(hidden ? "es1 hide-extension GL_EXT_texture_lod_bias\n" : "");
        EXPECT_EQ(GetGraphicsCaps().hasMipLevelBias, !hidden);
        GLCallRecorder recorder;
        Device().SetTextureBias(0, -1.5f);
        // The same value again must be answered from the cache, hence one call and not two when
        // the extension is there.
        Device().SetTextureBias(0, -1.5f);
        EXPECT_EQ(recorder.GetCount(GLEntry::TexEnvf), hidden ? 0u : 1u);
        // The bias is recorded even when GL cannot take it, so the device's state reads the same
        // on both kinds of host.
        EXPECT_EQ(Device().GetState().units[0].bias, -1.5f);
    }
}

TEST_F(GLESDeviceTest, TextureParameters)
{
    struct Case
    {
        int filter;
        int wrap;
        int aniso;
        bool mips;
        GLint mag, min, wrapMode;
        double anisotropy;
    };
    // Without mips the minifying filter equals the magnifying one. With mips, filters 0 and 1 pick
    // the nearest level and only filter 2 blends between levels. An anisotropy of 64 is cut to the
    // probed maximum of 16.
    const Case cases[] = {
        {0, 0, 1, false, GL_NEAREST, GL_NEAREST, GL_REPEAT, 1.0},
        {1, 1, 4, false, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, 4.0},
        {0, 0, 1, true, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_REPEAT, 1.0},
        {1, 0, 1, true, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT, 1.0},
        {2, 0, 64, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT, 16.0},
    };
    for (const Case& c : cases)
    {
        GLCallRecorder recorder;
        Device().SetTextureParams(9, kTexDim2D, c.filter, c.wrap, c.aniso, c.mips);
        // Integer and float calls are merged by parameter name, with the last one winning. A
        // parameter that was not sent reads as 0, which none of the rows expects.
        std::map<GLenum, double> parameters;
        for (const GLCall& call : recorder.GetCalls())
            if (call.entry == GLEntry::TexParameteri)
                parameters[static_cast<GLenum>(call.args[1].u)] = static_cast<double>(call.args[2].i);
            else if (call.entry == GLEntry::TexParameterf)
                parameters[static_cast<GLenum>(call.args[1].u)] = call.args[2].f;
        EXPECT_EQ(parameters[GL_TEXTURE_MAG_FILTER], c.mag) << c.filter << c.mips;
        EXPECT_EQ(parameters[GL_TEXTURE_MIN_FILTER], c.min) << c.filter << c.mips;
        EXPECT_EQ(parameters[GL_TEXTURE_WRAP_S], c.wrapMode);
        EXPECT_EQ(parameters[GL_TEXTURE_WRAP_T], c.wrapMode);
        EXPECT_EQ(parameters[GL_TEXTURE_MAX_ANISOTROPY_EXT], c.anisotropy);
        EXPECT_EQ(Device().GetState().units[0].texture, 9);
    }
}

TEST_F(GLESDeviceTest, BlendStates)
{
    struct Case
    {
        int src, dst, srcAlpha, dstAlpha;
        const char* error;
        bool blending;
        bool blendFunc;
    };
    // A refused factor leaves blending off and sends no function. The third row has two bad
    // factors but expects one report, the destination's. One and Zero would write the source
    // unchanged, so that pair turns blending off instead of setting it up.
    const Case cases[] = {
        {kBlendSrcColor, kBlendZero, kBlendOne, kBlendZero, "Blend mode not supported by OpenGLES! Check source factor",
         false, false},
        {kBlendOne, kBlendDstColor, kBlendOne, kBlendZero,
         "Blend mode not supported by OpenGLES! Check destination factor", false, false},
        {kBlendSrcColor, kBlendSrcAlphaSaturate, kBlendOne, kBlendZero,
         "Blend mode not supported by OpenGLES! Check destination factor", false, false},
        {kBlendOne, kBlendZero, kBlendOne, kBlendZero, nullptr, false, false},
        {kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero, nullptr, true, true},
    };
    for (const Case& c : cases)
    {
        // Blending on in GL, unknown to the device: turning it off must still reach GL.
        GL().Enable(GL_BLEND);
        Device().InvalidateState();
        LogCapture log;
        GLCallRecorder recorder;
        Device().SetBlendState(Blend(c.src, c.dst, c.srcAlpha, c.dstAlpha), 0.0f);
        EXPECT_EQ(log.Reports().size(), c.error ? 1u : 0u) << c.src << " " << c.dst;
        // The guard keeps the index valid when the count check above has failed, since EXPECT does
        // not end the test.
        if (c.error && !log.Reports().empty())
        {
            EXPECT_EQ(log.Reports()[0].message, c.error);
        }
        EXPECT_EQ(GL().IsEnabled(GL_BLEND) != 0, c.blending) << c.src << " " << c.dst;
        EXPECT_EQ(recorder.GetCount(GLEntry::BlendFunc), c.blendFunc ? 1u : 0u) << c.src << " " << c.dst;
    }
}

TEST_F(GLESDeviceTest, AlphaTestGreaterWorkaroundOnPowerVROnly)
{
    struct Case
    {
        const char* profile;
        float reference;
        bool test;
    };
    // On PowerVR a Greater test with a tiny reference is left off: 0.005 disables it and 0.02 does
    // not. The last row shows that other renderers keep the test even at 0.005.
    const Case cases[] = {
        {"renderer PowerVR SGX 535\n", 0.005f, false},
        {"renderer PowerVR SGX 535\n", 0.02f, true},
        {"", 0.005f, true},
    };
    for (const Case& c : cases)
    {
        TearDown();
        MakeDevice(c.profile);
        // The state is created inside the loop because each pass has a new device.
        Device().SetBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero, kFuncGreater), c.reference);
        EXPECT_EQ(GL().IsEnabled(GL_ALPHA_TEST) != 0, c.test) << c.profile << c.reference;
    }
    // Never stays a test that passes nothing.
    GLCallRecorder recorder;
    Device().SetBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero, kFuncNever), 0.5f);
    ASSERT_EQ(recorder.GetCount(GLEntry::AlphaFunc), 1u);
    EXPECT_EQ(recorder.GetCalls(GLEntry::AlphaFunc)[0].args[0].u, static_cast<unsigned>(GL_NEVER));
    // Never must not be taken for "no test". With the test off every fragment would pass, the
    // opposite of what was asked.
    EXPECT_TRUE(GL().IsEnabled(GL_ALPHA_TEST));
}

TEST_F(GLESDeviceTest, DepthNeverKeepsTheTestOn)
{
    GfxDepthState desc;
    // Never and Disabled both look like "no comparison" but act in opposite ways: Never rejects
    // each fragment and needs the test on, while Disabled lets them all through.
    desc.depthFunc = kFuncNever;
    Device().SetDepthState(Device().CreateDepthState(desc));
    EXPECT_TRUE(GL().IsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    GL().GetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_NEVER);
    desc.depthFunc = kFuncDisabled;
    Device().SetDepthState(Device().CreateDepthState(desc));
    EXPECT_FALSE(GL().IsEnabled(GL_DEPTH_TEST));
}

TEST_F(GLESDeviceTest, SpotAngles)
{
    struct Case
    {
        float angle;
        double cutoff;
        double exponent; // NaN: no exponent call
    };
    // GL takes half the spot angle, so 60 is sent as 30. An angle of 0 or below means no spot,
    // which GL writes as 180. Half of 200 is 100, beyond the 90 that GL accepts for a spot, so 90
    // is sent, with exponent 0.
    const Case cases[] = {{60.0f, 30.0, 12.0}, {-1.0f, 180.0, std::nan("")}, {0.0f, 180.0, std::nan("")},
                          {200.0f, 90.0, 0.0}};
    for (const Case& c : cases)
    {
        // Two rows expect the same cutoff of 180. Dropping the cached state makes each row send
        // its light afresh.
        Device().InvalidateState();
        GfxVertexLight light;
        // A w of 1 makes this a positional light. Spot parameters have no effect on a directional
        // one.
        light.position = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        light.spotDirection = Vector4f(0.0f, 0.0f, -1.0f, 0.0f);
        light.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        light.spotAngle = c.angle;
        GLCallRecorder recorder;
        Device().SetLight(2, light);
        EXPECT_EQ(LastFloat(recorder, GLEntry::Lightf, GL_SPOT_CUTOFF), c.cutoff) << c.angle;
        const double exponent = LastFloat(recorder, GLEntry::Lightf, GL_SPOT_EXPONENT);
        if (std::isnan(c.exponent))
            EXPECT_TRUE(std::isnan(exponent)) << c.angle;
        else
            EXPECT_EQ(exponent, c.exponent) << c.angle;
        // The direction goes out only for a real spot, so the rows with -1 and 0 expect none.
        EXPECT_EQ(CountWith(recorder, GLEntry::Lightfv, GL_SPOT_DIRECTION), c.angle > 0.0f ? 1 : 0) << c.angle;
        EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.angle;
    }
}


TEST_F(GLESDeviceTest, MaterialLightingAndFog)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The value is scaled by 128 and held to GL's range of 0 to 128: 0.5 becomes 64, 2 would be
    // 256 and is cut to 128, and -1 becomes 0.
    for (const auto& [shininess, sent] : {std::pair{2.0f, 128.0}, std::pair{-1.0f, 0.0}, std::pair{0.5f, 64.0}})
    {
        GLCallRecorder recorder;
        Device().SetMaterial(white, white, white, white, shininess);
        EXPECT_EQ(LastFloat(recorder, GLEntry::Materialf, GL_SHININESS), sent) << shininess;
    }
    {
        LogCapture log;
        Device().SetFFLighting(true, false, kColorMatEmission);
        ASSERT_EQ(log.Reports().size(), 1u);
        EXPECT_EQ(log.Reports()[0].message,
                  "Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
        // The supported mode must add no report, so the count stays at the one left by the refused
        // mode.
        Device().SetFFLighting(true, false, kColorMatAmbientAndDiffuse);
        EXPECT_EQ(log.Reports().size(), 1u);
        EXPECT_TRUE(GL().IsEnabled(GL_COLOR_MATERIAL));
        EXPECT_TRUE(GL().IsEnabled(GL_LIGHTING));
    }
    struct FogCase
    {
        int mode;
        GLint gl;
    };
    // The order of the rows matters. The disabled mode comes straight after Exp2, so GL_LINEAR can
    // only have been set by that row and not left over.
    for (const FogCase& c : {FogCase{kFogExp, GL_EXP}, FogCase{kFogExp2, GL_EXP2}, FogCase{kFogDisabled, GL_LINEAR},
                             FogCase{kFogLinear, GL_LINEAR}})
    {
        // Each row changes the mode; 0 after Exp2 is linear fog.
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.density = 0.25f;
        Device().EnableFog(fog);
        GLint mode = 0;
        GL().GetIntegerv(GL_FOG_MODE, &mode);
        EXPECT_EQ(mode, c.gl) << c.mode;
        EXPECT_TRUE(GL().IsEnabled(GL_FOG));
    }
    Device().DisableFog();
    EXPECT_FALSE(GL().IsEnabled(GL_FOG));
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Fog mode 0 turns fog on as linear; nothing of it may stay cached, so state changed behind the
// device afterwards is sent again by the next fog call.
TEST_F(GLESDeviceTest, FogModeZeroLeavesNoStaleCache)
{
    struct FogStaleCase
    {
        const char* what;
        bool disableInBetween; // DisableFog instead of changing GL directly
        int secondMode;        // -1: no second EnableFog
        bool fogEnabled;
    };
    const FogStaleCase cases[] = {
        {"mode 0 again", false, kFogDisabled, true},
        {"linear after mode 0", false, kFogLinear, true},
        {"disable after mode 0", true, -1, false},
    };
    for (const FogStaleCase& c : cases)
    {
        // Forgets what the previous row cached, so the first EnableFog below sends all of its
        // values.
        Device().InvalidateState();
        GfxFogParams fog;
        fog.mode = kFogDisabled;
        fog.start = 2.0f;
        fog.end = 30.0f;
        fog.density = 0.5f;
        fog.color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        Device().EnableFog(fog);
        if (c.disableInBetween)
            Device().DisableFog();
        else
        {
            // Each value differs from the one in fog. If the device still held the first call's
            // values as current, the second EnableFog would skip them and these would remain in
            // GL.
            GL().Disable(GL_FOG);
            // OpenGL ES 1.x has no glFogi, so the mode travels as a float.
            GL().Fogf(GL_FOG_MODE, GL_EXP);
            GL().Fogf(GL_FOG_START, 7.0f);
            GL().Fogf(GL_FOG_END, 8.0f);
            GL().Fogf(GL_FOG_DENSITY, 0.125f);
            const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            GL().Fogfv(GL_FOG_COLOR, black);
        }
        if (c.secondMode >= 0)
        {
            fog.mode = c.secondMode;
            Device().EnableFog(fog);
        }
        // For the row that disables, this is the whole check: had mode 0 been remembered as "fog
        // is off", DisableFog would send nothing and fog would stay on.
        EXPECT_EQ(GL().IsEnabled(GL_FOG) != 0, c.fogEnabled) << c.what;
        if (!c.fogEnabled)
            continue;
        GLint mode = 0;
        GL().GetIntegerv(GL_FOG_MODE, &mode);
        EXPECT_EQ(mode, GL_LINEAR) << c.what;
        GLfloat start = 0.0f, end = 0.0f, density = 0.0f, color[4] = {};
        GL().GetFloatv(GL_FOG_START, &start);
        GL().GetFloatv(GL_FOG_END, &end);
        GL().GetFloatv(GL_FOG_DENSITY, &density);
        GL().GetFloatv(GL_FOG_COLOR, color);
        // The fog values are exact in binary floating point, so they can be compared for equality
        // after their way through GL.
        EXPECT_EQ(start, 2.0f) << c.what;
        EXPECT_EQ(end, 30.0f) << c.what;
        EXPECT_EQ(density, 0.5f) << c.what;
        EXPECT_EQ(color[2], 0.75f) << c.what;
    }
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESDeviceTest, RepeatedSettersSendNothingUntilInvalidated)
{
    GfxRasterState raster;
    raster.cullMode = kCullBack;
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    depth.depthWrite = 1;
    const DeviceBlendState* blend = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero);
    const float color[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    // The raster and depth states are created anew on each run from the same descriptions. The
    // silent second run therefore also shows that states with equal descriptions count as
    // unchanged.
    const auto setAll = [&] {
        Device().SetBlendState(blend, 0.0f);
        Device().SetRasterState(Device().CreateRasterState(raster));
        Device().SetDepthState(Device().CreateDepthState(depth));
        Device().SetColor(color);
        Device().SetAmbient(ambient);
        Device().SetFFLighting(true, false, kColorMatDisabled);
        Device().SetNormalizationBackface(kNormalizationScale, false);
        Device().SetTexture(1, 5, kTexDim2D);
        Device().SetTextureBias(1, -0.5f);
    };
    // The first run brings GL and the cache into step. It is not recorded, since what it sends
    // depends on the state the device started with.
    setAll();
    {
        GLCallRecorder recorder;
        setAll();
        // Only the select of unit 1 for the texture, which is cached too.
        EXPECT_EQ(recorder.GetTotalCount(), 0u);
    }
    Device().InvalidateState();
    GLCallRecorder recorder;
    setAll();
    // After the invalidation each setter sends its value once, even though GL still holds the same
    // one.
    EXPECT_EQ(recorder.GetCount(GLEntry::BlendFunc), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::CullFace), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DepthFunc), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::Color4f), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::LightModelfv), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::BindTexture), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::TexEnvf), 1u);
    // Scale normalization uses the rescale switch alone. With GL_NORMALIZE on as well, GL would do
    // the costlier full normalization.
    EXPECT_TRUE(GL().IsEnabled(GL_RESCALE_NORMAL));
    EXPECT_FALSE(GL().IsEnabled(GL_NORMALIZE));
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESDeviceTest, DeleteTextureResetsTheUnitsThatBindIt)
{
    Device().SetTexture(0, 7, kTexDim2D);
    Device().SetTexture(1, 7, kTexDim2D);
    Device().SetTexture(2, 8, kTexDim2D);
    // Texture 7 sits on two units, and both must forget it. Unit 2 holds texture 8 and keeps it.
    Device().DeleteTexture(7);
    EXPECT_FALSE(Device().GetState().units[0].enabled);
    EXPECT_FALSE(Device().GetState().units[1].enabled);
    EXPECT_EQ(Device().GetState().units[1].texture, -1);
    EXPECT_TRUE(Device().GetState().units[2].enabled);
    GLCallRecorder recorder;
    Device().SetTexture(1, 7, kTexDim2D);
    // Deleting a bound texture makes GL bind 0 in its place. If unit 1 still remembered 7, this
    // SetTexture would look redundant and the unit would stay without a texture.
    EXPECT_EQ(recorder.GetCount(GLEntry::BindTexture), 1u);
}

// The texture matrix GL holds for a unit after the draw preparation.
Matrix4x4f TextureMatrixOf(GfxDeviceGLES& device, int unit)
{
    // Texture matrices are sent when a draw is prepared and not by the setters, so without this
    // call GL would still hold the earlier one.
    device.BeforeDrawCall(false);
    GL().ActiveTexture(GL_TEXTURE0 + unit);
    Matrix4x4f m;
    GL().GetFloatv(GL_TEXTURE_MATRIX, m.m_Data);
    // The unit was switched behind the device's back. Going back to the one it has on record keeps
    // its cached selection true for the calls that follow.
    GL().ActiveTexture(GL_TEXTURE0 + device.GetState().activeUnit);
    GLint mode = 0;
    GL().GetIntegerv(GL_MATRIX_MODE, &mode);
    // Preparing a draw must leave GL in modelview mode, because a later matrix load goes to
    // whichever mode is current.
    EXPECT_EQ(mode, GL_MODELVIEW);
    return m;
}

void ExpectNear(const Matrix4x4f& a, const Matrix4x4f& b, const char* what)
{
    // Elements are compared in storage order, where 12 to 14 hold the translation. The tolerance
    // allows for rounding in the matrix products.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " element " << i;
}

TEST_F(GLESDeviceTest, TexGenMatrices)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    world[12] = 1.0f;
    Device().SetViewMatrix(view);
    Device().SetWorldMatrix(world);
    Matrix4x4f unitMatrix;
    unitMatrix.SetScale(Vector3f(1.0f, 3.0f, 1.0f));
    Device().SetTexture(1, 3, kTexDim2D);

    // Sphere map: R = the modelview's rotation and scale (2), S = scale 0.25 in x and y, 0 in z,
    // moved by (0.5, 0.5); the unit's own matrix first.
    Device().SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, false, unitMatrix);
    EXPECT_TRUE(Device().IsNormalRequiredForTexGen(1));
    EXPECT_TRUE(Device().IsNormalRequiredForAnyTexGen());
    Matrix4x4f sphere;
    // Starts from zero and not from the identity, since sphere mapping drops z and element 10 has
    // to be 0.
    sphere.SetZero();
    sphere[0] = 0.5f;  // 1 x 0.25 x 2
    sphere[5] = 1.5f;  // 3 x 0.25 x 2
    sphere[12] = 0.5f;
    // The unit's y scale of 3 acts on the shift as well, so 0.5 becomes 1.5. The translations of
    // view and world play no part, because only the rotation and scale are used.
    sphere[13] = 1.5f;
    sphere[15] = 1.0f;
    ExpectNear(TextureMatrixOf(Device(), 1), sphere, "sphere map");

    // Eye linear: the unit's matrix times view times world.
    Device().SetTextureTransform(1, kTexDim2D, kTexGenEyeLinear, false, unitMatrix);
    EXPECT_TRUE(Device().IsPositionRequiredForTexGen(1));
    EXPECT_FALSE(Device().IsNormalRequiredForAnyTexGen());
    Matrix4x4f eye;
    // The y scale is the unit's 3 times the world's 2. The moves by 1 in x and -5 in z pass
    // through unchanged because the unit's x and z scales are 1.
    eye.SetScale(Vector3f(2.0f, 6.0f, 2.0f));
    eye[12] = 1.0f;
    eye[14] = -5.0f;
    ExpectNear(TextureMatrixOf(Device(), 1), eye, "eye linear");

    // The identity is loaded once, then left alone.
    Device().SetTextureTransform(1, kTexDim2D, kTexGenNone, true, unitMatrix);
    // The identity flag wins over the matrix passed with it: unitMatrix has a y scale of 3, and
    // none of that may show here.
    ExpectNear(TextureMatrixOf(Device(), 1), Matrix4x4f(), "identity");
    GLCallRecorder recorder;
    Device().BeforeDrawCall(false);
    EXPECT_EQ(recorder.GetCount(GLEntry::LoadIdentity), 0u);
    EXPECT_EQ(recorder.GetCount(GLEntry::LoadMatrixf), 0u);

    LogCapture log;
    Device().SetTextureTransform(1, kTexDim2D, kTexGenCubeReflect, false, unitMatrix);
    // An unsupported mode is reported and falls back to the identity, so the matrix passed with it
    // is not used either.
    ExpectNear(TextureMatrixOf(Device(), 1), Matrix4x4f(), "cube reflect");
    ASSERT_FALSE(log.Reports().empty());
    EXPECT_EQ(log.Reports()[0].message, "TexGen cube modes are not supported by OpenGLES!");
}

TEST_F(GLESDeviceTest, RefusedFeaturesLogAndLeaveGLAlone)
{
    LogCapture log;
    GLCallRecorder recorder;
    // Clearing the shaders is a valid request and must stay silent. Only a real program is
    // refused.
    Device().SetShaders(nullptr, nullptr, nullptr);
    EXPECT_TRUE(log.Reports().empty());
    // The address merely serves as a pointer that is not null. It points at no program, so the
    // device has to refuse it without reading through it.
    ShaderLang::SubProgram* program = reinterpret_cast<ShaderLang::SubProgram*>(&log);
    Device().SetShaders(program, nullptr, nullptr);
    Device().UploadTextureCube(3, nullptr, 0, 0, 4, kTexFormatRGBA32, 1);
    Device().UploadTexture3D(3, nullptr, 0, 4, 4, 4, kTexFormatRGBA32, 1);
    Device().ImmediateTexCoord(8, 0.0f, 0.0f, 0.0f);
    Device().ImmediateTexCoord(-1, 0.0f, 0.0f, 0.0f);
    const std::vector<std::string> expected = {"Shaders are not supported by OpenGLES!",
                                               "Cube textures are not supported by OpenGLES!",
                                               "3D textures are not supported by OpenGLES!",
                                               "Invalid unit for texcoord", "Invalid unit for texcoord"};
    ASSERT_EQ(log.Reports().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log.Reports()[i].message, expected[i]);
    // The recorder has been running since before the first refused call, so this covers them all:
    // each is turned away before it reaches GL.
    EXPECT_EQ(recorder.GetTotalCount(), 0u);
    EXPECT_FALSE(Device().IsShaderActive(0));
    EXPECT_FALSE(Device().NeedsFrameAroundCameraRender());
    EXPECT_TRUE(Device().IsValidState());
}

// Draws a strip over the whole screen through immediate mode.
void DrawStrip(GfxDevice& device, int vertexCount)
{
    device.ImmediateBegin(1);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Vertices come in pairs, even ones at the bottom and odd ones at the top, and i / 2 is the
    // column. With 300 vertices, columns 0 to 149 run from x = -1 to 1. The count must be even and
    // at least 4, since 2 would divide by zero.
    for (int i = 0; i < vertexCount; ++i)
        device.ImmediateVertex(-1.0f + 2.0f * static_cast<float>(i / 2) / static_cast<float>(vertexCount / 2 - 1),
                               i % 2 ? 1.0f : -1.0f, 0.0f);
    device.ImmediateEnd();
}

TEST_F(GLESDeviceTest, ImmediateModeBatches)
{
    GLCallRecorder recorder;
    Device().ImmediateBegin(0);
    // A full batch is not drawn at once but when the next vertex arrives. 252 is divisible by both
    // 3 and 4, so a split there cuts neither a triangle nor a quad.
    for (int i = 0; i < 252; ++i)
        Device().ImmediateVertex(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(recorder.GetCount(GLEntry::DrawArrays), 0u);
    Device().ImmediateVertex(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(recorder.GetCount(GLEntry::DrawArrays), 1u);
    EXPECT_EQ(recorder.GetCalls(GLEntry::DrawArrays)[0].args[2].i, 252);
    // The vertex that set off the draw was not part of it: it opens the next batch.
    EXPECT_EQ(Device().GetImmediateVertexCount(), 1u);
    Device().ImmediateEnd();

    // Drops the calls of the triangle part, its closing ImmediateEnd included, so that the counts
    // below belong to the quads.
    recorder.Clear();
    Device().ImmediateBegin(2);
    for (int i = 0; i < 8; ++i)
        Device().ImmediateVertex(0.0f, 0.0f, 0.0f);
    Device().ImmediateEnd();
    const std::vector<GLCall> quads = recorder.GetCalls(GLEntry::DrawElements);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].args[1].i, 12); // n / 2 x 3
    // The indices come straight from the device's own table, which stays in client memory and is
    // not copied for each draw.
    EXPECT_EQ(quads[0].args[3].p, Device().GetImmediateQuadIndices());
    std::vector<GLCall> strides = recorder.GetCalls(GLEntry::VertexPointer);
    ASSERT_EQ(strides.size(), 1u);
    EXPECT_EQ(strides[0].args[2].i, 92);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESDeviceTest, LongStripLosesNoTriangleAtItsSplits)
{
    TearDown();
    // The device is built again on a 64 x 64 surface, large enough for triangles lost at a split
    // to show in the pixels.
    MakeDevice("", 64, 64);
    Device().SetViewport(0, 0, 64, 64);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    GLCallRecorder recorder;
    DrawStrip(Device(), 300);
    // 300 vertices do not fit into one batch, so the strip is split once. The second batch has to
    // begin with the last vertices of the first, or the triangles that span the split would be
    // missing.
    EXPECT_EQ(recorder.GetCount(GLEntry::DrawArrays), 2u);
    const std::vector<std::uint8_t> split = Screen(64, 64);

    // The same strip drawn in one call.
    Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    std::vector<float> positions;
    for (int i = 0; i < 300; ++i)
    {
        // The same expression as in DrawStrip, with 300 / 2 - 1 = 149 written out. Equal positions
        // are what allow the two images to be compared exactly.
        positions.push_back(-1.0f + 2.0f * static_cast<float>(i / 2) / 149.0f);
        positions.push_back(i % 2 ? 1.0f : -1.0f);
        positions.push_back(0.0f);
    }
    GL().Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    GL().EnableClientState(GL_VERTEX_ARRAY);
    // GL reads the array from client memory during the draw, so positions must be complete before
    // this line and stay alive through DrawArrays.
    GL().VertexPointer(3, GL_FLOAT, 0, positions.data());
    GL().DrawArrays(GL_TRIANGLE_STRIP, 0, 300);
    DisableClientStatesGLES();
    const std::vector<std::uint8_t> whole = Screen(64, 64);
    EXPECT_EQ(split, whole);
    // The red byte of the pixel at column 32, row 32. Two images left black would also be equal,
    // so this shows that the strip was really drawn.
    EXPECT_EQ(split[4 * (32 * 64 + 32)], 255);
}
} // namespace
