#pragma once

#include "Classes/GlesSurface.h"
#include "Classes/InterfaceOrientation.h"
#include "Platform/Device/SimulatedTouch.h"
#include "Platform/GLES/GLESContext.h"
#include "Platform/UIKit/InputScript.h"
#include "Platform/UIKit/PlatformError.h"
#include "Platform/UIKit/PlatformLocalNotification.h"
#include "Platform/UIKit/PlatformValue.h"
#include "Platform/UIKit/SimulatedAccelerometer.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDisplayLink.h"
#include "Platform/UIKit/SimulatedViews.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The engine entries the shell's frames reach. Each belongs to the engine's start-up and player
// loop and is installed by them; a missing entry is skipped (a missing frame rate reads as unset).
struct ShellEngineEntries
{
    void (*loadFirstLevel)() = nullptr;
    // Called as the fixed wait before the first level begins: the level's files may start
    // loading in the background, for loadFirstLevel to finish after the wait.
    void (*beginFirstLevelLoad)() = nullptr;
    // Called in the wait after the shader compiler's set-up: the begun load may go on as far as
    // the first level's own hand-over, which loadFirstLevel does after the wait.
    void (*readFirstLevel)() = nullptr;
    void (*updateInput)() = nullptr;
    void (*runFrame)() = nullptr;
    void (*pause)(bool pause) = nullptr;
    void (*quit)() = nullptr;
    int (*shellTargetFrameRate)() = nullptr;
    // Received notifications (the launch options' and those arriving while running) and the
    // outcome of a remote registration.
    void (*didReceiveLocalNotification)(const PlatformLocalNotification& notification) = nullptr;
    void (*didReceiveRemoteNotification)(const PlatformValue& payload) = nullptr;
    void (*didRegisterForRemoteNotifications)(const std::vector<uint8_t>& deviceToken) = nullptr;
    void (*didFailToRegisterForRemoteNotifications)(const PlatformError& error) = nullptr;
    void (*didAccelerate)(float x, float y, float z, double timestamp) = nullptr;
    // Player settings the shell reads; missing entries read the loaded player settings.
    int (*accelerometerFrequency)() = nullptr;
    int (*activityIndicatorStyle)() = nullptr;
};
void SetShellEngineEntries(const ShellEngineEntries& entries);
const ShellEngineEntries& GetShellEngineEntries();

// Frames to run once the first level is loaded before the application ends as the platform
// ends it (the terminate callback, status 0); -1 runs until the game quits.
void SetShellFrameLimit(long frames);

// Ends the run at the start of the next repaint with a non-zero status, as the terminate
// callback ends it; safe from any thread. The first request holds until a new shell starts.
void RequestShellExit(int status);
// The status last requested, 0 for none.
int GetRequestedShellExit();

// The input script each new shell plays: its events go out at the start of their frame, frame 1
// being the first repaint after the first level has loaded. Repaints while paused count as
// frames (the engine runs none), so a script can resume the application it paused.
void SetShellInputScript(const InputScript& script);
// Called at the start of every frame the shell runs, right after the input script's events of the
// frame went out (none in the player; a test host delivers its own input there).
void SetShellFrameHook(void (*hook)());

// The GL view: its layer is what the surface takes its storage from. Its touch methods hand
// the event's touches to touch input.
class EAGLView : public SimulatedView, public TouchResponder
{
public:
    explicit EAGLView(const SimulatedRect& frame);
    // Bounds and content scale go to the layer as well.
    void SetBounds(float width, float height);
    GlesView& GetSurfaceView() { return m_SurfaceView; }

    void TouchesBegan(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches) override;
    void TouchesMoved(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches) override;
    void TouchesEnded(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches) override;
    void TouchesCancelled(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches) override;

private:
    GlesView m_SurfaceView;
};

class AppController;

// The root view controller; its rotation callbacks drive the surface and the engine's orientation.
class TovakViewController : public SimulatedViewController
{
public:
    explicit TovakViewController(AppController& shell) : m_Shell(shell) {}
    void WillRotateToInterfaceOrientation(int orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int fromOrientation) override;

protected:
    AppController& m_Shell;
};

class TovakViewController_preIOS6 : public TovakViewController
{
public:
    using TovakViewController::TovakViewController;
    bool ShouldAutorotateToInterfaceOrientation(int orientation) override;
};

class TovakViewController_IOS6 : public TovakViewController
{
public:
    using TovakViewController::TovakViewController;
    bool ShouldAutorotate() override;
    int SupportedInterfaceOrientations() override;
};

// Notification names the root controller posts, with itself as object.
extern const char* const kTovakViewWillRotate; // "kTovakViewWillRotate"
extern const char* const kTovakViewDidRotate;  // "kTovakViewDidRotate"

// The application delegate: launches the engine, then drives one engine frame per display
// refresh interval (or per frame-thread period where there is no display link).
class AppController : public ApplicationDelegate, public AccelerometerDelegate
{
public:
    AppController();
    ~AppController() override;

    bool DidFinishLaunching(const ApplicationLaunchOptions& options) override;
    void WillResignActive() override;
    void DidBecomeActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;
    void DidReceiveLocalNotification(const PlatformLocalNotification& notification) override;
    void DidReceiveRemoteNotification(const PlatformValue& payload) override;
    void DidRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(const PlatformError& error) override;
    int SupportedInterfaceOrientationsForWindow() override { return kAllInterfaceOrientationsMask; }
    void DidAccelerate(double x, double y, double z, double timestamp) override;

    // Window, views, context and surface; false when no GL context can be made current. The
    // context takes the given options but for its API and size.
    bool InitWindowAndContext(int& width, int& height, int& apiVersion,
                              const GLESContextOptions& contextOptions = GLESContextOptions());
    void UpdateOrientationFromEngine();
    void ApplyInterfaceOrientation(int orientation);
    void RegisterAccelerometer();
    // The rotation callbacks of the root controller.
    void WillRotateTo(int orientation);
    void DidRotateFrom(int fromOrientation);
    // The movie controller's rotation, applied at the next frame.
    void SetPendingMovieOrientation(int orientation) { m_PendingMovieOrientation = orientation; }

    void StartTovak();
    void PrepareRunLoop();
    void StartRendering();
    void Repaint();
    void RepaintDisplayLink();
    void UpdateDisplayLinkInterval(int targetFrameRate);

    const SystemVersionFlags& GetVersionFlags() const { return m_VersionFlags; }
    bool IsPaused() const { return m_Paused; }
    bool IsRunLoopPrepared() const { return m_RunLoopPrepared; }
    bool IsSplashShown() const { return m_SplashShown; }
    SimulatedDisplayLink* GetDisplayLink() { return m_DisplayLink.get(); }
    bool HasFrameThread() const { return m_FrameThread.joinable(); }
    long GetFramesRun() const { return m_FramesRun; }
    // The input script's frame of the last repaint.
    long GetInputFrame() const { return m_InputFrame; }
    bool IsSurfaceReady() const { return m_SurfaceReady; }
    bool IsRecreationFrame() const { return m_RecreationFrame; }
    int GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    GlesSurface& GetSurface() { return m_Surface; }
    SimulatedWindow* GetWindow() { return m_Window.get(); }
    EAGLView* GetGLView() { return m_GLView; }
    SimulatedViewController* GetRootViewController() { return m_RootController; }
    SimulatedImageView* GetSplashView() { return m_SplashView; }
    SimulatedActivityIndicator* GetActivityIndicator() { return m_ActivityIndicator; }
    // The content scale the surface applied (touch input reads it).
    float GetScreenScale() const { return m_ScreenScale; }

    // The delegate of the running application, or null.
    static AppController* GetCurrent();

private:
    void FrameThreadLoop();
    void RequestFrameThreadStop();
    void StopFrameThread();
    bool FrameLimitReached() const;
    void DeliverScriptedInput();
    void RunRecreationFrames(int frames);
    void RebuildSurface();
    void RotateSplashView(int orientation);
    void CenterActivityIndicator(const SimulatedView& in);
    std::string SplashImageNameFor(int orientation) const;
    void ReleaseWindowAndContext();

    SystemVersionFlags m_VersionFlags;
    bool m_Paused = false;
    bool m_RunLoopPrepared = false;
    bool m_SplashShown = true;
    long m_FramesRun = 0;
    InputScript m_InputScript;
    long m_InputFrame = 0;
    std::unique_ptr<SimulatedDisplayLink> m_DisplayLink;
    std::thread m_FrameThread;
    std::mutex m_FrameThreadMutex;
    std::condition_variable m_FrameThreadWake;
    bool m_FrameThreadStop = false;

    std::unique_ptr<SimulatedWindow> m_Window;
    EAGLView* m_GLView = nullptr;
    SimulatedViewController* m_RootController = nullptr;
    SimulatedImageView* m_SplashView = nullptr;
    SimulatedActivityIndicator* m_ActivityIndicator = nullptr;
    GlesSurface m_Surface;
    bool m_OwnsContext = false;
    bool m_SurfaceReady = false;
    bool m_RecreationFrame = false;
    bool m_FirstLevelLoaded = false;
    int m_InterfaceOrientation = 0;
    int m_PendingMovieOrientation = 0;
    bool m_AccelerometerSampleSeen = false;
    int m_AccelerometerCountdown = 0;
    float m_ScreenScale = 1.0f;
};

// Called with the new value each time the target frame rate is set.
void UpdateDisplayLinkInterval(int targetFrameRate);
// Registers "AppController" as an application delegate class.
void RegisterAppControllerClass();
