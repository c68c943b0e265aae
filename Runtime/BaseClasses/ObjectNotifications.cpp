/*
 * Keeps one global pointer, null until installed; replacing it does not delete the previous
 * object.
 */
#include "Runtime/BaseClasses/ObjectNotifications.h"

namespace
{
ObjectNotifications* s_Notifications = nullptr;
} // namespace

ObjectNotifications* GetObjectNotifications()
{
    return s_Notifications;
}

void SetObjectNotifications(ObjectNotifications* notifications)
{
    s_Notifications = notifications;
}
