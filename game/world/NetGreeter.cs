using TovakEngine;

// The net fixture's greeter: the server calls Hello on every peer, late joiners included.
public class NetGreeter : MonoBehaviour
{
    [RPC]
    void Hello(string text, NetworkMessageInfo info)
    {
        Debug.LogObjectToString("NetGreeter: Hello '" + text + "'");
    }
}
