using TovakEngine;

// One unit slot row of the troop movement panel.
public class MoveRow
{
    public SpriteView unitIcon;
    public SpriteView emptyIcon;
    public TextMesh levelText;
    public TextMesh garrisonText;
    public AuiButton knob;
    public TextMesh amountText;
}

// Moves troops from one of the player's territories to a neighbour.
public class TroopMovePanel : MonoBehaviour
{
    public AuiButton moveButton;
    public SpriteView moveButtonBackdrop;
    public AuiButton finishButton;
    public GameObject finishGroup;
    public AuiButton closeButton;
    public TextMesh sourceNameText;
    public TextMesh targetNameText;
    public TextMesh energyCostText;
    public TextMesh durationText;
    public TextMesh capacityText;
    public TextMesh totalCountText;
    public TextMesh goldCostText;
    public TextMesh finishCostText;
    public TextMesh timeLeftText;
    public TextMesh[] captionTexts = new TextMesh[2];
    public MoveRow[] unitRows = new MoveRow[5];
    public GameObject startGroup;
    public GameObject busyGroup;
    public WorldMap worldMap;
    public int[] counts = new int[5];
    public int sourceIndex;
    public int targetIndex;
    public int capacity = 100;
    public int selectedSlot = -1;
    public bool dragging;
    public Vector3 downPoint;
    public Vector3 knobStart;
    public bool busy;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open(int source, int target)
    {
        sourceIndex = source;
        targetIndex = target;
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}
