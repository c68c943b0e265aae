using TovakEngine;

// A panel without fields of its own.
public class SimplePanel : MonoBehaviour
{
    public void Show()
    {
        gameObject.SetActiveRecursively(true);
        SceneBase.RefreshTextFonts(transform);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}
