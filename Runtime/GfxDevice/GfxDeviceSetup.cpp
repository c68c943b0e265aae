/*
 * Brings up the GL device and ties it to the rest of the engine. InitializeGfxDevice hands
 * factories and callbacks to the platform layer, lets that layer create the device, installs the
 * result and then hooks up resource reloading and the default shader. The other functions act on
 * the installed device later and do nothing when there is none.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Platform/GLES/GLESPlatform.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Each receiver is looked up at call time and skipped while it doesn't exist, so a size can arrive
// before either manager is up.
void PublishSurfaceSize(int width, int height)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetSize(width, height);
    if (RenderManagerHooks* renderManager = GetRenderManagerHooks())
        renderManager->SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}
} // namespace

void RegisterGLPlatformCallbacks()
{
    PlatformEngineCallbacks callbacks;
    callbacks.surfaceSizeChanged = &PublishSurfaceSize;
    SetPlatformEngineCallbacks(callbacks);
}

bool InitializeGfxDevice(const GLESContextOptions& options)
{
    // The factories must be in place before CreatePlatformGfxDevice runs, since device creation
    // goes through the platform layer. The callbacks are also registered first, so a surface size
    // reported during creation has somewhere to go.
    SetGfxDeviceFactories(&CreateGfxDeviceGLES20, &CreateGfxDeviceGLES);
    RegisterGLPlatformCallbacks();
    GfxDevice* device = CreatePlatformGfxDevice(options);
    // The result is installed and the colour space set even when creation gave null; the failure
    // is reported only afterwards, before any hook or shader is touched.
    SetGfxDevice(device);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    SetActiveColorSpace(settings ? settings->GetValidatedColorSpace() : 0);
    if (device == nullptr)
        return false;
    // Shaders parse against the device's renderer; the shared default must exist before a
    // shader loaded on the loading thread falls back to it.
    GraphicsResourceReloadHooks hooks;
    hooks.reloadShaders = &Shader::ReloadAll;
    hooks.reloadTextures = &Texture::ReloadAll;
    hooks.releaseRenderTextures = &RenderTexture::ReleaseAll;
    SetGraphicsResourceReloadHooks(hooks);
    Shader::InitializeSharedDefault();
    return true;
}

// The two device classes are told apart by cast because SetScreenFramebuffer is called on the
// concrete types. Another kind of device leaves changed false, and so keeps its cached state.
void SetGfxDeviceScreenFramebuffer(GLuint framebuffer)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    bool changed = false;
    if (auto* es20 = dynamic_cast<GfxDeviceGLES20*>(&device))
        changed = es20->SetScreenFramebuffer(framebuffer);
    else if (auto* es1 = dynamic_cast<GfxDeviceGLES*>(&device))
        changed = es1->SetScreenFramebuffer(framebuffer);
    // Whatever the device cached about the old target (viewport, scissor, blend) is set again.
    if (changed)
        device.InvalidateState();
}

void WarmUpGpuProgramCompiler()
{
    // The order of the tests matters: GetGfxDevice is reached only once a device is known to
    // exist, and the capabilities are read only for an ES 2.0 device.
    if (IsGfxDevice() && dynamic_cast<GfxDeviceGLES20*>(&GetGfxDevice()) != nullptr && GetGraphicsCaps().hasGLSL)
        WarmUpGLSLCompiler();
}
