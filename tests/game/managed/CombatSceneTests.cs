using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The combat controller's set-up over panel prefabs made here (handed in through the controllers'
// prefab source); the info page's prefab is missing in one case, which the ctest case reads from
// the log once.
public static class CombatSceneTests
{
    static readonly Dictionary<string, GameObject> s_Prefabs = new Dictionary<string, GameObject>();
    static readonly List<string> s_Loaded = new List<string>();

    static T Panel<T>() where T : Component
    {
        var root = new GameObject(typeof(T).Name);
        s_Prefabs[root.name] = root;
        return (T)root.AddComponent(typeof(T));
    }

    static AuiButton Button(GameObject parent, string name)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent.transform;
        var button = (AuiButton)holder.AddComponent(typeof(AuiButton));
        button.materials = SpriteFixtures.States(16f, 16f, Color.white, Color.red);
        return button;
    }

    static void Prefabs(string missing)
    {
        if (s_Prefabs.Count == 0)
        {
            var bar = Panel<TopBar>();
            bar.mapButton = Button(bar.gameObject, "mapButton");
            bar.heroButton = Button(bar.gameObject, "heroButton");
            bar.itemsButton = Button(bar.gameObject, "itemsButton");
            bar.pauseButton = Button(bar.gameObject, "pauseButton");
            bar.townButton = Button(bar.gameObject, "townButton");
            Panel<HeroGaugePanel>();
            Panel<BattleStatusBar>();
            Panel<QuickBar>();
            Panel<HeroPanel>();
            Panel<SkillLoadoutPanel>();
            Panel<InfoPage>();
            Panel<ResultPanel>();
            Panel<PauseMenu>();
            Panel<SettingsPanel>();
            Panel<BattleStartBanner>();
            var links = Panel<LinkPanel>();
            links.button1 = Button(links.gameObject, "button1");
            foreach (GameObject prefab in s_Prefabs.Values)
            {
                prefab.SetActiveRecursively(false);
                Object.DontDestroyOnLoad(prefab);
            }
        }
        s_Loaded.Clear();
        SceneBase.prefabSource = name => {
            s_Loaded.Add(name);
            GameObject prefab;
            return name != missing && s_Prefabs.TryGetValue(name, out prefab) ? prefab : null;
        };
    }

    // The battlefield object of a battle: input with the interface camera and the hero, the rig,
    // the battlefield and the touch tracker; the controller's set-up runs at the next frame.
    static CombatScene Scene(bool attacking)
    {
        var battle = new DataRowA();
        battle.attacker = new TroopInfo();
        battle.defender = new TroopInfo();
        battle.playerAttacks = attacking;
        GameData.Current = battle;
        GameData.Calendar.paused = false;
        var holder = new GameObject("Battlefield");
        holder.active = false;
        var scene = (CombatScene)holder.AddComponent(typeof(CombatScene));
        scene.input = (BattleInput)holder.AddComponent(typeof(BattleInput));
        scene.input.hudCamera = SpriteFixtures.UiCamera();
        var hero = new GameObject("Hero");
        var model = (UnitCharactor)hero.AddComponent(typeof(UnitCharactor));
        scene.input.unit = (BattleUnit)hero.AddComponent(typeof(BattleUnit));
        scene.input.unit.model = model;
        model.owner = scene.input.unit;
        var pivot = new GameObject("Rig Pivot");
        var view = new GameObject(CameraRig.CameraName);
        view.transform.parent = pivot.transform;
        var camera = (Camera)view.AddComponent(typeof(Camera));
        camera.enabled = false;
        scene.cameraRig = (CameraRig)holder.AddComponent(typeof(CameraRig));
        scene.cameraRig.Attach(scene.input.unit);
        scene.battleField = (BattleField)holder.AddComponent(typeof(BattleField));
        holder.AddComponent(typeof(TouchInput));
        holder.active = true;
        return scene;
    }

    static void TearDown(CombatScene scene)
    {
        foreach (System.Reflection.FieldInfo field in typeof(CombatScene).GetFields())
        {
            object value = field.GetValue(scene);
            if (value is Component && !(value is BattleInput) && !(value is CameraRig) && !(value is BattleField) &&
                ((Component)value).gameObject != scene.gameObject)
                Object.DestroyImmediate(((Component)value).gameObject);
        }
        if (scene.linkTarget != null)
            Object.DestroyImmediate(scene.linkTarget);
        GameObject pivot = GameObject.Find("Rig Pivot");
        if (pivot != null)
            Object.DestroyImmediate(pivot);
        Object.DestroyImmediate(scene.input.unit.gameObject);
        Object.DestroyImmediate(scene.gameObject);
        SceneBase.prefabSource = null;
        DeviceProfile.musicSource = null;
        GameData.Calendar.paused = false;
        GameData.Current = null;
        AuiButton.panelLock = false;
        AuiButton.messageLock = false;
    }

    [GameTest]
    public static void TheBattleMusicIsOneOfEight()
    {
        var seen = new HashSet<int>();
        Random.seed = 7;
        for (int k = 0; k < 400; ++k)
        {
            int n = CombatScene.DrawBattleMusic();
            Check.That(n >= 1 && n <= 8, "music " + n);
            seen.Add(n);
        }
        Check.Equal(8, seen.Count, "every one of the eight comes up");
    }

    [GameTest]
    public static void TheBlockedAreasFollowTheScreen()
    {
        // large screen -> the two bottom rectangles
        object[][] cases = {
            new object[] { true, new Rect(270f, -312f, 205f, 115f), new Rect(-470f, -312f, 180f, 85f) },
            new object[] { false, new Rect(210f, -312f, 260f, 150f), new Rect(-470f, -312f, 234f, 110f) },
        };
        foreach (object[] c in cases)
        {
            Rect[] rects = CombatScene.BlockedRects((bool)c[0]);
            Check.Equal(5, rects.Length, "five areas");
            Check.That(rects[0] == new Rect(-470f, 170f, 150f, 138f) && rects[1] == new Rect(-320f, 268f, 150f, 40f) &&
                           rects[2] == new Rect(180f, 238f, 250f, 70f), "the top three");
            Check.That(rects[3] == (Rect)c[1] && rects[4] == (Rect)c[2], "large " + c[0] + ": the bottom two");
        }
    }

    [GameTest]
    public static IEnumerator SetUpLoadsEachPanelOnceAndUsesThePlacedOnes()
    {
        GameBootstrap.EnsureStarted();
        bool large = DeviceProfile.largeScreen;
        // attacking, large screen, placed panels, missing prefab
        object[][] cases = {
            new object[] { true, true, false, "" },
            new object[] { false, false, true, "InfoPage" },
        };
        foreach (object[] c in cases)
        {
            bool attacking = (bool)c[0];
            bool placed = (bool)c[2];
            string what = (attacking ? "attack" : "defence") + (placed ? ", placed panels: " : ": ");
            DeviceProfile.largeScreen = (bool)c[1];
            Prefabs((string)c[3]);
            var placedPanels = new List<GameObject>();
            if (placed)
                foreach (System.Type type in new[] { typeof(ResultPanel), typeof(PauseMenu), typeof(SettingsPanel) })
                {
                    var made = new GameObject(type.Name);
                    made.AddComponent(type);
                    placedPanels.Add(made);
                }
            CombatScene scene = Scene(attacking);
            yield return null;
            DeviceProfile.largeScreen = large;
            Check.Equal(placed ? 9 : 12, s_Loaded.Count, what + "prefabs asked for");
            Check.That(scene.topBar != null && scene.quickBar != null && scene.heroGaugePanel != null &&
                           scene.statusBar != null && scene.startBanner != null && scene.linkTarget != null,
                       what + "the panels");
            Check.Equal((string)c[3] == "InfoPage", scene.infoPage == null, what + "a missing prefab leaves its panel none");
            Check.That(scene.battleField.resultPanel == scene.resultPanel && scene.resultPanel != null,
                       what + "the battlefield's result panel is the controller's");
            if (placed)
            {
                Check.That(scene.resultPanel.gameObject == placedPanels[0] && scene.pauseMenu.gameObject == placedPanels[1] &&
                               scene.settingsPanel.gameObject == placedPanels[2], what + "the placed panels are used");
                Check.That(!s_Loaded.Contains("ResultPanel") && !s_Loaded.Contains("PauseMenu") &&
                               !s_Loaded.Contains("SettingsPanel"), what + "and no copies made");
            }
            Check.That(!scene.resultPanel.gameObject.active && !scene.pauseMenu.gameObject.active &&
                           !scene.settingsPanel.gameObject.active, what + "result, pause and settings start hidden");
            Check.That(scene.quickBar.gameObject.active && scene.heroGaugePanel.gameObject.active,
                       what + "the quick bar and the gauges show");
            Check.That(scene.quickBar.hero == scene.input.unit && scene.pauseMenu.combatScene == scene &&
                           scene.statusBar.battlefield == scene.battleField, what + "the panels' references");
            TopBar bar = scene.topBar;
            Check.That(!bar.heroButton.IsShown() && !bar.itemsButton.IsShown() && !bar.mapButton.IsShown() &&
                           !bar.townButton.IsShown() && bar.pauseButton.onClick != null, what + "only the pause button");
            Check.That(bar.pauseButton.camera == scene.input.hudCamera && scene.linkPanel.button1.camera == scene.input.hudCamera,
                       what + "the buttons take the interface camera, the link panel's too");
            Rect[] expected = CombatScene.BlockedRects((bool)c[1]);
            Check.Equal(expected.Length, scene.input.blockedRects.Count, what + "the blocked areas");
            Check.Equal(expected[3], scene.input.blockedRects[3], what + "the screen's bottom area");
            Check.Equal(attacking ? 90f : -90f, scene.cameraRig.yaw, what + "the rig's yaw");
            Check.Equal(25f, scene.cameraRig.pitch, what + "the rig's pitch");
            float facing = scene.input.unit.transform.eulerAngles.y;
            Check.That(Mathf.Abs(Mathf.DeltaAngle(facing, attacking ? -90f : 90f)) < 0.01f, what + "the hero faces " + facing);
            Check.That(scene.input.touchTracker == scene.GetComponent(typeof(TouchInput)), what + "the touch tracker");
            Check.That(GameData.Calendar.paused, what + "the clock is paused");
            AudioSource music = DeviceProfile.musicSource;
            Check.That(music != null && music.loop && music.gameObject == scene.gameObject, what + "the battle music loops");
            TearDown(scene);
        }
    }
}
