using TovakEngine;

// A notice over the map with an OK button: kind 0 for choosing a movement's destination, 1 for
// choosing an attack's origin.
public class MapNoticePopup : MonoBehaviour
{
    public TextMesh text;
    public AuiButton okButton;
    public WorldMap worldMap;

    void Start()
    {
        if (okButton != null)
            okButton.onClick = OnOkButton;
        SceneBase.RefreshTextFonts(transform);
    }

    public void Show(int kind)
    {
        gameObject.SetActiveRecursively(true);
        if (text == null)
            return;
        if (kind == 0)
            text.text = UIText.MapNoticeA;
        else if (kind == 1)
            text.text = UIText.MapNoticeB;
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }

    // Resetting the markers hides this notice too.
    public void OnOkButton(AuiButton button)
    {
        if (worldMap != null)
            worldMap.CancelSelection();
        else
            Hide();
    }
}
