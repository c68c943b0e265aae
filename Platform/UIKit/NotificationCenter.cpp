/*
 * Keeps a list of observers and calls the ones whose name and object fit each posted notification,
 * in the order they were added. Post tells them at once; Enqueue leaves the post to the
 * application's run loop while that runs, so observers hear of it later.
 */
#include "Platform/UIKit/NotificationCenter.h"

#include "Platform/UIKit/SimulatedApplication.h"

#include <algorithm>
#include <utility>

const char* const kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

NotificationCenter& NotificationCenter::GetDefault()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::AddObserver(const std::string& name, Callback callback)
{
    // An empty callback is stored empty so that Post can skip it; wrapped in the lambda it would
    // look callable and fail when called.
    if (!callback)
        return AddObserver(name, nullptr, NotificationCallback());
    return AddObserver(name, nullptr, [callback = std::move(callback)](const PlatformNotification& notification) {
        callback(notification.name, notification.object);
    });
}

NotificationCenter::ObserverId NotificationCenter::AddObserver(const std::string& name, const void* object,
                                                               NotificationCallback callback)
{
    // Ids count up and are not taken over from removed observers, so an old id does not remove a
    // newer observer.
    const ObserverId id = m_NextId++;
    m_Observers.push_back({id, name, object, std::move(callback)});
    return id;
}

void NotificationCenter::RemoveObserver(ObserverId observer)
{
    m_Observers.erase(std::remove_if(m_Observers.begin(), m_Observers.end(),
                                     [observer](const Observer& o) { return o.id == observer; }),
                      m_Observers.end());
}

bool NotificationCenter::HasObserver(ObserverId observer) const
{
    return std::any_of(m_Observers.begin(), m_Observers.end(), [observer](const Observer& o) { return o.id == observer; });
}

void NotificationCenter::Post(const std::string& name, const void* object)
{
    Post(PlatformNotification{name, object, PlatformValue()});
}

void NotificationCenter::Post(const PlatformNotification& notification)
{
    // Observers may add or remove observers while being told, so the list is copied first; one
    // removed meanwhile is skipped.
    const std::vector<Observer> observers = m_Observers;
    for (const Observer& observer : observers)
    {
        if (observer.name != notification.name || !observer.callback)
            continue;
        // A null object in the observer means any sender.
        if (observer.object != nullptr && observer.object != notification.object)
            continue;
        if (HasObserver(observer.id))
            observer.callback(notification);
    }
}

void NotificationCenter::Enqueue(PlatformNotification notification)
{
    SimulatedApplication* application = GetSharedApplication();
    // With no loop, or a stopped one, the queued call might never run, so the notification goes
    // out at once.
    if (application == nullptr || application->GetRunLoop().IsStopped())
    {
        Post(notification);
        return;
    }
    // The closure owns the notification but only points to this center, which must still exist
    // when it runs.
    application->GetRunLoop().PerformOnMain(
        [this, notification = std::move(notification)] { Post(notification); });
}
