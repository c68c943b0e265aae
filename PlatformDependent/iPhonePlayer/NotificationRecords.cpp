/*
 * Reads a remote notification's payload into a flat record. The constructor walks the top-level
 * entries once, passes "aps" to ReadAps, which hands the alert on to ReadAlert, and gathers the
 * rest in userInfo. A field whose key is absent or of another kind keeps the default from the
 * header.
 */
#include "PlatformDependent/iPhonePlayer/NotificationRecords.h"

#include <cstdint>

namespace
{
// Payload values of other kinds than these readers expect are ignored.
void ReadAlert(const PlatformValue& alert, RemoteNotificationRecord& record)
{
    if (alert.GetKind() == PlatformValue::kString)
    {
        // A plain text alert has no "show-view", so hasAction stays 1.
        record.alertBody = alert.GetString();
        return;
    }
    if (alert.GetKind() != PlatformValue::kDictionary)
        return;
    if (const PlatformValue* body = alert.Find("body"); body != nullptr && body->GetKind() == PlatformValue::kString)
        record.alertBody = body->GetString();
    if (const PlatformValue* showView = alert.Find("show-view");
        showView != nullptr && showView->GetKind() == PlatformValue::kNumber)
        record.hasAction = showView->GetBoolValue() ? 1 : 0;
}

void ReadAps(const PlatformValue& aps, RemoteNotificationRecord& record)
{
    if (aps.GetKind() != PlatformValue::kDictionary)
        return;
    if (const PlatformValue* alert = aps.Find("alert"))
        ReadAlert(*alert, record);
    if (const PlatformValue* badge = aps.Find("badge"); badge != nullptr && badge->GetKind() == PlatformValue::kNumber)
        record.applicationIconBadgeNumber = static_cast<int32_t>(badge->GetIntegerValue());
    if (const PlatformValue* sound = aps.Find("sound"); sound != nullptr && sound->GetKind() == PlatformValue::kString)
        record.soundName = sound->GetString();
}
} // namespace

RemoteNotificationRecord::RemoteNotificationRecord(const PlatformValue& payload)
{
    for (const PlatformDictionaryEntry& entry : payload.GetEntries())
    {
        if (entry.key == "aps")
        {
            ReadAps(entry.value, *this);
            continue;
        }
        // Made at the first entry outside "aps", since creating it up front would leave an empty
        // dictionary where the record should hold none.
        if (userInfo.IsNone())
            userInfo = PlatformValue::Dictionary();
        userInfo.Set(entry.key, entry.value);
    }
}
