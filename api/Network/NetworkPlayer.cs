namespace TovakEngine
{
    // One peer of a network session, known by its index. Only the network layer makes players.
    public struct NetworkPlayer
    {
        int m_Index;

        // Neither argument is read: an address and port name no player of this session.
        public NetworkPlayer(string ip, int port)
        {
            Debug.Internal_LogFront("A NetworkPlayer can not be created from an address; use the players the network layer reports.");
            m_Index = 0;
        }

        public override string ToString()
        {
            return m_Index.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        internal int index
        {
            get { return m_Index; }
            set { m_Index = value; }
        }
    }
}
