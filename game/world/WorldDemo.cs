using TovakEngine;

// The world demo's boot script: the game data from the tables, then the saved game over it, then
// saved again, as the game's start-up does. Later parts of the world show their work from here.
// An exception from a table leaves Start at once and reaches the engine's log; nothing after it
// is printed.
public class WorldDemo : MonoBehaviour
{
    void Start()
    {
        GameData.LoadAll();
        Debug.LogObjectToString("game data: loaded");
        GameData.RestoreAll();
        Debug.LogObjectToString("game data: restored");
        GameData.SaveAll();
    }
}
