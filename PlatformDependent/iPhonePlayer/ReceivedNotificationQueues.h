#pragma once

#include "Platform/UIKit/PlatformError.h"
#include "Platform/UIKit/PlatformLocalNotification.h"
#include "Platform/UIKit/PlatformValue.h"
#include "PlatformDependent/iPhonePlayer/NotificationRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The notifications the application received, kept for scripts until they clear them, and the
// outcome of the registration for remote notifications. Main thread only.

// Each queues a copy; the notification of the launch options is queued before the first frame.
void QueueLocalNotification(const PlatformLocalNotification& notification);
void QueueRemoteNotification(const PlatformValue& payload);

int GetLocalNotificationCount();
int GetRemoteNotificationCount();
// A new record owned by the caller, independent of the queue; null for an index outside it.
std::unique_ptr<LocalNotificationRecord> CopyLocalNotification(int index);
std::unique_ptr<RemoteNotificationRecord> CopyRemoteNotification(int index);
// Each empties its own queue only.
void ClearLocalNotifications();
void ClearRemoteNotifications();

// The registration's answer: a copy of the device token, or the error's description ("unknown
// error" when it has none).
void SetRemoteNotificationDeviceToken(const std::vector<uint8_t>& token);
void SetRemoteNotificationError(const PlatformError& error);
// Null when no token is held.
const std::vector<uint8_t>* GetRemoteNotificationDeviceToken();
// Empty when there was no error.
const std::string& GetRemoteNotificationRegistrationError();
// A new registration request drops the earlier answer.
void ResetRemoteNotificationRegistration();
