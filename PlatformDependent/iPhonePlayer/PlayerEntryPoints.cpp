/*
 * Drives the player's life from launch to exit: start-up, per-frame work, pause and quit.
 * PlayerInitApplication runs the function pointers in s_Steps, so SetPlayerStartupSteps has to
 * come first; the four steps that return bool are required, while a null void step is skipped.
 * Frames then go through PlayerUpdateInput and PlayerRunFrame, which both look at the pause state
 * held in PlayerStartup.cpp. Start-up failures and a scripted quit end in PlayerExit, which can
 * return when a hook is installed.
 */
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"

#include "Classes/RegisterMonoModules.h"
#include "Platform/GLES/GLESContext.h"
#include "Platform/UIKit/ProcessExit.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "PlatformDependent/iPhonePlayer/MotionService.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryRules.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

namespace
{
PlayerStartupSteps s_Steps;
PlayerExitHook s_ExitHook = nullptr;

bool Fail(const char* line)
{
    ConsolePrintf("%s", line);
    PlayerExit(1);
    return false;
}
} // namespace

void SetPlayerStartupSteps(const PlayerStartupSteps& steps)
{
    s_Steps = steps;
}

const PlayerStartupSteps& GetPlayerStartupSteps()
{
    return s_Steps;
}

void SetPlayerExitHook(PlayerExitHook hook)
{
    s_ExitHook = hook;
}

void PlayerExit(int status)
{
    // The hook replaces the whole exit: the warm-up is not ended and the process stays alive, so
    // callers must cope with control coming back.
    if (s_ExitHook)
    {
        s_ExitHook(status);
        return;
    }
    // A start-up that fails before its first context may find the driver still loading on its
    // own thread, which must not meet the exit handlers (it allocates through our operator new).
    EndGLESDisplayWarmUp();
    PlatformExitProcess(kProcessExitNormal, status);
}

std::string JoinBundlePath(const std::string& folder, const std::string& name)
{
    // An empty folder gives the name back unchanged, leading slashes included.
    if (folder.empty())
        return name;
    size_t end = folder.size();
    // Stopping at one character keeps the root folder: "/" and "Data" give "/Data", while "/App//"
    // and "/Data" give "/App/Data".
    while (end > 1 && folder[end - 1] == '/')
        --end;
    size_t start = 0;
    while (start < name.size() && name[start] == '/')
        ++start;
    std::string joined = folder.substr(0, end);
    if (joined.back() != '/')
        joined += '/';
    return joined + name.substr(start);
}

bool PlayerInitApplication(const char* bundlePath)
{
    // A null path counts as empty, which leaves the relative folders "Data" and "Data/Managed".
    const std::string bundle = bundlePath ? bundlePath : "";
    const std::string dataFolder = JoinBundlePath(bundle, "Data");
    const std::string managedFolder = JoinBundlePath(dataFolder, "Managed");
    // Screenshots, preferences and the web cache write into these; a missing one is reported
    // here, once, and the player goes on without it.
    CreateSandboxFolders();

    if (!s_Steps.initializeScripting || !s_Steps.initializeScripting(managedFolder))
        return Fail("   mono intialization failed\n");
    if (!s_Steps.initEngineNoGraphics || !s_Steps.initEngineNoGraphics(dataFolder, bundle))
        return Fail("   engine intialization failed\n");
    // Placed after the first engine half because ApplyOrientationSettings, when installed here,
    // does nothing until the player settings exist, and PlayerInitEngineNoGraphics is what
    // preloads them.
    if (s_Steps.applyOrientationSettings)
        s_Steps.applyOrientationSettings();
    if (!s_Steps.createGfxDevice || !s_Steps.createGfxDevice())
        return Fail("   gfx device intialization failed\n");
    if (!s_Steps.initEngineGraphics || !s_Steps.initEngineGraphics())
        return Fail("   gfx intialization failed\n");
    if (GetScriptingBuildSwitches().startMotionSensorsAtLaunch && s_Steps.startMotionUpdates)
        s_Steps.startMotionUpdates();
    if (s_Steps.initInput)
        s_Steps.initInput();
    return true;
}

void ApplyOrientationSettings()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (settings == nullptr || screen == nullptr)
        return;
    screen->SetOrientationAllowed(kAutorotateToPortrait, settings->GetAutorotationAllowed(0));
    screen->SetOrientationAllowed(kAutorotateToPortraitUpsideDown, settings->GetAutorotationAllowed(1));
    screen->SetOrientationAllowed(kAutorotateToLandscapeRight, settings->GetAutorotationAllowed(2));
    screen->SetOrientationAllowed(kAutorotateToLandscapeLeft, settings->GetAutorotationAllowed(3));
    screen->SetRequestedOrientation(RequestedOrientationFromDefault(settings->GetDefaultScreenOrientation()));
}

void PlayerUpdateInput()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    SampleMotionSensors();
    UpdateTouchFrame();
}

void PlayerRunFrame()
{
    if (GetPlayerPause() == kPlayerRunning)
    {
        UpdateLocationService();
        PlayerLoop();
    }
    // Tested outside the pause check, so a quit request also ends a paused player.
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->ShouldQuit())
    {
        PlayerQuit();
        PlayerExit(0);
    }
}

void PlayerPause(bool pause)
{
    SetPlayerPause(pause ? kPlayerPaused : kPlayerRunning);
    // Saved even when SetPlayerPause ignored an unchanged state; on a real change the scripts have
    // been sent their pause message first.
    PlayerPrefsSave();
}

void PlayerQuit()
{
    PlayerShutdown(true, true);
}
