#pragma once

#include "Platform/UIKit/PlatformLocalNotification.h"
#include "Platform/UIKit/PlatformValue.h"

#include <string>

// A received local notification: its own copy of the platform object.
struct LocalNotificationRecord
{
    PlatformLocalNotification notification;
};

// A received remote notification, read from its payload dictionary: "aps" gives the alert body
// ("alert" as text, or the "body" of an "alert" dictionary whose "show-view" sets the action
// flag), the badge number and the sound name; every other top-level entry goes to userInfo.
struct RemoteNotificationRecord
{
    RemoteNotificationRecord() = default;
    explicit RemoteNotificationRecord(const PlatformValue& payload);

    std::string alertBody;
    int hasAction = 1;
    int applicationIconBadgeNumber = 0;
    std::string soundName;
    // A dictionary, or none when the payload holds nothing but "aps".
    PlatformValue userInfo;
};
