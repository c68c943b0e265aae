using System.Collections;
using TovakEngine;

// A player's walk through the territory sub-panels on the game bundle's main level in campaign
// mode, from a prepared save, by taps on the panels' buttons, with the demo tables' durations run
// on the host's virtual clock.
public static class TerritoryWalkCase
{
    // Territory 0 the player's at level 1 with building slot 1 standing and the player's
    // territory 1 beside it; every other territory the enemy's. Saved as the running game.
    static void PreparedSave()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = GameData.Troops.troops;
        foreach (TroopInfo t in troops)
        {
            t.kind = 1;
            t.cooldownActive = t.dispatchActive = t.gainActive = t.levelUpActive = false;
        }
        float[][] places = { new[] { -150f, 60f }, new[] { 150f, 60f } };
        for (int i = 0; i < 2; ++i)
        {
            TroopInfo t = troops[i];
            t.kind = 0;
            t.level = 1;
            t.mapX = places[i][0];
            t.mapY = places[i][1];
            t.neighbours.Clear();
            t.neighbours.Add(t);
            for (int k = 0; k < t.skillStates.Length; ++k)
                t.skillStates[k] = TroopSkillState.None;
        }
        troops[0].neighbours.Add(troops[1]);
        troops[1].neighbours.Add(troops[0]);
        troops[0].skillStates[1] = TroopSkillState.Learned;
        HomeState home = GameData.Home;
        home.homeFlag = false;
        home.currencyB = 5000;
        home.currencyA = 50;
        home.energyMaximum = 120;
        home.energy = 100;
        GameData.Current = null;
        GameData.CastleBrain.announced.Clear();
        GameData.CastleBrain.pending.Clear();
        GameData.Texts.reviewDue = false;
        GameData.Texts.eventPending = false;
        DeviceProfile.largeScreen = false;
        GameData.SaveAll();
    }

    static CampaignScene Scene()
    {
        return Object.FindObjectOfType(typeof(CampaignScene)) as CampaignScene;
    }

    static IEnumerator LoadMainLevel()
    {
        GameBootstrap.battleMode = 0;
        Application.LoadLevelAsyncByName(GameLiterals.MainLevel);
        for (int frames = 0; frames < 300; ++frames)
        {
            if (Application.loadedLevelName == GameLiterals.MainLevel && !Application.isLoadingLevel && Scene() != null &&
                Scene().worldMap != null)
                break;
            yield return null;
        }
        Check.That(Scene() != null && Scene().worldMap != null, "the campaign's set-up ran on the main level");
        yield return SpriteFixtures.Frames(3);
        WorldMap map = Scene().worldMap;
        // Territory 0 right of the screen's centre and its neighbour 300 further right, clear of
        // the drawer and the notice.
        if (map.markers.Length > 0)
            map.mapRoot.position += new Vector3(120f, 150f, 0f) - map.markers[0].transform.position;
        yield return null;
    }

    static IEnumerator Tap(Vector3 world)
    {
        SpriteFixtures.Touch(0, 0, world.x, world.y);
        yield return null;
        SpriteFixtures.Touch(0, 3, world.x, world.y);
        yield return null;
        yield return null;
    }

    static IEnumerator Tap(Component button, string what)
    {
        Check.That(button != null && button.gameObject.active, what + " is shown");
        yield return Tap(button.transform.position);
    }

    static IEnumerator TapMarker(WorldMap map, int index)
    {
        Vector3 at = map.markers[index].transform.position;
        Check.That(!map.InNoDragRect(at) && Mathf.Abs(at.x) < 460f && Mathf.Abs(at.y) < 300f, "marker " + index + " on the open map at " + at);
        yield return Tap(at);
    }

    // Game time until the condition holds, at most the given game days. The time scale puts one
    // clock step into each frame, so the host renders a fraction of the frames a day takes.
    static IEnumerator Until(System.Func<bool> done, float days)
    {
        float end = Time.time + days * GameData.Calendar.secondsPerDay;
        Time.timeScale = TimeScale;
        while (Time.time < end && !done())
            yield return null;
        Time.timeScale = 1f;
    }

    const float TimeScale = 6f;

    static string Purse()
    {
        HomeState h = GameData.Home;
        return "gold " + h.currencyB + " gems " + h.currencyA + " energy " + h.energy;
    }

    [GameTest]
    public static IEnumerator BuildThenTrainToLevelTwo()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        PreparedSave();
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        WorldMap map = scene.worldMap;
        TroopInfo own = GameData.Troops.troops[0];
        Check.That(scene.mapView && !AuiButton.panelLock, "the map takes taps at once");

        yield return TapMarker(map, 0);
        TerritoryPanel panel = map.territoryPanel;
        Check.That(panel.gameObject.active && panel.selectedIndex == 0, "marker 0 opens its territory");
        yield return Tap(panel.buildingsButton, "the buildings button");
        BuildingsPanel buildings = map.buildingsPanel;
        Check.That(buildings.gameObject.active && AuiButton.panelLock, "the buildings panel");

        yield return Tap(buildings.slotRows[0].button, "slot 0's row");
        Check.Equal(0, buildings.selectedSlot, "slot 0 selected");
        TroopText slot0 = TroopInfo.skillRows[0];
        int gold = GameData.Home.currencyB;
        int energy = GameData.Home.energy;
        yield return Tap(buildings.buildButton, "the build button");
        Check.That(GameData.Home.currencyB == gold - slot0.skillValue7 && GameData.Home.energy == energy - GameData.Balance.tableValue4,
                   "gold and energy down by the prices: " + Purse());
        Check.Equal(TroopSkillState.Learning, own.skillStates[0], "slot 0 under construction");
        Check.That(buildings.finishGroup.active &&
                   buildings.timeLeftText.text == UIText.BuildTimeLeft.Replace(UIText.Placeholder, PanelSupport.Duration(own.skillHours[0])),
                   "the time left: " + buildings.timeLeftText.text);
        Debug.LogObjectToString("walk: built slot 0 (frame " + Time.frameCount + "), " + Purse() + ", " + buildings.timeLeftText.text);

        yield return Until(() => own.skillStates[0] == TroopSkillState.Learned, slot0.skillValue6 + 1);
        Check.Equal(TroopSkillState.Learned, own.skillStates[0], "slot 0 stands after its days");
        yield return new WaitForSeconds(0.6f);
        Check.That(!buildings.finishGroup.active && buildings.slotRows[0].icon.state == 0, "the panel shows it built");

        yield return Tap(buildings.trainButtons[0], "training button 0");
        TrainPanel train = map.trainPanel;
        Check.That(train.gameObject.active && !buildings.gameObject.active, "the training panel replaced the buildings panel");
        TroopStat next = TroopInfo.levelRows[1];
        gold = GameData.Home.currencyB;
        yield return Tap(train.startButton, "the start button");
        Check.That(own.levelUpActive && GameData.Home.currencyB == gold - next.statValue1, "the training started: " + Purse());
        Check.That(train.finishGroup.active && train.timerText.text.Length > 0, "the timer: " + train.timerText.text);
        Debug.LogObjectToString("walk: training (frame " + Time.frameCount + "), " + Purse() + ", " + train.timerText.text);

        yield return Until(() => own.level == 2, next.statValue3 + 1);
        Check.That(own.level == 2 && !own.levelUpActive, "level 2 after the training's days");
        yield return new WaitForSeconds(0.6f);
        Check.Equal(GameLiterals.TrainLevelPrefix + "2", train.levelText.text, "the panel shows level 2");
        Debug.LogObjectToString("walk: level " + own.level + " on day " + GameData.Calendar.day + " hour " + GameData.Calendar.hour);
        yield return Tap(train.closeButton, "the close button");
        Check.That(!train.gameObject.active && !AuiButton.panelLock, "closed");
    }
}
