using System.Collections;
using TovakEngine;

// The panel of one territory: its values, units, activities and actions.
public class TerritoryPanel : MonoBehaviour
{
    public AuiButton closeButton;
    public TextMesh nameText;
    public TextMesh levelText;
    public TextMesh leaderText;
    public TextMesh leaderValueText;
    public TextMesh supportValueText;
    public TextMesh incomeText;
    public TextMesh economyText;
    public TextMesh garrisonTotalText;
    public TextMesh levelValueText;
    public TextMesh[] timerTexts;
    public SpriteView[] unitIcons = new SpriteView[5];
    public SpriteView[] emptyIcons = new SpriteView[5];
    public SpriteView[] hiddenIcons = new SpriteView[5];
    public TextMesh[] unitLevelTexts = new TextMesh[5];
    public TextMesh[] unitCountTexts = new TextMesh[5];
    public TextMesh[] captionTexts = new TextMesh[7];
    public AuiButton recruitButton;
    public AuiButton buildingsButton;
    public AuiButton leaderButton;
    public AuiButton moveButton;
    public AuiButton supportButton;
    public AuiButton unitUpgradeButton;
    public AuiButton attackButton;
    public AuiButton scoutButton;
    public SpriteView[] ownOnlyViews = new SpriteView[6];
    public SpriteView attackBackdrop;
    public SpriteView scoutBackdrop;
    public TroopMovePanel movePanel;
    public ScoutPopup scoutPopup;
    public RecruitPanel recruitPanel;
    public BuildingsPanel buildingsPanel;
    public SupportPopup supportPopup;
    public LeaderPanel leaderPanel;
    public CampaignScene scene;
    public MapMarker[] markers;
    public int selectedIndex = -1;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}

// The support offers of a territory.
public class SupportPopup : MonoBehaviour
{
    public AuiButton closeButton;
    public AuiButton[] offerButtons;
    public TextMesh[] priceTexts = new TextMesh[3];
    public TextMesh nameText;
    public TextMesh titleText;
    public TerritoryPanel territoryPanel;
    public TroopInfo territory;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}
