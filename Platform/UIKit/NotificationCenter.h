#pragma once

#include "Platform/UIKit/PlatformValue.h"

#include <functional>
#include <string>
#include <vector>

// One notification: its name, the object that posts it (may be null) and its user information
// (a dictionary, or none).
struct PlatformNotification
{
    std::string name;
    const void* object = nullptr;
    PlatformValue userInfo;
};

// The default notification center: observers by name, of one object or of any, told in the order
// they were added. A post reaches them at once; an enqueued notification waits for the main run
// loop's next pass, as the system delivers its own. Main thread only.
class NotificationCenter
{
public:
    using ObserverId = unsigned;
    using Callback = std::function<void(const std::string& name, const void* object)>;
    using NotificationCallback = std::function<void(const PlatformNotification& notification)>;

    static NotificationCenter& GetDefault();

    // Notifications of the name from any object.
    ObserverId AddObserver(const std::string& name, Callback callback);
    // A null object observes the name from any object; else only what that object posts.
    ObserverId AddObserver(const std::string& name, const void* object, NotificationCallback callback);
    // An observer removed while a notification goes out is not told of it any more.
    void RemoveObserver(ObserverId observer);
    bool HasObserver(ObserverId observer) const;

    void Post(const std::string& name, const void* object = nullptr);
    void Post(const PlatformNotification& notification);
    // On the shared application's run loop, after what was posted to it before; at once when no
    // application runs.
    void Enqueue(PlatformNotification notification);

private:
    struct Observer
    {
        ObserverId id;
        std::string name;
        const void* object;
        NotificationCallback callback;
    };
    std::vector<Observer> m_Observers;
    ObserverId m_NextId = 1;
};

// The platform's own notification names.
extern const char* const kDeviceOrientationDidChangeNotification; // "UIDeviceOrientationDidChangeNotification"
