using TovakEngine;

// One slot row of the unit upgrade panel.
public class UpgradeSlotRow
{
    public SpriteView icon;
    public TextMesh levelText;
    public AuiButton button;
    public SpriteAnimator busyMark;
}

// Upgrades of the player's five unit types.
public class UnitUpgradePanel : MonoBehaviour
{
    public AuiButton closeButton;
    public AuiButton upgradeButton;
    public AuiButton finishButton;
    public GameObject upgradeGroup;
    public GameObject progressGroup;
    public TextMesh energyCostText;
    public TextMesh goldCostText;
    public TextMesh gemCostText;
    public TextMesh timeLeftText;
    public TextMesh durationText;
    public TextMesh nameText;
    public TextMesh stat1Text;
    public TextMesh stat2Text;
    public TextMesh levelText;
    public TextMesh stat1GainText;
    public TextMesh stat2GainText;
    public TextMesh nextLevelText;
    public TextMesh requirementText;
    public TextMesh captionText;
    public Component cursor;
    public UpgradeSlotRow[] slotRows = new UpgradeSlotRow[5];
    public CampaignScene scene;
    public int selectedSlot;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}
