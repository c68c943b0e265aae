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

    const float kTurn = 90f;
    const float kPitch = 25f;

    // The rectangles (design units) a camera drag ignores: the top bar's corners and the
    // quick bar, whose size follows the screen.
    static readonly Rect[] s_BlockedAlways = {
        new Rect(-470f, 170f, 150f, 138f), new Rect(-320f, 268f, 150f, 40f), new Rect(180f, 238f, 250f, 70f),
    };
    static readonly Rect[] s_BlockedLarge = { new Rect(270f, -312f, 205f, 115f), new Rect(-470f, -312f, 180f, 85f) };
    static readonly Rect[] s_BlockedSmall = { new Rect(210f, -312f, 260f, 150f), new Rect(-470f, -312f, 234f, 110f) };

    protected override string MissingPanelLine()
    {
        return GameLiterals.CombatMissingPanelLine;
    }

    protected override Camera PanelCamera()
    {
        return input != null ? input.GetHudCamera() : null;
    }

    public static Rect[] BlockedRects(bool largeScreen)
    {
        var rects = new System.Collections.Generic.List<Rect>(s_BlockedAlways);
        rects.AddRange(largeScreen ? s_BlockedLarge : s_BlockedSmall);
        return rects.ToArray();
    }

    static void Hide(SpriteView sprite)
    {
        if (sprite != null)
            sprite.SetState(false);
    }

    static void Wire(AuiButton button, AuiButtonCallback callback)
    {
        if (button != null)
            button.onClick = callback;
    }

    // A missing panel stays none: its prefab's name is logged once and every call on it skipped.
    public override void SetupScene()
    {
        BattleUnit hero = input != null ? input.unit : null;
        topBar = Load<TopBar>();
        heroGaugePanel = Load<HeroGaugePanel>();
        statusBar = Load<BattleStatusBar>();
        if (statusBar != null)
            statusBar.battlefield = battleField;
        quickBar = Load<QuickBar>();
        if (quickBar != null)
            quickBar.hero = hero;
        heroPanel = Load<HeroPanel>();
        if (heroPanel != null)
            heroPanel.heroUnit = hero;
        skillLoadoutPanel = Load<SkillLoadoutPanel>();
        infoPage = Load<InfoPage>();
        resultPanel = FindOrLoad<ResultPanel>(true);
        if (battleField != null)
            battleField.resultPanel = resultPanel;
        pauseMenu = FindOrLoad<PauseMenu>(true);
        if (pauseMenu != null)
            pauseMenu.combatScene = this;
        settingsPanel = FindOrLoad<SettingsPanel>(true);
        startBanner = Load<BattleStartBanner>();
        // Its buttons too map through the touch camera: left on the battle camera their rectangles
        // would stand anywhere on the screen and take the battlefield's taps.
        linkTarget = FindOrLoadPanel(typeof(LinkPanel).Name);
        linkPanel = Take<LinkPanel>(linkTarget, true);

        if (topBar != null)
        {
            Wire(topBar.heroButton, OnHeroButton);
            Wire(topBar.itemsButton, OnSkillsButton);
            Wire(topBar.pauseButton, OnPauseButton);
            Hide(topBar.heroButton);
            Hide(topBar.itemsButton);
            Hide(topBar.mapButton);
            Hide(topBar.townButton);
        }
        PlayBattleMusic();
        if (heroPanel != null)
            heroPanel.Close();
        if (skillLoadoutPanel != null)
            skillLoadoutPanel.Hide();
        if (resultPanel != null)
            resultPanel.Close();
        if (settingsPanel != null)
            settingsPanel.Close();
        if (infoPage != null)
        {
            if (DeviceProfile.infoPageOpen)
                infoPage.Show();
            else
                infoPage.Hide();
        }
        if (heroGaugePanel != null)
            heroGaugePanel.Show(true);
        if (quickBar != null)
            quickBar.Show();
        if (input != null)
            foreach (Rect r in BlockedRects(DeviceProfile.largeScreen))
                input.AddBlockedRect(r);
        bool attacking = GameData.Current != null && GameData.Current.playerAttacks;
        if (cameraRig != null)
        {
            cameraRig.Rotate(attacking ? kTurn : -kTurn);
            cameraRig.Pitch(kPitch);
        }
        if (hero != null)
            hero.SetFacing(attacking ? -kTurn : kTurn);
        if (input != null)
            input.touchTracker = (TouchInput)GetComponent(typeof(TouchInput));
        GameData.Calendar.paused = true;
    }

    public static int DrawBattleMusic()
    {
        return Random.Range(1, GameLiterals.BattleMusicCount + 1);
    }

    // One of the eight battle musics, looping at the music volume, as the device's music source.
    void PlayBattleMusic()
    {
        var source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
        source.clip = AssetLoader.Load(GameLiterals.MusicFolder, GameLiterals.BattleMusicPrefix + DrawBattleMusic(),
                                       typeof(AudioClip)) as AudioClip;
        source.loop = true;
        source.volume = DeviceProfile.musicVolume / 100f;
        source.Play();
        DeviceProfile.musicSource = source;
    }

    public void OnHeroButton(AuiButton button)
    {
        if (heroPanel != null)
            heroPanel.Open();
    }

    public void OnSkillsButton(AuiButton button)
    {
        if (skillLoadoutPanel != null)
            skillLoadoutPanel.Show();
    }

    // The pause menu in freeze mode.
    public void OnPauseButton(AuiButton button)
    {
        if (pauseMenu != null)
            pauseMenu.Open(true);
    }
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
