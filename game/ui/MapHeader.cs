using TovakEngine;

// The map's header: date, gems and gold, and the alert of an enemy attack with its countdown.
public class MapHeader : MonoBehaviour
{
    public TextMesh dayText;
    public TextMesh monthText;
    public TextMesh yearText;
    public TextMesh gemsText;
    public TextMesh goldText;
    public GameObject alertGroup;
    public Component blinkTarget;
    public WorldMap worldMap;
    public AuiButton alertButton;
    public SpriteView levelSprite;
    public TextMesh targetNameText;
    public TextMesh countdownText;
}
