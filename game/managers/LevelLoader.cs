using TovakEngine;

// The boot scene's behaviour: loads the title level once the game has started.
public class LevelLoader : MonoBehaviour
{
}
