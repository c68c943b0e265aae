#pragma once

#include "Classes/InterfaceOrientation.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDisplayLink.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The engine entries the shell's frames reach. Each belongs to the engine's start-up and player
// loop and is installed by them; a missing entry is skipped (a missing frame rate reads as unset).
struct ShellEngineEntries
{
    void (*loadFirstLevel)() = nullptr;
    void (*updateInput)() = nullptr;
    void (*runFrame)() = nullptr;
    void (*pause)(bool pause) = nullptr;
    void (*quit)() = nullptr;
    int (*shellTargetFrameRate)() = nullptr;
    void (*didReceiveLocalNotification)(const std::string& notification) = nullptr;
    void (*didReceiveRemoteNotification)(const std::string& notification) = nullptr;
};
void SetShellEngineEntries(const ShellEngineEntries& entries);
const ShellEngineEntries& GetShellEngineEntries();

// Frames to run once the first level is loaded before the application ends as the platform
// ends it (the terminate callback, status 0); -1 runs until the game quits.
void SetShellFrameLimit(long frames);

// The application delegate: launches the engine, then drives one engine frame per display
// refresh interval (or per frame-thread period where there is no display link).
class AppController : public ApplicationDelegate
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

    // The delegate of the running application, or null.
    static AppController* GetCurrent();

private:
    void FrameThreadLoop();
    void RequestFrameThreadStop();
    void StopFrameThread();
    bool FrameLimitReached() const;

    SystemVersionFlags m_VersionFlags;
    bool m_Paused = false;
    bool m_RunLoopPrepared = false;
    bool m_SplashShown = true;
    long m_FramesRun = 0;
    std::unique_ptr<SimulatedDisplayLink> m_DisplayLink;
    std::thread m_FrameThread;
    std::mutex m_FrameThreadMutex;
    std::condition_variable m_FrameThreadWake;
    bool m_FrameThreadStop = false;
};

// Called with the new value each time the target frame rate is set.
void UpdateDisplayLinkInterval(int targetFrameRate);
// Registers "AppController" as an application delegate class.
void RegisterAppControllerClass();
