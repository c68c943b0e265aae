using TovakEngine;

// Training of a territory to its next level.
public class TrainPanel : MonoBehaviour
{
    public TextMesh nameText;
    public SpriteView levelSprite;
    public TextMesh levelText;
    public SpriteView nextLevelSprite;
    public TextMesh nextLevelText;
    public TextMesh[] currentValueTexts = new TextMesh[4];
    public TextMesh[] nextValueTexts = new TextMesh[4];
    public TextMesh[] captionTexts = new TextMesh[4];
    public TextMesh energyCostText;
    public TextMesh gemCostText;
    public TextMesh goldCostText;
    public TextMesh durationText;
    public AuiButton startButton;
    public AuiButton finishButton;
    public AuiButton closeButton;
    public GameObject startGroup;
    public GameObject finishGroup;
    public GameObject buttonMarker;
    public TextMesh timerText;
    public SpriteAnimator spinner;
    public TroopInfo territory;
    public int territoryIndex;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}
