using System.Collections;
using TovakEngine;

// A player's walk through the territory sub-panels on the game bundle's main level in campaign
// mode, from a prepared save, by taps on the panels' buttons, with the demo tables' durations run
// on the host's virtual clock.
public static class TerritoryWalkCase
{
    // The walk's save, with the two territories drawn close together on the map.
    static void PreparedSave()
    {
        TerritoryWalkSave.Prepare();
        float[][] places = { new[] { -150f, 60f }, new[] { 150f, 60f } };
        for (int i = 0; i < 2; ++i)
        {
            GameData.Troops.troops[i].mapX = places[i][0];
            GameData.Troops.troops[i].mapY = places[i][1];
        }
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

    // A held press on the knob, a move by dx and the release.
    static IEnumerator DragKnob(AuiButton knob, float dx, string what)
    {
        Check.That(knob != null && knob.gameObject.active, what + "'s knob is shown");
        Vector3 at = knob.transform.position;
        SpriteFixtures.Touch(0, 0, at.x, at.y);
        yield return SpriteFixtures.Frames(6);
        for (int step = 1; step <= 4; ++step)
        {
            SpriteFixtures.Touch(0, 1, at.x + dx * step / 4f, at.y);
            yield return null;
        }
        SpriteFixtures.Touch(0, 3, at.x + dx, at.y);
        yield return SpriteFixtures.Frames(2);
    }

    static string Stock(TroopInfo t)
    {
        return string.Join(",", System.Array.ConvertAll(t.stock, n => n.ToString()));
    }

    [GameTest]
    public static IEnumerator EveryTerritoryPanelFromTheMapThenTheirDaysThenTraining()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        PreparedSave();
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        WorldMap map = scene.worldMap;
        TroopInfo own = GameData.Troops.troops[0];
        TroopInfo neighbour = GameData.Troops.troops[1];
        Check.That(scene.mapView && !AuiButton.panelLock, "the map takes taps at once");

        // Building slot 0.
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
        yield return Tap(buildings.closeButton, "the buildings panel's close button");
        Check.That(!buildings.gameObject.active && panel.gameObject.active, "back on the territory panel");

        // Five units of slot 0 by a knob drag.
        yield return Tap(panel.recruitButton, "the recruit button");
        RecruitPanel recruit = map.recruitPanel;
        Check.That(recruit.gameObject.active && recruit.capacity >= 5, "the recruitment panel, capacity " + recruit.capacity);
        float dx = (RecruitPanel.KnobMaxX - RecruitPanel.KnobMinX) * 5.5f / recruit.capacity;
        yield return DragKnob(recruit.unitRows[0].knob, dx, "slot 0");
        Check.That(recruit.counts[0] == 5 && recruit.selectedSlot == -1, "5 chosen by the drag: " + recruit.counts[0]);
        int stock0 = own.stock[0];
        yield return Tap(recruit.recruitButton, "the recruit panel's button");
        Check.That(own.gainActive && own.pendingGain[0] == 5, "5 units on their way: " + Purse());
        Debug.LogObjectToString("walk: recruiting 5 (frame " + Time.frameCount + "), " + Purse());
        yield return Tap(recruit.closeButton, "the recruit panel's close button");

        // A leader.
        yield return Tap(panel.leaderButton, "the leader button");
        LeaderPanel leaders = map.leaderPanel;
        Check.That(leaders.gameObject.active, "the leader panel");
        yield return Tap(leaders.searchButtons[0], "the search button");
        yield return new WaitForSeconds(1.2f);
        Check.That(leaders.candidate != null && leaders.candidatePage.active, "a candidate");
        yield return Tap(leaders.hireButton, "the hire button");
        Check.That(own.assignedRival != null && GameData.Rivals.rivals.Contains(own.assignedRival), "hired: " + Purse());
        Debug.LogObjectToString("walk: hired a leader (frame " + Time.frameCount + "), " + Purse());
        yield return Tap(leaders.closeButton, "the leader panel's close button");

        // All of slot 1 to the neighbour.
        yield return Tap(panel.moveButton, "the move button");
        Check.That(!panel.gameObject.active, "the territory panel gives way to the map's choice");
        yield return TapMarker(map, 1);
        TroopMovePanel move = map.movePanel;
        Check.That(move.gameObject.active && move.sourceIndex == 0 && move.targetIndex == 1, "the movement panel (0, 1)");
        int moving = own.stock[1];
        int held = neighbour.stock[1];
        yield return DragKnob(move.unitRows[1].knob, 190f, "slot 1");
        yield return Tap(move.moveButton, "the send button");
        Check.That(own.dispatchActive && own.dispatchAmounts[1] == moving && own.stock[1] == 0, "sent " + moving + ": " + Stock(own));
        Debug.LogObjectToString("walk: moving " + moving + " (frame " + Time.frameCount + "), " + Purse());
        yield return Tap(move.closeButton, "the movement panel's close button");

        // An upgrade of unit type 0 from header button 1.
        yield return Tap(map.headerButtons[1], "header button 1");
        UnitUpgradePanel upgrade = scene.upgradePanel;
        Check.That(upgrade.gameObject.active, "the upgrade panel");
        yield return Tap(upgrade.slotRows[0].button, "unit row 0");
        int level = GameData.UnitsA.GetEntry(0).level;
        yield return Tap(upgrade.upgradeButton, "the upgrade button");
        Check.That(GameData.Roster.upgrading[0], "unit type 0 upgrading: " + Purse());
        Debug.LogObjectToString("walk: upgrading unit 0 (frame " + Time.frameCount + "), " + Purse());
        yield return Tap(upgrade.closeButton, "the upgrade panel's close button");
        Check.That(!AuiButton.panelLock, "the map again");

        // The demo durations on the virtual clock.
        yield return Until(() => own.skillStates[0] == TroopSkillState.Learned && !own.gainActive && !own.dispatchActive &&
                                 !GameData.Roster.upgrading[0], 4f);
        Check.Equal(TroopSkillState.Learned, own.skillStates[0], "slot 0 stands after its days");
        Check.Equal(stock0 + 5, own.stock[0], "the garrison 5 higher");
        Check.Equal(held + moving, neighbour.stock[1], "the neighbour holds the moved units");
        Check.Equal(level + 1, GameData.UnitsA.GetEntry(0).level, "unit type 0 one level higher");
        Debug.LogObjectToString("walk: day " + GameData.Calendar.day + " slot 0 built, garrison " + Stock(own) + ", neighbour " +
                                Stock(neighbour) + ", unit 0 level " + GameData.UnitsA.GetEntry(0).level);

        // Training to level 2 from the buildings panel.
        yield return TapMarker(map, 0);
        yield return Tap(panel.buildingsButton, "the buildings button");
        Check.That(buildings.slotRows[0].icon.state == 0 && buildings.trainButtons[0].enabled, "slot 0 built, training offered");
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
