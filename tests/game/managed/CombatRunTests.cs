using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// A battle on the game bundle's main level (built with the game tests) as a player meets it: an
// attack out of the player's first territory on its neighbour, 30 spots a side, 20 s on the
// clock. Set-up, the start banner and the time strip, a consumable on key 1, the pause menu
// freezing the field, the time-out's defeat in the result panel and OK into the town view.
public static class CombatRunTests
{
    // The combat panels: each one object in the level.
    static readonly System.Type[] s_Panels = {
        typeof(TopBar), typeof(HeroGaugePanel), typeof(BattleStatusBar), typeof(QuickBar), typeof(HeroPanel),
        typeof(SkillLoadoutPanel), typeof(InfoPage), typeof(ResultPanel), typeof(PauseMenu), typeof(SettingsPanel),
        typeof(BattleStartBanner), typeof(LinkPanel),
    };

    // Objects of the level (active or not) carrying the panel, its prefab asset left out: the
    // panels' prefabs are named after their classes.
    static int InLevel(System.Type type)
    {
        var asset = AssetLoader.Load(GameLiterals.UiPrefabFolder, type.Name, typeof(GameObject)) as GameObject;
        int n = 0;
        foreach (Object found in Object.FindObjectsOfTypeIncludingAssets(type))
            if (asset == null || ((Component)found).transform.root.gameObject.GetInstanceID() != asset.GetInstanceID())
                ++n;
        return n;
    }

    static Dictionary<BattleUnit, Vector3> Positions()
    {
        var at = new Dictionary<BattleUnit, Vector3>();
        foreach (Object found in Object.FindObjectsOfType(typeof(BattleUnit)))
        {
            var unit = (BattleUnit)found;
            if (unit.gameObject.active && !unit.dead)
                at[unit] = unit.transform.position;
        }
        return at;
    }

    static int Moved(Dictionary<BattleUnit, Vector3> before)
    {
        int n = 0;
        foreach (KeyValuePair<BattleUnit, Vector3> entry in before)
            if (entry.Key != null && (entry.Key.transform.position - entry.Value).sqrMagnitude > 1e-6f)
                ++n;
        return n;
    }

    static string TimeText(CombatScene scene)
    {
        return scene.statusBar.timeText.text;
    }

    [GameTest]
    public static IEnumerator AnAttackRunsOutOfTimeIntoTheResultPanelAndOkLeadsToTheTown()
    {
        // The boot level loads the title at start: that load lands first, or it would replace ours.
        yield return GameRunFixtures.UntilLoaded(GameLiterals.TitleLevel);
        var sounds = new List<int>();
        var loads = new List<string>();
        yield return GameRunFixtures.Probe(sounds, loads);
        GameBootstrap.EnsureStarted();
        DeviceProfile.qualityTier = 2;
        DeviceProfile.musicVolume = 100;
        GameData.Balance.missionValue = 20;
        TroopInfo[] troops = GameData.Troops.troops;
        TroopInfo own = troops[0], enemy = troops[1];
        own.kind = 0;
        enemy.kind = 1;
        var battle = new DataRowA();
        battle.playerAttacks = true;
        battle.attacker = own;
        battle.defender = enemy;
        for (int s = 0; s < 5; ++s)
            battle.attackTroops[s] = battle.defendTroops[s] = 6;
        GameData.Current = battle;
        PartRecord itemA = GameData.Home.specialPart1;
        Check.That(itemA != null, "the start table's consumable A");
        itemA.count = 3;
        GameBootstrap.battleMode = 1;
        Application.LoadLevelAsyncByName(GameLiterals.MainLevel);
        CombatScene scene = null;
        for (int frames = 0; frames < 300 && (scene == null || scene.startBanner == null); ++frames)
        {
            yield return null;
            scene = Application.isLoadingLevel ? null : Object.FindObjectOfType(typeof(CombatScene)) as CombatScene;
        }
        Check.That(scene != null && scene.startBanner != null, "the combat set-up on the main level");
        // The banner starts with the set-up, within a frame.
        float started = Time.time;
        GameObject field = scene.gameObject;
        Check.That(scene.enabled && !((CampaignScene)field.GetComponent(typeof(CampaignScene))).enabled,
                   "the combat controller runs");
        foreach (System.Type panel in s_Panels)
            Check.Equal(1, InLevel(panel), "one " + panel.Name + " in the level");
        TopBar bar = scene.topBar;
        Check.That(bar.pauseButton.IsShown() && !bar.heroButton.IsShown() && !bar.itemsButton.IsShown() &&
                       !bar.mapButton.IsShown() && !bar.townButton.IsShown(),
                   "only the pause button in the top bar");
        Check.That(scene.quickBar.gameObject.active && scene.heroGaugePanel.gameObject.active, "the quick bar and the gauges");
        Check.That(!scene.resultPanel.gameObject.active && !scene.pauseMenu.gameObject.active &&
                       !scene.settingsPanel.gameObject.active, "result, pause and settings hidden");
        Check.That(GameData.Calendar.paused, "the clock paused");
        AudioSource music = DeviceProfile.musicSource;
        Check.That(music != null && music.loop && music.isPlaying && music.clip != null, "a looping battle music plays");
        string clip = music.clip.name;
        int number;
        Check.That(clip.StartsWith(GameLiterals.BattleMusicPrefix) &&
                       int.TryParse(clip.Substring(GameLiterals.BattleMusicPrefix.Length), out number) && number >= 1 &&
                       number <= 8,
                   "a battle clip numbered 1 to 8: " + clip);
        Check.That(scene.battleField.resultPanel == scene.resultPanel, "the battlefield's result panel");
        Camera touchCamera = scene.input.GetHudCamera();
        foreach (Object found in Object.FindObjectsOfType(typeof(AuiButton)))
            Check.That(((AuiButton)found).camera == touchCamera,
                       found.name + " under " + ((AuiButton)found).transform.root.name + ": mapped through the touch camera");

        // The banner names the attack and slides up 250 units to its place, in place at 1.0 s.
        BattleStartBanner banner = scene.startBanner;
        Check.Equal(UIText.AttackBanner, banner.bannerText.text, "the attack's banner");
        Vector3 home = banner.homePosition;
        Check.That(banner.transform.localPosition.y < home.y - 200f, "the banner starts below its place");
        yield return WidgetFixtures.Until(() => TimeText(scene) != "", 0.6f, "the strip's first pass");
        Check.Equal("0:20", TimeText(scene), "the strip starts at 0:20");
        var seen = new List<string> { TimeText(scene) };

        // Key 1: consumable A, its count text one lower and the hero's life restored.
        Check.Equal("3", scene.quickBar.itemCountTexts[0].text, "consumable A's count");
        // The hero starts the battle at full life: half of it is taken away here.
        UnitStats hero = GameData.Profile;
        hero.life = hero.GetMaxLife() * 0.5f;
        float life = hero.life;
        Host.Key(49, true);
        yield return null;
        Host.Key(49, false);
        yield return null;
        Check.Equal("2", scene.quickBar.itemCountTexts[0].text, "key 1 used consumable A");
        Check.That(hero.life > life && sounds.Contains(4), "the life restored, with the item's sound: " + life + " to " + hero.life);

        yield return WidgetFixtures.Until(() => banner.transform.localPosition.y >= home.y - 0.75f * BattleStartBanner.Drop,
                                          0.9f, "the banner a quarter up");
        float quarter = Time.time - started;
        yield return WidgetFixtures.Until(() => banner.transform.localPosition.y >= home.y - 0.01f, 1.2f, "the banner in place");
        float inPlace = Time.time - started;
        // At 500 units a second the last 187.5 take 0.375 s; the start is known to a frame or two.
        Check.That(inPlace - quarter > 0.34f && inPlace - quarter < 0.41f && inPlace > 0.9f && inPlace < 1.07f,
                   "a quarter up at 0.625 s, in place at 1.0 s: " + quarter + ", " + inPlace);
        yield return WidgetFixtures.Until(() => banner == null, 3.6f, "the banner destroyed");
        float gone = Time.time - started;
        Check.That(gone > 3.43f && gone < 3.57f, "the banner gone 3.5 s in: " + gone);

        // Pause: the field stands still at time scale 0 while frames go on, until resume.
        Dictionary<BattleUnit, Vector3> before = Positions();
        Check.That(before.Count > 30, "the armies stand on the field: " + before.Count);
        yield return GameRunFixtures.Press(bar.pauseButton);
        Check.That(scene.pauseMenu.gameObject.active && scene.pauseMenu.freezeMode && Time.timeScale == 0f,
                   "the pause menu froze time");
        string frozenTime = TimeText(scene);
        before = Positions();
        yield return SpriteFixtures.Frames(30);
        Check.Equal(0, Moved(before), "no unit moved in a second of frames");
        Check.Equal(frozenTime, TimeText(scene), "the strip's time stood still");
        yield return GameRunFixtures.Press(scene.pauseMenu.resumeButton);
        for (int frames = 0; scene.pauseMenu.gameObject.active && frames < 30; ++frames)
            yield return null;
        Check.That(!scene.pauseMenu.gameObject.active && Time.timeScale == 1f, "resumed");
        before = Positions();
        yield return new WaitForSeconds(1f);
        Check.That(Moved(before) > 0, "the units move again");

        // The time-out: the strip at 0:00, the reason banner, 3.5 s later the defeat's panel.
        while (!battle.returnPending && Time.time - started < 30f)
        {
            string text = TimeText(scene);
            if (seen[seen.Count - 1] != text)
                seen.Add(text);
            yield return null;
        }
        float decided = Time.time;
        Check.That(battle.returnPending && !battle.won, "a defeat");
        DeployBoard board = DeployBoard.Live();
        Check.That(board != null && board.messageText.text == UIText.ResultReason1, "by time-out");
        yield return new WaitForSeconds(0.6f);
        seen.Add(TimeText(scene));
        Check.Equal("0:00", seen[seen.Count - 1], "the strip at 0:00");
        for (int left = 20; left >= 0; left -= 5)
            Check.That(seen.Contains("0:" + left.ToString("00")), "the strip counted through 0:" + left.ToString("00") +
                                                                      ": " + string.Join(" ", seen.ToArray()));
        yield return WidgetFixtures.Until(() => !board.messageBanner.active || scene.resultPanel.gameObject.active, 3.5f,
                                          "the reason banner's slide");
        yield return new WaitForEndOfFrame();
        Color[] without = GameRunFixtures.Grab();
        sounds.Clear();
        yield return WidgetFixtures.Until(() => scene.resultPanel.gameObject.active, 3.6f, "the result panel");
        float shown = Time.time - decided;
        Check.That(shown >= 3.49f && shown < 3.6f, "3.5 s after the banner: " + shown);
        Check.Equal(1, scene.resultPanel.resultTitle.state, "the defeat's title");
        Check.That(sounds.Count == 1 && sounds[0] == 3,
                   "one one-shot of sound 3: " + string.Join(",", sounds.ConvertAll(i => i.ToString()).ToArray()));
        Check.That(AuiButton.panelLock, "the panel holds the lock");
        yield return null;
        yield return new WaitForEndOfFrame();
        Color[] with = GameRunFixtures.Grab();
        Check.That(GameRunFixtures.Differences(with, without) > 20, "the frame with the panel differs from the one before it: " +
                                                                      GameRunFixtures.Differences(with, without));

        System.Console.WriteLine("combat: banner in place at " + inPlace.ToString("0.00") + " s, gone at " + gone.ToString("0.00") +
                                 " s; the time-out's panel " + shown.ToString("0.00") + " s after its banner");
        yield return GameRunFixtures.Press(scene.resultPanel.okButton);
        Check.That(loads.Count == 1 && loads[0] == GameLiterals.MainLevel + " kind 1 mode 0", "OK loads the town view: " +
                                                                                                 string.Join("; ", loads.ToArray()));
        yield return GameRunFixtures.UntilLoaded(GameLiterals.MainLevel);
        for (int frames = 0; frames < 60 && Object.FindObjectOfType(typeof(CampaignScene)) == null; ++frames)
            yield return null;
        var town = (CampaignScene)Object.FindObjectOfType(typeof(CampaignScene));
        Check.That(town != null && town.enabled && GameBootstrap.battleMode == 0, "the main level in the town view");
    }
}
