using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A local notification: scheduled through NotificationServices, or a copy of one the
    // application received or has scheduled. Each object owns its own native copy.
    public sealed class LocalNotification
    {
#pragma warning disable 0169, 0649
        IntPtr m_NativeHandle;
#pragma warning restore 0169, 0649
        static long m_NSReferenceDateTicks;

        static LocalNotification()
        {
            m_NSReferenceDateTicks = new DateTime(2001, 1, 1, 0, 0, 0, DateTimeKind.Utc).Ticks;
        }

        public LocalNotification()
        {
            InitWrapper();
        }

        ~LocalNotification()
        {
            Destroy();
        }

        // Read back as the UTC wall-clock time with an unspecified kind; a value of unspecified
        // kind is taken as UTC, so reading and writing back keeps the instant.
        public DateTime fireDate
        {
            // Rounded, not truncated: the seconds are a double, and truncating could lose a tick
            // on every read and write back.
            get { return new DateTime((long)Math.Round(GetFireDate() * 10000000.0) + m_NSReferenceDateTicks); }
            set
            {
                DateTime utc = value.Kind == DateTimeKind.Unspecified ? value : value.ToUniversalTime();
                SetFireDate((double)(utc.Ticks - m_NSReferenceDateTicks) / 10000000.0);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWrapper();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern double GetFireDate();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFireDate(double seconds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Destroy();

        public extern string timeZone
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern CalendarUnit repeatInterval
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern CalendarIdentifier repeatCalendar
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern string alertBody
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern string alertAction
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern string alertLaunchImage
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern string soundName
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool hasAction
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int applicationIconBadgeNumber
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern string defaultSoundName
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Null clears the user information.
        public extern IDictionary userInfo
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
