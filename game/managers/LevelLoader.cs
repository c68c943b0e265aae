using TovakEngine;

// The boot scene's behaviour: loads the title level by name, which completes next frame.
public class LevelLoader : MonoBehaviour
{
    void Start()
    {
        LoadFirstLevel();
    }

    public void LoadFirstLevel()
    {
        Application.LoadLevelAsyncFront(GameLiterals.TitleLevel);
    }
}
