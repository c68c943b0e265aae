using TovakEngine;

// The root of the net fixture's pair: says which view IDs its two views got when it appeared on a
// peer, and which left when it was destroyed while the peer was still in the session. Player 2,
// who joins after it was made, takes it out of every peer two seconds after it appeared there.
public class NetPair : MonoBehaviour
{
    const int DestroyAfterFrames = 120;

    string m_Views;
    int m_Frames = -1;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        NetworkView second = transform.GetChild(0).networkView;
        m_Views = networkView.viewID + " and " + second.viewID;
        Debug.LogObjectToString("NetPair: appeared with views " + m_Views);
        if (Network.player.ToString() == "2")
            m_Frames = 0;
    }

    void Update()
    {
        if (m_Frames < 0 || ++m_Frames < DestroyAfterFrames)
            return;
        m_Frames = -1;
        Debug.LogObjectToString("NetPair: player 2 destroys the pair");
        Network.Destroy(gameObject);
    }

    void OnDestroy()
    {
        if (m_Views != null && Network.peerType != NetworkPeerType.Disconnected)
            Debug.LogObjectToString("NetPair: removed the views " + m_Views);
    }
}
