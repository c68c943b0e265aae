using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using TovakEngine;

// The campaign's 24 panel prefabs built in code (inactive templates the set-up copies through
// CampaignScene.prefabSource), the town's input, rig, hero and buildings, and the clean-up after
// each test.
public static class CampaignFixtures
{
    // The names the set-up asked for, in order.
    public static readonly List<string> Loaded = new List<string>();
    static readonly Dictionary<string, GameObject> s_Prefabs = new Dictionary<string, GameObject>();
    static readonly List<GameObject> s_Made = new List<GameObject>();
    static readonly List<string> s_Missing = new List<string>();

    public static readonly string[] LoadOrder = {
        "TopBar", "HeroPanel", "SkillLoadoutPanel", "PartShopPanel", "PartStoragePanel", "SkillTrainingPanel",
        "ToastLabel", "UnitUpgradePanel", "LeaderList", "NewsListPopup", "RewardPopup", "CampaignEventPopup",
        "ExtraPanel", "PauseMenu", "SettingsPanel", "PictureGuide", "FirstRunGuide", "MapHeader",
        "WorldMap", "CurrencyStorePanel", "StorePanel", "OrderBoard", "QuizBoard", "BulkBoostPanel",
    };

    public static GameObject Keep(GameObject made)
    {
        s_Made.Add(made);
        return made;
    }

    static GameObject Child(GameObject parent, string name, float x, float y)
    {
        var child = new GameObject(name);
        child.transform.parent = parent.transform;
        child.transform.localPosition = new Vector3(x, y, 0f);
        return child;
    }

    public static AuiButton Button(GameObject parent, string name, float x, float y)
    {
        AuiButton button = SpriteFixtures.Button(name, x, y, 60f, 40f);
        button.camera = null;
        button.transform.parent = parent.transform;
        return button;
    }

    public static SpriteView Sprite(GameObject parent, string name, int states)
    {
        var view = (SpriteView)Child(parent, name, 0f, 0f).AddComponent(typeof(SpriteView));
        view.materials = StateMaterials(states);
        return view;
    }

    static Material[] StateMaterials(int states)
    {
        var colours = new Color[states];
        for (int i = 0; i < states; ++i)
            colours[i] = new Color(0.2f * i, 0.5f, 0.2f, 1f);
        return SpriteFixtures.States(20f, 20f, colours);
    }

    public static SpriteAnimator Animator(GameObject parent, string name)
    {
        var view = (SpriteAnimator)Child(parent, name, 0f, 0f).AddComponent(typeof(SpriteAnimator));
        view.materials = StateMaterials(2);
        view.framesPerSecond = 2f;
        return view;
    }

    public static TextMesh Text(GameObject parent, string name, float x, float y)
    {
        GameObject holder = Child(parent, name, x, y);
        holder.AddComponent(typeof(MeshRenderer));
        var text = (TextMesh)holder.AddComponent(typeof(TextMesh));
        text.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        return text;
    }

    static T Panel<T>(string name) where T : Component
    {
        var root = new GameObject(name);
        s_Prefabs[name] = root;
        return (T)root.AddComponent(typeof(T));
    }

    static void PlainPanels()
    {
        Panel<HeroPanel>("HeroPanel").closeButton = null;
        Panel<SkillLoadoutPanel>("SkillLoadoutPanel");
        var shop = Panel<PartShopPanel>("PartShopPanel");
        shop.closeButton = Button(shop.gameObject, "closeButton", 400f, 250f);
        var storage = Panel<PartStoragePanel>("PartStoragePanel");
        storage.closeButton = Button(storage.gameObject, "closeButton", 400f, 250f);
        var training = Panel<SkillTrainingPanel>("SkillTrainingPanel");
        training.closeButton = Button(training.gameObject, "closeButton", 400f, 250f);
        var upgrade = Panel<UnitUpgradePanel>("UnitUpgradePanel");
        upgrade.closeButton = Button(upgrade.gameObject, "closeButton", 400f, 250f);
        var leaders = Panel<LeaderList>("LeaderList");
        leaders.closeButton = Button(leaders.gameObject, "closeButton", 400f, 250f);
        var reward = Panel<RewardPopup>("RewardPopup");
        reward.okButton = Button(reward.gameObject, "okButton", 0f, -200f);
        Panel<CampaignEventPopup>("CampaignEventPopup").closeButton = null;
        var extra = new GameObject("ExtraPanel");
        Button(extra, "extraButton", 0f, 0f);
        s_Prefabs["ExtraPanel"] = extra;
        var pause = Panel<PauseMenu>("PauseMenu");
        pause.resumeButton = Button(pause.gameObject, "resumeButton", 0f, 0f);
        Panel<SettingsPanel>("SettingsPanel");
        Panel<PictureGuide>("PictureGuide");
        var guide = Panel<FirstRunGuide>("FirstRunGuide");
        Button(guide.gameObject, "guideButton", 0f, 0f);
        Panel<CurrencyStorePanel>("CurrencyStorePanel");
        Panel<StorePanel>("StorePanel");
        var order = Panel<OrderBoard>("OrderBoard");
        order.closeButton = Button(order.gameObject, "closeButton", 400f, 250f);
        var quiz = Panel<QuizBoard>("QuizBoard");
        quiz.closeButton = Button(quiz.gameObject, "closeButton", 400f, 250f);
        var offers = Panel<BulkBoostPanel>("BulkBoostPanel");
        offers.closeButton = Button(offers.gameObject, "closeButton", 400f, 250f);
    }

    static void TopBarPrefab()
    {
        var bar = Panel<TopBar>("TopBar");
        bar.transform.position = new Vector3(-250f, 290f, 0f);
        bar.mapButton = Button(bar.gameObject, "mapButton", -400f, 290f);
        bar.heroButton = Button(bar.gameObject, "heroButton", -300f, 290f);
        bar.itemsButton = Button(bar.gameObject, "itemsButton", -200f, 290f);
        bar.pauseButton = Button(bar.gameObject, "pauseButton", -100f, 290f);
        bar.townButton = Button(bar.gameObject, "townButton", -400f, 290f);
    }

    static void BalloonPrefab()
    {
        var balloon = Panel<ToastLabel>("ToastLabel");
        balloon.transform.position = new Vector3(100f, -200f, 0f);
        balloon.firstButton = Button(balloon.gameObject, "firstButton", -60f, -250f);
        balloon.secondButton = Button(balloon.gameObject, "secondButton", 60f, -250f);
        balloon.firstMark = Sprite(balloon.gameObject, "firstMark", 1);
        balloon.secondMark = Sprite(balloon.gameObject, "secondMark", 1);
        balloon.messageText = Text(balloon.gameObject, "messageText", 0f, 0f);
    }

    static void NewsPrefab()
    {
        var news = Panel<NewsListPopup>("NewsListPopup");
        news.closeButton = Button(news.gameObject, "closeButton", 400f, 280f);
        news.knob = Sprite(news.gameObject, "knob", 1);
        news.knob.transform.localPosition = new Vector3(420f, 0f, 0f);
        GameObject row = Child(news.gameObject, "row", -100f, 200f);
        var refs = (UiRefsC)row.AddComponent(typeof(UiRefsC));
        refs.icon = Sprite(row, "icon", 3);
        refs.timeText = Text(row, "timeText", -200f, 0f);
        refs.messageText = Text(row, "messageText", 0f, 0f);
        news.rowPrototype = refs;
    }

    static void HeaderPrefab()
    {
        var header = Panel<MapHeader>("MapHeader");
        header.dayText = Text(header.gameObject, "dayText", 0f, 0f);
        header.monthText = Text(header.gameObject, "monthText", 0f, 0f);
        header.yearText = Text(header.gameObject, "yearText", 0f, 0f);
        header.gemsText = Text(header.gameObject, "gemsText", 0f, 0f);
        header.goldText = Text(header.gameObject, "goldText", 0f, 0f);
        header.alertGroup = Child(header.gameObject, "alertGroup", 300f, 200f);
        header.alertGroup.transform.localScale = new Vector3(100f, 40f, 1f);
        header.alertButton = Button(header.alertGroup, "alertButton", 300f, 200f);
        header.levelSprite = Sprite(header.alertGroup, "levelSprite", 3);
        header.targetNameText = Text(header.alertGroup, "targetNameText", 0f, 0f);
        header.countdownText = Text(header.alertGroup, "countdownText", 0f, 0f);
        header.blinkTarget = Sprite(header.alertGroup, "blink", 1);
    }

    static T MapPanel<T>(WorldMap map, string name) where T : Component
    {
        return (T)Child(map.gameObject, name, 0f, 0f).AddComponent(typeof(T));
    }

    static void MapPrefab()
    {
        var map = Panel<WorldMap>("WorldMap");
        GameObject layer = Child(map.gameObject, "mapRoot", 0f, 0f);
        map.mapRoot = layer.transform;
        var marker = (MapMarker)Child(layer, "marker", 0f, 0f).AddComponent(typeof(MapMarker));
        marker.transform.localPosition = new Vector3(0f, 0f, -1f);
        map.markerPrototype = marker;
        // 300 x 100 around (0, -236): the drawer raised.
        map.drawer = Child(map.gameObject, "drawer", 0f, -236f);
        map.drawer.transform.localScale = new Vector3(300f, 100f, 1f);
        map.drawerButton = Button(map.gameObject, "drawerButton", 0f, -180f);
        map.energyDigits = (DigitDisplay)Child(map.gameObject, "energyDigits", 0f, 0f).AddComponent(typeof(DigitDisplay));
        map.energyMaxDigits = (DigitDisplay)Child(map.gameObject, "energyMaxDigits", 0f, 0f).AddComponent(typeof(DigitDisplay));
        map.energyGauge = Sprite(map.gameObject, "energyGauge", 1);
        map.headerButtons = new AuiButton[5];
        for (int i = 0; i < 5; ++i)
            map.headerButtons[i] = Button(map.gameObject, "headerButton" + i, -400f + 100f * i, 290f);
        map.newsBadge = Text(map.gameObject, "newsBadge", 400f, 290f);
        map.attackIndicator = Animator(layer, "attackIndicator");
        map.victoryMarker = Animator(layer, "victoryMarker");
        map.defeatMarker = Animator(layer, "defeatMarker");
        map.attackSetup = MapPanel<AttackSetupPopup>(map, "AttackSetupPopup");
        map.movePanel = MapPanel<TroopMovePanel>(map, "TroopMovePanel");
        map.scoutPopup = MapPanel<ScoutPopup>(map, "ScoutPopup");
        map.territoryPanel = MapPanel<TerritoryPanel>(map, "TerritoryPanel");
        map.recruitPanel = MapPanel<RecruitPanel>(map, "RecruitPanel");
        map.buildingsPanel = MapPanel<BuildingsPanel>(map, "BuildingsPanel");
        map.trainPanel = MapPanel<TrainPanel>(map, "TrainPanel");
        map.notice = MapPanel<MapNoticePopup>(map, "MapNoticePopup");
        // 100 x 50 around (300, -250).
        map.notice.transform.localPosition = new Vector3(300f, -250f, 0f);
        map.notice.transform.localScale = new Vector3(100f, 50f, 1f);
        map.supportPopup = MapPanel<SupportPopup>(map, "SupportPopup");
        map.leaderPanel = MapPanel<LeaderPanel>(map, "LeaderPanel");
    }

    // Every prefab but the missing ones; the set-up's requests are recorded.
    public static void UsePrefabs(params string[] missing)
    {
        Loaded.Clear();
        s_Missing.Clear();
        s_Missing.AddRange(missing);
        if (s_Prefabs.Count == 0)
        {
            PlainPanels();
            TopBarPrefab();
            BalloonPrefab();
            NewsPrefab();
            HeaderPrefab();
            MapPrefab();
            foreach (GameObject prefab in s_Prefabs.Values)
            {
                prefab.SetActiveRecursively(false);
                Object.DontDestroyOnLoad(prefab);
            }
        }
        CampaignScene.prefabSource = name => {
            Loaded.Add(name);
            GameObject prefab;
            return !s_Missing.Contains(name) && s_Prefabs.TryGetValue(name, out prefab) ? prefab : null;
        };
    }

    public static BattleUnit Unit(string name, int kind, int id, Vector3 position)
    {
        var holder = Keep(new GameObject(name));
        holder.transform.position = position;
        var model = (UnitCharactor)holder.AddComponent(typeof(UnitCharactor));
        var unit = (BattleUnit)holder.AddComponent(typeof(BattleUnit));
        model.kind = kind;
        model.id = id;
        model.owner = unit;
        unit.model = model;
        return unit;
    }

    // The battlefield's part of the town: input with the interface camera and the hero, the rig
    // with its camera on a pivot.
    public static void Town(CampaignScene scene)
    {
        GameObject holder = scene.gameObject;
        scene.input = (BattleInput)holder.AddComponent(typeof(BattleInput));
        scene.input.hudCamera = SpriteFixtures.UiCamera();
        scene.input.unit = Unit("Hero", 0, 0, new Vector3(0f, 0f, -6f));
        GameObject pivot = Keep(new GameObject("Rig Pivot"));
        var cameraObject = new GameObject(CameraRig.CameraName);
        cameraObject.transform.parent = pivot.transform;
        var camera = (Camera)cameraObject.AddComponent(typeof(Camera));
        camera.fieldOfView = 45f;
        camera.enabled = false;
        scene.cameraRig = (CameraRig)holder.AddComponent(typeof(CameraRig));
        scene.cameraRig.Attach(scene.input.unit);
    }

    // A campaign controller on its own object; its set-up runs at the next frame.
    public static CampaignScene Scene(bool town)
    {
        AuiButton.panelLock = false;
        AuiButton.popupLock = false;
        AuiButton.messageLock = false;
        GameData.Calendar.paused = false;
        GameData.Texts.reviewDue = false;
        GameData.Texts.eventPending = false;
        var holder = Keep(new GameObject("Campaign Controller"));
        var scene = (CampaignScene)holder.AddComponent(typeof(CampaignScene));
        if (town)
            Town(scene);
        return scene;
    }

    // The test's message box, as the bundle has no prefab for one.
    public static MessageView UseMessageBox()
    {
        MessageView view = SceneServiceTests.MakeMessageBox();
        Keep(view.gameObject);
        typeof(SceneBase).GetField("s_MessageView", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, view);
        return view;
    }

    static void Drop(Component panel)
    {
        if (panel != null)
            Object.Destroy(panel.gameObject);
    }

    // The scene's panels and the test's objects go; the statics the set-up touches are reset.
    public static IEnumerator TearDown(CampaignScene scene)
    {
        if (scene != null)
        {
            scene.StopAllCoroutines();
            foreach (FieldInfo field in typeof(CampaignScene).GetFields())
            {
                object value = field.GetValue(scene);
                if (value is Component && !(value is BattleInput) && !(value is CameraRig) && !(value is AudioSource))
                    Drop((Component)value);
            }
            if (scene.extraPanel != null)
                Object.Destroy(scene.extraPanel);
        }
        foreach (GameObject made in s_Made)
            if (made != null)
                Object.Destroy(made);
        s_Made.Clear();
        CampaignScene.prefabSource = null;
        SceneBase.levelLoadHook = null;
        WorldMap.tapHook = null;
        SoundPlayer.probeHook = null;
        AuiButton.panelLock = false;
        AuiButton.popupLock = false;
        AuiButton.messageLock = false;
        GameData.Calendar.paused = false;
        GameData.CastleBrain.pending.Clear();
        GameData.CastleBrain.announced.Clear();
        DeviceProfile.musicSource = null;
        yield return null;
    }
}
