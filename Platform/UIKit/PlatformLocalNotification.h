#pragma once

#include "Platform/UIKit/PlatformValue.h"

#include <optional>
#include <string>

// The platform's local-notification object as a plain record: copying it is the platform's copy,
// destroying it the release. Text properties the platform leaves null are empty optionals.
struct PlatformLocalNotification
{
    // Seconds since 2001-01-01 00:00:00 UTC; none when not scheduled by date.
    std::optional<double> fireDate;
    std::optional<std::string> timeZone;
    // Platform calendar-unit value; 0 for no repeat.
    int repeatInterval = 0;
    // Platform calendar identifier; none for the current calendar.
    std::optional<std::string> repeatCalendar;
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    std::optional<std::string> alertLaunchImage;
    std::optional<std::string> soundName;
    bool hasAction = true;
    int applicationIconBadgeNumber = 0;
    // A dictionary, or none.
    PlatformValue userInfo;
};
