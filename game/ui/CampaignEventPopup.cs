using TovakEngine;

// A campaign event drawn by the event scheduler, with its effects.
public class CampaignEventPopup : MonoBehaviour
{
    public AuiButton closeButton;
    public SpriteView[] effectIcons = new SpriteView[3];
    public TextMesh[] effectLabels = new TextMesh[3];
    public TextMesh[] effectValues = new TextMesh[3];
    public TextMesh eventText;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Show(int eventIndex, int territoryIndex)
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.popupLock = true;
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.popupLock = false;
    }
}
