// The ES 2.0 device's render state and its probe, on real contexts with the call recorder.
#include <gtest/gtest.h>

#include "Platform/GL/GLTestSupport.h"
#include "Platform/GLES/GLCallRecorder.h"
#include "Platform/GLES/GLESPlatform.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles20/GfxCapabilitiesGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"

#include "TestSupport/TestObjects.h"

#include <GLES2/gl2ext.h>

#include <memory>
#include <string>

namespace
{
// A fresh record probed from a context made with the profile lines.
class GLES20Fixture : public ::testing::Test
{
protected:
    // Can be called several times in one test, as the loops below do. Each call starts from an
    // empty profile, so lines of an earlier call don't add up with the new ones, and an empty text
    // leaves the driver's own answers in place.
    void MakeContext(const std::string& profileText = "")
    {
        m_Profile = GLDeviceProfile();
        if (!profileText.empty())
        {
            ASSERT_TRUE(m_Profile.Parse(profileText, "test.profile"));
        }
        std::string failure;
        // The new context is created before the assignment destroys the previous one. The profile
        // is a member because the context options take its address.
        m_Context = CreateTestContext(2, failure, &m_Profile, 8, 8);
        ASSERT_NE(m_Context, nullptr) << failure;
        // The capability record is global. It is emptied here and filled when MakeDevice creates
        // the device, so a test that wants to override a capability must do so after MakeDevice.
        GetGraphicsCaps().Reset();
    }
    // Creating the device also runs the probe, so a caller may drop the returned device at once
    // and still read the results from GetGraphicsCaps(). The log of the creation is handed out
    // only if console is given.
    std::unique_ptr<GfxDeviceGLES20> MakeDevice(std::string* console = nullptr)
    {
        LogCapture log;
        // The factory returns the base type and this cast isn't checked at run time, so it holds
        // only as long as the factory makes a GfxDeviceGLES20.
        std::unique_ptr<GfxDeviceGLES20> device(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
        if (console)
            *console = log.Console();
        return device;
    }
    // Undoes the process-wide settings that tests of this fixture change, so they don't reach the
    // next test. It runs before the members are destroyed, while the context still exists.
    void TearDown() override
    {
        SetMultisampledOffscreenTargetQuery(nullptr);
        SetDeviceQueryStandIn(nullptr);
        GetGraphicsCaps().Reset();
    }

    GLDeviceProfile m_Profile;
    std::unique_ptr<GLESContext> m_Context;
};

// Looks the slot up by name instead of fixing an index in the tests. An unknown name fails the
// test and yields a default vector, so the array is never indexed with -1.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(BuiltinShaderParamNames::FindVector(name, index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f();
}

bool IsEnabled(GLenum cap)
{
    return GL().IsEnabled(cap) == GL_TRUE;
}

TEST_F(GLES20Fixture, ConstructionAndInvalidateState)
{
    MakeContext();
    std::string console;
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice(&console);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(console.find("Creating OpenGLES2.0 graphics device\n"), std::string::npos);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_TRUE(device->GetTextureCoordsBottomUp());
    EXPECT_FALSE(device->GetHalfTexelOffset());
    EXPECT_TRUE(device->NeedsFrameAroundCameraRender());
    EXPECT_TRUE(device->IsValidState());
    EXPECT_FALSE(device->GetReadbackFlip());

    // A fresh device holds values that no real state uses, so the first Set call of each kind
    // differs from the record and reaches GL. The polygon offsets use -1000 because -1 would be a
    // legal offset.
    const DeviceStateGLES20& s = device->GetState();
    EXPECT_EQ(s.depthFunc, -1);
    EXPECT_EQ(s.depthWrite, -1);
    EXPECT_EQ(s.blending, -1);
    EXPECT_EQ(s.colorWrite, -1);
    EXPECT_EQ(s.alphaFunc, -1);
    EXPECT_EQ(s.alphaValue, -1.0f);
    EXPECT_EQ(s.culling, -1);
    EXPECT_EQ(s.offsetFactor, -1000.0f);
    EXPECT_EQ(s.offsetUnits, -1000.0f);
    EXPECT_EQ(s.stencilRef, -1);
    EXPECT_EQ(s.scissor, -1);
    EXPECT_EQ(s.blendState, nullptr);
    EXPECT_EQ(s.depthState, nullptr);
    EXPECT_EQ(device->GetFogParams().mode, kFogUnknown);
    EXPECT_EQ(device->GetFogParams().density, -1.0f);

    // One component is sampled from each vector: the material and colour entries checked here
    // start at 1, the fog colour and the texture environment colour at 0.
    EXPECT_EQ(BuiltinVector(*device, "_glesFrontMaterial.emission").x, 1.0f);
    EXPECT_EQ(BuiltinVector(*device, "_glesFrontMaterial.shininess").w, 1.0f);
    EXPECT_EQ(BuiltinVector(*device, "_glesFFColor").y, 1.0f);
    EXPECT_EQ(BuiltinVector(*device, "_glesFogColor").x, 0.0f);
    EXPECT_EQ(BuiltinVector(*device, "_glesTextureEnvColor7").w, 0.0f);

    // GL itself starts with GL_CCW, so reading GL_CW shows that creating the device changed the
    // winding.
    GLint front = 0;
    GL().GetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
}

TEST_F(GLES20Fixture, DepthStateTable)
{
    MakeContext();
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    struct Case
    {
        int func;
        bool testOn;
        GLint glFunc;
    };
    // Only kFuncDisabled turns the test off. kFuncAlways has to keep it on with GL_ALWAYS, because
    // GL writes no depth at all while the depth test is disabled. The 0 in the first row is a
    // filler that isn't compared.
    const Case cases[] = {{kFuncDisabled, false, 0}, {kFuncNever, true, GL_NEVER}, {kFuncLess, true, GL_LESS},
                          {kFuncAlways, true, GL_ALWAYS}};
    for (const Case& c : cases)
    {
        GfxDepthState desc;
        desc.depthFunc = c.func;
        desc.depthWrite = 1;
        device->SetDepthState(device->CreateDepthState(desc));
        EXPECT_EQ(IsEnabled(GL_DEPTH_TEST), c.testOn) << c.func;
        if (c.testOn)
        {
            GLint func = 0;
            GL().GetIntegerv(GL_DEPTH_FUNC, &func);
            EXPECT_EQ(func, c.glFunc) << c.func;
        }
    }

    GfxDepthState lessDesc;
    lessDesc.depthFunc = kFuncLess;
    const DeviceDepthState* less = device->CreateDepthState(lessDesc);
    // Applied once before the recorder exists, so the recorder sees only the repeated call, which
    // must send nothing.
    device->SetDepthState(less);
    {
        GLCallRecorder recorder;
        device->SetDepthState(less);
        EXPECT_EQ(recorder.GetTotalCount(), 0u);
        const float colour[4] = {};
        device->Clear(kGfxClearDepth, colour, 1.0f, 0);
        // The clear sends a DepthMask of its own; dropping it from the record leaves the count
        // below to the SetDepthState call alone.
        recorder.Clear();
        device->SetDepthState(less);
        EXPECT_EQ(recorder.GetCount(GLEntry::DepthMask), 1u); // reapplied after the clear
    }
}

TEST_F(GLES20Fixture, InvalidateStateForgetsTheCurrentObjects)
{
    // This renderer turns on the alpha-greater workaround, which drops the test for very small
    // references. The 0.5 used below is far above them, so kFuncGreater stays in the state.
    MakeContext("renderer PowerVR SGX 543\n");
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    GfxBlendState desc;
    desc.srcBlend = kBlendSrcAlpha;
    desc.dstBlend = kBlendOneMinusSrcAlpha;
    desc.srcBlendAlpha = kBlendOne;
    desc.dstBlendAlpha = kBlendZero;
    desc.alphaTest = kFuncGreater;
    const DeviceBlendState* blend = device->CreateBlendState(desc);
    device->SetBlendState(blend, 0.5f);
    EXPECT_EQ(device->GetState().alphaFunc, kFuncGreater);

    // Without this call the SetBlendState below would repeat the current object and reference and
    // send nothing. After it, the same pair has to be applied in full.
    device->InvalidateState();
    EXPECT_EQ(device->GetState().alphaFunc, -1);
    GLCallRecorder recorder;
    device->SetBlendState(blend, 0.5f);
    EXPECT_EQ(recorder.GetCount(GLEntry::BlendFuncSeparate), 1u);
    // ES 2.0 has no alpha test to enable, so the single Enable belongs to blending; the alpha
    // function appears only in the device's state.
    EXPECT_EQ(recorder.GetCount(GLEntry::Enable), 1u);
    EXPECT_EQ(device->GetState().alphaFunc, kFuncGreater);
}

TEST_F(GLES20Fixture, BlendStateTable)
{
    MakeContext();
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    struct Case
    {
        int op;
        bool blending;
        GLint equation;
    };
    // All rows use the factors one and zero. With add that just overwrites the target, so blending
    // is switched off; with another operation the result still depends on the target, so blending
    // must be on even with these factors.
    const Case cases[] = {{kBlendOpAdd, false, 0}, {kBlendOpRevSub, true, GL_FUNC_REVERSE_SUBTRACT},
                          {kBlendOpMax, true, GL_MAX_EXT}};
    for (const Case& c : cases)
    {
        GfxBlendState desc;
        desc.srcBlend = desc.srcBlendAlpha = kBlendOne;
        desc.dstBlend = desc.dstBlendAlpha = kBlendZero;
        desc.blendOp = desc.blendOpAlpha = c.op;
        device->SetBlendState(device->CreateBlendState(desc), 0.0f);
        EXPECT_EQ(IsEnabled(GL_BLEND), c.blending) << c.op;
        if (c.blending)
        {
            GLint equation = 0;
            GL().GetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
            EXPECT_EQ(equation, c.equation);
        }
    }

    // Colour mask bits: red 8, green 4, blue 2, alpha 1.
    GfxBlendState maskDesc;
    maskDesc.srcBlend = maskDesc.srcBlendAlpha = kBlendOne;
    // 8 | 1 = 9 keeps red and alpha, so GL must report true, false, false, true in its own order
    // of red, green, blue, alpha.
    maskDesc.renderTargetWriteMask = 8 | 1;
    device->SetBlendState(device->CreateBlendState(maskDesc), 0.0f);
    GLboolean mask[4] = {};
    GL().GetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_TRUE);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[2], GL_FALSE);
    EXPECT_EQ(mask[3], GL_TRUE);

    // While the active colour surface is a depth format, the full mask of 15 requested below must
    // end up as 0. The format is set first because SetBlendState reads it when it applies the
    // mask.
    device->SetActiveColorSurfaceFormat(kRTFormatDepth);
    maskDesc.renderTargetWriteMask = 15;
    device->SetBlendState(device->CreateBlendState(maskDesc), 0.0f);
    EXPECT_EQ(device->GetState().colorWrite, 0);
    // Back to no particular format, so the mask isn't held at 0 for the rest of the test.
    device->SetActiveColorSurfaceFormat(-1);

    // The same object and reference again: nothing reaches GL.
    const DeviceBlendState* same = device->CreateBlendState(maskDesc);
    // Brings the device up to date before the recorder starts, so that only the second, identical
    // call is counted.
    device->SetBlendState(same, 0.0f);
    GLCallRecorder recorder;
    device->SetBlendState(same, 0.0f);
    EXPECT_EQ(recorder.GetTotalCount(), 0u);
}

// The answer given by the query installed below. It lives at namespace scope so that the lambda
// can read it without capturing anything.
bool s_Multisampled = false;

// Goes through the conditions one at a time: multisampled without blending keeps mask 7, blending
// without multisampling keeps 7 too, and only both together widen it to 15 and bring a work
// framebuffer into use.
TEST_F(GLES20Fixture, PartialColorMaskWorkaroundNeedsBlendingAndMultisampling)
{
    MakeContext();
    SetMultisampledOffscreenTargetQuery([](GLuint) { return s_Multisampled; });
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    // Set after MakeDevice, because creating the device fills the record and would overwrite it.
    GetGraphicsCaps().buggyPartialColorMask = true;

    GfxBlendState off;
    off.srcBlend = off.srcBlendAlpha = kBlendOne;
    // 7 = 4 + 2 + 1, everything but red, so this is a partial mask.
    off.renderTargetWriteMask = 7;
    GfxBlendState on = off;
    // With one and one the source is added to the target, which needs blending; the factors one
    // and zero of the first description don't.
    on.dstBlend = on.dstBlendAlpha = kBlendOne;

    s_Multisampled = true;
    device->SetBlendState(device->CreateBlendState(off), 0.0f);
    EXPECT_EQ(device->GetState().colorWrite, 7);
    s_Multisampled = false;
    device->SetBlendState(device->CreateBlendState(on), 0.0f);
    EXPECT_EQ(device->GetState().colorWrite, 7);
    s_Multisampled = true;
    // The reference goes from 0 to 1, so this isn't taken for a repeat of the previous call even
    // if equal descriptions share one object. The multisample answer alone would not make the
    // device apply the state again.
    device->SetBlendState(device->CreateBlendState(on), 1.0f);
    EXPECT_EQ(device->GetState().colorWrite, 15);
    EXPECT_NE(device->GetState().workFramebuffer, 0u);
}

// The workaround depends on the reference: at 0.005 the greater test is dropped, at 0.02 it is
// kept. Both calls use the same object, so this also shows that a new reference alone is enough to
// apply it again.
TEST_F(GLES20Fixture, AlphaGreaterWorkaroundWithPowerVR)
{
    MakeContext("renderer PowerVR SGX 543\n");
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    ASSERT_TRUE(GetGraphicsCaps().buggyAlphaGreater);
    GfxBlendState desc;
    desc.alphaTest = kFuncGreater;
    const DeviceBlendState* blend = device->CreateBlendState(desc);
    device->SetBlendState(blend, 0.005f);
    EXPECT_EQ(device->GetState().alphaFunc, kFuncDisabled);
    device->SetBlendState(blend, 0.02f);
    EXPECT_EQ(device->GetState().alphaFunc, kFuncGreater);
    EXPECT_EQ(device->GetState().alphaValue, 0.02f);
}

TEST_F(GLES20Fixture, RasterState)
{
    MakeContext();
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    GfxRasterState biased;
    biased.cullMode = kCullFront;
    biased.depthBias = 2;
    biased.slopeScaledDepthBias = 1.5f;
    // The constant bias becomes the offset units, 2, and the slope-scaled bias becomes the factor,
    // 1.5; mixing up the two would fail both checks below.
    device->SetRasterState(device->CreateRasterState(biased));
    EXPECT_TRUE(IsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(IsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat units = 0.0f, factor = 0.0f;
    GL().GetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    GL().GetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    EXPECT_EQ(units, 2.0f);
    EXPECT_EQ(factor, 1.5f);

    // A default description culls nothing and has no bias, so both switches turned on above must
    // be turned off again.
    device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    EXPECT_FALSE(IsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(IsEnabled(GL_POLYGON_OFFSET_FILL));
    GLCallRecorder recorder;
    device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    // A null state is ignored: it sends nothing to GL and doesn't reset the raster state.
    device->SetRasterState(nullptr);
    EXPECT_EQ(recorder.GetTotalCount(), 0u);
}

TEST_F(GLES20Fixture, StencilWithAndWithoutTwoSidedStencil)
{
    // Hiding the packed depth-stencil extension makes the probe report no two-sided stencil, which
    // sends the device down its other path with the same description.
    for (const bool hide : {false, true})
    {
        MakeContext(hide ? "hide-extension GL_OES_packed_depth_stencil\n" : "");
        std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
        EXPECT_EQ(GetGraphicsCaps().hasTwoSidedStencil, !hide);
        GfxStencilState desc;
        desc.stencilEnable = 1;
        desc.readMask = 0x0f;
        desc.writeMask = 0xf0;
        desc.stencilFuncFront = kFuncEqual;
        desc.stencilPassOpFront = kStencilOpReplace;
        // Differs from the front function on purpose, so that reading the back function from GL
        // tells which of the two paths was taken.
        desc.stencilFuncBack = kFuncLess;
        const DeviceStencilState* stencil = device->CreateStencilState(desc);
        GLCallRecorder recorder;
        device->SetStencilState(stencil, 3);
        // The same object with the same reference: the StencilMask count has to stay at 1.
        device->SetStencilState(stencil, 3);
        EXPECT_EQ(recorder.GetCount(GLEntry::StencilMask), 1u);
        device->SetStencilState(stencil, 4); // a new reference reapplies everything
        EXPECT_EQ(recorder.GetCount(GLEntry::StencilMask), 2u);
        // The state was applied twice. With two-sided stencil each time sets front and back
        // separately, 2 * 2 = 4 calls; without it one StencilFunc covers both faces, 2 calls.
        EXPECT_EQ(recorder.GetCount(GLEntry::StencilFuncSeparate), hide ? 0u : 4u);
        EXPECT_EQ(recorder.GetCount(GLEntry::StencilFunc), hide ? 2u : 0u);
        GLint ref = 0, func = 0, backFunc = 0;
        GL().GetIntegerv(GL_STENCIL_REF, &ref);
        GL().GetIntegerv(GL_STENCIL_FUNC, &func);
        GL().GetIntegerv(GL_STENCIL_BACK_FUNC, &backFunc);
        EXPECT_EQ(ref, 4);
        EXPECT_EQ(func, GL_EQUAL);
        // On the one-sided path the front function rules both faces, so the back reads GL_EQUAL
        // and the kFuncLess of the description has no effect.
        EXPECT_EQ(backFunc, hide ? GL_EQUAL : GL_LESS);
        EXPECT_TRUE(IsEnabled(GL_STENCIL_TEST));
    }
}

TEST_F(GLES20Fixture, ClearFlagCombinations)
{
    MakeContext();
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    const float colour[4] = {0.25f, 0.5f, 0.75f, 0.0f};
    struct Case
    {
        std::uint32_t flags;
        GLbitfield bits;
    };
    // 7 stands for all three flags together. With no flags Clear still reaches GL once, with empty
    // bits.
    const Case cases[] = {{0, 0},
                          {kGfxClearColor, GL_COLOR_BUFFER_BIT},
                          {kGfxClearDepth, GL_DEPTH_BUFFER_BIT},
                          {kGfxClearStencil, GL_STENCIL_BUFFER_BIT},
                          {7, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}};
    for (const Case& c : cases)
    {
        GLCallRecorder recorder;
        device->Clear(c.flags, colour, 1.0f, 0);
        const std::vector<GLCall> clears = recorder.GetCalls(GLEntry::Clear);
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].args[0].u, c.bits);
        // GL clears depth only where depth writes are on, so a depth clear sets the mask first. It
        // is sent for every such clear: the last row expects it too, although the depth row has
        // already turned writes on.
        EXPECT_EQ(recorder.GetCount(GLEntry::DepthMask), (c.flags & kGfxClearDepth) ? 1u : 0u);
    }

    // A partial mask is forced to 15 and the blend object forgotten.
    GfxBlendState desc;
    desc.srcBlend = desc.srcBlendAlpha = kBlendOne;
    // Only red. GL applies the colour mask to clears as well, so with this mask a colour clear
    // would leave green, blue and alpha untouched; hence the change to 15 below.
    desc.renderTargetWriteMask = 8;
    const DeviceBlendState* blend = device->CreateBlendState(desc);
    device->SetBlendState(blend, 0.0f);
    device->Clear(kGfxClearColor, colour, 1.0f, 0);
    EXPECT_EQ(device->GetState().colorWrite, 15);
    // Forgetting the object matters because GL no longer has its mask: setting the same object
    // again must not be skipped as a repeat.
    EXPECT_EQ(device->GetState().blendState, nullptr);

    GetGraphicsCaps().buggyClearAlpha = true;
    GLCallRecorder recorder;
    device->Clear(kGfxClearColor, colour, 1.0f, 0);
    const std::vector<GLCall> clearColor = recorder.GetCalls(GLEntry::ClearColor);
    ASSERT_EQ(clearColor.size(), 1u);
    // The colour passed in has alpha 0, yet GL must receive 1 while the flag is set.
    EXPECT_EQ(clearColor[0].args[3].f, 1.0);
}

TEST_F(GLES20Fixture, ScissorAndViewport)
{
    MakeContext();
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    device->SetViewport(1, 2, 3, 4);
    int port[4] = {};
    device->GetViewport(port);
    EXPECT_EQ(port[3], 4);
    device->SetScissorRect(0, 0, 5, 6);
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_TRUE(IsEnabled(GL_SCISSOR_TEST));
    device->DisableScissor();
    EXPECT_FALSE(device->IsScissorEnabled());
    EXPECT_FALSE(IsEnabled(GL_SCISSOR_TEST));
}

// The expected values describe the driver this suite runs on, so another driver may rightly give
// other limits and formats. The bindings are read before and after the device is made.
TEST_F(GLES20Fixture, ProbeOnThisHost)
{
    MakeContext();
    // The probe creates framebuffers of its own for its format tests and must put back what was
    // bound; otherwise later drawing would land in the wrong target.
    GLint framebuffer = 0, renderbuffer = 0;
    GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GL().GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    const GfxCapabilities& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.shaderLevel, 30);
    EXPECT_EQ(caps.maxLights, 4);
    EXPECT_TRUE(caps.hasAnisoFilter);
    EXPECT_EQ(caps.maxAnisoLevel, 16);
    EXPECT_FALSE(caps.hasMipLevelBias);
    EXPECT_TRUE(caps.hasMipMaxLevel);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_TRUE(caps.hasBlendOps);
    EXPECT_EQ(caps.npot, 2);
    EXPECT_TRUE(caps.hasStencilInDepthTexture);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatBGRA32]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT1]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT5]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatPVRTC_RGB4]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatETC_RGB4]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatATC_RGB4]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatARGB32]);
    for (int format : {0, 1, 4, 5, 6})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
    for (int format : {2, 8, 10})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_TRUE(caps.has24bitDepth);
    EXPECT_TRUE(caps.hasVertexArrayObject);
    EXPECT_TRUE(caps.hasMapbuffer);
    EXPECT_EQ(caps.maxTexImageUnits, 8);
    EXPECT_EQ(caps.maxTexCoords, 8);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxVertexAttribs, 16);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxCubeMapSize, 16384);
    EXPECT_EQ(caps.maxRenderTextureSize, 16384);
    EXPECT_FALSE(caps.isPVRGPU || caps.isAdrenoGPU || caps.isMaliGPU || caps.buggyAlphaGreater);
    EXPECT_FALSE(caps.buggyPartialColorMask);
    EXPECT_TRUE(caps.hasClientMemoryDynamicGeometry);

    GLint framebufferAfter = 0, renderbufferAfter = 0;
    GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
    GL().GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbufferAfter);
    EXPECT_EQ(framebufferAfter, framebuffer);
    EXPECT_EQ(renderbufferAfter, renderbuffer);
}

TEST_F(GLES20Fixture, FormatTestsLeaveNothingBehind)
{
    MakeContext();
    GLCallRecorder recorder;
    // The format test works on framebuffer entries picked for the API version, here 2.
    // EndRenderTextureFormatTests has to follow the last test, and the deletions are counted only
    // after it.
    const FramebufferCalls fb = GetFramebufferCalls(2, GL());
    EXPECT_TRUE(TestRenderTextureFormat(fb, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5));
    EndRenderTextureFormatTests(fb);
    const std::vector<GLCall> textures = recorder.GetCalls(GLEntry::DeleteTextures);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteFramebuffers), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DeleteRenderbuffers), 1u);
}

TEST_F(GLES20Fixture, ProfileCapabilitySettingsFollowTheProbe)
{
    // A line applies to both APIs unless it starts with es1 or es2. On this context maxLights
    // drops from the probed 4 to 2 and blend operations go off, while the es1 line is skipped and
    // shaderLevel stays 30.
    MakeContext("es2 set-capability maxLights 2\nset-capability hasBlendOps 0\nes1 set-capability shaderLevel 1\n");
    MakeDevice();
    EXPECT_EQ(GetGraphicsCaps().maxLights, 2);
    EXPECT_FALSE(GetGraphicsCaps().hasBlendOps);
    EXPECT_EQ(GetGraphicsCaps().shaderLevel, 30);
}

TEST_F(GLES20Fixture, ProbeWithInjectedDevices)
{
    struct Case
    {
        const char* profile;
        bool pvr, adreno, mali, alphaGreater;
    };
    // The renderer name alone decides these flags. PowerVR and Adreno both get the alpha-greater
    // workaround, Mali doesn't.
    const Case cases[] = {{"renderer PowerVR SGX 543\n", true, false, false, true},
                          {"renderer Adreno 320\n", false, true, false, true},
                          {"renderer Mali-400 MP\n", false, false, true, false}};
    for (const Case& c : cases)
    {
        MakeContext(c.profile);
        MakeDevice();
        const GfxCapabilities& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.isPVRGPU, c.pvr) << c.profile;
        EXPECT_EQ(caps.isAdrenoGPU, c.adreno) << c.profile;
        EXPECT_EQ(caps.isMaliGPU, c.mali) << c.profile;
        EXPECT_EQ(caps.buggyAlphaGreater, c.alphaGreater) << c.profile;
    }

    // The units are limited to 8 even though 16 are offered here, and without the npot extension
    // the npot level falls from 2 to 1.
    MakeContext("cap GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS 16\nhide-extension GL_OES_texture_npot\n");
    MakeDevice();
    EXPECT_EQ(GetGraphicsCaps().maxTexUnits, 8);
    EXPECT_EQ(GetGraphicsCaps().maxTexImageUnits, 8);
    EXPECT_EQ(GetGraphicsCaps().npot, 1);

    struct Generation
    {
        const char* version;
        bool workaround;
    };
    // Of the versions tried on this device generation only 4.3 needs the workaround; its
    // neighbours on both sides, 4.2 and 5.0, must leave it off.
    for (const Generation g : {Generation{"4.3", true}, Generation{"5.0", false}, Generation{"4.2", false}})
    {
        DeviceQueryStandIn standIn;
        standIn.deviceGeneration = kDeviceGenerationIPad2;
        standIn.systemVersion = g.version;
        // Must come before MakeDevice, since the probe asks for the generation and system version
        // while the device is being created.
        SetDeviceQueryStandIn(&standIn);
        MakeContext();
        MakeDevice();
        EXPECT_EQ(GetGraphicsCaps().buggyPartialColorMask, g.workaround) << g.version;
    }
}
} // namespace

namespace
{
TEST(InitializeGfxDevice, InstallsTheES20Device)
{
    GLESContextOptions options;
    options.width = 8;
    options.height = 8;
    LogCapture log;
    ASSERT_TRUE(InitializeGfxDevice(options));
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGLES20);
    // The installed device is the real one itself, with no other device wrapped around it.
    EXPECT_EQ(&GetRealGfxDevice(), &GetGfxDevice());
    EXPECT_EQ(GetActiveColorSpace(), 0); // no player settings loaded
    // The order matters: the device goes while its context still exists, then the global pointer
    // to it is cleared, and the context follows. This test doesn't use the fixture, so it also
    // resets the capability record itself.
    GetGfxDevice().DeleteSelf();
    SetGfxDevice(nullptr);
    DestroyPlatformGLESContext();
    SetGfxDeviceFactories(nullptr, nullptr);
    GetGraphicsCaps().Reset();
}

TEST(InitializeGfxDevice, InstallsTheES1DeviceWhenES2IsNotOffered)
{
    GLESContextOptions options;
    options.width = 8;
    options.height = 8;
    SetRequestedGLESAPI(1);
    LogCapture log;
    // The result is kept instead of asserted at once, so the requested API is back at 2 even when
    // creation fails and the assertion leaves the test.
    const bool made = InitializeGfxDevice(options);
    SetRequestedGLESAPI(2);
    ASSERT_TRUE(made);
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGLES);
    EXPECT_EQ(GetPlatformGLESContext()->GetAPIVersion(), 1);
    EXPECT_NE(log.Console().find("Creating OpenGLES1.x graphics device\n"), std::string::npos);
    GetGfxDevice().DeleteSelf();
    SetGfxDevice(nullptr);
    DestroyPlatformGLESContext();
    SetGfxDeviceFactories(nullptr, nullptr);
    GetGraphicsCaps().Reset();
}
} // namespace

namespace
{
// The pixel at (x, y) of the bound target as RGBA bytes.
std::vector<int> PixelAt(int x, int y)
{
    GLubyte pixel[4] = {};
    GL().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Widened to int so that a failed comparison prints numbers instead of characters, and so that
    // differences can be negative.
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}
} // namespace

TEST_F(GLES20Fixture, RenderTexturesDrawIntoTheirOwnFramebuffers)
{
    EnsureObjectModelInitialized();
    MakeContext();
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    // The global holds a plain pointer while the unique_ptr keeps ownership, so it is cleared
    // again at the end, before the device is destroyed.
    SetGfxDevice(device.get());
    {
        RenderTexture* flat = NewTestObject<RenderTexture>();
        flat->SetWidth(64);
        flat->SetHeight(64);
        // Nothing has created the texture's surface before this; making it active for the first
        // time does so, as the next check shows.
        ASSERT_TRUE(RenderTexture::SetActive(flat));
        EXPECT_TRUE(flat->IsCreated());
        GLint viewport[4] = {};
        GL().GetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 64, 64}));
        const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
        device->Clear(kGfxClearColor | kGfxClearDepth, magenta, 1.0f, 0);
        EXPECT_EQ(PixelAt(0, 0), (std::vector<int>{255, 0, 255, 255}));
        // The corner opposite to the first one, which shows that the clear covered the full 64 by
        // 64 area.
        EXPECT_EQ(PixelAt(63, 63), (std::vector<int>{255, 0, 255, 255}));

        // Each cube face keeps its own colour.
        RenderTexture* cube = NewTestObject<RenderTexture>();
        cube->SetWidth(16);
        cube->SetHeight(16);
        cube->SetCubemap(true);
        for (int face = 0; face < 6; ++face)
        {
            ASSERT_TRUE(RenderTexture::SetActive(cube, face) || face > 0);
            // A different mix for each face: face 2 gets red 0.4 and green 0.6, which read back as
            // 2 * 51 = 102 and 255 - 102 = 153. The tolerance of 1 allows for rounding.
            const float shade[4] = {face / 5.0f, 1.0f - face / 5.0f, 0.0f, 1.0f};
            device->Clear(kGfxClearColor, shade, 1.0f, 0);
        }
        // Read only after all six faces were cleared: if they shared storage, each would now show
        // the colour of face 5, red 255 and green 0.
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, face);
            const std::vector<int> pixel = PixelAt(8, 8);
            EXPECT_NEAR(pixel[0], face * 51, 1) << face;
            EXPECT_NEAR(pixel[1], 255 - face * 51, 1) << face;
        }
        // The textures are destroyed only after none of them is the active target.
        RenderTexture::SetActive(nullptr);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        DestroySingleObject(cube);
        DestroySingleObject(flat);
    }
    SetGfxDevice(nullptr);
}

// The viewport and scissor box reach GL only when they change, and again once the device's state
// was forgotten after GL was changed behind its back; a render texture's switches leave GL with
// the rectangle each set asked for.
TEST_F(GLES20Fixture, ViewportAndScissorReachGLWhenTheyChangeAndAfterTheStateWasForgotten)
{
    EnsureObjectModelInitialized();
    MakeContext();
    std::unique_ptr<GfxDeviceGLES20> device = MakeDevice();
    SetGfxDevice(device.get());
    // Asks GL itself and not the device, whose own record could agree with the test while GL holds
    // something else.
    const auto glRect = [](GLenum which) {
        GLint rect[4] = {};
        GL().GetIntegerv(which, rect);
        return std::vector<int>(rect, rect + 4);
    };
    {
        GLCallRecorder recorder;
        device->SetViewport(1, 2, 30, 40);
        device->SetViewport(1, 2, 30, 40);
        device->SetScissorRect(3, 4, 8, 9);
        device->DisableScissor();
        device->SetScissorRect(3, 4, 8, 9);
        EXPECT_EQ(recorder.GetCount(GLEntry::Viewport), 1u);
        // The box is sent once although it was set twice, because DisableScissor switches off the
        // test but leaves the rectangle in GL.
        EXPECT_EQ(recorder.GetCount(GLEntry::Scissor), 1u);
        // Each SetScissorRect found the test off and had to enable it, once before DisableScissor
        // and once after.
        EXPECT_EQ(recorder.GetCount(GLEntry::Enable), 2u);
        // Only the height changes, from 40 to 41; a single differing value is enough to send the
        // viewport again.
        device->SetViewport(1, 2, 30, 41);
        EXPECT_EQ(recorder.GetCount(GLEntry::Viewport), 2u);
    }
    device->DisableScissor();
    // These go past the device, which still believes in its old rectangles. Without
    // InvalidateState the two Set calls that follow would ask for what it already has on record
    // and be dropped, leaving 0, 0, 5, 5 in GL.
    GL().Viewport(0, 0, 5, 5);
    GL().Scissor(0, 0, 5, 5);
    device->InvalidateState();
    device->SetViewport(1, 2, 30, 41);
    device->SetScissorRect(3, 4, 8, 9);
    EXPECT_EQ(glRect(GL_VIEWPORT), (std::vector<int>{1, 2, 30, 41}));
    EXPECT_EQ(glRect(GL_SCISSOR_BOX), (std::vector<int>{3, 4, 8, 9}));
    device->DisableScissor();
    {
        RenderTexture* target = NewTestObject<RenderTexture>();
        target->SetWidth(32);
        target->SetHeight(16);
        // The second round repeats the switches with a surface that already exists, and after the
        // device has recorded other rectangles in between.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE(RenderTexture::SetActive(target));
            EXPECT_EQ(glRect(GL_VIEWPORT), (std::vector<int>{0, 0, 32, 16})) << round;
            device->SetViewport(2, 2, 10, 10);
            EXPECT_EQ(glRect(GL_VIEWPORT), (std::vector<int>{2, 2, 10, 10})) << round;
            RenderTexture::SetActive(nullptr);
            int known[4] = {};
            device->GetViewport(known);
            // After leaving the texture, whatever rectangle the device reports must be the one GL
            // has; if they differed, a later SetViewport could be skipped wrongly.
            EXPECT_EQ(glRect(GL_VIEWPORT), std::vector<int>(known, known + 4)) << round;
            device->SetViewport(1, 2, 30, 41);
            EXPECT_EQ(glRect(GL_VIEWPORT), (std::vector<int>{1, 2, 30, 41})) << round;
        }
        DestroySingleObject(target);
    }
    SetGfxDevice(nullptr);
}
