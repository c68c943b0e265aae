#pragma once

#include "Platform/UIKit/PlatformError.h"
#include "Platform/UIKit/PlatformLocalNotification.h"
#include "Platform/UIKit/PlatformValue.h"
#include "Platform/UIKit/SimulatedAccelerometer.h"
#include "Platform/UIKit/SimulatedNotificationService.h"
#include "Platform/UIKit/SimulatedRunLoop.h"
#include "Platform/UIKit/SimulatedViews.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the application was launched with: the notification the user opened it from, if any.
struct ApplicationLaunchOptions
{
    std::optional<PlatformLocalNotification> localNotification;
    // The remote payload dictionary.
    std::optional<PlatformValue> remoteNotification;
};

// The application delegate's callbacks, all on the main thread.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool DidFinishLaunching(const ApplicationLaunchOptions& options) = 0;
    virtual void WillResignActive() {}
    virtual void DidBecomeActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
    // Notifications that arrive while the application runs, and the answer to a registration
    // for remote notifications.
    virtual void DidReceiveLocalNotification(const PlatformLocalNotification&) {}
    virtual void DidReceiveRemoteNotification(const PlatformValue&) {}
    virtual void DidRegisterForRemoteNotifications(const std::vector<uint8_t>&) {}
    virtual void DidFailToRegisterForRemoteNotifications(const PlatformError&) {}
    // UIKit mask of the orientations any window may take (30: all four).
    virtual int SupportedInterfaceOrientationsForWindow() { return 30; }
};

// Delegate classes are found by name, as the application main is given one.
using ApplicationDelegateFactory = std::unique_ptr<ApplicationDelegate> (*)();
void RegisterApplicationDelegateClass(const std::string& name, ApplicationDelegateFactory factory);

// The shared application: its main run loop, its delegate and the system events it delivers.
class SimulatedApplication
{
public:
    explicit SimulatedApplication(SimulatedRunLoop::ClockMode clock = SimulatedRunLoop::kVirtualClock);
    ~SimulatedApplication();
    SimulatedApplication(const SimulatedApplication&) = delete;
    SimulatedApplication& operator=(const SimulatedApplication&) = delete;

    SimulatedRunLoop& GetRunLoop() { return m_RunLoop; }
    ApplicationDelegate* GetDelegate() { return m_Delegate.get(); }

    // Creates the delegate by class name and delivers the launch; false for an unknown name.
    bool Launch(const std::string& delegateClassName, const ApplicationLaunchOptions& options = {});
    // Runs the main run loop until the application terminates; the exit status.
    int Run();

    // System events; each reaches the delegate once per change of state.
    void ResignActive();
    void BecomeActive();
    void EnterBackground();
    void EnterForeground();
    void ReceiveMemoryWarning();
    // What the system hands the delegate from outside: notifications received while running,
    // the device token or the error of a remote registration. None reaches a terminated
    // application.
    void ReceiveLocalNotification(const PlatformLocalNotification& notification);
    void ReceiveRemoteNotification(const PlatformValue& payload);
    void RegisteredForRemoteNotifications(const std::vector<uint8_t>& deviceToken);
    void FailedToRegisterForRemoteNotifications(const PlatformError& error);
    // Ends the application as the system does: the delegate's terminate callback, then the run
    // loop stops and Run returns the status.
    void Terminate(int status);
    bool IsTerminated() const { return m_Terminated; }

    bool IsGeneratingDeviceOrientationNotifications() const { return m_OrientationNotifications; }
    void BeginGeneratingDeviceOrientationNotifications() { m_OrientationNotifications = true; }
    void EndGeneratingDeviceOrientationNotifications() { m_OrientationNotifications = false; }

    // The device turning: posts the orientation notification (while generating them) and lets
    // the key window's root controller rotate the interface when it agrees.
    void SetDeviceOrientation(int orientation);
    int GetDeviceOrientation() const { return m_DeviceOrientation; }
    // attemptRotationToDeviceOrientation: asks the root controller again (from 6.0 through
    // ShouldAutorotate and the masks, before it through ShouldAutorotateToInterfaceOrientation).
    void AttemptRotationToDeviceOrientation();
    unsigned GetRotationAttemptCount() const { return m_RotationAttempts; }

    void SetStatusBarOrientation(int orientation) { m_StatusBarOrientation = orientation; }
    int GetStatusBarOrientation() const { return m_StatusBarOrientation; }
    // The status bar: shown unless hidden, 20 points deep along the top edge of the interface
    // (the status bar's orientation), in screen coordinates; a zero rectangle while hidden.
    void SetStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }
    bool IsStatusBarHidden() const { return m_StatusBarHidden; }
    SimulatedRect GetStatusBarFrame() const;

    SimulatedAccelerometer& GetAccelerometer() { return m_Accelerometer; }
    SimulatedNotificationService& GetNotificationService() { return m_Notifications; }
    // Active and in the foreground.
    bool IsActive() const { return m_Active && !m_Background && !m_Terminated; }

private:
    SimulatedRunLoop m_RunLoop;
    std::unique_ptr<ApplicationDelegate> m_Delegate;
    bool m_Active = true;
    bool m_Background = false;
    bool m_Terminated = false;
    bool m_OrientationNotifications = false;
    int m_ExitStatus = 0;
    int m_DeviceOrientation = 1;
    int m_StatusBarOrientation = 1;
    bool m_StatusBarHidden = false;
    unsigned m_RotationAttempts = 0;
    SimulatedAccelerometer m_Accelerometer;
    SimulatedNotificationService m_Notifications{*this};
};

// The application of the running application main; null outside it (tests may install one).
SimulatedApplication* GetSharedApplication();
void SetSharedApplication(SimulatedApplication* application);

// The main screen's bounds in points, upright (portrait) whatever the interface's orientation,
// and its application frame: the bounds less the shared application's status bar, if shown.
SimulatedRect GetMainScreenBounds();
SimulatedRect GetMainScreenApplicationFrame();

// Makes the shared application, launches the named delegate and runs it until it terminates.
// 1 with a line when no delegate class has the name.
int ApplicationMain(int argc, const char* const* argv, const char* delegateClassName,
                    SimulatedRunLoop::ClockMode clock = SimulatedRunLoop::kRealClock);
