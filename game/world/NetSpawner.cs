using TovakEngine;

// The net fixture's spawner: player 1 puts a pair (a prefab with two network views) into the world
// through Network.Instantiate when it joins.
public class NetSpawner : MonoBehaviour
{
    public GameObject pair;

    void OnConnectedToServer()
    {
        if (Network.player.ToString() == "1" && pair != null)
            Network.Instantiate(pair, new Vector3(0.0f, 2.0f, 0.0f), Quaternion.identity, 0);
    }
}
