// The screen a context reads back when the shell's surface stands in for its own, and the
// extension entries that exist only while their extension is listed.
#include "Platform/GL/GLTestSupport.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(GLOptionalEntries, ReachTheDriverOnlyWhileTheContextListsTheirExtension)
{
    std::string failure;
    {
        std::unique_ptr<GLESContext> context = CreateTestContext(2, failure);
        ASSERT_NE(context, nullptr) << failure;
        // Comparing pointers with this table shows whether an entry of GL() would reach the
        // driver, without having to call it.
        const GLFunctions& unavailable = GetUnavailableGLFunctions();
        ASSERT_TRUE(QueryGLExtension("GL_EXT_discard_framebuffer")) << "the host driver lists discard";
        EXPECT_NE(GL().DiscardFramebufferEXT, unavailable.DiscardFramebufferEXT);
        // Hosts differ here: the two multisample entries must be the unavailable ones only when
        // the extension isn't listed, so a host that lists it skips both checks.
        if (!QueryGLExtension("GL_APPLE_framebuffer_multisample"))
        {
            EXPECT_EQ(GL().RenderbufferStorageMultisampleAPPLE, unavailable.RenderbufferStorageMultisampleAPPLE);
            EXPECT_EQ(GL().ResolveMultisampleFramebufferAPPLE, unavailable.ResolveMultisampleFramebufferAPPLE);
        }
    }

    // A profile that hides the extension hides the entry too; the driver's own table keeps it.
    GLDeviceProfile profile;
    ASSERT_TRUE(profile.Parse("es2 hide-extension GL_EXT_discard_framebuffer\n", "test"));
    std::unique_ptr<GLESContext> context = CreateTestContext(2, failure, &profile);
    ASSERT_NE(context, nullptr) << failure;
    EXPECT_NE(context->GetDriverFunctions().DiscardFramebufferEXT, GetUnavailableGLFunctions().DiscardFramebufferEXT);
    LogCapture log;
    const GLenum attachments[] = {GL_DEPTH_ATTACHMENT};
    GL().DiscardFramebufferEXT(GL_FRAMEBUFFER, 1, attachments);
    // The call above must have ended in the unavailable entry, which logs one report naming the
    // function. The count is asserted first because the next check indexes the first report.
    ASSERT_EQ(log.Reports().size(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("glDiscardFramebufferEXT is not available"), std::string::npos);
}

TEST(GLESContextScreen, AnAdoptedFramebufferIsTheScreenAtItsOwnSize)
{
    // ES 1.1 reaches framebuffer objects through entries with the OES suffix and ES 2.0 through
    // the core ones, so each call below picks its entry by api, while both share the same enum
    // values.
    for (int api : {2, 1})
    {
        SCOPED_TRACE(api);
        std::string failure;
        std::unique_ptr<GLESContext> context = CreateTestContext(api, failure, nullptr, 32, 32);
        ASSERT_NE(context, nullptr) << failure;
        ASSERT_TRUE(context->OwnsScreenFramebuffer());
        const GLFunctions& gl = GL();
        GLuint framebuffer = 0;
        GLuint color = 0;
        (api == 1 ? gl.GenFramebuffersOES : gl.GenFramebuffers)(1, &framebuffer);
        (api == 1 ? gl.GenRenderbuffersOES : gl.GenRenderbuffers)(1, &color);
        (api == 1 ? gl.BindRenderbufferOES : gl.BindRenderbuffer)(GL_RENDERBUFFER, color);
        (api == 1 ? gl.RenderbufferStorageOES : gl.RenderbufferStorage)(GL_RENDERBUFFER, 0x8058, 8, 4);
        (api == 1 ? gl.BindFramebufferOES : gl.BindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        (api == 1 ? gl.FramebufferRenderbufferOES : gl.FramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                                GL_RENDERBUFFER, color);
        // The new framebuffer is still bound, so this fills it, and not the context's own screen,
        // with opaque blue. That colour is what the read-back below looks for.
        GL().ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        GL().Clear(GL_COLOR_BUFFER_BIT);

        // 8 by 4 differs from the 32 by 32 the context was made with, and the sides differ from
        // each other, so a stale size or swapped sides would show up.
        context->UseScreenFramebuffer(framebuffer, 8, 4);
        EXPECT_FALSE(context->OwnsScreenFramebuffer());
        EXPECT_EQ(context->GetScreenFramebuffer(), framebuffer);
        EXPECT_EQ(context->GetWidth(), 8);
        EXPECT_EQ(context->GetHeight(), 4);
        std::vector<std::uint8_t> pixels;
        ASSERT_TRUE(context->ReadScreenPixels(pixels));
        // Four bytes for each pixel and no padding between rows: 8 * 4 * 4 = 128.
        ASSERT_EQ(pixels.size(), 8u * 4u * 4u);
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<std::uint8_t>{0, 0, 255, 255}));

        // While the surface is rebuilt there is no screen to read; the size stays.
        context->UseScreenFramebuffer(0, 0, 0);
        EXPECT_EQ(context->GetScreenFramebuffer(), 0u);
        EXPECT_EQ(context->GetWidth(), 8);
        // GL holds an error until it is read, so this check can also reveal one raised by earlier
        // calls of the round.
        EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
} // namespace
