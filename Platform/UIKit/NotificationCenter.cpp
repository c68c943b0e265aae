#include "Platform/UIKit/NotificationCenter.h"

#include <algorithm>

const char* const kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

NotificationCenter& NotificationCenter::GetDefault()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::AddObserver(const std::string& name, Callback callback)
{
    const ObserverId id = m_NextId++;
    m_Observers.push_back({id, name, std::move(callback)});
    return id;
}

void NotificationCenter::RemoveObserver(ObserverId observer)
{
    m_Observers.erase(std::remove_if(m_Observers.begin(), m_Observers.end(),
                                     [observer](const Observer& o) { return o.id == observer; }),
                      m_Observers.end());
}

void NotificationCenter::Post(const std::string& name, const void* object)
{
    // Observers may add or remove observers while being told, so the list is copied first.
    std::vector<Observer> observers = m_Observers;
    for (const Observer& observer : observers)
    {
        if (observer.name == name && observer.callback)
            observer.callback(name, object);
    }
}
