#pragma once

#include "Platform/UIKit/PlatformError.h"
#include "Platform/UIKit/PlatformLocalNotification.h"
#include "Platform/UIKit/SimulatedRunLoop.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class SimulatedApplication;

// The application's notification service: scheduled local notifications fire once, by a run-loop
// timer, when the clock reaches their fire date (repeat intervals are kept, not fired again);
// while the application is active a fired or presented notification reaches the delegate as a
// received one. Nothing is shown outside the application. Remote registration is answered on the
// run loop's next pass: with the token or error a test chose, else with the error of a host
// without a push service. Main thread only.
class SimulatedNotificationService
{
public:
    explicit SimulatedNotificationService(SimulatedApplication& application);
    ~SimulatedNotificationService();
    SimulatedNotificationService(const SimulatedNotificationService&) = delete;
    SimulatedNotificationService& operator=(const SimulatedNotificationService&) = delete;

    void Schedule(const PlatformLocalNotification& notification);
    void PresentNow(const PlatformLocalNotification& notification);
    // The first scheduled notification equal to it (every property but the user information).
    void Cancel(const PlatformLocalNotification& notification);
    void CancelAll();
    // Copies.
    std::vector<PlatformLocalNotification> GetScheduled() const;

    void RegisterForRemoteNotifications(int types);
    void UnregisterForRemoteNotifications();
    int GetEnabledRemoteNotificationTypes() const { return m_EnabledTypes; }

    // Switches: whether the application answers the scheduled-notifications query, and the
    // default sound name (none: the platform lacks it).
    bool respondsToScheduledQuery = true;
    std::optional<std::string> defaultSoundName = std::string("default");
    // The calendar scripts get when a notification has none.
    std::string currentCalendar = "gregorian";
    // The answer to the next registrations: a token, or else an error.
    std::optional<std::vector<uint8_t>> registrationToken;
    PlatformError registrationError;
    // Seconds since 2001-01-01 UTC; the wall clock unless a test sets another.
    std::function<double()> clock;

private:
    struct Scheduled
    {
        PlatformLocalNotification notification;
        uint64_t serial;
        SimulatedRunLoop::TimerId timer;
    };
    void Fire(uint64_t serial);

    SimulatedApplication& m_Application;
    std::vector<Scheduled> m_Scheduled;
    uint64_t m_NextSerial = 1;
    int m_EnabledTypes = 0;
};

// Time zones and calendars by name, as the platform makes them: a known name or none.
bool IsKnownTimeZoneName(const std::string& name);
// The text the player's registration fails with.
constexpr const char* kRemoteNotificationsUnavailableText = "Remote notifications are not available on this host.";
