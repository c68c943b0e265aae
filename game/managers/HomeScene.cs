using TovakEngine;

// One save slot as the home scene shows it.
public class HomeSlot
{
    public string name = "";
    public int[] partIds = (int[])HomeScene.defaultPartIds.Clone();
    public int level = 1;
    public int score;
    public int weaponId = 100;
    public bool isNew = true;
    public bool registered;
}

// The home scene: three save slots on a turning stand, a new game with a chosen name, delete and
// enter.
public class HomeScene : SceneBase
{
    public static int[] defaultPartIds = { 200, 210, 220 };
    public static int selectedSlot;

    public AuiButton titleButton;
    public AuiButton newGameButton;
    public AuiButton confirmNameButton;
    public AuiButton cancelNameButton;
    public AuiButton enterButton;
    public AuiButton deleteButton;
    public AuiButton skipNoticeButton;
    public Transform stand;
    public GameObject slotPanel;
    public GameObject emptyPanel;
    public GameObject namePanel;
    public GameObject noticePanel;
    public GameObject topPanel;
    public RankingPanel rankingPanel;
    public TextMesh levelText;
    public TextMesh nameText;
    public TextMesh noticeText;
    public TextMesh chosenNameText;
    public TextMesh titleText1;
    public TextMesh titleText2;
    public AuiButton[] nameButtons;
    public TextMesh[] nameTexts;
    public UnitBuilder unitBuilder;
    public Transform attachParent;
    public BattleUnit[] units;
    public string chosenName = "";
    public HomeSlot[] slots = new HomeSlot[3];
    public int turnDirection;
    public float currentAngle;
    public float targetAngle;
    public bool hold;
}
