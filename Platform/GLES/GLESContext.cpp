/*
 * Puts an OpenGL ES context on a windowless EGL display and shows the rest of the program a GL
 * function table filtered by a device profile. Create checks the options, resolves the profile and
 * runs Initialize, which takes a share of the process-wide display, makes the EGL context current,
 * loads the driver's functions and installs the filtered table. The three filtered queries are
 * free functions that find their context through s_Current, so EGL's current context, s_Current
 * and the installed table must change together. A failed Initialize leaves its partial work to the
 * destructor, which frees GL objects first, then EGL objects, then the display share.
 */
#include "Platform/GLES/GLESContext.h"

#include "Platform/GLES/FramebufferCalls.h"
#include "Runtime/Utilities/LogAssert.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
GLESContext* s_Current = nullptr;
// Goes up on each switch, creation and destruction. Comparing context pointers would not be
// enough, since a new context can get the address of a destroyed one.
std::uint32_t s_Generation = 0;

// One display for the process; initialised by the first context, terminated with the last.
EGLDisplay s_Display = EGL_NO_DISPLAY;
// Needed because eglTerminate does not count its callers: one call ends the display for every
// context. With two contexts this runs 1, 2, 1, 0, and only the step to 0 terminates.
int s_DisplayUsers = 0;

const char* EGLErrorName(EGLint error)
{
    switch (error)
    {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
    }
}

void ReportEGLFailure(const char* call)
{
    // Must be the first EGL call after the failed one, as reading the error also resets it to
    // EGL_SUCCESS. A failed eglInitialize could read "eglInitialize failed: EGL_NOT_INITIALIZED
    // (0x3001)".
    const EGLint error = eglGetError();
    char text[256];
    std::snprintf(text, sizeof(text), "%s failed: %s (0x%04X)", call, EGLErrorName(error), static_cast<unsigned>(error));
    ErrorString(text);
}

// Looks for name as a whole space-separated token; a null list has none.
bool HasToken(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer name is passed over and the search resumes one character on. For
    // GL_EXT_foo in "GL_EXT_foo2 GL_EXT_foo", the first hit is followed by "2" and rejected, the
    // second ends the list and counts.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
    {
        if ((p == list || p[-1] == ' ') && (p[length] == '\0' || p[length] == ' '))
            return true;
    }
    return false;
}

// The surfaceless display, initialised; EGL_NO_DISPLAY when that fails, with the failing step
// logged when asked to.
EGLDisplay InitializeSurfacelessDisplay(bool report)
{
    // Without a display this asks for the client extensions, those of the EGL library itself. The
    // answer is null where EGL cannot tell, which HasToken treats as not listed.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasToken(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        if (report)
            ErrorString("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless is not listed)");
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
    {
        if (report)
            ReportEGLFailure("eglGetProcAddress(eglGetPlatformDisplayEXT)");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        if (report)
            ReportEGLFailure("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    // Initialising an already initialised display succeeds and changes nothing, so this may run
    // again after the warm-up thread has done it.
    if (!eglInitialize(display, &major, &minor))
    {
        if (report)
            ReportEGLFailure("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    return display;
}

// Loading the driver is most of a display's initialisation. A thread started early does it while
// the main thread goes on; the first context waits for it and then initialises the display as
// before, finding it initialised, and reports any failure itself.
struct DisplayWarmUp
{
    std::thread thread;
    // Destroying a std::thread that is still joinable calls std::terminate, so a warm-up that no
    // context waited for is joined here at process exit.
    ~DisplayWarmUp()
    {
        if (thread.joinable())
            thread.join();
    }
};

DisplayWarmUp& GetDisplayWarmUp()
{
    static DisplayWarmUp warmUp;
    return warmUp;
}

// Runs on the warm-up thread. It logs nothing and drops the returned handle: the first context
// asks for the same display again and gets the error text if there is one.
void WarmUpDisplay()
{
    InitializeSurfacelessDisplay(false);
    // Frees only what EGL keeps for this thread. The display's initialisation belongs to the
    // process and outlives the thread.
    eglReleaseThread();
}

// Takes one share of the display; each success needs one ReleaseDisplay. A failure leaves the
// count at 0, so a later context tries again from the start.
bool AcquireDisplay()
{
    if (s_DisplayUsers > 0)
    {
        ++s_DisplayUsers;
        return true;
    }
    // Joining first keeps the two threads from initialising the display at the same time.
    EndGLESDisplayWarmUp();
    EGLDisplay display = InitializeSurfacelessDisplay(true);
    if (display == EGL_NO_DISPLAY)
        return false;
    s_Display = display;
    s_DisplayUsers = 1;
    return true;
}

void ReleaseDisplay()
{
    if (s_DisplayUsers <= 0 || --s_DisplayUsers > 0)
        return;
    eglTerminate(s_Display);
    eglReleaseThread();
    s_Display = EGL_NO_DISPLAY;
}

// The GL table holds plain function pointers with no room for an object, so this and the next two
// functions look up the current context at each call. With none current, the string is null and
// the number queries leave data untouched.
const GLubyte* GL_APIENTRY ProfileGetString(GLenum name)
{
    GLESContext* context = GLESContext::GetCurrent();
    return context ? context->FilteredGetString(name) : nullptr;
}

void GL_APIENTRY ProfileGetIntegerv(GLenum pname, GLint* data)
{
    if (GLESContext* context = GLESContext::GetCurrent())
        context->FilteredGetIntegerv(pname, data);
}

void GL_APIENTRY ProfileGetFloatv(GLenum pname, GLfloat* data)
{
    if (GLESContext* context = GLESContext::GetCurrent())
        context->FilteredGetFloatv(pname, data);
}

void* LoadProc(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Optional entries are only callable while their extension is listed; a driver may hand out a
// dispatch stub for any name it is asked.
void MaskOptionalEntries(const char* extensions, GLFunctions& table)
{
    const GLFunctions& unavailable = GetUnavailableGLFunctions();
    if (!HasToken(extensions, "GL_EXT_discard_framebuffer"))
        table.DiscardFramebufferEXT = unavailable.DiscardFramebufferEXT;
    if (!HasToken(extensions, "GL_APPLE_framebuffer_multisample"))
    {
        table.RenderbufferStorageMultisampleAPPLE = unavailable.RenderbufferStorageMultisampleAPPLE;
        table.ResolveMultisampleFramebufferAPPLE = unavailable.ResolveMultisampleFramebufferAPPLE;
    }
}
} // namespace

void BeginGLESDisplayWarmUp()
{
    // A thread that has finished stays joinable until it is joined, so a second call before
    // EndGLESDisplayWarmUp starts nothing.
    DisplayWarmUp& warmUp = GetDisplayWarmUp();
    if (s_DisplayUsers > 0 || warmUp.thread.joinable())
        return;
    warmUp.thread = std::thread(&WarmUpDisplay);
}

void EndGLESDisplayWarmUp()
{
    DisplayWarmUp& warmUp = GetDisplayWarmUp();
    if (warmUp.thread.joinable())
        warmUp.thread.join();
}

std::uint32_t GetGLContextGeneration()
{
    return s_Generation;
}

GLESContext* GLESContext::GetCurrent()
{
    return s_Current;
}

std::unique_ptr<GLESContext> GLESContext::Create(const GLESContextOptions& options)
{
    if (options.apiVersion != 1 && options.apiVersion != 2)
    {
        ErrorString(("OpenGL ES context: unknown API version " + std::to_string(options.apiVersion)).c_str());
        return nullptr;
    }
    if (options.width <= 0 || options.height <= 0)
    {
        ErrorString(("OpenGL ES context: bad screen size " + std::to_string(options.width) + "x" +
                     std::to_string(options.height))
                        .c_str());
        return nullptr;
    }

    // The profile is settled before any EGL work, so a bad profile file costs no display or
    // context.
    GLDeviceProfile profile;
    if (!LoadProfile(options, profile))
        return nullptr;

    // The constructor is private, which rules out std::make_unique. If Initialize fails, leaving
    // this function destroys the object and so undoes the steps already done.
    std::unique_ptr<GLESContext> context(new GLESContext(options, profile));
    if (!context->Initialize())
        return nullptr;
    return context;
}

bool GLESContext::LoadProfile(const GLESContextOptions& options, GLDeviceProfile& profile)
{
    if (options.profile)
    {
        profile = *options.profile;
        return true;
    }
    // Drops whatever the caller's object held, so the file's lines are added to the built-in ones
    // alone.
    profile = GLDeviceProfile();
    std::string path = options.profilePath;
    if (path.empty())
    {
        if (const char* fromEnvironment = std::getenv("TOVAK_GL_PROFILE"))
            path = fromEnvironment;
    }
    // An empty environment variable counts as unset, and no path at all is a success with the
    // built-in lines.
    return path.empty() || profile.ParseFile(path);
}

GLESContext::GLESContext(const GLESContextOptions& options, const GLDeviceProfile& profile)
    : m_Options(options)
    , m_Profile(profile)
{
    // The profile has been copied into m_Profile, so the caller's object may go away; clearing the
    // pointer keeps a dangling one out of m_Options.
    m_Options.profile = nullptr;
}

bool GLESContext::Initialize()
{
    if (!AcquireDisplay())
        return false;
    m_HoldsDisplay = true;
    m_Display = s_Display;
    const bool pbuffer = m_Options.screenMode == GLESScreenMode::kPbuffer;

    // Framebuffer object mode makes the context current without an EGL surface, which needs this
    // extension. Pbuffer mode has a surface and can do without it.
    if (!pbuffer && !HasToken(eglQueryString(m_Display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    {
        ErrorString("EGL display lacks EGL_KHR_surfaceless_context");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        ReportEGLFailure("eglBindAPI(EGL_OPENGL_ES_API)");
        return false;
    }

    const EGLint renderable = m_Options.apiVersion == 1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
    // The surface type must be given as 0, meaning no requirement: left out, EGL defaults to
    // configs that support windows. Colour and depth sizes are not asked for, since the
    // renderbuffers of the screen set their own formats.
    const EGLint surfacelessAttribs[] = {EGL_RENDERABLE_TYPE, renderable, EGL_SURFACE_TYPE, 0, EGL_NONE};
    const EGLint pbufferAttribs[] = {EGL_RENDERABLE_TYPE, renderable, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                     EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(m_Display, pbuffer ? pbufferAttribs : surfacelessAttribs, &config, 1, &configCount))
    {
        ReportEGLFailure("eglChooseConfig");
        return false;
    }
    // eglChooseConfig also succeeds when nothing matches and then reports a count of 0, so this is
    // tested apart from a failed call.
    if (configCount < 1)
    {
        ErrorString(("eglChooseConfig found no config for OpenGL ES " + std::to_string(m_Options.apiVersion)).c_str());
        return false;
    }
    m_Config = config;

    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, m_Options.apiVersion, EGL_NONE};
    // EGL_NO_CONTEXT as the share argument means that GL object names are private to this context.
    m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttribs);
    if (m_Context == EGL_NO_CONTEXT)
    {
        m_Context = nullptr;
        ReportEGLFailure("eglCreateContext");
        return false;
    }
    if (pbuffer)
    {
        const EGLint surfaceAttribs[] = {EGL_WIDTH, m_Options.width, EGL_HEIGHT, m_Options.height, EGL_NONE};
        m_Surface = eglCreatePbufferSurface(m_Display, config, surfaceAttribs);
        if (m_Surface == EGL_NO_SURFACE)
        {
            m_Surface = nullptr;
            ReportEGLFailure("eglCreatePbufferSurface");
            return false;
        }
    }

    EGLSurface surface = m_Surface ? m_Surface : EGL_NO_SURFACE;
    if (!eglMakeCurrent(m_Display, surface, surface, m_Context))
    {
        ReportEGLFailure("eglMakeCurrent");
        return false;
    }

    const char* missing = nullptr;
    if (!LoadGLFunctions(m_Options.apiVersion, &LoadProc, m_Driver, missing))
    {
        ErrorString(("OpenGL ES " + std::to_string(m_Options.apiVersion) + " entry point " + missing +
                     " could not be loaded")
                        .c_str());
        // The destructor makes the context that was current before, if any, current again, because
        // s_Current has not been changed yet.
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return false;
    }
    m_FunctionsLoaded = true;

    const GLDeviceProfile::APISettings& settings = m_Profile.GetSettings(m_Options.apiVersion);
    const char* driverExtensions = reinterpret_cast<const char*>(m_Driver.GetString(GL_EXTENSIONS));
    m_HasExtensions = driverExtensions != nullptr;
    m_Extensions = m_Profile.FilterExtensions(m_Options.apiVersion, driverExtensions);
    m_Renderer = settings.renderer.value_or("");
    m_Vendor = settings.vendor.value_or("");
    m_Version = settings.version.value_or("");

    // The driver's own table is masked by the driver's list before it is copied, then the copy by
    // the filtered list. An extension the profile hides therefore stays callable through m_Driver
    // but not through m_Functions.
    MaskOptionalEntries(driverExtensions, m_Driver);
    m_Functions = m_Driver;
    MaskOptionalEntries(m_Extensions.c_str(), m_Functions);
    m_Functions.GetString = &ProfileGetString;
    m_Functions.GetIntegerv = &ProfileGetIntegerv;
    m_Functions.GetFloatv = &ProfileGetFloatv;

    // Set before the screen is built, so that if that fails the destructor finds this context
    // current and can delete the GL objects made so far.
    s_Current = this;
    ++s_Generation;
    InstallGLFunctions(m_Functions);

    if (!pbuffer && !CreateScreenFramebuffer())
        return false;
    BindScreenFramebuffer();
    // A context first made current without a surface starts with an empty viewport, and nothing
    // would be drawn until it is set.
    m_Driver.Viewport(0, 0, m_Options.width, m_Options.height);
    return true;
}

bool GLESContext::CreateScreenFramebuffer()
{
    const FramebufferCalls fb = GetFramebufferCalls(m_Options.apiVersion, m_Driver);
    fb.genFramebuffers(1, &m_ScreenFramebuffer);
    GLuint buffers[2] = {};
    fb.genRenderbuffers(2, buffers);
    m_ScreenColorBuffer = buffers[0];
    m_ScreenDepthBuffer = buffers[1];

    fb.bindRenderbuffer(GL_RENDERBUFFER, m_ScreenColorBuffer);
    fb.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, m_Options.width, m_Options.height);
    fb.bindRenderbuffer(GL_RENDERBUFFER, m_ScreenDepthBuffer);
    // One packed renderbuffer holds depth and stencil. It is attached twice below because ES 2.0
    // has no combined attachment point.
    fb.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, m_Options.width, m_Options.height);
    fb.bindRenderbuffer(GL_RENDERBUFFER, 0);

    fb.bindFramebuffer(GL_FRAMEBUFFER, m_ScreenFramebuffer);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ScreenColorBuffer);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_ScreenDepthBuffer);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_ScreenDepthBuffer);
    const GLenum status = fb.checkFramebufferStatus(GL_FRAMEBUFFER);
    // The name is tested too: with name 0 the status would describe the default framebuffer, which
    // may well be complete.
    if (m_ScreenFramebuffer == 0 || status != GL_FRAMEBUFFER_COMPLETE)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "OpenGL ES %d screen framebuffer %dx%d is incomplete (status 0x%04X)",
                      m_Options.apiVersion, m_Options.width, m_Options.height, status);
        ErrorString(text);
        return false;
    }
    return true;
}

// Needs this context to be current. Clearing the names makes a second call do nothing, and a
// screen handed over by UseScreenFramebuffer is left to its owner.
void GLESContext::DestroyScreenFramebuffer()
{
    if (!m_OwnsScreen || (!m_ScreenFramebuffer && !m_ScreenColorBuffer && !m_ScreenDepthBuffer))
        return;
    const FramebufferCalls fb = GetFramebufferCalls(m_Options.apiVersion, m_Driver);
    fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
    fb.deleteFramebuffers(1, &m_ScreenFramebuffer);
    const GLuint buffers[2] = {m_ScreenColorBuffer, m_ScreenDepthBuffer};
    fb.deleteRenderbuffers(2, buffers);
    m_ScreenFramebuffer = 0;
    m_ScreenColorBuffer = 0;
    m_ScreenDepthBuffer = 0;
}

GLESContext::~GLESContext()
{
    // Remembered because the MakeCurrent below may replace it; another context that was current is
    // restored afterwards.
    GLESContext* previous = s_Current;
    if (m_Context && m_FunctionsLoaded)
    {
        // The screen's GL objects belong to this context, so it must be current to free them.
        if (previous == this || MakeCurrent())
            DestroyScreenFramebuffer();
    }
    if (m_Display)
    {
        // This context must stop being current before it is destroyed, as EGL puts off destroying
        // a context while it is current.
        if (previous && previous != this)
            previous->MakeCurrent();
        else
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Surface)
            eglDestroySurface(m_Display, m_Surface);
        if (m_Context)
            eglDestroyContext(m_Display, m_Context);
    }
    if (s_Current == this)
    {
        s_Current = nullptr;
        InstallGLFunctions(GetUnavailableGLFunctions());
    }
    ++s_Generation;
    // Comes last, since it may terminate the display that the calls above still use.
    if (m_HoldsDisplay)
        ReleaseDisplay();
}

bool GLESContext::MakeCurrent()
{
    EGLSurface surface = m_Surface ? m_Surface : EGL_NO_SURFACE;
    if (!eglMakeCurrent(m_Display, surface, surface, m_Context))
    {
        ReportEGLFailure("eglMakeCurrent");
        return false;
    }
    // Making the same context current again leaves the generation alone, so values cached from it
    // stay valid. On an EGL failure above, s_Current and the installed table are unchanged.
    if (s_Current != this)
    {
        s_Current = this;
        ++s_Generation;
    }
    InstallGLFunctions(m_Functions);
    return true;
}

void GLESContext::UseScreenFramebuffer(GLuint framebuffer, int width, int height)
{
    // Runs before m_OwnsScreen is cleared, because DestroyScreenFramebuffer ignores a screen that
    // is not owned. It is skipped when another context is current, where the same names could
    // belong to other objects.
    if (m_OwnsScreen && IsCurrent())
        DestroyScreenFramebuffer();
    m_OwnsScreen = false;
    m_ScreenFramebuffer = framebuffer;
    m_ScreenColorBuffer = 0;
    m_ScreenDepthBuffer = 0;
    // A size that is not positive keeps the previous one.
    if (width > 0 && height > 0)
    {
        m_Options.width = width;
        m_Options.height = height;
    }
}

void GLESContext::BindScreenFramebuffer()
{
    const FramebufferCalls fb = GetFramebufferCalls(m_Options.apiVersion, m_Driver);
    fb.bindFramebuffer(GL_FRAMEBUFFER, m_ScreenFramebuffer);
}

// Fails when this context is not current or GL reports an error; rgba is changed only on success.
bool GLESContext::ReadScreenPixels(std::vector<std::uint8_t>& rgba)
{
    if (!IsCurrent())
        return false;
    const int width = m_Options.width;
    const int height = m_Options.height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * height);

    GLint previousFramebuffer = 0;
    m_Driver.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    BindScreenFramebuffer();
    // Rows must be packed without padding to match rowBytes. At an alignment of 8, a width of 3
    // would take 16 bytes a row instead of 12.
    m_Driver.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Driver.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    GetFramebufferCalls(m_Options.apiVersion, m_Driver).bindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
    if (m_Driver.GetError() != GL_NO_ERROR)
        return false;

    rgba.resize(bottomUp.size());
    // GL delivers the bottom row first. With a height of 320, output row 0 is copied from source
    // row 319 and row 319 from row 0.
    for (int row = 0; row < height; ++row)
        std::memcpy(&rgba[row * rowBytes], &bottomUp[(height - 1 - row) * rowBytes], rowBytes);
    return true;
}

const GLubyte* GLESContext::FilteredGetString(GLenum name)
{
    const GLDeviceProfile::APISettings& settings = m_Profile.GetSettings(m_Options.apiVersion);
    switch (name)
    {
    case GL_EXTENSIONS:
        // A driver that gave no list still answers null here, not an empty text. The strings are
        // members, so the returned pointers hold as long as the context does.
        return m_HasExtensions ? reinterpret_cast<const GLubyte*>(m_Extensions.c_str()) : nullptr;
    case GL_RENDERER:
        if (settings.renderer)
            return reinterpret_cast<const GLubyte*>(m_Renderer.c_str());
        break;
    case GL_VENDOR:
        if (settings.vendor)
            return reinterpret_cast<const GLubyte*>(m_Vendor.c_str());
        break;
    case GL_VERSION:
        if (settings.version)
            return reinterpret_cast<const GLubyte*>(m_Version.c_str());
        break;
    default:
        break;
    }
    return m_Driver.GetString(name);
}

void GLESContext::FilteredGetIntegerv(GLenum pname, GLint* data)
{
    // Calls the driver's table, since the entry in m_Functions leads back here and would recurse
    // without end. With a cap of 2048, a driver's 16384 becomes 2048 while 1024 stays.
    m_Driver.GetIntegerv(pname, data);
    m_Profile.CapInteger(m_Options.apiVersion, pname, data);
}

void GLESContext::FilteredGetFloatv(GLenum pname, GLfloat* data)
{
    m_Driver.GetFloatv(pname, data);
    m_Profile.CapFloat(m_Options.apiVersion, pname, data);
}
