using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A remote notification the application received, read from its payload; its own copy.
    public sealed class RemoteNotification
    {
#pragma warning disable 0169, 0649
        IntPtr m_NativeHandle;
#pragma warning restore 0169, 0649

        RemoteNotification()
        {
        }

        ~RemoteNotification()
        {
            Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Destroy();

        public extern string alertBody
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern bool hasAction
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int applicationIconBadgeNumber
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern string soundName
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // A new Hashtable every time, empty when the payload held nothing but "aps".
        public extern IDictionary userInfo
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
