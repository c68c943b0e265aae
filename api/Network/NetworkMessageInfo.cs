using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // What a script gets with an RPC or a state callback (24 bytes, the native layout).
    public struct NetworkMessageInfo
    {
#pragma warning disable 169, 649
        double m_TimeStamp;
        NetworkPlayer m_Sender;
        NetworkViewID m_ViewID;
#pragma warning restore 169, 649

        // The sender's network time in seconds; -1 when the message carried none.
        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }

        // The view the message concerns; null, with an error, when it concerns none (an
        // instantiation's message).
        public NetworkView networkView
        {
            get
            {
                if (m_ViewID == NetworkViewID.unassigned)
                {
                    Debug.LogErrorWithContext("No NetworkView is assigned to this NetworkMessageInfo object. Note that this is expected in OnNetworkInstantiate().", null);
                    return NullNetworkView();
                }
                return NetworkView.Find(m_ViewID);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern NetworkView NullNetworkView();
    }
}
