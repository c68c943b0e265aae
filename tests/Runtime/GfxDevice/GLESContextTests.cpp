// Pipeline check: both GL ES APIs the devices target render headless through EGL on Mesa's
// surfaceless platform, into a framebuffer object of our own as the iOS screen is one.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>

namespace
{
std::string EglErrorText(const char* call)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", call,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
    {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// The entry points the check calls, resolved for the current context. ES1 and ES2 export
// functions of the same name from different libraries; going through eglGetProcAddress makes each
// call reach the API of the context that is current. ES1's framebuffer objects are the OES
// extension, with the same signatures and enum values as the ES2 core functions.
struct GLFunctions
{
    PFNGLGETSTRINGPROC GetString = nullptr;
    PFNGLGETERRORPROC GetError = nullptr;
    PFNGLCLEARCOLORPROC ClearColor = nullptr;
    PFNGLCLEARPROC Clear = nullptr;
    PFNGLPIXELSTOREIPROC PixelStorei = nullptr;
    PFNGLREADPIXELSPROC ReadPixels = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;

    // Returns the names that did not resolve, empty when all did.
    std::string Load(const char* framebufferSuffix)
    {
        std::string missing;
        auto resolve = [&missing](auto& slot, const std::string& name) {
            using Pointer = std::remove_reference_t<decltype(slot)>;
            slot = reinterpret_cast<Pointer>(eglGetProcAddress(name.c_str()));
            if (!slot)
                missing += " " + name;
        };
        const std::string fb = framebufferSuffix;
        resolve(GetString, "glGetString");
        resolve(GetError, "glGetError");
        resolve(ClearColor, "glClearColor");
        resolve(Clear, "glClear");
        resolve(PixelStorei, "glPixelStorei");
        resolve(ReadPixels, "glReadPixels");
        resolve(GenFramebuffers, "glGenFramebuffers" + fb);
        resolve(BindFramebuffer, "glBindFramebuffer" + fb);
        resolve(DeleteFramebuffers, "glDeleteFramebuffers" + fb);
        resolve(GenRenderbuffers, "glGenRenderbuffers" + fb);
        resolve(BindRenderbuffer, "glBindRenderbuffer" + fb);
        resolve(DeleteRenderbuffers, "glDeleteRenderbuffers" + fb);
        resolve(RenderbufferStorage, "glRenderbufferStorage" + fb);
        resolve(FramebufferRenderbuffer, "glFramebufferRenderbuffer" + fb);
        resolve(CheckFramebufferStatus, "glCheckFramebufferStatus" + fb);
        return missing;
    }
};

struct ContextCase
{
    const char* name;
    EGLint clientVersion;
    EGLint renderableBit;
    const char* versionPrefix;
    const char* framebufferSuffix;
    uint8_t rgba[4];
};

void PrintTo(const ContextCase& c, std::ostream* os)
{
    *os << c.name;
}

// Display, context and framebuffer of one case, released in reverse order whatever fails.
class GLESContext : public ::testing::TestWithParam<ContextCase>
{
protected:
    void TearDown() override
    {
        if (m_Framebuffer || m_Renderbuffer)
        {
            m_GL.BindFramebuffer(GL_FRAMEBUFFER, 0);
            m_GL.DeleteFramebuffers(1, &m_Framebuffer);
            m_GL.DeleteRenderbuffers(1, &m_Renderbuffer);
        }
        if (m_Display != EGL_NO_DISPLAY)
        {
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (m_Context != EGL_NO_CONTEXT)
                eglDestroyContext(m_Display, m_Context);
            if (m_Initialized)
                eglTerminate(m_Display);
        }
        eglReleaseThread();
    }

    EGLDisplay m_Display = EGL_NO_DISPLAY;
    bool m_Initialized = false;
    EGLContext m_Context = EGL_NO_CONTEXT;
    GLFunctions m_GL;
    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
};

TEST_P(GLESContext, ClearsOwnFramebufferAndReadsPixelBack)
{
    const ContextCase& c = GetParam();

    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    ASSERT_TRUE(HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        << "EGL client extensions lack EGL_MESA_platform_surfaceless: "
        << (clientExtensions ? clientExtensions : "(none)");
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    ASSERT_NE(getPlatformDisplay, nullptr)
        << "eglGetProcAddress(eglGetPlatformDisplayEXT) returned null";

    m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_NE(m_Display, EGL_NO_DISPLAY)
        << EglErrorText("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)");
    EGLint major = 0, minor = 0;
    ASSERT_TRUE(eglInitialize(m_Display, &major, &minor)) << EglErrorText("eglInitialize");
    m_Initialized = true;
    ASSERT_TRUE(HasExtension(eglQueryString(m_Display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        << "display lacks EGL_KHR_surfaceless_context";
    ASSERT_TRUE(eglBindAPI(EGL_OPENGL_ES_API)) << EglErrorText("eglBindAPI(EGL_OPENGL_ES_API)");

    // No surface is ever made, so any surface type will do.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, c.renderableBit, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    ASSERT_TRUE(eglChooseConfig(m_Display, configAttribs, &config, 1, &configCount))
        << EglErrorText("eglChooseConfig");
    ASSERT_GE(configCount, 1) << "eglChooseConfig found no config for " << c.name;

    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, c.clientVersion, EGL_NONE};
    m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttribs);
    ASSERT_NE(m_Context, EGL_NO_CONTEXT) << EglErrorText("eglCreateContext");
    ASSERT_TRUE(eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
        << EglErrorText("eglMakeCurrent (surfaceless)");

    const std::string missing = m_GL.Load(c.framebufferSuffix);
    ASSERT_TRUE(missing.empty()) << "eglGetProcAddress returned null for:" << missing;

    const char* version = reinterpret_cast<const char*>(m_GL.GetString(GL_VERSION));
    ASSERT_NE(version, nullptr) << "glGetString(GL_VERSION) returned null";
    EXPECT_EQ(std::string(version).rfind(c.versionPrefix, 0), 0u) << "GL_VERSION is " << version;

    const GLsizei size = 4;
    m_GL.GenFramebuffers(1, &m_Framebuffer);
    m_GL.GenRenderbuffers(1, &m_Renderbuffer);
    m_GL.BindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
    m_GL.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, size, size);
    m_GL.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    m_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
    ASSERT_EQ(m_GL.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE))
        << "framebuffer with an RGBA8 colour renderbuffer is incomplete";

    // Channels are n/255 so the float-to-byte conversion is exact.
    m_GL.ClearColor(c.rgba[0] / 255.0f, c.rgba[1] / 255.0f, c.rgba[2] / 255.0f, c.rgba[3] / 255.0f);
    m_GL.Clear(GL_COLOR_BUFFER_BIT);

    uint8_t pixel[4] = {};
    m_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m_GL.ReadPixels(2, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(m_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(pixel[0], c.rgba[0]);
    EXPECT_EQ(pixel[1], c.rgba[1]);
    EXPECT_EQ(pixel[2], c.rgba[2]);
    EXPECT_EQ(pixel[3], c.rgba[3]);
}

// Different colours per API so a read that reached the wrong context cannot pass.
INSTANTIATE_TEST_SUITE_P(
    Headless, GLESContext,
    ::testing::Values(
        ContextCase{"ES2", 2, EGL_OPENGL_ES2_BIT, "OpenGL ES ", "", {51, 102, 204, 255}},
        ContextCase{"ES1", 1, EGL_OPENGL_ES_BIT, "OpenGL ES-CM 1.1", "OES", {204, 51, 153, 102}}),
    [](const ::testing::TestParamInfo<ContextCase>& info) { return std::string(info.param.name); });
} // namespace
