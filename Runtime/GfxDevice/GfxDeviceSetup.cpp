#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Platform/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Misc/ProjectSettings.h"

bool InitializeGfxDevice(const GLESContextOptions& options)
{
    SetGfxDeviceFactories(&CreateGfxDeviceGLES20, nullptr);
    GfxDevice* device = CreatePlatformGfxDevice(options);
    SetGfxDevice(device);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    SetActiveColorSpace(settings ? settings->GetValidatedColorSpace() : 0);
    return device != nullptr;
}
