using TovakEngine;

// Two players of the terrain demo meet on 127.0.0.1: the first becomes the server on the demo
// port, a second finds the port in use and joins as a client. Each puts its own marker into the
// world through Network.Instantiate; the markers' views carry their movement to the other side.
public class DemoNet : MonoBehaviour
{
    const int DefaultPort = 25002;
    static readonly Vector3 ServerMarkerAt = new Vector3(40.0f, 3.0f, 20.0f);
    static readonly Vector3 ClientMarkerAt = new Vector3(88.0f, 3.0f, 20.0f);

    public GameObject marker;

    int m_Port = DefaultPort;

    void Start()
    {
        string text = System.Environment.GetEnvironmentVariable("TOVAK_NET_DEMO_PORT");
        int port;
        if (!string.IsNullOrEmpty(text) && int.TryParse(text, out port) && port > 0 && port < 65536)
            m_Port = port;
        NetworkConnectionError result = Network.InitializeServer(4, m_Port, false);
        if (result == NetworkConnectionError.NoError)
        {
            Debug.LogObjectToString("DemoNet: server on port " + m_Port);
            return;
        }
        Debug.LogObjectToString("DemoNet: port " + m_Port + " in use, connecting as client");
        Network.Connect("127.0.0.1", m_Port);
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        Place(ServerMarkerAt);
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
