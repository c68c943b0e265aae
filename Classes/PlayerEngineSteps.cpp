#include "Classes/PlayerEngineSteps.h"

#include "Classes/AppController.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Platform/GLES/GLESContext.h"
#include "Platform/GameKit/GameKitService.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "PlatformDependent/iPhonePlayer/GameCenter.h"
#include "PlatformDependent/iPhonePlayer/MotionService.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "PlatformDependent/iPhonePlayer/PluginMessageQueue.h"
#include "PlatformDependent/iPhonePlayer/ReceivedNotificationQueues.h"
#include "Runtime/Audio/AudioClipCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Export/WWWImageLoading.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoPreloadManagerHost.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <cmath>

namespace
{
// The GL driver loads on a thread of its own while the scripting runtime and the engine start
// without graphics. The runtime waits for the driver's library only where it starts a thread of
// its own, near the end of its start; a build that looks for precompiled images would wait at
// its first assembly instead.
bool InitializeScripting(const std::string& managedFolder)
{
    BeginGLESDisplayWarmUp();
    if (!InitializeMonoRuntime({managedFolder}, managedFolder))
        return false;
    InstallMonoPreloadManagerHost();
    return true;
}

bool InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder)
{
    return PlayerInitEngineNoGraphics(dataFolder, bundleFolder);
}

void CleanupScripting()
{
    // The loading thread is attached to the runtime, whose cleanup waits for attached threads.
    StopPreloadManager();
    UninstallMonoPreloadManagerHost();
    // The player's process ends after this; tearing the runtime down would only add its wait.
    ShutdownMonoRuntimeForProcessExit();
}

// The device's screen in pixels.
bool CreateGfxDevice()
{
    const SimulatedDeviceRecord& device = GetSimulatedDevice();
    GLESContextOptions options;
    options.width = static_cast<int>(std::lround(device.screenWidth * device.screenScale));
    options.height = static_cast<int>(std::lround(device.screenHeight * device.screenScale));
    return InitializeGfxDevice(options);
}
} // namespace

void InstallPlayerEngineSteps()
{
    PlayerStartupSteps steps;
    steps.initializeScripting = &InitializeScripting;
    steps.initEngineNoGraphics = &InitEngineNoGraphics;
    steps.applyOrientationSettings = &ApplyOrientationSettings;
    steps.createGfxDevice = &CreateGfxDevice;
    steps.initEngineGraphics = &PlayerInitEngineGraphics;
    steps.startMotionUpdates = &StartMotionUpdates;
    steps.cleanupScripting = &CleanupScripting;
    steps.initInput = &InitInput;
    steps.shutdownInput = &ShutdownInput;
    SetPlayerStartupSteps(steps);

    ShellEngineEntries entries = GetShellEngineEntries();
    entries.loadFirstLevel = &PlayerLoadFirstLevel;
    entries.beginFirstLevelLoad = &BeginLoadingFirstLevel;
    entries.readFirstLevel = &ReadBegunFirstLevel;
    entries.shellTargetFrameRate = &GetShellTargetFrameRate;
    entries.updateInput = &PlayerUpdateInput;
    entries.runFrame = &PlayerRunFrame;
    entries.pause = &PlayerPause;
    entries.quit = &PlayerQuit;
    entries.didAccelerate = &AddAccelerationSample;
    entries.didReceiveLocalNotification = &QueueLocalNotification;
    entries.didReceiveRemoteNotification = &QueueRemoteNotification;
    entries.didRegisterForRemoteNotifications = &SetRemoteNotificationDeviceToken;
    entries.didFailToRegisterForRemoteNotifications = &SetRemoteNotificationError;
    SetShellEngineEntries(entries);

    // Before the device exists: it publishes the window size once, at creation.
    InstallRenderManagerHooks();
    PlayerLoopHooks hooks = GetPlayerLoopHooks();
    hooks.dispatchQueuedGUIEvents = &DispatchQueuedGUIEvents;
    hooks.dispatchQueuedSendMessages = static_cast<void (*)()>(&DispatchQueuedSendMessages);
    hooks.updateVisibilityStates = [] {
        if (Tovak::Scene* scene = GetScenePtr())
            scene->ReportBecameInvisible();
    };
    hooks.updatePendingRenderers = &Renderer::UpdateAllPendingRenderers;
    hooks.updateAnimations = &UpdateAllAnimations;
    hooks.updateSkinnedMeshes = [] { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true); };
    hooks.releaseSceneFrameData = [] {
        if (Tovak::Scene* scene = GetScenePtr())
            scene->ClearIntermediateRenderers();
    };
    SetPlayerLoopHooks(hooks);
    InstallGameCenterLoopHook();
    ConfigureGameKitForHost(GetSimulatedDevice().gameCenterPlayer);
    InstallAudioManagerHooks();
    LevelLoadingHooks levelHooks = GetLevelLoadingHooks();
    levelHooks.flushCuller = &FlushAllCullers;
    SetLevelLoadingHooks(levelHooks);
    BaseVideoTexture::InstallVideoTextureHooks();
    LightmapSettings::InstallLevelLoadingHooks();
    TextMeshGenerator2::InstallTextCacheHooks();
    InstallWWWImageHooks();
    InstallWWWAudioClipHook();
}
