using TovakEngine;

// The main level in battle mode: the battle's panels, music, touch areas and camera.
public class CombatScene : SceneBase
{
    public BattleInput input;
    public CameraRig cameraRig;
    public GameObject linkTarget;
    public HeroGaugePanel heroGaugePanel;
    public TopBar topBar;
    public SpriteView topBarSpriteA;
    public SpriteView topBarSpriteB;
    public HeroPanel heroPanel;
    public SkillLoadoutPanel skillLoadoutPanel;
    public QuickBar quickBar;
    public ResultPanel resultPanel;
    public PauseMenu pauseMenu;
    public SettingsPanel settingsPanel;
    public InfoPage infoPage;
    public BattleStatusBar statusBar;
    public BattleStartBanner startBanner;
    public LinkPanel linkPanel;
    public BattleField battleField;
}

// The link panel of the battle result: three buttons that open fixed web addresses.
public class LinkPanel : MonoBehaviour
{
    public AuiButton button1;
    public AuiButton button2;
    public AuiButton button3;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        if (button1 != null)
            button1.onClick = OnLink1;
        if (button2 != null)
            button2.onClick = OnLink2;
        if (button3 != null)
            button3.onClick = OnLink3;
    }

    public void OnLink1(AuiButton button) { Application.OpenURL(GameLiterals.LinkAddresses[0]); }
    public void OnLink2(AuiButton button) { Application.OpenURL(GameLiterals.LinkAddresses[1]); }
    public void OnLink3(AuiButton button) { Application.OpenURL(GameLiterals.LinkAddresses[2]); }
}
