// ES 1.x render surfaces on a real ES 1.1 context: the formats cleared and read back, switching
// and its counting, mip regeneration seen in level 1, the incomplete-pair message, destroying the
// bound surface, grabs, the default formats and the render texture on top.
#include "Runtime/GfxDevice/GLESDeviceFixture.h"
#include "Runtime/GfxDevice/ResolveLog.h"
#include "Runtime/GfxDevice/TexturedQuadGLES.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexColourScreen.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "TestSupport/TestObjects.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Side of the screen and of most surfaces. With 8, level 1 of a mip-mapped surface is 4 x 4, and
// `2 * kSize` gives a depth surface that does not match.
constexpr int kSize = 8;

// Gives each test its own device with an 8 x 8 screen, plus helpers that look at results from
// outside the device: pixels, log entries and the GL framebuffer binding.
class RenderTextureGLESTest : public GLESDeviceFixture
{
protected:
    void SetUp() override { MakeDevice("", kSize, kSize); }
    void TearDown() override
    {
        // Both settings are made through free functions and not through the device, so they are
        // cleared here even when a test stopped at a failed ASSERT. Left in place, they would send
        // the grabs of a later test to the hook instead of the copy.
        SetMultisampledOffscreenTargetQuery(nullptr);
        SetPlatformSurfaceHooks(PlatformSurfaceHooks());
        GLESDeviceFixture::TearDown();
    }
    TextureID NewTexture() { return CreateNewTextureID(); }
    // The RGBA of the current target at (x, y) through the device's read-back.
    std::vector<int> ReadBack(int x, int y)
    {
        // One RGBA32 pixel, so a row is 4 bytes.
        std::uint8_t rgba[4] = {};
        ImageReference image(1, 1, 4, kTexFormatRGBA32, rgba);
        EXPECT_TRUE(Device().ReadbackImage(image, x, y, 1, 1, 0, 0));
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    static int CountContaining(LogCapture& log, const std::string& text)
    {
        int count = 0;
        // Adds 1 for each entry that holds the text, however often the text occurs inside that
        // entry.
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.message.find(text) != std::string::npos;
        return count;
    }
    static GLint BoundFramebuffer()
    {
        // Starts at a value that is no framebuffer name, so a query that writes nothing does not
        // look like framebuffer 0.
        GLint bound = -1;
        GL().GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
        return bound;
    }
    // The null handle stands for the screen. It is a member because SetRenderTargets takes the
    // address of a handle.
    RenderSurfaceHandle m_Screen = nullptr;
};

// Runs the whole life of a surface pair once per format: create, bind, bind again, clear, read
// back, return to the screen, destroy.
TEST_F(RenderTextureGLESTest, EachFormatClearsAndReadsBackAndSwitchingCountsChanges)
{
    // The screen's framebuffer name is asked for and not taken to be 0, since some platforms put
    // the screen in a framebuffer object of their own.
    const GLint screen = BoundFramebuffer();
    const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    for (int format : {0, 4, 5, 6})
    {
        ASSERT_TRUE(GetGraphicsCaps().supportsRenderTextureFormat[format]) << format;
        RenderSurfaceHandle color = Device().CreateRenderColorSurface(NewTexture(), kSize, kSize, format, 0);
        RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, kSize, kSize, 1);
        ASSERT_NE(color, nullptr) << format;
        ASSERT_NE(depth, nullptr);
        LogCapture log;
        const int before = Device().GetFrameStats().changes.renderTargetChanges;
        ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
        // Binding the same pair again reports no change and is not counted, so the two calls
        // together raise the counter by 1.
        EXPECT_FALSE(Device().SetRenderTargets(1, &color, depth, 0));
        EXPECT_EQ(Device().GetFrameStats().changes.renderTargetChanges, before + 1);
        EXPECT_EQ(Device().GetActiveRenderColorSurface(0), color);
        EXPECT_EQ(Device().GetActiveRenderDepthSurface(), depth);
        EXPECT_NE(BoundFramebuffer(), screen);
        EXPECT_EQ(GL().CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
        EXPECT_TRUE(log.Entries().empty()) << format;
        // While a render texture is bound, the default format is that of the bound surface and not
        // of the screen.
        EXPECT_EQ(Device().ResolveDefaultRenderTextureFormat(), format);

        // Each channel is either 0 or full, which 4, 5, 6 and 8 bits all store exactly. One
        // expected value therefore fits every format; a middle grey would read back differently in
        // each.
        Device().Clear(kGfxClearColor | kGfxClearDepth, magenta, 1.0f, 0);
        EXPECT_EQ(ReadBack(3, 5), (std::vector<int>{255, 0, 255, 255})) << format;

        // Back to the screen: the colour attachment is detached by its kind.
        GLCallRecorder recorder;
        EXPECT_TRUE(Device().SetRenderTargets(1, &m_Screen, nullptr, 0));
        EXPECT_EQ(recorder.GetCount(GLEntry::GetFramebufferAttachmentParameterivOES), 1u);
        EXPECT_EQ(BoundFramebuffer(), screen);
        EXPECT_EQ(Device().GetActiveRenderColorSurface(0), nullptr);
        Device().DestroyRenderSurface(depth);
        Device().DestroyRenderSurface(color);
        // Destroying takes the handle by reference and nulls it.
        EXPECT_EQ(color, nullptr);
        EXPECT_TRUE(log.Entries().empty()) << format;
    }
    // GL holds an error until it is read, so one check after the loop covers all four formats.
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Leaving a mip-mapped target regenerates its levels: level 1 holds the averaged colour.
TEST_F(RenderTextureGLESTest, LeavingAMipMappedTargetRegeneratesItsLevels)
{
    const TextureID texture = NewTexture();
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(texture, kSize, kSize, 0, 2);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, kSize, kSize, 1);
    ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    Device().Clear(kGfxClearColor, green, 1.0f, 0);
    // Only column 0 of 8 turns red. Column 0 of level 1 averages columns 0 and 1, one red and one
    // green, while its other columns stay pure green.
    Device().SetScissorRect(0, 0, 1, kSize); // the first column red
    Device().Clear(kGfxClearColor, red, 1.0f, 0);
    // The scissor must be off before the texture is drawn below, or only the first column of that
    // drawing would appear.
    Device().DisableScissor();
    {
        GLCallRecorder recorder;
        ASSERT_TRUE(Device().SetRenderTargets(1, &m_Screen, nullptr, 0));
        // The levels are rebuilt once, by the switch away from the target and not by the clears.
        EXPECT_EQ(recorder.GetCount(GLEntry::GenerateMipmapOES), 1u);
    }

    // Drawn at half size with nearest-mip sampling, each pixel shows a level-1 texel.
    const std::vector<std::uint8_t> pixels =
        DrawTextureGLES(Device(), texture, kSize / 2, kSize / 2, GL_NEAREST_MIPMAP_NEAREST);
    // Half of 255 is 127.5, and the tolerance of 2 allows for rounding either way in both red and
    // green.
    EXPECT_NEAR(pixels[0], 128, 2);
    EXPECT_NEAR(pixels[1], 128, 2);
    EXPECT_EQ(pixels[2], 0);
    // Pixel (2, 1) of the 4 x 4 result: 1 * 8 / 2 + 2 = 6, so byte 24. It covers columns 4 and 5
    // of level 0, both green.
    const std::size_t inside = (1 * kSize / 2 + 2) * 4;
    EXPECT_EQ(std::vector<int>(pixels.begin() + inside, pixels.begin() + inside + 4), (std::vector<int>{0, 255, 0, 255}));
    Device().DestroyRenderSurface(depth);
    Device().DestroyRenderSurface(color);
}

// Covers refused creation, an incomplete pair, destruction of the bound surface and destruction of
// a null handle, and ends by checking that none of it left a GL error.
TEST_F(RenderTextureGLESTest, FailuresAndTheirMessages)
{
    const GLint screen = BoundFramebuffer();
    // No depth textures on ES 1.x: a depth surface with a texture is refused, not made empty.
    EXPECT_EQ(Device().CreateRenderDepthSurface(NewTexture(), kSize, kSize, 1), nullptr);
    // The depth format is refused for a colour surface as well.
    EXPECT_EQ(Device().CreateRenderColorSurface(NewTexture(), kSize, kSize, kRTFormatDepth, 0), nullptr);

    // A colour and depth of different sizes do not make a complete framebuffer: said once.
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(NewTexture(), kSize, kSize, 0, 0);
    // 16 x 16 against a colour of 8 x 8. The OES framebuffer extension wants attachments of equal
    // size and reports status 0x8CD9 for a mismatch.
    RenderSurfaceHandle bigDepth = Device().CreateRenderDepthSurface(0, 2 * kSize, 2 * kSize, 1);
    {
        LogCapture log;
        for (int i = 0; i < 2; ++i)
        {
            // An incomplete pair still counts as a switch and returns true; the log is the only
            // sign of the problem.
            EXPECT_TRUE(Device().SetRenderTargets(1, &color, bigDepth, 0));
            // Going back to the screen makes the second round a real switch. Without it the same
            // pair would be bound twice and the repeat would return false without trying the
            // framebuffer again.
            EXPECT_TRUE(Device().SetRenderTargets(1, &m_Screen, nullptr, 0));
        }
        EXPECT_EQ(CountContaining(log, "Render texture framebuffer is incomplete (status 0x8CD9)"), 1);
    }

    // Destroying the bound surface warns and falls back to the screen.
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, kSize, kSize, 1);
    // The colour surface from the incomplete pair works again once it has a depth surface of its
    // own size.
    ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
    {
        LogCapture log;
        Device().DestroyRenderSurface(color);
        EXPECT_EQ(CountContaining(log, "RenderTexture warning: Destroying active render texture. Switching to main "
                                       "context."),
                  1);
    }
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), nullptr);
    EXPECT_EQ(BoundFramebuffer(), screen);
    Device().DestroyRenderSurface(depth);
    Device().DestroyRenderSurface(bigDepth);
    RenderSurfaceHandle none = nullptr;
    Device().DestroyRenderSurface(none);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The screen's colour format as GL reports it: a bound render buffer's internal format, else
// the channel bits.
GLint s_RenderBufferBinding = 0;
// These values live outside the test because GL entries are plain function pointers and cannot
// carry state. They are set before each query.
GLint s_RenderBufferFormat = 0;
GLint s_Bits[4] = {};
// Stands in for glGetIntegerv. Names other than the render buffer binding and the four channel
// sizes get 0.
void GL_APIENTRY AnswerScreenIntegers(GLenum pname, GLint* value)
{
    switch (pname)
    {
    case GL_RENDERBUFFER_BINDING_OES:
        *value = s_RenderBufferBinding;
        break;
    case GL_RED_BITS:
        *value = s_Bits[0];
        break;
    case GL_GREEN_BITS:
        *value = s_Bits[1];
        break;
    case GL_BLUE_BITS:
        *value = s_Bits[2];
        break;
    case GL_ALPHA_BITS:
        *value = s_Bits[3];
        break;
    default:
        *value = 0;
    }
}
// Ignores the target and parameter name, so any render buffer query is answered with the format.
void GL_APIENTRY AnswerRenderBufferFormat(GLenum, GLenum, GLint* value)
{
    *value = s_RenderBufferFormat;
}

TEST_F(RenderTextureGLESTest, DefaultFormatFollowsTheScreen)
{
    // With binding 0 the channel bits decide. With a binding of 3 the bits are all 0, so the
    // expected result can only come from the internal format.
    struct Case
    {
        GLint binding, internalFormat, bits[4];
        int expected;
    };
    const Case cases[] = {
        {0, 0, {5, 6, 5, 0}, 4},        {0, 0, {4, 4, 4, 4}, 5}, {0, 0, {5, 5, 5, 1}, 6},
        {0, 0, {8, 8, 8, 8}, 0},        {3, GL_RGBA4_OES, {}, 5}, {3, GL_RGB5_A1_OES, {}, 6},
        {3, GL_RGB565_OES, {}, 4},      {3, GL_RGBA8_OES, {}, 0},
    };
    GLCallRecorder recorder;
    // The recorder passes calls on to these functions, so the device sees screens of eight kinds
    // without a real one of each.
    recorder.Downstream().GetIntegerv = &AnswerScreenIntegers;
    recorder.Downstream().GetRenderbufferParameterivOES = &AnswerRenderBufferFormat;
    for (const Case& c : cases)
    {
        s_RenderBufferBinding = c.binding;
        s_RenderBufferFormat = c.internalFormat;
        for (int i = 0; i < 4; ++i)
            s_Bits[i] = c.bits[i];
        EXPECT_EQ(Device().ResolveDefaultRenderTextureFormat(), c.expected) << c.binding << " " << c.internalFormat;
        // The HDR default resolves to the same format as the ordinary one.
        EXPECT_EQ(Device().ResolveDefaultHDRRenderTextureFormat(), c.expected);
    }
    // A supported format only.
    s_RenderBufferBinding = 0;
    // The last case left the binding at 3, so it is reset above to make the bits count again. 5,
    // 6, 5, 0 gave format 4 in the table; with that format marked unsupported the answer falls
    // back to 0.
    s_Bits[0] = 5, s_Bits[1] = 6, s_Bits[2] = 5, s_Bits[3] = 0;
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatRGB565] = false;
    EXPECT_EQ(Device().ResolveDefaultRenderTextureFormat(), 0);
}

// Takes both routes of a grab: a GL copy from the screen, then the platform hook once the target
// is reported as multisampled.
TEST_F(RenderTextureGLESTest, GrabCopiesTheScreenOrLetsTheShellResolve)
{
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Device().Clear(kGfxClearColor, blue, 1.0f, 0);
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(NewTexture(), kSize, kSize, 0, 0);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, kSize, kSize, 1);
    {
        GLCallRecorder recorder;
        Device().GrabIntoRenderTexture(color, depth, 0, 0, kSize, kSize);
        EXPECT_EQ(recorder.GetCount(GLEntry::CopyTexSubImage2D), 1u);
        ASSERT_EQ(recorder.GetCount(GLEntry::PixelStorei), 1u);
        // The second argument of glPixelStorei is the value being set, here 1.
        EXPECT_EQ(recorder.GetCalls(GLEntry::PixelStorei)[0].args[1].i, 1);
        // Without a colour surface nothing is copied, so the count stays at 1.
        Device().GrabIntoRenderTexture(nullptr, depth, 0, 0, kSize, kSize);
        EXPECT_EQ(recorder.GetCount(GLEntry::CopyTexSubImage2D), 1u);
    }
    // ReadBack reads the current target, so the grabbed surface has to be bound to look at its
    // pixels.
    ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
    EXPECT_EQ(ReadBack(4, 4), (std::vector<int>{0, 0, 255, 255}));
    ASSERT_TRUE(Device().SetRenderTargets(1, &m_Screen, nullptr, 0));

    PlatformSurfaceHooks hooks;
    hooks.resolveMultisampledSurfaceInto = &ResolveLog::Resolve;
    SetPlatformSurfaceHooks(hooks);
    // Answers true for every framebuffer name. Together with the hook this sends the grab to
    // ResolveLog.
    SetMultisampledOffscreenTargetQuery([](GLuint) { return true; });
    // The counter is shared state that outlives a test, so it starts from 0 here.
    ResolveLog::Count() = 0;
    GLCallRecorder recorder;
    Device().GrabIntoRenderTexture(color, depth, 1, 1, 4, 4);
    EXPECT_EQ(ResolveLog::Count(), 1);
    EXPECT_EQ(recorder.GetCount(GLEntry::CopyTexSubImage2D), 0u);
    Device().DestroyRenderSurface(depth);
    Device().DestroyRenderSurface(color);
}

// A mesh drawn into a 32 x 32 ARGB32 render texture shows when the texture is drawn on the
// screen.
TEST_F(RenderTextureGLESTest, AMeshDrawnIntoARenderTextureShowsOnTheScreen)
{
    // Four times the screen's side, so the mesh needs the target's size and not the screen's. Each
    // screen pixel later shows 4 x 4 texels.
    constexpr int kTarget = 32;
    const TextureID texture = NewTexture();
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(texture, kTarget, kTarget, 0, 0);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, kTarget, kTarget, 1);
    ASSERT_TRUE(Device().SetRenderTargets(1, &color, depth, 0));
    VertexColourScreen screen;
    screen.Set(Device(), kTarget);
    // The lower left half of the target, red.
    const float positions[9] = {-1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, -1.0f, 1.0f, 0.0f};
    // The bytes are FF 00 00 FF, which is opaque red as RGBA. Read as ARGB they would be blue, so
    // mixed-up channels would show in the result.
    const std::uint32_t colors[3] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    const std::uint16_t indices[3] = {0, 1, 2};
    VertexBufferData vertices;
    vertices.channels[kShaderChannelVertex] = positions;
    vertices.channels[kShaderChannelColor] = colors;
    vertices.vertexCount = 3;
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 3;
    VBO* vbo = Device().CreateVBO();
    vbo->UpdateVertexData(vertices);
    vbo->UpdateIndexData(indexData);
    vbo->DrawVBO(screen.channels, 0, 3, 0, 1, 0, 3, 0);
    Device().DeleteVBO(vbo);
    screen.Release(Device());
    ASSERT_TRUE(Device().SetRenderTargets(1, &m_Screen, nullptr, 0));

    const std::vector<std::uint8_t> pixels = DrawTextureGLES(Device(), texture, kSize, kSize);
    const auto at = [&](int x, int y) {
        // Rows are tightly packed: (1, 1) starts at (1 * 8 + 1) * 4 = byte 36.
        const std::size_t i = (static_cast<std::size_t>(y) * kSize + x) * 4;
        return std::vector<int>(pixels.begin() + i, pixels.begin() + i + 4);
    };
    // The pixel's centre falls at texel (6, 6). The triangle covers the texels whose x + y stays
    // below 32, and 12 is well inside.
    EXPECT_EQ(at(1, 1), (std::vector<int>{255, 0, 0, 255}));
    // The centre here falls at texel (26, 26). 52 is past the diagonal, so the background shows.
    EXPECT_EQ(at(6, 6), (std::vector<int>{0, 0, 0, 255}));
    Device().DestroyRenderSurface(depth);
    Device().DestroyRenderSurface(color);
}

// A render texture on the ES 1.x device: drawn into and cleared, and refused in a format the
// profile marks unsupported.
TEST_F(RenderTextureGLESTest, RenderTexturesCreateOnTheDevice)
{
    // The format is switched off by a profile line given to MakeDevice, so the device from SetUp
    // is replaced by a new one.
    TearDownDevice();
    MakeDevice("set-capability supportsRenderTextureFormat[5] 0\n", kSize, kSize);
    EnsureObjectModelInitialized();
    SetActiveColorSpace(0);
    // The device itself refuses the format. The end of the test checks the same refusal through
    // RenderTexture.
    EXPECT_EQ(Device().CreateRenderColorSurface(NewTexture(), kSize, kSize, 5, 0), nullptr);

    RenderTexture* texture = NewTestObject<RenderTexture>();
    texture->SetWidth(16);
    texture->SetHeight(16);
    // The texture has not been created explicitly; activating it does that, as the next check
    // shows.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated());
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    Device().Clear(kGfxClearColor | kGfxClearDepth, yellow, 1.0f, 0);
    // The far corner of the 16 x 16 texture lies outside the 8 x 8 screen, so yellow here must
    // come from the texture.
    EXPECT_EQ(ReadBack(15, 15), (std::vector<int>{255, 255, 0, 255}));
    // Returns to the screen before the texture is destroyed below.
    RenderTexture::SetActive(nullptr);

    RenderTexture* refused = NewTestObject<RenderTexture>();
    refused->SetWidth(16);
    refused->SetHeight(16);
    refused->SetColorFormat(5);
    // Capturing starts just before Create, so an entry found below comes from the refusal. Its
    // wording is left open.
    LogCapture log;
    EXPECT_FALSE(refused->Create());
    EXPECT_FALSE(refused->IsCreated());
    EXPECT_FALSE(log.Entries().empty());
    DestroySingleObject(refused);
    DestroySingleObject(texture);
}
} // namespace
