using TovakEngine;

// One building slot row of the buildings panel.
public class BuildingSlotRow
{
    public SpriteView icon;
    public AuiButton button;
}

// The seven building slots of a territory: build and finish.
public class BuildingsPanel : MonoBehaviour
{
    public AuiButton closeButton;
    public TextMesh nameText;
    public TextMesh energyCostText;
    public TextMesh buildTimeText;
    public TextMesh goldCostText;
    public TextMesh gemCostText;
    public TextMesh buildingNameText;
    public TextMesh requirementText;
    public TextMesh effectText;
    public TextMesh[] captionTexts = new TextMesh[2];
    public AuiButton buildButton;
    public AuiButton finishButton;
    public GameObject buildGroup;
    public GameObject finishGroup;
    public TextMesh timeLeftText;
    public Component selectionFrame;
    public SpriteAnimator constructionMarker;
    public BuildingSlotRow[] slotRows = new BuildingSlotRow[7];
    public AuiButton[] trainButtons = new AuiButton[2];
    public WorldMap worldMap;
    public int territoryIndex;
    public int selectedSlot;
    public bool constructionUnderWay;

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

// The question whether to scout an enemy territory.
public class ScoutPopup : MonoBehaviour
{
    public AuiButton confirmButton;
    public AuiButton closeButton;
    public TextMesh goldCostText;
    public TextMesh energyCostText;
    public TerritoryPanel territoryPanel;
    public TextMesh questionText;
    public TextMesh captionText;
    public int territoryIndex;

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
