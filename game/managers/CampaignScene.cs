using TovakEngine;

// The top bar's buttons; the combat scene uses its middle three.
public class TopBar : MonoBehaviour
{
    public AuiButton mapButton;
    public AuiButton heroButton;
    public AuiButton itemsButton;
    public AuiButton pauseButton;
    public AuiButton townButton;
}

// The main level in campaign mode: world map, town view, game clock and enemy attacks.
public class CampaignScene : SceneBase
{
    public TopBar topBar;
    public HeroPanel heroPanel;
    public SkillLoadoutPanel itemList;
    public ToastLabel guideBalloon;
    public MapHeader attackAlert;
    public PartShopPanel partsShop;
    public PartStoragePanel partsStorage;
    public SkillTrainingPanel skillTraining;
    public WorldMap worldMap;
    public RewardPopup rewardPopup;
    public CampaignEventPopup eventPopup;
    public LeaderList leaderList;
    public UnitUpgradePanel upgradePanel;
    public NewsListPopup newsList;
    public GameObject extraPanel;
    public PauseMenu pauseMenu;
    public SettingsPanel settingsPanel;
    public PictureGuide pictureGuide;
    public FirstRunGuide firstRunGuide;
    public CurrencyStorePanel currencyStore;
    public StorePanel energyStore;
    public OrderBoard orderBoard;
    public GameObject orderBuilding;
    public QuizBoard quizBoard;
    public GameObject quizBuilding;
    public BulkBoostPanel offerPanel;
    public BattleInput input;
    public CameraRig cameraRig;
    public AudioSource mapMusic;
    public AudioSource townMusic;
    public AudioSource rewardMusic;
    public bool guideRunning;
    public bool mapView = true;
    public float savedFieldOfView = 60;
}
