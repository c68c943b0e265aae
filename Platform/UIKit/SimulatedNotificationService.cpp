/*
 * Keeps a list of pending local notifications, each tied by a serial number to a timer on the
 * application's run loop. Scheduling adds an entry and its timer, firing removes the entry and
 * passes the notification to an active application, and cancelling drops both. Remote registration
 * uses the same run loop but not the list.
 */
#include "Platform/UIKit/SimulatedNotificationService.h"

#include "Platform/UIKit/SimulatedApplication.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace
{
// 1970-01-01 to 2001-01-01.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

double WallClockSince2001()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - kSecondsFrom1970To2001;
}

// Compares by value, so a copy from GetScheduled can be used to cancel its original; two that
// differ only in user information count as equal.
bool SameNotification(const PlatformLocalNotification& a, const PlatformLocalNotification& b)
{
    return a.fireDate == b.fireDate && a.timeZone == b.timeZone && a.repeatInterval == b.repeatInterval &&
           a.repeatCalendar == b.repeatCalendar && a.alertBody == b.alertBody && a.alertAction == b.alertAction &&
           a.alertLaunchImage == b.alertLaunchImage && a.soundName == b.soundName && a.hasAction == b.hasAction &&
           a.applicationIconBadgeNumber == b.applicationIconBadgeNumber;
}
} // namespace

SimulatedNotificationService::SimulatedNotificationService(SimulatedApplication& application)
    : clock(&WallClockSince2001), m_Application(application)
{
    registrationError.localizedDescription = kRemoteNotificationsUnavailableText;
}

SimulatedNotificationService::~SimulatedNotificationService() = default;

void SimulatedNotificationService::Schedule(const PlatformLocalNotification& notification)
{
    // A missing or past date gives no delay: a date of 100 with the clock at 130 gives -30, raised
    // to 0. The delay is fixed here, so replacing the clock later does not move the timer.
    const double delay = notification.fireDate ? std::max(0.0, *notification.fireDate - clock()) : 0.0;
    // The callback finds its entry by serial because positions in the vector shift as entries are
    // erased.
    const uint64_t serial = m_NextSerial++;
    const SimulatedRunLoop::TimerId timer =
        m_Application.GetRunLoop().PerformAfterDelay(delay, [this, serial] { Fire(serial); });
    m_Scheduled.push_back({notification, serial, timer});
}

void SimulatedNotificationService::Fire(uint64_t serial)
{
    auto found = std::find_if(m_Scheduled.begin(), m_Scheduled.end(),
                              [serial](const Scheduled& s) { return s.serial == serial; });
    if (found == m_Scheduled.end())
        return;
    // Copied because the erase destroys the entry. Removing it before delivery lets the receiver
    // schedule or cancel without disturbing this call.
    const PlatformLocalNotification fired = found->notification;
    m_Scheduled.erase(found);
    // While the application is inactive the notification is dropped, not kept for later.
    if (m_Application.IsActive())
        m_Application.ReceiveLocalNotification(fired);
}

// As on the device: an active application hears it at once as a received notification.
void SimulatedNotificationService::PresentNow(const PlatformLocalNotification& notification)
{
    if (m_Application.IsActive())
        m_Application.ReceiveLocalNotification(notification);
}

void SimulatedNotificationService::Cancel(const PlatformLocalNotification& notification)
{
    auto found = std::find_if(m_Scheduled.begin(), m_Scheduled.end(), [&](const Scheduled& s) {
        return SameNotification(s.notification, notification);
    });
    if (found == m_Scheduled.end())
        return;
    // The timer id lives in the entry, so it is used before the erase. Of several equal
    // notifications, one call removes the first.
    m_Application.GetRunLoop().CancelTimer(found->timer);
    m_Scheduled.erase(found);
}

void SimulatedNotificationService::CancelAll()
{
    for (const Scheduled& scheduled : m_Scheduled)
        m_Application.GetRunLoop().CancelTimer(scheduled.timer);
    m_Scheduled.clear();
}

std::vector<PlatformLocalNotification> SimulatedNotificationService::GetScheduled() const
{
    std::vector<PlatformLocalNotification> copies;
    for (const Scheduled& scheduled : m_Scheduled)
        copies.push_back(scheduled.notification);
    return copies;
}

void SimulatedNotificationService::RegisterForRemoteNotifications(int types)
{
    m_Application.GetRunLoop().PerformAfterDelay(0.0, [this, types] {
        // The token is read when the callback runs, so one set after the request but before that
        // pass still counts.
        if (registrationToken)
        {
            // Stored before the application is told, so its handler already sees the new types.
            m_EnabledTypes = types;
            m_Application.RegisteredForRemoteNotifications(*registrationToken);
        }
        else
        {
            m_EnabledTypes = 0;
            m_Application.FailedToRegisterForRemoteNotifications(registrationError);
        }
    });
}

void SimulatedNotificationService::UnregisterForRemoteNotifications()
{
    m_EnabledTypes = 0;
}

bool IsKnownTimeZoneName(const std::string& name)
{
    // Refuses names that could lead outside the zone directory, such as "../x" or "/x".
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/')
        return false;
    // These two are known even on a host without zone files.
    if (name == "UTC" || name == "GMT")
        return true;
    std::error_code error;
    // The error code makes a failed lookup answer false instead of throwing; a directory such as
    // "Europe" is no regular file and is refused too.
    return std::filesystem::is_regular_file("/usr/share/zoneinfo/" + name, error);
}
