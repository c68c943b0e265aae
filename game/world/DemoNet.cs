using TovakEngine;

// Two players of the terrain demo meet on 127.0.0.1: the first becomes the server on the demo
// port and lists itself on the master server, a second finds the port in use, asks the master
// server for the game and joins it as a client (straight to the demo port when no master server
// answers). Each puts its own marker into the world through Network.Instantiate; the markers'
// views carry their movement to the other side.
public class DemoNet : MonoBehaviour
{
    const int DefaultPort = 25002;
    const int DefaultMasterPort = 23466;
    const string GameType = "TovakDemo";
    const string GameName = "Tovak Demo";
    const float HostListWait = 5.0f;
    static readonly Vector3 ServerMarkerAt = new Vector3(40.0f, 3.0f, 20.0f);
    static readonly Vector3 ClientMarkerAt = new Vector3(88.0f, 3.0f, 20.0f);

    public GameObject marker;

    int m_Port = DefaultPort;
    bool m_WaitingForHosts;
    float m_HostListAsked;
    // TOVAK_NET_DEMO_HOST_LIST_WAIT (seconds) lets scripts/net-demo, which started the master
    // server itself, wait for its answer however slow a loaded machine makes the first frames.
    float m_HostListWait = HostListWait;
    // With TOVAK_NET_DEMO_END_WITH_CLIENT=1 (scripts/net-demo) the serving player quits once a
    // client has left and the master server has answered or failed: it outlives the client
    // however slowly that one starts, where a frame count of its own would race it.
    bool m_EndWithClient;
    bool m_Serving;
    bool m_ClientLeft;
    bool m_MasterAnswered;
    // With TOVAK_NET_DEMO_CLIENT_ENDS=1 (scripts/net-demo) the client quits on the frame after it
    // first reported the server's marker: a frame count of its own would race a slow connect.
    bool m_ClientEnds;
    bool m_ClientEnding;

    static int WholeNumberFromEnvironment(string name, int fallback)
    {
        string text = System.Environment.GetEnvironmentVariable(name);
        int value;
        if (!string.IsNullOrEmpty(text) && int.TryParse(text, out value) && value > 0 && value < 65536)
            return value;
        return fallback;
    }

    void Start()
    {
        m_Port = WholeNumberFromEnvironment("TOVAK_NET_DEMO_PORT", DefaultPort);
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = WholeNumberFromEnvironment("TOVAK_NET_DEMO_MASTER_PORT", DefaultMasterPort);
        m_EndWithClient = System.Environment.GetEnvironmentVariable("TOVAK_NET_DEMO_END_WITH_CLIENT") == "1";
        m_ClientEnds = System.Environment.GetEnvironmentVariable("TOVAK_NET_DEMO_CLIENT_ENDS") == "1";
        DemoNetMarker.lastReportFrame = 0;
        m_HostListWait = WholeNumberFromEnvironment("TOVAK_NET_DEMO_HOST_LIST_WAIT", (int)HostListWait);
        NetworkConnectionError result = Network.InitializeServer(4, m_Port, false);
        if (result == NetworkConnectionError.NoError)
        {
            m_Serving = true;
            Debug.LogObjectToString("DemoNet: server on port " + m_Port);
            return;
        }
        Debug.LogObjectToString("DemoNet: port " + m_Port + " in use, connecting as client");
        m_WaitingForHosts = true;
        m_HostListAsked = Time.realtimeSinceStartup;
        MasterServer.RequestHostList(GameType);
    }

    void Update()
    {
        if (m_WaitingForHosts && Time.realtimeSinceStartup - m_HostListAsked > m_HostListWait)
            ConnectTo(m_Port);
        if (m_ClientEnds && !m_Serving && !m_ClientEnding && DemoNetMarker.lastReportFrame > 0 &&
            Time.frameCount > DemoNetMarker.lastReportFrame)
        {
            m_ClientEnding = true;
            Debug.LogObjectToString("DemoNet: the client ends after its report on frame " + DemoNetMarker.lastReportFrame);
            Application.Quit();
        }
    }

    // The listed addresses are the host's interface addresses; the demo stays on loopback.
    void ConnectTo(int port)
    {
        m_WaitingForHosts = false;
        Network.Connect("127.0.0.1", port);
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        MasterServer.RegisterHost(GameType, GameName, "terrain");
        Place(ServerMarkerAt);
    }

    void OnMasterServerEvent(MasterServerEvent e)
    {
        if (e == MasterServerEvent.RegistrationSucceeded)
        {
            Debug.LogObjectToString("DemoNet: registered as '" + GameName + "'");
            m_MasterAnswered = true;
            EndWhenDone();
            return;
        }
        if (e != MasterServerEvent.HostListReceived || !m_WaitingForHosts)
            return;
        HostData[] hosts = MasterServer.PollHostList();
        if (hosts.Length == 0)
            return;
        Debug.LogObjectToString("DemoNet: " + hosts.Length + " host(s), '" + hosts[0].gameName + "' on port " +
                                hosts[0].port);
        ConnectTo(hosts[0].port);
    }

    void OnFailedToConnectToMasterServer(NetworkConnectionError error)
    {
        Debug.LogObjectToString("DemoNet: no master server (" + (int)error + ")");
        m_MasterAnswered = true;
        EndWhenDone();
        if (m_WaitingForHosts)
            ConnectTo(m_Port);
    }

    void OnConnectedToServer()
    {
        Debug.LogObjectToString("DemoNet: connected as player " + Network.player);
        Place(ClientMarkerAt);
    }

    void Place(Vector3 at)
    {
        if (marker == null)
        {
            Debug.LogObjectToString("DemoNet: no marker prefab");
            return;
        }
        Network.Instantiate(marker, at, Quaternion.identity, 0);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Debug.LogObjectToString("DemoNet: player " + player + " connected");
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Debug.LogObjectToString("DemoNet: player " + player + " left");
        Network.RemoveRPCs(player);
        Network.DestroyPlayerObjects(player);
        m_ClientLeft = true;
        EndWhenDone();
    }

    void EndWhenDone()
    {
        if (m_EndWithClient && m_Serving && m_ClientLeft && m_MasterAnswered)
        {
            Debug.LogObjectToString("DemoNet: the client left, the server ends");
            Application.Quit();
        }
    }

    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        Debug.LogObjectToString("DemoNet: disconnected (" + (int)info + ")");
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        Debug.LogObjectToString("DemoNet: could not connect (" + (int)error + ")");
    }
}
