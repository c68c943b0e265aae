#pragma once

#include "Platform/GLES/GLDeviceProfile.h"
#include "Platform/GLES/GLFunctions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>


// Where the screen lives: a framebuffer object of our own with a non-zero name, as on the
// device, or the default framebuffer 0 of a pbuffer surface.
enum class GLESScreenMode
{
    kFramebufferObject,
    kPbuffer,
};

struct GLESContextOptions
{
    int apiVersion = 2; // 2: OpenGL ES 2.0, 1: OpenGL ES 1.1
    int width = 480;    // simulated screen, pixels
    int height = 320;
    GLESScreenMode screenMode = GLESScreenMode::kFramebufferObject;
    // Used as given when set; otherwise the profile file (profilePath, else the environment
    // variable TOVAK_GL_PROFILE) over the built-in lines, or the built-in lines alone.
    const GLDeviceProfile* profile = nullptr;
    std::string profilePath;
};

// Starts loading the driver and initialising the EGL display on a thread of its own, so that the
// first context, which waits for it, finds the display ready. Without it the first context does
// that work itself; nothing else changes.
void BeginGLESDisplayWarmUp();
// Waits for a warm-up still loading the driver. A process must not start to exit meanwhile: the
// driver's exit handlers would free what its loading thread still uses.
void EndGLESDisplayWarmUp();

// An OpenGL ES context on the driver's surfaceless EGL platform with the simulated screen.
// Creation makes it current; its GL table (driver entry points behind the device profile)
// is what GL() reaches while it is current. Main thread only.
class GLESContext
{
public:
    // Nothing when any step fails; the failing EGL call and its error name, a missing entry
    // point or a bad profile line are logged.
    static std::unique_ptr<GLESContext> Create(const GLESContextOptions& options);
    ~GLESContext();
    GLESContext(const GLESContext&) = delete;
    GLESContext& operator=(const GLESContext&) = delete;

    // The profile the options select (see GLESContextOptions::profile); false (logged) when the
    // profile file cannot be read or parsed.
    static bool LoadProfile(const GLESContextOptions& options, GLDeviceProfile& profile);

    static GLESContext* GetCurrent();
    bool MakeCurrent();
    bool IsCurrent() const { return GetCurrent() == this; }

    int GetAPIVersion() const { return m_Options.apiVersion; }
    int GetWidth() const { return m_Options.width; }
    int GetHeight() const { return m_Options.height; }
    GLESScreenMode GetScreenMode() const { return m_Options.screenMode; }
    // 0 in pbuffer mode.
    GLuint GetScreenFramebuffer() const { return m_ScreenFramebuffer; }
    void BindScreenFramebuffer();
    // The shell's surface becomes the screen: its framebuffer (made on this context, which the
    // caller keeps alive) is what is read back and captured, at its size. The context's own
    // screen buffers are freed. A framebuffer of 0 leaves the context without a screen until the
    // next call (while the surface is rebuilt).
    void UseScreenFramebuffer(GLuint framebuffer, int width, int height);
    bool OwnsScreenFramebuffer() const { return m_OwnsScreen; }

    const GLDeviceProfile& GetProfile() const { return m_Profile; }
    // What GL() holds while this context is current.
    const GLFunctions& GetFunctions() const { return m_Functions; }
    // The driver's own entry points, without the profile.
    const GLFunctions& GetDriverFunctions() const { return m_Driver; }

    // The screen's pixels as RGBA bytes, top row first.
    bool ReadScreenPixels(std::vector<std::uint8_t>& rgba);

    // Answers of the profile-filtered entries.
    const GLubyte* FilteredGetString(GLenum name);
    void FilteredGetIntegerv(GLenum pname, GLint* data);
    void FilteredGetFloatv(GLenum pname, GLfloat* data);

private:
    GLESContext(const GLESContextOptions& options, const GLDeviceProfile& profile);
    bool Initialize();
    bool CreateScreenFramebuffer();
    void DestroyScreenFramebuffer();

    GLESContextOptions m_Options;
    GLDeviceProfile m_Profile;
    void* m_Display = nullptr; // EGLDisplay
    bool m_HoldsDisplay = false;
    void* m_Config = nullptr;  // EGLConfig
    void* m_Context = nullptr; // EGLContext
    void* m_Surface = nullptr; // EGLSurface, pbuffer mode only
    GLFunctions m_Driver;
    GLFunctions m_Functions;
    bool m_FunctionsLoaded = false;
    std::string m_Extensions;
    bool m_HasExtensions = false;
    std::string m_Renderer;
    std::string m_Vendor;
    std::string m_Version;
    GLuint m_ScreenFramebuffer = 0;
    bool m_OwnsScreen = true;
    GLuint m_ScreenColorBuffer = 0;
    GLuint m_ScreenDepthBuffer = 0;
};

// Changes whenever a context is created, destroyed or a different one made current, so that
// what was read from one context is not taken for another's.
std::uint32_t GetGLContextGeneration();

