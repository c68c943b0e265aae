// What the two GL devices leave after the shell names another screen framebuffer: the same
// framebuffer bound and the blend state applied again on the next set, on ES 1.x as on ES 2.0.
#include "Runtime/GfxDevice/GLDeviceFixtureBase.h"

#include "Platform/GLES/FramebufferCalls.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include <GLES2/gl2.h>

namespace
{
class ScreenFramebufferGLTest : public GLDeviceFixtureBase<GfxDevice>, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MakeDeviceOn(GetParam(), GetParam() == 1 ? &CreateGfxDeviceGLES : &CreateGfxDeviceGLES20, "", 8, 8);
    }
    void TearDown() override { TearDownDevice(); }
    bool SetScreenFramebuffer(GLuint framebuffer)
    {
        if (auto* es20 = dynamic_cast<GfxDeviceGLES20*>(&Device()))
            return es20->SetScreenFramebuffer(framebuffer);
        return static_cast<GfxDeviceGLES&>(Device()).SetScreenFramebuffer(framebuffer);
    }
    // The blend state the device believes GL holds (null: none known, applied on the next set).
    const DeviceBlendState* KnownBlendState()
    {
        if (auto* es20 = dynamic_cast<GfxDeviceGLES20*>(&Device()))
            return es20->GetState().blendState;
        return static_cast<GfxDeviceGLES&>(Device()).GetState().blendState;
    }
    static GLint Bound(GLenum binding)
    {
        GLint bound = -1;
        GL().GetIntegerv(binding, &bound);
        return bound;
    }
};

TEST_P(ScreenFramebufferGLTest, AnotherScreenFramebufferIsBoundAndTheBlendStateSetAgain)
{
    GfxBlendState desc;
    desc.srcBlend = kBlendSrcAlpha;
    desc.dstBlend = kBlendOneMinusSrcAlpha;
    desc.srcBlendAlpha = kBlendSrcAlpha;
    desc.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = Device().CreateBlendState(desc);
    Device().SetBlendState(blend, 0.0f);

    const GLuint screen = static_cast<GLuint>(Bound(GL_FRAMEBUFFER_BINDING));
    const FramebufferCalls calls = GetFramebufferCalls(GetParam(), GL());
    GLuint other = 0;
    calls.genFramebuffers(1, &other);
    ASSERT_NE(other, 0u);
    EXPECT_EQ(KnownBlendState(), blend);
    EXPECT_TRUE(SetScreenFramebuffer(other));
    EXPECT_EQ(Bound(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    EXPECT_EQ(KnownBlendState(), nullptr);
    Device().SetBlendState(blend, 0.0f);
    EXPECT_EQ(KnownBlendState(), blend);
    // The same framebuffer again changes nothing.
    EXPECT_FALSE(SetScreenFramebuffer(other));
    EXPECT_EQ(KnownBlendState(), blend);

    EXPECT_TRUE(SetScreenFramebuffer(screen));
    EXPECT_EQ(Bound(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(screen));
    calls.deleteFramebuffers(1, &other);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ScreenFramebufferGLTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "ES1" : "ES2"; });
} // namespace
