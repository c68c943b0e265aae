/*
 * Drives an application delegate through its life: ApplicationMain makes the application on its
 * stack, installs it as the shared one, launches the delegate found by name in a registry, then
 * runs the loop until Terminate stops it. Delegate classes must therefore be registered before
 * Launch. The system events change the state flags first and call the delegate afterwards, so a
 * callback that asks for the state sees the new one. Rotation and the screen frames combine the
 * orientations kept here with the simulated device record and the key window's root controller.
 */
#include "Platform/UIKit/SimulatedApplication.h"

#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace
{
struct DelegateClasses
{
    std::mutex mutex;
    std::map<std::string, ApplicationDelegateFactory> factories;
};

// Created on first use, so a registration made from a static initializer finds the map already
// constructed.
DelegateClasses& GetDelegateClasses()
{
    static DelegateClasses classes;
    return classes;
}

// Not owned; the destructor clears it when it still points to the object going away.
SimulatedApplication* s_SharedApplication = nullptr;
} // namespace

void RegisterApplicationDelegateClass(const std::string& name, ApplicationDelegateFactory factory)
{
    DelegateClasses& classes = GetDelegateClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    // A second registration under the same name replaces the first.
    classes.factories[name] = factory;
}

SimulatedApplication::SimulatedApplication(SimulatedRunLoop::ClockMode clock) : m_RunLoop(clock)
{
}

SimulatedApplication::~SimulatedApplication()
{
    // The delegate goes while the shared application still answers, so it can end its threads.
    m_RunLoop.Stop();
    m_Delegate.reset();
    if (s_SharedApplication == this)
        s_SharedApplication = nullptr;
}

bool SimulatedApplication::Launch(const std::string& delegateClassName, const ApplicationLaunchOptions& options)
{
    ApplicationDelegateFactory factory = nullptr;
    {
        // The factory is copied out and called after the lock is released, so a delegate that
        // registers classes while it is being made does not block on this mutex.
        DelegateClasses& classes = GetDelegateClasses();
        std::lock_guard<std::mutex> lock(classes.mutex);
        auto found = classes.factories.find(delegateClassName);
        if (found != classes.factories.end())
            factory = found->second;
    }
    if (!factory)
        return false;
    m_Delegate = factory();
    if (!m_Delegate)
        return false;
    // The delegate's own result is not passed on: Launch reports only whether a delegate was made
    // and told.
    m_Delegate->DidFinishLaunching(options);
    return true;
}

int SimulatedApplication::Run()
{
    // A delegate may terminate the application during launch, before the loop runs; the stored
    // status is then returned without entering it.
    if (!m_Terminated)
        m_RunLoop.Run();
    return m_ExitStatus;
}

void SimulatedApplication::ResignActive()
{
    if (!m_Active || m_Terminated)
        return;
    m_Active = false;
    if (m_Delegate)
        m_Delegate->WillResignActive();
}

void SimulatedApplication::BecomeActive()
{
    if (m_Active || m_Terminated)
        return;
    m_Active = true;
    if (m_Delegate)
        m_Delegate->DidBecomeActive();
}

void SimulatedApplication::EnterBackground()
{
    if (m_Background || m_Terminated)
        return;
    // An active application is told that it resigns before it is told that it is in the
    // background; one already inactive gets only the second call.
    ResignActive();
    m_Background = true;
    if (m_Delegate)
        m_Delegate->DidEnterBackground();
}

// Clears only the background flag. EnterBackground left the application inactive, so BecomeActive
// has to follow before IsActive answers true.
void SimulatedApplication::EnterForeground()
{
    if (!m_Background || m_Terminated)
        return;
    m_Background = false;
    if (m_Delegate)
        m_Delegate->WillEnterForeground();
}

void SimulatedApplication::ReceiveMemoryWarning()
{
    if (m_Delegate && !m_Terminated)
        m_Delegate->DidReceiveMemoryWarning();
}

void SimulatedApplication::ReceiveLocalNotification(const PlatformLocalNotification& notification)
{
    if (m_Delegate && !m_Terminated)
        m_Delegate->DidReceiveLocalNotification(notification);
}

void SimulatedApplication::ReceiveRemoteNotification(const PlatformValue& payload)
{
    if (m_Delegate && !m_Terminated)
        m_Delegate->DidReceiveRemoteNotification(payload);
}

void SimulatedApplication::RegisteredForRemoteNotifications(const std::vector<uint8_t>& deviceToken)
{
    if (m_Delegate && !m_Terminated)
        m_Delegate->DidRegisterForRemoteNotifications(deviceToken);
}

void SimulatedApplication::FailedToRegisterForRemoteNotifications(const PlatformError& error)
{
    if (m_Delegate && !m_Terminated)
        m_Delegate->DidFailToRegisterForRemoteNotifications(error);
}

void SimulatedApplication::Terminate(int status)
{
    if (m_Terminated)
        return;
    // Set before the callback, so a Terminate called from WillTerminate returns at once and the
    // first status stands.
    m_Terminated = true;
    m_ExitStatus = status;
    if (m_Delegate)
        m_Delegate->WillTerminate();
    m_RunLoop.Stop();
}

void SimulatedApplication::SetDeviceOrientation(int orientation)
{
    m_DeviceOrientation = orientation;
    // Observers are told before the interface turns, so they see the new device orientation beside
    // the old interface orientation.
    if (m_OrientationNotifications)
        NotificationCenter::GetDefault().Post(kDeviceOrientationDidChangeNotification, this);
    AttemptRotationToDeviceOrientation();
}

void SimulatedApplication::AttemptRotationToDeviceOrientation()
{
    // Counts every request, including those that leave the interface unchanged.
    ++m_RotationAttempts;
    SimulatedViewController* controller = GetKeyWindowRootViewController();
    const int target = m_DeviceOrientation;
    // Face up, face down and unknown leave the interface as it is.
    if (!controller || target < 1 || target > 4 || target == controller->interfaceOrientation)
        return;
    bool allowed = false;
    // atoi stops at the first dot, so only the major number counts: "5.1.1" gives 5 and takes the
    // older path, "10.3" gives 10.
    if (std::atoi(GetSimulatedDevice().systemVersion.c_str()) >= 6)
    {
        int mask = controller->SupportedInterfaceOrientations();
        // Controller and delegate must both permit the orientation. Bit n stands for orientation
        // n: 30 is 2 + 4 + 8 + 16 and permits 1 to 4, while 24 permits only 3 and 4.
        if (m_Delegate)
            mask &= m_Delegate->SupportedInterfaceOrientationsForWindow();
        allowed = controller->ShouldAutorotate() && (mask & (1 << target)) != 0;
    }
    else
        allowed = controller->ShouldAutorotateToInterfaceOrientation(target);
    if (!allowed)
        return;
    // Kept because the field is overwritten before DidRotateFromInterfaceOrientation needs the old
    // value. The controller still holds the old orientation in the first callback and the new one
    // in the second.
    const int from = controller->interfaceOrientation;
    controller->WillRotateToInterfaceOrientation(target, 0.3);
    controller->interfaceOrientation = target;
    m_StatusBarOrientation = target;
    controller->DidRotateFromInterfaceOrientation(from);
}

SimulatedRect SimulatedApplication::GetStatusBarFrame() const
{
    constexpr float kDepth = 20.0f;
    if (m_StatusBarHidden)
        return {};
    const SimulatedRect screen = GetMainScreenBounds();
    // Screen coordinates stay portrait, so the bar moves to another edge as the interface turns.
    // On a 320 by 480 screen, orientation 2 gives {0, 460, 320, 20} and 3 gives {300, 0, 20, 480}.
    switch (m_StatusBarOrientation)
    {
    case 2: return {0.0f, screen.height - kDepth, screen.width, kDepth};
    case 3: return {screen.width - kDepth, 0.0f, kDepth, screen.height};
    case 4: return {0.0f, 0.0f, kDepth, screen.height};
    default: return {0.0f, 0.0f, screen.width, kDepth};
    }
}

SimulatedRect GetMainScreenBounds()
{
    // The shorter side becomes the width, so a record of 480 by 320 still gives 320 by 480.
    const SimulatedDeviceRecord device = GetSimulatedDevice();
    return {0.0f, 0.0f, std::min(device.screenWidth, device.screenHeight),
            std::max(device.screenWidth, device.screenHeight)};
}

SimulatedRect GetMainScreenApplicationFrame()
{
    SimulatedRect frame = GetMainScreenBounds();
    const SimulatedApplication* application = GetSharedApplication();
    if (application == nullptr || application->IsStatusBarHidden())
        return frame;
    const SimulatedRect bar = application->GetStatusBarFrame();
    // The bar's width tells its edge. On a 320 by 480 screen a top bar leaves {0, 20, 320, 460}; a
    // bar at x 300 leaves {0, 0, 300, 480}, since only a bar at the origin side moves the frame's
    // origin.
    if (bar.width >= frame.width)
    {
        // A bar across the top or the bottom.
        if (bar.y <= frame.y)
            frame.y += bar.height;
        frame.height -= bar.height;
    }
    else
    {
        if (bar.x <= frame.x)
            frame.x += bar.width;
        frame.width -= bar.width;
    }
    return frame;
}

SimulatedApplication* GetSharedApplication()
{
    return s_SharedApplication;
}

void SetSharedApplication(SimulatedApplication* application)
{
    s_SharedApplication = application;
}

int ApplicationMain(int, const char* const*, const char* delegateClassName, SimulatedRunLoop::ClockMode clock)
{
    SimulatedApplication application(clock);
    // Installed before Launch, so the delegate can reach the shared application from its launch
    // callback.
    SetSharedApplication(&application);
    const std::string name = delegateClassName ? delegateClassName : "";
    if (!application.Launch(name))
    {
        ConsolePrintf("Unable to instantiate the application delegate class '%s'\n", name.c_str());
        SetSharedApplication(nullptr);
        return 1;
    }
    const int status = application.Run();
    SetSharedApplication(nullptr);
    return status;
}
