using TovakEngine;

// The town's order board: the current order, accept, decline, cancel and claim.
public class OrderBoard : MonoBehaviour
{
    // Marker materials: offered, under way, completed.
    public static string[] markerMaterialNames = new string[3];

    public SpriteView statusIcon;
    public AuiButton acceptButton;
    public SpriteView acceptLabel;
    public AuiButton closeButton;
    public AuiButton actionButton;
    public SpriteView actionLabel;
    public TextMesh stateText;
    public TextMesh descriptionText;
    public TextMesh captionA;
    public TextMesh captionB;
    public SpriteView bonusIcon;
    public TextMesh bonusText;
    public TextMesh rewardText;
    public TextMesh durationText;
    public GameObject detailsGroup;
    public GameObject buttonsGroup;
    public BattleUnit heroUnit;
    public GameObject marker;
    public Material[] markerMaterials = new Material[3];

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }

    public void AttachMarker(GameObject building) { }

    public void RefreshMarker() { }
}
