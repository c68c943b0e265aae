#pragma once

#include <functional>
#include <string>
#include <vector>

// The default notification center: notifications by name with an object, delivered at once to
// the observers of that name in the order they were added. Main thread only.
class NotificationCenter
{
public:
    using ObserverId = unsigned;
    using Callback = std::function<void(const std::string& name, const void* object)>;

    static NotificationCenter& GetDefault();

    ObserverId AddObserver(const std::string& name, Callback callback);
    void RemoveObserver(ObserverId observer);
    void Post(const std::string& name, const void* object = nullptr);

private:
    struct Observer
    {
        ObserverId id;
        std::string name;
        Callback callback;
    };
    std::vector<Observer> m_Observers;
    ObserverId m_NextId = 1;
};

// The platform's own notification names.
extern const char* const kDeviceOrientationDidChangeNotification; // "UIDeviceOrientationDidChangeNotification"
