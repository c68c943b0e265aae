using TovakEngine;

// The net fixture's counter: its view sends the count every tick, and each sending adds one, so
// the peers that receive it see it grow.
public class NetCounter : MonoBehaviour
{
    public int count;

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        if (stream.isWriting)
            count += 1;
        stream.Serialize(ref count);
    }
}
