using TovakEngine;

// The world map: territory markers on a draggable, zoomable layer, the drawer and the header
// buttons; it owns the territory panels.
public class WorldMap : MonoBehaviour
{
    public MapMarker markerPrototype;
    public Transform mapRoot;
    public GameObject drawer;
    public AuiButton drawerButton;
    public DigitDisplay energyDigits;
    public DigitDisplay energyMaxDigits;
    public SpriteView energyGauge;
    public AuiButton[] headerButtons = new AuiButton[5];
    public TextMesh newsBadge;
    public SpriteAnimator attackIndicator;
    public SpriteAnimator victoryMarker;
    public SpriteAnimator defeatMarker;
    public AttackSetupPopup attackSetup;
    public TroopMovePanel movePanel;
    public ScoutPopup scoutPopup;
    public TerritoryPanel territoryPanel;
    public RecruitPanel recruitPanel;
    public BuildingsPanel buildingsPanel;
    public TrainPanel trainPanel;
    public MapNoticePopup notice;
    public SupportPopup supportPopup;
    public LeaderPanel leaderPanel;
    public CampaignScene scene;
    public MapMarker[] markers;
    public Camera uiCamera;
    public Rect[] noDragRects = new Rect[4];
    public bool dragging;
    public Vector3 touchDownPoint;
    public Vector3 dragStartPosition;
    public float scale = 1.0f;
    public float maxScale = 1.0f;
    public float minScale = 0.5f;
    public bool zooming;
    public float pinchStartDistance;
    public bool pinchStarted;
    public float mapWidth = 4096;
    public float mapHeight = 2048;
    public float halfRangeX = 1568;
    public float halfRangeY = 704;
}
