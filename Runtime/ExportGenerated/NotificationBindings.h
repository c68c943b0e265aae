#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The notification classes of the "iOS services" area ("TovakEngine.LocalNotification::...",
// "TovakEngine.RemoteNotification::...", "TovakEngine.NotificationServices::...").
std::span<const ScriptingInternalCall> GetLocalNotificationInternalCalls();
std::span<const ScriptingInternalCall> GetRemoteNotificationInternalCalls();
std::span<const ScriptingInternalCall> GetNotificationServicesInternalCalls();
