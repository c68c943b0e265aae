/*
 * Runs a game's application shell on a simulated device: it launches the player, builds window, GL
 * context and surface, and then drives frames until a limit, an exit request or termination.
 * Launch queues delayed calls on the main run loop, the last of which loads the first level and
 * starts either a display link or a frame thread; both end up in Repaint on the main thread. The
 * engine is reached through a table of function pointers, and the graphics side calls back through
 * hooks that find the shell by a file-level pointer. Interface orientation, surface readiness and
 * the recreation flag are shared between the rotation callbacks, the frame path and the surface
 * environment, so the order in which they change matters.
 */
#include "Classes/AppController.h"

#include "Classes/DisplayLinkTiming.h"
#include "Platform/Ads/AdBannerView.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Platform/StoreKit/PaymentQueue.h"
#include "Platform/UIKit/CATransaction.h"
#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UrlLoading/UrlConnection.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryRules.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace
{
// Replaced as a whole by SetShellEngineEntries; each use tests its pointer first, so a partly
// filled table works.
ShellEngineEntries s_Entries;
// Any negative value means no limit; see FrameLimitReached.
long s_FrameLimit = -1;
std::atomic<int> s_ExitRequest{0};
// Copied into each shell when it is constructed, so a script set later does not reach a shell that
// already runs.
InputScript s_InputScript;
void (*s_FrameHook)() = nullptr;
// The hooks are plain functions without a context argument, so this is their only way to the
// shell. Set by the constructor, cleared by the destructor.
AppController* s_Current = nullptr;

int ShellTargetFrameRate()
{
    return s_Entries.shellTargetFrameRate ? s_Entries.shellTargetFrameRate() : ShellTargetFrameRateFor(0);
}


SimulatedRunLoop* MainRunLoop()
{
    SimulatedApplication* application = GetSharedApplication();
    return application ? &application->GetRunLoop() : nullptr;
}

// Read from a monotonic clock, so a change of the system time cannot distort the frame lengths
// computed from two readings. A single value has no calendar meaning.
double WallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What the shell asks of the engine. Before the managers exist the answers are the settings'
// defaults.
int GetAccelerometerFrequency()
{
    if (s_Entries.accelerometerFrequency)
        return s_Entries.accelerometerFrequency();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetAccelerometerFrequency() : 0;
}
// The fallback of -1 means no indicator: InitWindowAndContext creates one only for styles of 0 and
// up.
int GetActivityIndicatorStyle()
{
    if (s_Entries.activityIndicatorStyle)
        return s_Entries.activityIndicatorStyle();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetIOSShowActivityIndicatorOnLoading() : -1;
}
bool UseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetUseOSAutorotation() : true;
}
bool Use32BitDisplayBuffer()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetUse32BitDisplayBuffer() : true;
}
int GetTargetResolution()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetTargetResolution() : 0;
}
// Without a screen manager this gives 0, which UpdateOrientationFromEngine treats as no request.
int GetRequestedScreenOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetRequestedOrientation() : 0;
}
// Without a screen manager the orientation is dropped here; the shell still keeps its own in
// m_InterfaceOrientation.
void SetScreenOrientation(int orientation)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenOrientation(orientation);
}
bool IsOrientationAllowed(int maskBit)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen && screen->GetOrientationAllowed(maskBit);
}
// Rotation and surface code can run before a graphics device exists, hence the test.
void PlayerFinishRendering()
{
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
}
// The simulated device offers the APIs up to the highest one of its profile and the player's
// request.
bool IsGLESAPISupported(int api, int highest)
{
    return api >= 1 && api <= highest;
}
// Extensions belong to a context, so with none current every name is answered with false.
bool IsGLExtensionSupported(const char* name)
{
    return GLESContext::GetCurrent() && QueryGLExtension(name);
}

// Surface callbacks that reach the running shell.
bool ShellPaused()
{
    return s_Current && s_Current->IsPaused();
}
bool ShellRecreationFrame()
{
    return s_Current && s_Current->IsRecreationFrame();
}
// The window's fields are passed by reference: InitWindowAndContext writes the real size and API
// version into them, and only when it succeeds.
bool CreateShellWindow(const GLESContextOptions& options, PlatformWindow& window)
{
    return s_Current && s_Current->InitWindowAndContext(window.width, window.height, window.apiVersion, options);
}
// PresentSurface's outcome is read from the surface's counter: if it goes from 7 to 8 the present
// succeeded, if it stays at 7 nothing was shown and the result is false.
bool PresentShellSurface()
{
    if (!s_Current)
        return false;
    GlesSurface& surface = s_Current->GetSurface();
    const unsigned before = surface.presentCount;
    PresentSurface(surface);
    return surface.presentCount != before;
}
} // namespace

const char* const kTovakViewWillRotate = "kTovakViewWillRotate";
const char* const kTovakViewDidRotate = "kTovakViewDidRotate";

EAGLView::EAGLView(const SimulatedRect& frame) : SimulatedView(frame)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    // The base class already has the frame; this call is what gives the layer its first size.
    SetBounds(frame.width, frame.height);
}

// All four touch callbacks forward the same way. No phase is passed on, so ProcessTouches has only
// the touch objects themselves to tell a begin from a move or an end.
void EAGLView::TouchesBegan(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches)
{
    ProcessTouches(touches, allTouches);
}

void EAGLView::TouchesMoved(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches)
{
    ProcessTouches(touches, allTouches);
}

void EAGLView::TouchesEnded(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches)
{
    ProcessTouches(touches, allTouches);
}

void EAGLView::TouchesCancelled(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches)
{
    ProcessTouches(touches, allTouches);
}

// The layer size must follow the view size, because surface creation is handed this layer. Call it
// before RebuildSurface, or the new surface is made from the old size. The origin of the bounds is
// left alone.
void EAGLView::SetBounds(float width, float height)
{
    bounds.width = width;
    bounds.height = height;
    m_SurfaceView.layer.boundsWidth = width;
    m_SurfaceView.layer.boundsHeight = height;
}

// The shell is updated before the notification goes out, so observers that ask it for the
// orientation get the new one.
void TovakViewController::WillRotateToInterfaceOrientation(int orientation, double)
{
    m_Shell.WillRotateTo(orientation);
    NotificationCenter::GetDefault().Post(kTovakViewWillRotate, this);
}

void TovakViewController::DidRotateFromInterfaceOrientation(int fromOrientation)
{
    m_Shell.DidRotateFrom(fromOrientation);
    NotificationCenter::GetDefault().Post(kTovakViewDidRotate, this);
}

// Under auto-rotation the allowed mask decides. Otherwise only the requested orientation passes,
// and the interface value is first converted to the engine's numbering because the two must not be
// compared directly.
bool TovakViewController_preIOS6::ShouldAutorotateToInterfaceOrientation(int orientation)
{
    const int requested = GetRequestedScreenOrientation();
    if (requested == kAutoRotation)
        return IsOrientationAllowed(InterfaceOrientationMaskBit(orientation));
    return InterfaceOrientationToScreenOrientation(orientation) == requested;
}

// A fixed orientation is turned to by ApplyInterfaceOrientation from the frame path, so automatic
// turning is refused for it.
bool TovakViewController_IOS6::ShouldAutorotate()
{
    return GetRequestedScreenOrientation() == kAutoRotation;
}

int TovakViewController_IOS6::SupportedInterfaceOrientations()
{
    // Without a screen manager the mask is built from 0, meaning no orientation has been allowed
    // yet.
    const ScreenManager* screen = GetScreenManagerPtr();
    return SupportedInterfaceOrientationsMask(screen ? screen->GetAllowedOrientations() : 0);
}

void SetShellEngineEntries(const ShellEngineEntries& entries)
{
    s_Entries = entries;
}

const ShellEngineEntries& GetShellEngineEntries()
{
    return s_Entries;
}

void SetShellFrameLimit(long frames)
{
    s_FrameLimit = frames;
}

// The exchange succeeds only while the stored status is 0. After requests for 3 and then 5 the
// status stays 3; a request for 0 changes nothing and ends nothing.
void RequestShellExit(int status)
{
    int none = 0;
    s_ExitRequest.compare_exchange_strong(none, status);
}

int GetRequestedShellExit()
{
    return s_ExitRequest.load();
}

void SetShellInputScript(const InputScript& script)
{
    s_InputScript = script;
}

void SetShellFrameHook(void (*hook)())
{
    s_FrameHook = hook;
}

// Makes this shell the current one and installs the surface hooks. The window is not built here
// but when the createWindow hook is called.
AppController::AppController() : m_InputScript(s_InputScript)
{
    s_Current = this;
    // A status left by an earlier shell would otherwise end this one at its first repaint.
    s_ExitRequest = 0;
    PlatformSurfaceHooks hooks;
    hooks.createWindow = &CreateShellWindow;
    hooks.present = &PresentShellSurface;
    hooks.needsMultisampledResolve = &NeedsMultisampledResolve;
    hooks.resolveMultisampledSurfaceInto = &ResolveMultisampledSurfaceInto;
    SetPlatformSurfaceHooks(hooks);
}

// The sources of callbacks go first: frame thread, display link, accelerometer. Each holds a
// pointer to this shell and could otherwise call into it while the window and surface are being
// taken down.
AppController::~AppController()
{
    StopFrameThread();
    m_DisplayLink.reset();
    if (SimulatedApplication* application = GetSharedApplication();
        application && application->GetAccelerometer().GetDelegate() == this)
        application->GetAccelerometer().SetDelegate(nullptr);
    ReleaseWindowAndContext();
    // A newer shell may have made itself current and installed its own hooks by now; those must
    // stay.
    if (s_Current == this)
    {
        SetPlatformSurfaceHooks({});
        s_Current = nullptr;
    }
}

// Tears down in reverse order of use: the surface while a context still exists, then the pointers
// others hold to it, then the context, and the window with its views last.
void AppController::ReleaseWindowAndContext()
{
    if (m_SurfaceReady && GetPlatformGLESContext())
        DestroySurface(m_Surface);
    // The registered pointer refers to a member of this object, so it must be withdrawn before the
    // object goes.
    SetShellSurface(nullptr);
    SetGlesSurfaceEnvironment({});
    m_SurfaceReady = false;
    // A context that was already there when InitWindowAndContext ran belongs to someone else and
    // is kept.
    if (m_OwnsContext)
        DestroyPlatformGLESContext();
    m_OwnsContext = false;
    // The touch screen holds a plain pointer to the GL view, which dies with the window below. A
    // responder set by others is left in place.
    if (GetSimulatedTouchScreen().GetResponder() == m_GLView)
        GetSimulatedTouchScreen().SetResponder(nullptr);
    // These four do not own anything: the window's view tree does, and resetting the window
    // destroys what they point to.
    m_GLView = nullptr;
    m_RootController = nullptr;
    m_SplashView = nullptr;
    m_ActivityIndicator = nullptr;
    m_Window.reset();
}

AppController* AppController::GetCurrent()
{
    return s_Current;
}

bool AppController::DidFinishLaunching(const ApplicationLaunchOptions& options)
{
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    // Launch notifications are handed over before StartTovak, so they are heard only if the
    // matching engine entry is installed by then.
    if (options.localNotification)
        DidReceiveLocalNotification(*options.localNotification);
    if (options.remoteNotification)
        DidReceiveRemoteNotification(*options.remoteNotification);
    SimulatedApplication* application = GetSharedApplication();
    if (application && !application->IsGeneratingDeviceOrientationNotifications())
        application->BeginGeneratingDeviceOrientationNotifications();
    StartTovak();
    return false;
}

void AppController::StartTovak()
{
    // Must come before the window is created, as InitWindowAndContext picks its controller class
    // and layout by these flags.
    m_VersionFlags = GetSystemVersionFlags(GetSimulatedDevice().systemVersion);
    const std::string bundle = GetMainBundlePath();
    // If the player cannot start, nothing is scheduled: no run loop sources, no first level and no
    // frames.
    if (!PlayerInitApplication(bundle.c_str()))
        return;
    // Downloads hear from the network between frames, on this thread.
    if (SimulatedRunLoop* runLoop = MainRunLoop())
    {
        runLoop->AddSource([] { UrlLoadingPump(0); });
        // The payment and ad services answer between frames too.
        runLoop->AddSource([] {
            storekit::PaymentQueue::pump();
            ads::PumpAds();
        });
    }
    if (m_ActivityIndicator)
        m_ActivityIndicator->StartAnimating();
    if (SimulatedRunLoop* runLoop = MainRunLoop())
    {
        // The wait before the first level leaves the main thread idle: the level's files are
        // read on the loading thread meanwhile, the shader compiler's one-time set-up goes there,
        // and then the shared assets the level reads reach the device, instead of all of it
        // going into the level's load.
        if (s_Entries.beginFirstLevelLoad)
            s_Entries.beginFirstLevelLoad();
        runLoop->PerformAfterDelay(0.0, &WarmUpGpuProgramCompiler);
        if (s_Entries.readFirstLevel)
            runLoop->PerformAfterDelay(0.0, s_Entries.readFirstLevel);
        // The rest of the start-up happens in PrepareRunLoop, after control has returned to the
        // run loop.
        runLoop->PerformAfterDelay(kFirstLevelLoadDelaySeconds, [this] { PrepareRunLoop(); });
    }
}

// Second half of the launch, run once the wait is over: finishes the level, removes the splash,
// starts the frame source and runs the first frames.
void AppController::PrepareRunLoop()
{
    if (s_Entries.loadFirstLevel)
        s_Entries.loadFirstLevel();
    // From here on the surface environment's sample count callback reports the level as started,
    // so a surface made later may get another sample count than the first one.
    m_FirstLevelLoaded = true;
    ProbeGLExtensions();
    CreateKeyboardDelegate();
    // Lets rotations finish pending rendering and redraw a rebuilt surface; before this point they
    // skip both.
    m_RunLoopPrepared = true;

    if (m_ActivityIndicator)
        m_ActivityIndicator->StopAnimating();
    if (m_SplashView)
    {
        // Removing the splash also removes the indicator it holds.
        m_SplashView->RemoveFromSuperview();
        m_SplashView = nullptr;
        m_ActivityIndicator = nullptr;
    }
    m_SplashShown = false;
    NotificationCenter::GetDefault().Post(kDeviceOrientationDidChangeNotification, GetSharedApplication());

    StartRendering();
    // Two frames run directly, without waiting for the frame source. They count as any others:
    // with a frame limit of 1, the first runs the engine and the second terminates the
    // application.
    Repaint();
    Repaint();
}

// Picks one frame source. A display link is used when the system version has it and creation
// succeeds; otherwise a thread paces the frames. The accelerometer is registered in both cases.
void AppController::StartRendering()
{
    SimulatedRunLoop* runLoop = MainRunLoop();
    if (!runLoop)
        return;
    if (m_VersionFlags.atLeast31)
        m_DisplayLink = SimulatedDisplayLink::Create([this] { RepaintDisplayLink(); });
    if (m_DisplayLink)
    {
        m_DisplayLink->SetFrameInterval(DisplayLinkIntervalAtStartup(ShellTargetFrameRate()));
        m_DisplayLink->AddToRunLoop(*runLoop);
    }
    RegisterAccelerometer();
    if (m_DisplayLink)
        return;
    // Cleared while no thread exists yet, so the mutex is not needed.
    m_FrameThreadStop = false;
    m_FrameThread = std::thread([this] { FrameThreadLoop(); });
}

// With a limit of 3, frames one to three run and the fourth repaint finds the limit reached. A
// limit of 0 is reached before any frame.
bool AppController::FrameLimitReached() const
{
    return s_FrameLimit >= 0 && m_FramesRun >= s_FrameLimit;
}

void AppController::DeliverScriptedInput()
{
    SimulatedApplication* application = GetSharedApplication();
    // Advances even without a script or after its end, so it counts repaints that took input, not
    // engine frames.
    ++m_InputFrame;
    if (application && !m_InputScript.IsFinished())
        m_InputScript.DeliverThrough(m_InputFrame, *application, GetSimulatedTouchScreen());
}

// One pass of the shell. The checks are ordered: exit request, input, pause, frame limit, surface
// repair; only then does the engine run a frame, followed by orientation and accelerometer upkeep.
void AppController::Repaint()
{
    // Tested ahead of the pause check, so a paused application can be ended too.
    if (const int status = s_ExitRequest.load())
    {
        if (SimulatedApplication* application = GetSharedApplication())
            application->Terminate(status);
        return;
    }
    // The script's events reach the device before the frame that reads them; a paused
    // application still takes them, but one that has run its last frame does not.
    if (!FrameLimitReached())
    {
        DeliverScriptedInput();
        if (s_FrameHook)
            s_FrameHook();
    }
    // Read after the input went out, so an event that resumes the application can take effect in
    // this same repaint.
    if (m_Paused)
        return;
    if (FrameLimitReached())
    {
        // Frames were run but none of them could be drawn: the run did not do its work.
        const bool nothingDrawn = m_Surface.failedPresentCount > 0 && m_Surface.presentCount == 0;
        if (nothingDrawn)
            ConsolePrintf("No frame of the run could be drawn (%u failed)\n", m_Surface.failedPresentCount);
        // Status 1 needs at least one failed present and no successful one. A run that never tried
        // to present still ends with 0.
        if (SimulatedApplication* application = GetSharedApplication())
            application->Terminate(nothingDrawn ? 1 : 0);
        return;
    }
    // A surface whose layer refused storage, or that was destroyed, is made again first and
    // refilled by a frame that is not presented.
    if (m_SurfaceReady && m_GLView && m_Surface.colorRenderbuffer == 0)
    {
        CreateSurface(m_GLView->GetSurfaceView(), m_Surface);
        RunRecreationFrames(1);
    }
    // A frame counts towards the limit when the engine runs it: a player paused for a movie or a
    // screen of its own refreshes without one.
    const bool engineRuns = GetPlayerPause() == kPlayerRunning;
    if (s_Entries.updateInput)
        s_Entries.updateInput();
    if (s_Entries.runFrame)
        s_Entries.runFrame();
    if (engineRuns)
        ++m_FramesRun;
    // Placed after the engine's frame, so an orientation that game code asked for in it is applied
    // in the same repaint.
    UpdateOrientationFromEngine();

    if (GetAccelerometerFrequency() < 1)
        return;
    SimulatedApplication* application = GetSharedApplication();
    // Registration is settled only when a sample has arrived and a delegate is still set.
    // Otherwise it is tried again below.
    if (m_AccelerometerSampleSeen && application && application->GetAccelerometer().GetDelegate())
        return;
    // The countdown starts at 0, so the first repaint that gets here registers at once. It is then
    // set to 90 and lowered to 89 in the same pass, which puts the next attempt exactly 90 such
    // repaints later.
    if (m_AccelerometerCountdown <= 0)
    {
        ConsolePrintf("-> force accelerometer registration\n");
        RegisterAccelerometer();
        m_AccelerometerCountdown = 90;
    }
    --m_AccelerometerCountdown;
}

// Runs engine frames only to fill a new surface. They take no input and do not add to m_FramesRun,
// so they do not use up the frame limit.
void AppController::RunRecreationFrames(int frames)
{
    m_RecreationFrame = true;
    for (int i = 0; i < frames; ++i)
    {
        if (s_Entries.runFrame)
            s_Entries.runFrame();
    }
    // Rendering is finished while the flag is still set, so work completed here is still seen as
    // part of a recreation frame.
    PlayerFinishRendering();
    m_RecreationFrame = false;
}

// Detaches first, so a frequency of 0 or less leaves the accelerometer off, and that early return
// also guards the division. A frequency of 50 gives an interval of 0.02 seconds.
void AppController::RegisterAccelerometer()
{
    SimulatedApplication* application = GetSharedApplication();
    if (!application)
        return;
    SimulatedAccelerometer& accelerometer = application->GetAccelerometer();
    accelerometer.SetDelegate(nullptr);
    const int frequency = GetAccelerometerFrequency();
    if (frequency <= 0)
        return;
    accelerometer.SetUpdateInterval(1.0 / frequency);
    accelerometer.SetDelegate(this);
}

void AppController::DidAccelerate(double x, double y, double z, double timestamp)
{
    if (s_Entries.didAccelerate)
        s_Entries.didAccelerate(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), timestamp);
    // Together with a set delegate this ends the repeated registration in Repaint.
    m_AccelerometerSampleSeen = true;
}

std::string AppController::SplashImageNameFor(int orientation) const
{
    const SimulatedDeviceRecord device = GetSimulatedDevice();
    SplashImageQuery query;
    query.isPad = device.idiom != kSimulatedIdiomPhone;
    query.screenScale = device.screenScale;
    query.screenHeightPoints = GetMainScreenBounds().height;
    query.supportedOrientations = GetInfoPlistArray("UISupportedInterfaceOrientations");
    // Values outside 1 to 4, such as 0 for "not known yet", fall back to orientation 1.
    return GetSplashImageName(orientation >= 1 && orientation <= 4 ? orientation : 1, query);
}

void AppController::CenterActivityIndicator(const SimulatedView& in)
{
    // For bounds of 320 by 480 at the origin the centre is (160, 240).
    if (m_ActivityIndicator)
        m_ActivityIndicator->center = {in.bounds.x + in.bounds.width * 0.5f, in.bounds.y + in.bounds.height * 0.5f};
}

// On phones the splash turns with the interface (its image is always the portrait one).
void AppController::RotateSplashView(int orientation)
{
    const SimulatedDeviceRecord device = GetSimulatedDevice();
    if (!m_SplashView || device.idiom != kSimulatedIdiomPhone)
        return;
    const bool landscape = IsLandscapeInterfaceOrientation(orientation);
    // The splash is drawn upright in the other landscape's frame, so it takes that transform.
    const int transformOf = orientation == 3 ? 4 : orientation == 4 ? 3 : orientation;
    m_SplashView->transformAngle = GetOrientationTransform(transformOf);
    const SimulatedRect screen = GetMainScreenBounds();
    const float halfWidth = screen.width * 0.5f;
    const float halfHeight = screen.height * 0.5f;
    // The centre is given in the turned interface, so its halves swap: a 320 by 480 screen gives
    // (160, 240) upright and (240, 160) in landscape. The bounds stay those of the upright screen,
    // since the image does.
    m_SplashView->center = landscape ? SimulatedPoint{halfHeight, halfWidth} : SimulatedPoint{halfWidth, halfHeight};
    m_SplashView->bounds = screen;
}

// Builds the view tree, settles the first orientation, obtains a context and then creates the
// surface. The three outputs are written only on success; on failure the window and views stay
// until they are replaced or the shell is destroyed.
bool AppController::InitWindowAndContext(int& width, int& height, int& apiVersion,
                                         const GLESContextOptions& contextOptions)
{
    const SimulatedDeviceRecord device = GetSimulatedDevice();
    const bool isPad = device.idiom != kSimulatedIdiomPhone;
    const SimulatedRect screen = GetMainScreenBounds();

    m_Window = std::make_unique<SimulatedWindow>(screen);
    auto glView = std::make_unique<EAGLView>(screen);
    std::unique_ptr<SimulatedViewController> controller;
    if (m_VersionFlags.atLeast60)
        controller = std::make_unique<TovakViewController_IOS6>(*this);
    else
        controller = std::make_unique<TovakViewController_preIOS6>(*this);

    auto splash = std::make_unique<SimulatedImageView>(screen);
    splash->contentScaleFactor = device.screenScale;
    if (isPad)
    {
        splash->autoresizingMask = kAutoresizingFlexibleWidthAndHeight;
        splash->autoresizesSubviews = true;
    }

    // The plain pointers are taken now because ownership moves into the window's tree further
    // down.
    m_GLView = glView.get();
    GetSimulatedTouchScreen().SetResponder(m_GLView);
    m_RootController = controller.get();
    m_SplashView = splash.get();
    if (m_VersionFlags.atLeast30)
        controller->wantsFullScreenLayout = true;
    controller->view = m_GLView;
    const int indicatorStyle = GetActivityIndicatorStyle();
    if (indicatorStyle >= 0)
    {
        auto indicator = std::make_unique<SimulatedActivityIndicator>(indicatorStyle);
        m_ActivityIndicator = indicator.get();
        // As a child of the splash the indicator disappears with it, which is why PrepareRunLoop
        // clears both pointers together.
        splash->AddSubview(std::move(indicator));
    }
    m_GLView->AddSubview(std::move(splash));
    m_Window->AddSubview(std::move(glView));
    m_Window->SetRootViewController(std::move(controller));
    m_GLView->BringSubviewToFront(m_SplashView);

    SimulatedApplication* application = GetSharedApplication();
    NotificationCenter::GetDefault().Post(kDeviceOrientationDidChangeNotification, application);
    if (m_VersionFlags.atLeast50 && application)
        application->AttemptRotationToDeviceOrientation();

    // The rotation attempt above may already have set an orientation through WillRotateTo; then
    // that one stands. Otherwise the plist's value is used, and failing that the controller's
    // current one.
    if (m_InterfaceOrientation == 0)
    {
        std::string value;
        const int fromPlist = GetInfoPlistString("UIInterfaceOrientation", value) ? InterfaceOrientationFromPlistString(value) : 0;
        m_InterfaceOrientation = fromPlist != 0 ? fromPlist : InterfaceOrientationToScreenOrientation(m_RootController->interfaceOrientation);
    }

    m_SplashView->imageName = SplashImageNameFor(m_InterfaceOrientation);
    SetScreenOrientation(m_InterfaceOrientation);
    // Orientation 1 needs no turning, as the new views already stand that way. On a first call
    // m_SurfaceReady is still false, so this turns the views without touching a surface.
    if (m_InterfaceOrientation != 1)
    {
        ApplyInterfaceOrientation(m_InterfaceOrientation);
        RotateSplashView(m_InterfaceOrientation);
    }
    CenterActivityIndicator(*m_SplashView);

    if (!GetPlatformGLESContext())
    {
        GLESContextOptions options = contextOptions;
        // Points become pixels: 320 points at scale 2 give 640. The lower bound of 1 keeps a tiny
        // or zero screen from asking for an empty context.
        options.width = std::max(1, static_cast<int>(std::lround(screen.width * device.screenScale)));
        options.height = std::max(1, static_cast<int>(std::lround(screen.height * device.screenScale)));
        const int highest = GetHighestGLESAPI(options);
        // Tries API 2 and then 1, stopping at the first context made. If the highest supported API
        // is 1, the first round is skipped and only API 1 is tried.
        for (int api = 2; api >= 1 && !GetPlatformGLESContext(); --api)
        {
            if (!IsGLESAPISupported(api, highest))
                continue;
            options.apiVersion = api;
            CreatePlatformGLESContext(options);
        }
        if (!GetPlatformGLESContext())
            return false;
        // Marks the context for destruction by ReleaseWindowAndContext; one that existed before
        // never gets here.
        m_OwnsContext = true;
    }
    if (!GetPlatformGLESContext()->MakeCurrent())
    {
        DestroyPlatformGLESContext();
        m_OwnsContext = false;
        return false;
    }

    GlesSurfaceEnvironment environment;
    environment.use32BitDisplayBuffer = &Use32BitDisplayBuffer;
    environment.targetResolution = &GetTargetResolution;
    environment.msaaSampleCount = [](int defaultCount) {
        const QualitySettings* quality = GetQualitySettingsPtr();
        // False while the first surface is made during launch, and also when no shell is current.
        // Missing quality settings count as an anti-aliasing value of 0.
        const bool started = s_Current && s_Current->m_FirstLevelLoaded;
        return MSAASampleCountFor(defaultCount, started, quality ? quality->GetCurrent().m_AntiAliasing : 0);
    };
    environment.isExtensionSupported = &IsGLExtensionSupported;
    environment.screenScale = [] { return GetSimulatedDevice().screenScale; };
    // The surface reports the scale it applied, and the shell keeps it for GetScreenScale.
    environment.setScreenScale = [](float scale) {
        if (s_Current)
            s_Current->m_ScreenScale = scale;
    };
    environment.isScreenshotPending = [] { return IsScreenshotRequested() ? 1 : 0; };
    environment.captureScreenshotNow = &UpdateCaptureScreenshot;
    environment.finishRendering = &PlayerFinishRendering;
    // A rebuilt surface has new framebuffers: the device draws the screen into them from then on.
    environment.setDefaultFramebuffer = &SetGfxDeviceScreenFramebuffer;
    environment.isPaused = &ShellPaused;
    environment.isRecreationFrame = &ShellRecreationFrame;
    SetGlesSurfaceEnvironment(environment);

    // The environment must be installed before this call, since its callbacks supply what surface
    // creation asks for.
    InitGlesSurface(m_GLView->GetSurfaceView(), Use32BitDisplayBuffer() ? kGlesColorFormatRGBA8 : kGlesColorFormatRGB565,
                    kGlesDepthFormat16, environment.msaaSampleCount(0), m_Surface);
    SetShellSurface(&m_Surface);
    GL().Viewport(0, 0, static_cast<GLsizei>(m_Surface.width), static_cast<GLsizei>(m_Surface.height));
    m_Window->MakeKeyAndVisible();

    width = static_cast<int>(m_Surface.width);
    height = static_cast<int>(m_Surface.height);
    apiVersion = GetPlatformGLESContext()->GetAPIVersion();
    // Set last: until now rotations must not rebuild a surface that does not exist yet.
    m_SurfaceReady = true;
    return true;
}

// Brings the interface in line with what the engine wants, once per engine frame. A pending movie
// orientation goes first and ends the pass, so the engine's own request is looked at again only in
// the next frame.
void AppController::UpdateOrientationFromEngine()
{
    const int requested = GetRequestedScreenOrientation();
    if (requested == kAutoRotation && m_VersionFlags.atLeast50 && GetAllowedOrientationsChanged())
    {
        if (SimulatedApplication* application = GetSharedApplication())
            application->AttemptRotationToDeviceOrientation();
        // Cleared after the attempt, so one change of the allowed set leads to one attempt and not
        // one per frame.
        SetAllowedOrientationsChanged(false);
    }
    if (m_PendingMovieOrientation != 0)
    {
        if (m_PendingMovieOrientation != m_InterfaceOrientation)
            ApplyInterfaceOrientation(m_PendingMovieOrientation);
        m_PendingMovieOrientation = 0;
        return;
    }
    // 0 (nothing requested yet) names no orientation to turn to.
    if (requested >= 1 && requested <= 4 && requested != m_InterfaceOrientation)
        ApplyInterfaceOrientation(requested);
}

// Needs a GL view and a current context. The new surface has no picture yet, so callers that are
// already rendering follow up with RunRecreationFrames and a present.
void AppController::RebuildSurface()
{
    DestroySurface(m_Surface);
    CreateSurface(m_GLView->GetSurfaceView(), m_Surface);
}

// Turns the interface without the system's rotation callbacks. The keyboard is hidden, the view
// and surface change, and the keyboard returns, each step in a transaction scope that closes
// before the next opens.
void AppController::ApplyInterfaceOrientation(int orientation)
{
    // Work still under way is meant for the old surface, so it is finished before the view and its
    // storage change.
    if (m_RunLoopPrepared)
        PlayerFinishRendering();
    {
        CATransactionScope transaction;
        HideKeyboardBeforeRotation();
    }
    {
        CATransactionScope transaction;
        if (m_GLView)
        {
            const SimulatedDeviceRecord device = GetSimulatedDevice();
            float width = 0.0f;
            float height = 0.0f;
            GetBoundsForOrientation(orientation, device.screenWidth, device.screenHeight, width, height);
            m_GLView->transformAngle = GetOrientationTransform(orientation);
            // The new size reaches the layer before RebuildSurface creates storage from it.
            m_GLView->SetBounds(width, height);
        }
        if (SimulatedApplication* application = GetSharedApplication())
            application->SetStatusBarOrientation(orientation >= 1 && orientation <= 4 ? orientation : 1);
        SetScreenOrientation(orientation);
        // m_InterfaceOrientation still holds the old orientation here; it is updated at the end of
        // the method because this comparison needs both.
        if (m_SurfaceReady && RotationRebuildsSurface(m_InterfaceOrientation, orientation))
        {
            RebuildSurface();
            RunRecreationFrames(2);
            // Recreation frames are not presented themselves, so the finished picture is shown
            // explicitly.
            PresentSurface(m_Surface);
        }
    }
    {
        // The keyboard's accessories come back and its input view takes the focus again.
        CATransactionScope transaction;
        RestoreKeyboardAfterRotation();
    }
    m_InterfaceOrientation = orientation;
    if (m_RootController)
        m_RootController->interfaceOrientation = orientation;
}

// First half of a system rotation. The new orientation is stored at once, so DidRotateFrom has to
// take the old one from its argument.
void AppController::WillRotateTo(int orientation)
{
    m_InterfaceOrientation = InterfaceOrientationToScreenOrientation(orientation);
    // DidRotateFrom tests the same condition to switch the animations back on; keep the two in
    // step.
    if (m_SplashView || !UseOSAutorotation())
        SetViewAnimationsEnabled(false);
    // Devices other than phones choose an image per orientation; phones keep theirs and have it
    // turned by RotateSplashView.
    if (m_SplashView && GetSimulatedDevice().idiom != kSimulatedIdiomPhone)
        m_SplashView->imageName = SplashImageNameFor(m_InterfaceOrientation);
}

// Second half of a system rotation: lays out the splash, tells the engine and rebuilds the surface
// if the change of orientation calls for it.
void AppController::DidRotateFrom(int fromOrientation)
{
    RotateSplashView(m_InterfaceOrientation);
    if (m_RootController && m_RootController->view)
        CenterActivityIndicator(*m_RootController->view);
    SetScreenOrientation(m_InterfaceOrientation);
    const int previous = InterfaceOrientationToScreenOrientation(fromOrientation);
    if (m_SurfaceReady && RotationRebuildsSurface(previous, m_InterfaceOrientation))
    {
        if (m_GLView)
        {
            const SimulatedDeviceRecord device = GetSimulatedDevice();
            float width = 0.0f;
            float height = 0.0f;
            GetBoundsForOrientation(m_InterfaceOrientation, device.screenWidth, device.screenHeight, width, height);
            m_GLView->SetBounds(width, height);
        }
        RebuildSurface();
        // Before the run loop is prepared no extra frames are run, and the first regular ones fill
        // the surface.
        if (m_RunLoopPrepared)
        {
            RunRecreationFrames(2);
            PresentSurface(m_Surface);
        }
    }
    if (m_SplashView || !UseOSAutorotation())
        SetViewAnimationsEnabled(true);
}

void AppController::RepaintDisplayLink()
{
    // Let touches and delayed calls that arrived since the last frame run first.
    if (SimulatedRunLoop* runLoop = MainRunLoop())
        runLoop->RunSlice();
    Repaint();
}

// Without a display link nothing needs to be done, because the frame thread asks for the target
// rate again on every pass.
void AppController::UpdateDisplayLinkInterval(int targetFrameRate)
{
    if (m_DisplayLink)
        m_DisplayLink->SetFrameInterval(DisplayLinkIntervalForRate(targetFrameRate));
}

// Paces frames where there is no display link. The thread only waits and measures; it ends when
// the run loop refuses a request or a stop is asked for.
void AppController::FrameThreadLoop()
{
    SimulatedRunLoop* runLoop = MainRunLoop();
    if (!runLoop)
        return;
    for (;;)
    {
        const double start = WallSeconds();
        int rate = 0;
        // The shell's state belongs to the main thread: the frame runs there.
        if (!runLoop->PerformAndWait([this, &rate] {
                rate = ShellTargetFrameRate();
                Repaint();
            }))
            return;
        // The time already spent, including the wait for the main thread, is passed in so that the
        // pause can be shortened by it.
        const double sleep = FrameThreadSleepSeconds(rate, WallSeconds() - start);
        std::unique_lock<std::mutex> lock(m_FrameThreadMutex);
        // Returns the flag's value: true ends the thread, while a plain timeout gives false and
        // starts the next frame. A stop requested before the wait began is noticed at once.
        if (m_FrameThreadWake.wait_for(lock, std::chrono::duration<double>(sleep), [this] { return m_FrameThreadStop; }))
            return;
    }
}

void AppController::RequestFrameThreadStop()
{
    {
        // Changing the flag under the mutex keeps the thread from missing the wake-up between its
        // test and its wait.
        std::lock_guard<std::mutex> lock(m_FrameThreadMutex);
        m_FrameThreadStop = true;
    }
    m_FrameThreadWake.notify_all();
}

// Order matters: ask for the stop, release a request stuck in the run loop, then join. With a
// display link in use there is no thread and it returns at once.
void AppController::StopFrameThread()
{
    if (!m_FrameThread.joinable())
        return;
    RequestFrameThreadStop();
    // A frame request still waiting on the main thread must not hold the join.
    if (SimulatedRunLoop* runLoop = MainRunLoop())
        runLoop->Stop();
    m_FrameThread.join();
}

void AppController::WillResignActive()
{
    ConsolePrintf("-> applicationWillResignActive()\n");
    if (s_Entries.pause)
        s_Entries.pause(true);
    m_Paused = true;
}

void AppController::DidBecomeActive()
{
    ConsolePrintf("-> applicationDidBecomeActive()\n");
    // The engine is resumed only if it was paused before, so the first activation after launch
    // does not reach it.
    if (m_Paused && s_Entries.pause)
        s_Entries.pause(false);
    m_Paused = false;
}

// Only logs; the pausing itself is done in WillResignActive.
void AppController::DidEnterBackground()
{
    ConsolePrintf("-> applicationDidEnterBackground()\n");
}

void AppController::WillEnterForeground()
{
    ConsolePrintf("-> applicationWillEnterForeground()\n");
}

void AppController::DidReceiveMemoryWarning()
{
    ConsolePrintf("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void AppController::WillTerminate()
{
    ConsolePrintf("-> applicationWillTerminate()\n");
    // Termination may arrive inside a frame the thread asked for, so it is joined later.
    RequestFrameThreadStop();
    if (s_Entries.quit)
        s_Entries.quit();
}

// Used both for launch notifications and for those that arrive later. Without an entry the
// notification is dropped, not kept for later.
void AppController::DidReceiveLocalNotification(const PlatformLocalNotification& notification)
{
    if (s_Entries.didReceiveLocalNotification)
        s_Entries.didReceiveLocalNotification(notification);
}

void AppController::DidReceiveRemoteNotification(const PlatformValue& payload)
{
    if (s_Entries.didReceiveRemoteNotification)
        s_Entries.didReceiveRemoteNotification(payload);
}

void AppController::DidRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken)
{
    if (s_Entries.didRegisterForRemoteNotifications)
        s_Entries.didRegisterForRemoteNotifications(deviceToken);
}

void AppController::DidFailToRegisterForRemoteNotifications(const PlatformError& error)
{
    if (s_Entries.didFailToRegisterForRemoteNotifications)
        s_Entries.didFailToRegisterForRemoteNotifications(error);
}

// Forwards to the running shell. A rate set before there is one is not lost, as StartRendering
// asks for the current rate itself.
void UpdateDisplayLinkInterval(int targetFrameRate)
{
    if (AppController* controller = AppController::GetCurrent())
        controller->UpdateDisplayLinkInterval(targetFrameRate);
}

void RegisterAppControllerClass()
{
    // Each call of the factory makes a new shell, whose constructor takes over as the current one.
    RegisterApplicationDelegateClass("AppController", [] { return std::unique_ptr<ApplicationDelegate>(new AppController()); });
}
