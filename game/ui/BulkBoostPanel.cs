using TovakEngine;

// One boost tier of territories.
public class TerritoryBoostTier
{
    public int threshold;
    public int price;
    public int minAmount;
    public int maxAmount;
}

// One boost tier of leaders.
public class LeaderBoostTier
{
    public int threshold;
    public int price;
    public int minAmount;
    public int maxAmount;
}

// The offers that boost all territories or all leaders at once.
public class BulkBoostPanel : MonoBehaviour
{
    public static TerritoryBoostTier[] territoryTiers = new TerritoryBoostTier[0];
    public static LeaderBoostTier[] leaderTiers = new LeaderBoostTier[0];

    public AuiButton buyButton;
    public AuiButton cancelButton;
    public AuiButton closeButton;
    public TextMesh messageText;
    public TextMesh priceText;
    public TextMesh titleText;
    public TextMesh resultText;
    public GameObject offerGroup;
    public GameObject resultGroup;
    public CampaignScene scene;
    public int kind;
    public int tier;

    // Reads the territory and leader boost tiers.
    public static void LoadTables() { }

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open(int offerKind)
    {
        kind = offerKind;
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}
