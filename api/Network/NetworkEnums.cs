namespace TovakEngine
{
    // What this system is in the network session.
    public enum NetworkPeerType
    {
        Disconnected = 0,
        Server = 1,
        Client = 2,
    }

    // Results of starting a server or connecting, and the argument of "OnFailedToConnect". The
    // positive values are the networking kit's connection results passed on unchanged.
    public enum NetworkConnectionError
    {
        NoError = 0,
        NetworkStartFailed = -2,
        ConnectFailed = -3,
        EmptyConnectTarget = -4,
        ConnectAttemptFailed = -5,
        ConnectionRequestFailed = 15,
        AlreadyConnected = 16,
        NoFreeIncomingConnections = 18,
        SecurityKeyMismatch = 21,
        Banned = 22,
        WrongPassword = 23,
    }

    // The argument of "OnDisconnectedFromServer".
    public enum NetworkDisconnection
    {
        Disconnected = 19,
        ConnectionLost = 20,
    }

    // How much the network manager logs; a negative level silences errors too.
    public enum NetworkLogLevel
    {
        ErrorsOnly = 0,
        Informational = 1,
        Full = 2,
    }

    // Results of the connection tester.
    public enum ConnectionTesterStatus
    {
        TestFailed = -2,
        Undetermined = -1,
        PublicAddressReachable = 2,
        PublicAddressPortBlocked = 3,
        PublicAddressNoServer = 4,
        NatPortRestricted = 5,
        NatSymmetric = 6,
        NatFullCone = 7,
        NatAddressRestricted = 8,
    }

    // Who receives an RPC: the low two bits choose the receivers, 4 keeps the call for players
    // who join later.
    public enum RPCMode
    {
        Server = 0,
        Others = 1,
        All = 2,
        OthersBuffered = 5,
        AllBuffered = 6,
    }

    // How a network view synchronises its observed state.
    public enum NetworkStateSynchronization
    {
        Off = 0,
        ReliableDeltaCompressed = 1,
        Unreliable = 2,
    }
}
