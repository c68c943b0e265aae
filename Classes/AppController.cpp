#include "Classes/AppController.h"

#include "Classes/DisplayLinkTiming.h"
#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryRules.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>

namespace
{
ShellEngineEntries s_Entries;
long s_FrameLimit = -1;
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

double WallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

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

AppController::AppController()
{
    s_Current = this;
}

AppController::~AppController()
{
    StopFrameThread();
    m_DisplayLink.reset();
    if (s_Current == this)
        s_Current = nullptr;
}

AppController* AppController::GetCurrent()
{
    return s_Current;
}

bool AppController::DidFinishLaunching(const ApplicationLaunchOptions& options)
{
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    if (options.hasLocalNotification && s_Entries.didReceiveLocalNotification)
        s_Entries.didReceiveLocalNotification(options.localNotification);
    if (options.hasRemoteNotification && s_Entries.didReceiveRemoteNotification)
        s_Entries.didReceiveRemoteNotification(options.remoteNotification);
    SimulatedApplication* application = GetSharedApplication();
    if (application && !application->IsGeneratingDeviceOrientationNotifications())
        application->BeginGeneratingDeviceOrientationNotifications();
    StartTovak();
    return false;
}

void AppController::StartTovak()
{
    m_VersionFlags = GetSystemVersionFlags(GetSimulatedDevice().systemVersion);
    const std::string bundle = GetMainBundlePath();
    if (!PlayerInitApplication(bundle.c_str()))
        return;
    if (SimulatedRunLoop* runLoop = MainRunLoop())
        runLoop->PerformAfterDelay(0.1, [this] { PrepareRunLoop(); });
}

void AppController::PrepareRunLoop()
{
    if (s_Entries.loadFirstLevel)
        s_Entries.loadFirstLevel();
    m_SplashShown = false;
    m_RunLoopPrepared = true;
    StartRendering();
    Repaint();
    Repaint();
}

void AppController::StartRendering()
{
    SimulatedRunLoop* runLoop = MainRunLoop();
    if (!runLoop)
        return;
    m_DisplayLink = SimulatedDisplayLink::Create([this] { RepaintDisplayLink(); });
    if (m_DisplayLink)
    {
        m_DisplayLink->SetFrameInterval(DisplayLinkIntervalAtStartup(ShellTargetFrameRate()));
        m_DisplayLink->AddToRunLoop(*runLoop);
        return;
    }
    m_FrameThreadStop = false;
    m_FrameThread = std::thread([this] { FrameThreadLoop(); });
}

bool AppController::FrameLimitReached() const
{
    return s_FrameLimit >= 0 && m_FramesRun >= s_FrameLimit;
}

void AppController::Repaint()
{
    if (m_Paused)
        return;
    if (FrameLimitReached())
    {
        if (SimulatedApplication* application = GetSharedApplication())
            application->Terminate(0);
        return;
    }
    if (s_Entries.updateInput)
        s_Entries.updateInput();
    if (s_Entries.runFrame)
        s_Entries.runFrame();
    ++m_FramesRun;
}

void AppController::RepaintDisplayLink()
{
    // Let touches and delayed calls that arrived since the last frame run first.
    if (SimulatedRunLoop* runLoop = MainRunLoop())
        runLoop->RunSlice();
    Repaint();
}

void AppController::UpdateDisplayLinkInterval(int targetFrameRate)
{
    if (m_DisplayLink)
        m_DisplayLink->SetFrameInterval(DisplayLinkIntervalForRate(targetFrameRate));
}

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
        const double sleep = FrameThreadSleepSeconds(rate, WallSeconds() - start);
        std::unique_lock<std::mutex> lock(m_FrameThreadMutex);
        if (m_FrameThreadWake.wait_for(lock, std::chrono::duration<double>(sleep), [this] { return m_FrameThreadStop; }))
            return;
    }
}

void AppController::RequestFrameThreadStop()
{
    {
        std::lock_guard<std::mutex> lock(m_FrameThreadMutex);
        m_FrameThreadStop = true;
    }
    m_FrameThreadWake.notify_all();
}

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
    if (m_Paused && s_Entries.pause)
        s_Entries.pause(false);
    m_Paused = false;
}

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

void UpdateDisplayLinkInterval(int targetFrameRate)
{
    if (AppController* controller = AppController::GetCurrent())
        controller->UpdateDisplayLinkInterval(targetFrameRate);
}

void RegisterAppControllerClass()
{
    RegisterApplicationDelegateClass("AppController", [] { return std::unique_ptr<ApplicationDelegate>(new AppController()); });
}
