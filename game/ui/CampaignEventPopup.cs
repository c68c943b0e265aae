using TovakEngine;

// A campaign event drawn by the event scheduler, with its effects.
public class CampaignEventPopup : MonoBehaviour
{
    public AuiButton closeButton;
    public SpriteView[] effectIcons = new SpriteView[3];
    public TextMesh[] effectLabels = new TextMesh[3];
    public TextMesh[] effectValues = new TextMesh[3];
    public TextMesh eventText;
}
