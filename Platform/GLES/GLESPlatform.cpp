/*
 * Owns the one screen context and drives it from creation to presenting. Start-up registers device
 * factories and, optionally, shell hooks; CreatePlatformGfxDevice then obtains a context, through
 * the shell or directly, and hands over to the factory that matches its API.
 * PresentPlatformSurface runs once per frame, counts it and may save it as a PNG. All state sits
 * in file-level variables, so factories and hooks must be set before the device is created.
 */
#include "Platform/GLES/GLESPlatform.h"

#include "Platform/GLES/PNGImageWriter.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
GfxDeviceFactory s_CreateGLES20 = nullptr;
GfxDeviceFactory s_CreateGLES1x = nullptr;
int s_RequestedAPI = 2;
std::unique_ptr<GLESContext> s_PlatformContext;
// Advances on each PresentPlatformSurface call before the outcome is known, so a frame number is a
// call number.
std::uint64_t s_PresentedFrames = 0;
std::string s_CapturePath;
std::string s_CaptureFolder;
int s_CaptureEvery = 1;
MultisampledOffscreenTargetQuery s_MultisampledQuery = nullptr;
PlatformSurfaceHooks s_SurfaceHooks;
PlatformEngineCallbacks s_EngineCallbacks;
} // namespace

void SetPlatformSurfaceHooks(const PlatformSurfaceHooks& hooks)
{
    s_SurfaceHooks = hooks;
}

void SetPlatformEngineCallbacks(const PlatformEngineCallbacks& callbacks)
{
    s_EngineCallbacks = callbacks;
}

GLESContext* CreatePlatformGLESContext(const GLESContextOptions& options)
{
    // Destroys the old context before the new one is made; assignment alone would do it
    // afterwards. Pointers handed out earlier dangle from here on, even if creation fails.
    s_PlatformContext.reset();
    s_PlatformContext = GLESContext::Create(options);
    return s_PlatformContext.get();
}

void SetRequestedGLESAPI(int apiVersion)
{
    // Any value but 1 becomes 2, so a request for 3 gives 2.
    s_RequestedAPI = apiVersion == 1 ? 1 : 2;
}

int GetRequestedGLESAPI()
{
    return s_RequestedAPI;
}

int GetHighestGLESAPI(const GLESContextOptions& options)
{
    GLDeviceProfile profile;
    if (!GLESContext::LoadProfile(options, profile))
        return 0;
    return std::min(s_RequestedAPI, profile.GetMaxAPIVersion());
}

void SetGfxDeviceFactories(GfxDeviceFactory createGLES20, GfxDeviceFactory createGLES1x)
{
    s_CreateGLES20 = createGLES20;
    s_CreateGLES1x = createGLES1x;
}

GfxDevice* CreatePlatformGfxDevice(const GLESContextOptions& options)
{
    if (s_SurfaceHooks.createWindow)
    {
        PlatformWindow window;
        // The hook has to fill s_PlatformContext itself, by calling CreatePlatformGLESContext; its
        // success alone is not enough.
        if (!s_SurfaceHooks.createWindow(options, window) || !s_PlatformContext)
            return nullptr;
        // The window's size is the screen's until the first rotation reports otherwise.
        if (s_EngineCallbacks.surfaceSizeChanged)
            s_EngineCallbacks.surfaceSizeChanged(window.width, window.height);
    }
    else
    {
        s_PlatformContext.reset();
        const int highest = GetHighestGLESAPI(options);
        if (highest == 0)
            return nullptr;
        GLESContextOptions wanted = options;
        // Only lowers the API: 2 wanted with 1 offered gives 1, while 1 wanted with 2 offered
        // stays 1.
        if (options.apiVersion == 2 && highest == 1)
            wanted.apiVersion = 1;
        s_PlatformContext = GLESContext::Create(wanted);
        if (!s_PlatformContext && wanted.apiVersion == 2)
        {
            wanted.apiVersion = 1;
            s_PlatformContext = GLESContext::Create(wanted);
        }
    }
    if (!s_PlatformContext)
        return nullptr;

    const int api = s_PlatformContext->GetAPIVersion();
    // Goes by the API of the context actually made, since the fallback may have lowered it.
    GfxDeviceFactory factory = api == 2 ? s_CreateGLES20 : s_CreateGLES1x;
    if (!factory)
    {
        ErrorString(("No graphics device factory for OpenGL ES " + std::to_string(api)).c_str());
        s_PlatformContext.reset();
        return nullptr;
    }
    GfxDevice* device = factory();
    if (!device)
        s_PlatformContext.reset();
    return device;
}

GLESContext* GetPlatformGLESContext()
{
    return s_PlatformContext.get();
}

void DestroyPlatformGLESContext()
{
    s_PlatformContext.reset();
}

bool PresentPlatformSurface()
{
    ++s_PresentedFrames;
    GLESContext* context = s_PlatformContext.get();
    if (s_SurfaceHooks.present)
    {
        // Returning here leaves s_CapturePath untouched, so a pending capture waits for the next
        // successful present.
        if (!s_SurfaceHooks.present())
            return false;
    }
    else if (!context || !context->IsCurrent())
    {
        ConsolePrintf("failed to present renderbuffer (%s:%i)\n", TOVAK_FILE, __LINE__);
        return false;
    }
    else
        GL().Finish();
    // Takes the request so that it serves one frame; the clear is needed because a moved-from
    // string has unspecified content.
    std::string path = std::move(s_CapturePath);
    s_CapturePath.clear();
    // A single request wins over the series for that frame. With s_CaptureEvery 3, frames 1, 4 and
    // 7 are saved.
    if (path.empty() && !s_CaptureFolder.empty() && (s_PresentedFrames - 1) % s_CaptureEvery == 0)
    {
        char name[32];
        // Frame 7 gives frame-000007.png. Even a 20-digit number fits: 6 + 20 + 4 characters and
        // the terminator make 31.
        std::snprintf(name, sizeof(name), "frame-%06llu.png", static_cast<unsigned long long>(s_PresentedFrames));
        path = s_CaptureFolder + "/" + name;
    }
    if (path.empty() || !context)
        return true;
    std::vector<std::uint8_t> pixels;
    // A failed capture still returns true, because the frame itself was presented.
    if (!context->ReadScreenPixels(pixels))
    {
        ErrorString(("Could not read the screen for " + path).c_str());
        return true;
    }
    // The screen shows no alpha: what the framebuffer keeps there (blended sprites, cleared
    // translucency) would make an image viewer composite the frame over its background.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    WritePNGImage(path, context->GetWidth(), context->GetHeight(), pixels.data());
    return true;
}

std::uint64_t GetPresentedFrameCount()
{
    return s_PresentedFrames;
}

void RequestScreenCapture(const std::string& pngPath)
{
    s_CapturePath = pngPath;
}

void SetPresentCaptureSeries(const std::string& folder, int every)
{
    s_CaptureFolder = folder;
    // Keeps the divisor in PresentPlatformSurface at 1 or more. The frame count is not restarted:
    // every 10, set after frame 13, first saves frame 21.
    s_CaptureEvery = every > 0 ? every : 1;
}

bool IsMultisampledOffscreenTarget(GLuint framebuffer)
{
    if (s_MultisampledQuery)
        return s_MultisampledQuery(framebuffer);
    // Without the hook the first operand is false and nothing is called.
    return s_SurfaceHooks.needsMultisampledResolve && s_SurfaceHooks.needsMultisampledResolve(framebuffer);
}

void SetMultisampledOffscreenTargetQuery(MultisampledOffscreenTargetQuery query)
{
    s_MultisampledQuery = query;
}

bool ResolveMultisampleIntoSurface(GLuint framebuffer, GLuint colorTexture, GLuint colorBuffer,
                                   GLuint depthTexture, GLuint depthBuffer)
{
    if (!s_SurfaceHooks.resolveMultisampledSurfaceInto)
        return false;
    return s_SurfaceHooks.resolveMultisampledSurfaceInto(framebuffer, colorTexture, colorBuffer, depthTexture,
                                                         depthBuffer);
}
