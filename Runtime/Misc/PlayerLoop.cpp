/*
 * Runs one player frame: the previous image is presented, time and loaded data advance, fixed
 * steps and behaviour updates follow, and drawing ends the frame. Subsystems are reached through
 * hooks, manager slots and getters whose results are tested for null first, so a frame runs with
 * whatever exists. Static flags carry state from frame to frame: whether a frame is in progress,
 * whether it is drawing, and whether the first image is still due. The order of steps is the
 * contract here: input precedes behaviours, late behaviours follow animation, and drawing comes
 * after all of them.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "Classes/AppController.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GUIManagerHooks.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
constexpr int kMaximumPacingRate = 1000;
constexpr int kDefaultRefreshRate = 60;

PlayerLoopHooks s_Hooks;
bool s_InsidePlayerLoop = false;
// Between frames this is false; inside PlayerLoop it is true except from Render through
// PrimeFirstFrame.
bool s_OutsideDrawingFrame = false;
bool s_FirstFramePending = true;
int s_FrameCounter = 0;
int s_TargetFrameRate = -1;

void Run(void (*step)())
{
    if (step != nullptr)
        step();
}

void RunDelayedCalls(int mode)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(mode);
}

GameManager* Physics()
{
    return GetManagerPtrFromContext(kPhysicsManager);
}

bool IsDeviceValid()
{
    return IsGfxDevice() && GetGfxDevice().IsValidState();
}

void UpdateCursorInsideWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    InputManager* input = GetInputManagerPtr();
    if (screen == nullptr || input == nullptr)
        return;
    const Vector2f mouse = input->GetMousePosition();
    // The far edges count as inside: at a width of 960, x = 960 is inside and 961 is not.
    const bool inside = mouse.x >= 0.0f && mouse.y >= 0.0f && mouse.x <= static_cast<float>(screen->GetWidth()) &&
                        mouse.y <= static_cast<float>(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

void UpdateTime()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    time->WaitForTargetFrameRate(GetTargetFrameRateForPacing());
    time->Update();
}

void UpdateStreamingAndCaches()
{
    UpdateAllWebStreams();
    GetPreloadManager().UpdatePreloading();
    Run(s_Hooks.updateVisibilityStates);
    Run(s_Hooks.ageTemporaryTextures);
    Run(s_Hooks.garbageCollectTextCache);
}

void RunFixedSteps(TimeManager* time)
{
    if (time == nullptr)
        return;
    bool first = true;
    // Bounded, whatever the clocks hold: a frame never runs more steps than its time covers.
    const int maximumSteps = time->GetMaximumFixedStepsPerFrame();
    // With a maximum of 3, a fourth due step raises the count to 4, so the remaining time is
    // dropped before any of that step's work runs.
    int steps = 0;
    while (time->StepFixedTime())
    {
        if (++steps > maximumSteps)
        {
            time->DropFixedTimeBehind();
            break;
        }
        // Bodies take over the transforms once per frame, ahead of the first step, and not at all
        // in a frame without a fixed step.
        if (first)
            if (GameManager* physics = Physics())
                physics->SyncBodiesToTransforms();
        first = false;
        Run(s_Hooks.audioFixedUpdate);
        if (FixedBehaviourManager* fixed = GetFixedBehaviourManagerPtr())
            fixed->Update();
        Run(s_Hooks.updateAnimations);
        // Simulating after the fixed behaviours and animations lets this step act on what they
        // changed; the delayed calls below then see its result.
        if (GameManager* physics = Physics())
            physics->FixedSimulationStep();
        RunDelayedCalls(kRunFixedFrameRate);
    }
}

void RenderCamerasAndGUI()
{
    Run(s_Hooks.renderOffscreenCameras);
    if (RenderManagerHooks* cameras = GetRenderManagerHooks())
        cameras->RenderCameras();
    if (GUIManagerHooks* gui = GetGUIManagerHooks())
        gui->Repaint();
}

void Render()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.IsValidState())
    {
        RenderCamerasAndGUI();
        // End-of-frame calls need the finished image, so they run after cameras and GUI but before
        // the scene's frame data is released. With a lost device they do not run in this frame.
        RunDelayedCalls(kEndOfFrame);
        Run(s_Hooks.releaseSceneFrameData);
    }
    else
    {
        LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        device.HandleInvalidState();
    }
}

// The first frame presents its image at once and renders the same state again, so that from the
// next frame on each image is presented at the start of the frame after it.
void PrimeFirstFrame()
{
    if (!s_FirstFramePending)
        return;
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.PresentFrame();
        device.BeginFrame();
        if (device.IsValidState())
            RenderCamerasAndGUI();
        device.EndFrame();
    }
    // Cleared even without a device, so the extra present and redraw can happen only in the very
    // first frame.
    s_FirstFramePending = false;
}
} // namespace

void SetPlayerLoopHooks(const PlayerLoopHooks& hooks)
{
    s_Hooks = hooks;
}

const PlayerLoopHooks& GetPlayerLoopHooks()
{
    return s_Hooks;
}

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    s_TargetFrameRate = rate;
    UpdateDisplayLinkInterval(rate);
}

// A vSync count above 0 overrides the target rate: 60 Hz with a count of 2 gives 30, even if the
// target is 50. An unknown refresh rate is taken as 60. No limit, shown by a rate of 0 or less,
// becomes 1000, as does a division that ends at 0.
int GetTargetFrameRateForPacing()
{
    int rate = s_TargetFrameRate;
    if (QualitySettings* quality = GetQualitySettingsPtr())
    {
        const int vSyncCount = quality->GetCurrent().m_VSyncCount;
        if (vSyncCount > 0)
        {
            int refresh = GetScreenManagerPtr() != nullptr ? GetScreenManager().GetCurrentResolution().refreshRate : 0;
            if (refresh <= 0)
                refresh = kDefaultRefreshRate;
            rate = refresh / vSyncCount;
        }
    }
    if (rate <= 0 || rate > kMaximumPacingRate)
        return kMaximumPacingRate;
    return rate;
}

bool IsOutsideDrawingFrame()
{
    return s_OutsideDrawingFrame;
}

int GetPlayerLoopFrameCounter()
{
    return s_FrameCounter;
}

bool PlayerLoop()
{
    // The refused call leaves both flags alone, so the outer frame carries on undisturbed.
    if (s_InsidePlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    s_InsidePlayerLoop = true;
    s_OutsideDrawingFrame = true;

    UpdateCursorInsideWindow();
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        // The image shown here was drawn by the previous frame; the first frame has none yet, and
        // PrimeFirstFrame presents its image instead.
        if (!s_FirstFramePending)
        {
            device.PresentFrame();
            device.ResetFrameStats();
        }
        device.BeginFrame();
    }

    UpdateTime();
    UpdateStreamingAndCaches();
    ReleaseQueuedCoroutines();
    WWW::ReleaseQueuedWWW();
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->Update();
    RunDelayedCalls(kRunStartupFrame);

    TimeManager* time = GetTimeManagerPtr();
    // A scale this close to zero counts as stopped, and physics gets a simulation of length 0.
    // Slow motion such as 0.01 does not take this path.
    if (time != nullptr && std::fabs(time->GetTimeScale()) < 1e-6f)
        if (GameManager* physics = Physics())
            physics->SimulateImmediate(0.0f);
    RunFixedSteps(time);
    if (GameManager* physics = Physics())
        physics->InterpolateBodies();

    // Remembered before GUI events and behaviours run, since either may start text input; the end
    // of the frame compares against it.
    const bool textFieldInputBefore = input != nullptr && input->GetTextFieldInput();
    Run(s_Hooks.dispatchQueuedGUIEvents);
    Run(s_Hooks.updateCrowd);

    if (BehaviourManager* behaviours = GetBehaviourManagerPtr())
        behaviours->Update();
    RunDelayedCalls(kRunDynamicFrameRate);

    Run(s_Hooks.updateAnimations);
    if (GameManager* physics = Physics())
        physics->SyncControllersToTransforms();
    for (int slot : {kNetworkManager, kMasterServerInterface})
        if (GameManager* network = GetManagerPtrFromContext(slot))
            network->NetworkUpdate();

    Run(s_Hooks.updateParticleSystems);
    if (LateBehaviourManager* late = GetLateBehaviourManagerPtr())
        late->Update();
    // Second pass for this mode in the frame, so that calls falling due since the first need not
    // wait for the next frame.
    RunDelayedCalls(kRunDynamicFrameRate);

    Run(s_Hooks.audioUpdate);
    Run(s_Hooks.updateParticleEmitters);
    // Device validity is asked again at each step that depends on it; while it is lost, the rest
    // of the update still goes on.
    if (IsDeviceValid())
        if (GameManager* physics = Physics())
            physics->PerFrameUpdate();
    Run(s_Hooks.updatePendingRenderers);
    if (IsDeviceValid())
        Run(s_Hooks.updateSkinnedMeshes);
    Run(s_Hooks.dispatchQueuedSendMessages);
    if (UpdateManager* updates = GetUpdateManagerPtr())
        updates->Update();
    if (IsDeviceValid())
        Run(s_Hooks.updateVideoTextures);

    s_OutsideDrawingFrame = false;
    Render();
    if (IsGfxDevice())
        GetGfxDevice().EndFrame();
    // Must come after EndFrame, because it presents the image that was just completed.
    PrimeFirstFrame();
    s_OutsideDrawingFrame = true;

    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyRequestedResolution();
    if (input != nullptr)
        input->EndFrame();
    ++s_FrameCounter;
    // Only the change from off to on resets the input; text input that was already on, or has just
    // ended, leaves it alone.
    if (input != nullptr && input->GetTextFieldInput() && !textFieldInputBefore)
        input->ResetInputState();
    Run(s_Hooks.gameCenterDispatchQueuedResult);

    s_OutsideDrawingFrame = false;
    s_InsidePlayerLoop = false;
    return true;
}
