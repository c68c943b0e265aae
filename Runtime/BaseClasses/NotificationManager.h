#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectNotifications.h"

#include <map>
#include <vector>

// Delivers the engine messages marked kUseNotificationManager to observers registered per
// (message, target instance ID), and numbers those messages by name when it is made.
class NotificationManager : public GlobalGameManager, public ObjectNotifications
{
    DECLARE_OBJECT_CLASS(NotificationManager, GlobalGameManager, 52)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Callback = ObjectNotificationCallback;

    // Numbers the notification messages and installs itself as the object model's observer
    // registry.
    NotificationManager(MemoryLabel label, ObjectCreationMode mode);
    ~NotificationManager() override;

    // A null target registers under target 0, which posts for a null object reach.
    void AddObserver(const MessageIdentifier& message, Callback callback, void* userData, Object* target);
    // By message name; unknown names are ignored.
    void AddObserver(const char* messageName, Callback callback, void* userData, Object* target) override;
    // Removes every entry of the message with the user data, whatever its target; true when one
    // was removed.
    bool RemoveObserver(const MessageIdentifier& message, void* userData);
    // Calls the earliest-registered receiver of (message, the object's instance ID, 0 for null)
    // with the object; the others registered for that target stay but are not called.
    void PostNotification(const MessageIdentifier& message, Object* object);

    int GetMessageCount() const { return static_cast<int>(m_Messages.size()); }

private:
    struct Receiver
    {
        Callback callback;
        void* userData;
    };
    using ReceiverMap = std::multimap<int, Receiver>;

    // Copies of the notification messages, in name order (index = message ID).
    std::vector<MessageIdentifier> m_Messages;
    std::vector<ReceiverMap> m_Receivers;
};

// The manager in manager-table slot 12; null before it exists.
NotificationManager* GetNotificationManager();

void RegisterNotificationManagerClass();
void RegisterNotificationManagerCallbacks();
