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
    }
}
