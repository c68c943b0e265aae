using System;
using TovakEngine;

// Schedules a local notification two seconds ahead, registers for remote notifications, and logs
// each local notification the application receives and the registration's failure.
public class DemoNotifications : MonoBehaviour
{
    bool m_ReportedError;

    void Start()
    {
        LocalNotification reminder = new LocalNotification();
        reminder.alertBody = "Demo reminder";
        reminder.applicationIconBadgeNumber = 3;
        reminder.fireDate = DateTime.Now.AddSeconds(2);
        NotificationServices.ScheduleLocalNotification(reminder);
        Debug.LogObjectToString("DemoNotifications: scheduled " + NotificationServices.scheduledLocalNotifications.Length);
        NotificationServices.RegisterForRemoteNotificationTypes(RemoteNotificationType.Alert | RemoteNotificationType.Badge |
                                                                RemoteNotificationType.Sound);
    }

    void Update()
    {
        if (NotificationServices.localNotificationCount > 0)
        {
            foreach (LocalNotification received in NotificationServices.localNotifications)
                Debug.LogObjectToString("DemoNotifications: received '" + received.alertBody + "' (badge " +
                                        received.applicationIconBadgeNumber + ")");
            NotificationServices.ClearLocalNotifications();
        }
        if (!m_ReportedError && NotificationServices.registrationError != null)
        {
            m_ReportedError = true;
            Debug.LogObjectToString("DemoNotifications: remote registration failed: " + NotificationServices.registrationError);
        }
    }
}
