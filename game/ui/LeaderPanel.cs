using TovakEngine;

// The leader of a territory: hire a candidate, search, dismiss and boost.
public class LeaderPanel : MonoBehaviour
{
    public TextMesh nameText;
    public GameObject detailsBlock;
    public GameObject candidatePage;
    public GameObject leaderPage;
    public GameObject emptyPage;
    public GameObject searchingPage;
    public AuiButton closeButton;
    public AuiButton hireButton;
    public AuiButton[] searchButtons = new AuiButton[2];
    public AuiButton dismissButton;
    public AuiButton boostButton;
    public SpriteView portrait;
    public TextMesh gradeText;
    public TextMesh kindNameText;
    public TextMesh progressText;
    public TextMesh valueText;
    public TextMesh statShare1Text;
    public TextMesh statShare4Text;
    public TextMesh gaugeShare1Text;
    public TextMesh boostEnergyText;
    public TextMesh boostAmountText;
    public TextMesh boostCostText;
    public TextMesh hireEnergyText;
    public TextMesh hireCostText;
    public TextMesh[] captionTexts = new TextMesh[4];
    public WorldMap worldMap;
    public TerritoryPanel territoryPanel;
    public TroopInfo territory;
    public Rival candidate;
    public int cost;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open(TroopInfo territory)
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}
