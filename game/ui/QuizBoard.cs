using TovakEngine;

// One quiz question with its two answers.
public class QuizQuestion
{
    public string question = "";
    public string[] answers = new string[2];
}

// One quiz level: the final question's gem cost, the gold reward and the points rules.
public class QuizLevel
{
    public int cost;
    public int reward;
    public int pointsNeeded;
    public int pointsRight;
    public int pointsWrong;
}

// The town's quiz board.
public class QuizBoard : MonoBehaviour
{
    public static QuizQuestion[] questions = new QuizQuestion[0];
    public static QuizLevel[] levels = new QuizLevel[0];
    // Marker materials: waiting, question available.
    public static string[] markerMaterialNames = new string[2];

    public AuiButton[] answerButtons = new AuiButton[2];
    public AuiButton closeButton;
    public TextMesh mainText;
    public TextMesh answerTextA;
    public TextMesh answerTextB;
    public TextMesh scoreText;
    public TextMesh lossText;
    public TextMesh rewardText;
    public TextMesh finalCostText;
    public SpriteAnimator answerEffect;
    public SpriteAnimator[] celebrationSprites;
    public SpriteView[] levelPips;
    public GameObject nextHint;
    public GameObject rewardGroup;
    public GameObject finalGroup;
    public CampaignScene scene;
    public GameObject marker;
    public Material[] markerMaterials = new Material[2];
    public bool questionReady = true;
    public int state;

    // Reads the question table of the current language and the level table.
    public static void LoadTable() { }

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }

    public void AttachMarker(GameObject character) { }

    public void RollQuestion() { }
}
