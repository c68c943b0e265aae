#pragma once

class Object;

using ObjectNotificationCallback = void (*)(Object* target, void* userData);

// The notification manager's observer registration as the object model uses it. The message
// system installs it once the notification manager exists; until then observers are not kept.
class ObjectNotifications
{
public:
    virtual ~ObjectNotifications() = default;

    // Calls the callback with the target and the user data when the named engine message is
    // posted for the target (kept by its instance ID).
    virtual void AddObserver(const char* messageName, ObjectNotificationCallback callback, void* userData,
                             Object* target) = 0;
};

// Null when no notification manager exists.
ObjectNotifications* GetObjectNotifications();
void SetObjectNotifications(ObjectNotifications* notifications);
