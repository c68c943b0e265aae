using TovakEngine;

// A notice over the map with an OK button.
public class MapNoticePopup : MonoBehaviour
{
    public TextMesh text;
    public AuiButton okButton;
    public WorldMap worldMap;
}
