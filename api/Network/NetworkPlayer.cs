using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // One peer of a network session, known by its index: 0 the server, -1 unassigned, a positive
    // index for a client, -2 the proxy server on a server that runs through a proxy.
    public struct NetworkPlayer
    {
        int m_Index;

        // Neither argument is read: an address and port name no player of this session.
        public NetworkPlayer(string ip, int port)
        {
            Debug.Internal_LogFront("A NetworkPlayer can not be created from an address; use the players the network layer reports.");
            m_Index = 0;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetIPAddress(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetPort(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetExternalIP();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetExternalPort();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetLocalIP();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetLocalPort();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetPlayerIndex();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetGUID(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetLocalGUID();

        // The own player answers with this system's local address.
        public string ipAddress
        {
            get { return m_Index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(m_Index); }
        }

        public int port
        {
            get { return m_Index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(m_Index); }
        }

        public string guid
        {
            get { return m_Index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(m_Index); }
        }

        public string externalIP { get { return Internal_GetExternalIP(); } }

        public int externalPort { get { return Internal_GetExternalPort(); } }

        public static NetworkPlayer unassigned
        {
            get
            {
                NetworkPlayer player;
                player.m_Index = -1;
                return player;
            }
        }

        public override int GetHashCode()
        {
            return m_Index;
        }

        public override bool Equals(object other)
        {
            if (!(other is NetworkPlayer))
                return false;
            return ((NetworkPlayer)other).m_Index == m_Index;
        }

        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs)
        {
            return lhs.m_Index == rhs.m_Index;
        }

        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs)
        {
            return lhs.m_Index != rhs.m_Index;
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

        internal static NetworkPlayer FromIndex(int index)
        {
            NetworkPlayer player;
            player.m_Index = index;
            return player;
        }
    }
}
