/*
 * Keeps the received local and remote notifications in two lists, with the device token and the
 * error text of the remote registration beside them, all in one static object. The queue functions
 * append a record, the copy functions clone one by index, and each clear function empties one
 * list. Nothing here locks, so all callers must be on the same thread.
 */
#include "PlatformDependent/iPhonePlayer/ReceivedNotificationQueues.h"

#include <optional>

namespace
{
struct ReceivedNotifications
{
    std::vector<std::unique_ptr<LocalNotificationRecord>> local;
    std::vector<std::unique_ptr<RemoteNotificationRecord>> remote;
    std::optional<std::vector<uint8_t>> deviceToken;
    std::string registrationError;
};

ReceivedNotifications& Received()
{
    // Built on the first call, so callers do not depend on the order of static initialisation
    // between source files.
    static ReceivedNotifications received;
    return received;
}

template <class Record>
std::unique_ptr<Record> CopyAt(const std::vector<std::unique_ptr<Record>>& queue, int index)
{
    // The sign is tested before the cast, because -1 as a size_t would be a huge number. With two
    // records queued, 0 and 1 pass and 2 gives null.
    if (index < 0 || static_cast<size_t>(index) >= queue.size())
        return nullptr;
    return std::make_unique<Record>(*queue[static_cast<size_t>(index)]);
}
} // namespace

void QueueLocalNotification(const PlatformLocalNotification& notification)
{
    Received().local.push_back(std::make_unique<LocalNotificationRecord>(LocalNotificationRecord{notification}));
}

void QueueRemoteNotification(const PlatformValue& payload)
{
    Received().remote.push_back(std::make_unique<RemoteNotificationRecord>(payload));
}

int GetLocalNotificationCount()
{
    return static_cast<int>(Received().local.size());
}

int GetRemoteNotificationCount()
{
    return static_cast<int>(Received().remote.size());
}

std::unique_ptr<LocalNotificationRecord> CopyLocalNotification(int index)
{
    return CopyAt(Received().local, index);
}

std::unique_ptr<RemoteNotificationRecord> CopyRemoteNotification(int index)
{
    return CopyAt(Received().remote, index);
}

void ClearLocalNotifications()
{
    Received().local.clear();
}

void ClearRemoteNotifications()
{
    Received().remote.clear();
}

void SetRemoteNotificationDeviceToken(const std::vector<uint8_t>& token)
{
    Received().deviceToken = token;
}

void SetRemoteNotificationError(const PlatformError& error)
{
    // An empty description would read as "no error", so it counts as none.
    const std::optional<std::string>& description = error.localizedDescription;
    Received().registrationError = description.has_value() && !description->empty() ? *description : "unknown error";
}

const std::vector<uint8_t>* GetRemoteNotificationDeviceToken()
{
    const std::optional<std::vector<uint8_t>>& token = Received().deviceToken;
    // Points into the stored token: setting another token changes the bytes behind it, and a reset
    // leaves the pointer dangling.
    return token.has_value() ? &*token : nullptr;
}

const std::string& GetRemoteNotificationRegistrationError()
{
    return Received().registrationError;
}

void ResetRemoteNotificationRegistration()
{
    Received().deviceToken.reset();
    Received().registrationError.clear();
}
