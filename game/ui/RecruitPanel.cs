using TovakEngine;

// One unit slot row of the recruitment panel.
public class RecruitRow
{
    public SpriteView unitIcon;
    public SpriteView lockedIcon;
    public TextMesh levelText;
    public TextMesh garrisonText;
    public AuiButton knob;
    public TextMesh amountText;
    public SpriteView lockMark;
}

// Recruitment of units into a territory with one slider per unit slot.
public class RecruitPanel : MonoBehaviour
{
    public AuiButton recruitButton;
    public AuiButton finishButton;
    public AuiButton closeButton;
    public TextMesh nameText;
    public TextMesh energyCostText;
    public TextMesh durationText;
    public TextMesh capacityText;
    public TextMesh totalCountText;
    public TextMesh totalCostText;
    public TextMesh totalCostEchoText;
    public TextMesh timeLeftText;
    public TextMesh finishCostText;
    public TextMesh[] captionTexts = new TextMesh[3];
    public RecruitRow[] unitRows = new RecruitRow[5];
    public GameObject slidersGroup;
    public GameObject startGroup;
    public GameObject busyGroup;
    public int[] counts = new int[5];
    public int[] costs = new int[5];
    public int territoryIndex;
    public int capacity = 100;
    public int selectedSlot = -1;
    public bool dragging;
    public Vector3 downPoint;
    public Vector3 knobStart;
    public bool busy;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open(int index)
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}
