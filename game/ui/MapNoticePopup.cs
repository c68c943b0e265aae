using TovakEngine;

// A notice over the map with an OK button.
public class MapNoticePopup : MonoBehaviour
{
    public TextMesh text;
    public AuiButton okButton;
    public WorldMap worldMap;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}
