using TovakEngine;

// One received rank.
public class RankingRow
{
    public int rank;
    public int score;
    public string label = "";
    public string extra = "";
    public int experience;
}

// One row of the ranking on screen.
public class RankingEntry
{
    public GameObject rowObject;
    public TextMesh column1Text;
    public TextMesh column2Text;
    public TextMesh column3Text;
    public TextMesh column4Text;
}

// Pages of the ranking service's ranks.
public class RankingPanel : MonoBehaviour
{
    public AuiButton closeButton;
    public AuiButton prevButton;
    public AuiButton nextButton;
    public AuiButton topButton;
    public AuiButton myRankButton;
    public SpriteView keySpriteA;
    public SpriteView keySpriteB;
    public Material normalMaterial;
    public Material highlightMaterial;
    public TextMesh statusText;
    public GameObject rowTemplate;
    public RankingEntry[] rowViews = new RankingEntry[10];
    public RankingRow[] rows;
    public string playerKey = "";
    public WebRequester requester;
    public int ownRank;
    public int firstRank;

    // Holds the panel lock while open; the key is the player's name, or empty.
    public void Open(string key)
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        playerKey = key;
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }
}
