using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The campaign's clock, countdown and quiz routines on virtual time: what the guide and the
// input locks hold back, the day with a planned attack, and the one launch of a defence.
public static class CampaignClockTests
{
    static CampaignScene s_Scene;

    static IEnumerator Start()
    {
        GameBootstrap.EnsureStarted();
        GameData.Home.homeFlag = false;
        GameData.Current = null;
        DeviceProfile.largeScreen = false;
        GameData.Calendar.hour = 0;
        GameData.Calendar.elapsed = 0f;
        CampaignFixtures.UsePrefabs();
        s_Scene = CampaignFixtures.Scene(false);
        yield return null;
        yield return null;
    }

    // The next clock step ends the day.
    static void DayEndsNext()
    {
        GameData.Calendar.hour = 23;
        GameData.Calendar.elapsed = GameData.Calendar.secondsPerHour - 0.1f;
    }

    static IEnumerator Until(System.Func<bool> condition, float seconds)
    {
        for (float t = 0f; t < seconds && !condition(); t += Time.deltaTime)
            yield return null;
    }

    [GameTest]
    public static IEnumerator ThirtySecondsOfPlayMakeADay()
    {
        yield return Start();
        Check.Equal(30f, GameData.Calendar.secondsPerDay, "the constants' day");
        int day = GameData.Calendar.day;
        float start = Time.time;
        while (GameData.Calendar.day == day && Time.time - start < 40f)
            yield return null;
        float took = Time.time - start;
        Check.That(GameData.Calendar.day == day + 1 && took > 29.5f && took < 30.6f, "a day after " + took + " s");
        yield return CampaignFixtures.TearDown(s_Scene);
    }

    [GameTest]
    public static IEnumerator TheGuideHoldsTheClockAndTheLocksHoldThePopups()
    {
        yield return Start();
        CampaignScene scene = s_Scene;
        GameCalendar calendar = GameData.Calendar;
        EventScheduler events = GameData.Texts;

        scene.guideRunning = true;
        events.reviewDue = true;
        int hour = calendar.hour;
        float elapsed = calendar.elapsed;
        yield return new WaitForSeconds(1f);
        Check.That(calendar.hour == hour && calendar.elapsed == elapsed, "no game time while the guide runs");
        Check.That(events.reviewDue && !scene.rewardPopup.gameObject.active, "nor the draw");

        scene.guideRunning = false;
        AuiButton.messageLock = true;
        yield return new WaitForSeconds(1f);
        Check.That(calendar.hour != hour || calendar.elapsed != elapsed, "the clock runs again");
        Check.That(events.reviewDue && !scene.rewardPopup.gameObject.active, "a box holds the due draw");
        events.eventPending = true;
        AuiButton.messageLock = false;
        yield return new WaitForSeconds(0.25f);
        Check.That(!events.reviewDue && scene.rewardPopup.gameObject.active, "the draw opens within 0.2 s of the box closing");
        Check.That(events.eventPending && !scene.eventPopup.gameObject.active, "the due event waits behind the draw");

        scene.rewardPopup.Close();
        AuiButton.popupLock = true;
        yield return new WaitForSeconds(0.5f);
        Check.That(events.eventPending && !scene.eventPopup.gameObject.active, "a popup holds the due event");
        AuiButton.popupLock = false;
        yield return new WaitForSeconds(0.25f);
        Check.That(!events.eventPending && scene.eventPopup.gameObject.active, "then it opens");
        yield return CampaignFixtures.TearDown(scene);
    }

    [GameTest]
    public static IEnumerator ADayWithAPlannedAttackAlertsSavesAndLaunchesOnce()
    {
        yield return Start();
        CampaignScene scene = s_Scene;
        MessageView box = CampaignFixtures.UseMessageBox();
        var loads = new List<string>();
        SceneBase.levelLoadHook = (level, kind) => loads.Add(level + " kind " + kind + " mode " + GameBootstrap.battleMode);
        TroopInfo own = GameData.Troops.troops[0];
        TroopInfo enemy = GameData.Troops.troops[1];
        int ownKind = own.kind, enemyKind = enemy.kind;
        own.kind = 0;
        enemy.kind = 1;
        CastleAI brain = GameData.CastleBrain;
        brain.announced.from = enemy;
        brain.announced.to = own;
        brain.announced.active = true;
        string key = SaveData.SlotKey(SaveData.slot);
        string saved = PlayerPrefs.GetString(key);
        int lines = GameData.Messages.lines.Count;
        int day = GameData.Calendar.day;
        DayEndsNext();
        yield return Until(() => GameData.Calendar.day != day, 1f);
        Check.Equal(day + 1, GameData.Calendar.day, "a day passed");
        string text = UIText.AttackPlanned.Replace(UIText.Placeholder, own.troopName);
        Check.That(box.isOpen && box.text.text == text, "the box tells of the planned attack");
        Check.Equal(lines + 1, GameData.Messages.lines.Count, "one news line");
        MessageLine line = GameData.Messages.Last();
        Check.That(line.category == 2 && line.level == 2 && line.text == text, "posted as (2, 2, text)");
        Check.That(brain.pending.active && brain.pending.from == enemy && brain.pending.to == own && !brain.announced.active,
                   "the plan became the alert");
        Check.That(brain.attackCountdown >= 9, "counting down from 10: " + brain.attackCountdown);
        Check.That(PlayerPrefs.GetString(key) != saved, "saved in the same step");

        yield return null;
        yield return null;
        Check.That(scene.attackAlert.alertGroup.active && scene.attackAlert.targetNameText.text == own.troopName,
                   "the header shows the alert with the target's name");
        SpriteAnimator indicator = scene.worldMap.attackIndicator;
        Check.That(indicator.shown && indicator.loop, "the indicator loops");
        Check.Near(new Vector3(own.mapX, own.mapY + 100f, indicator.transform.localPosition.z), indicator.transform.localPosition,
                   "above the target");

        // The alert's button brings the map back and centres it on the target.
        scene.ShowTownView();
        scene.worldMap.mapRoot.position = new Vector3(11f, 11f, 0f);
        scene.OnAttackAlert(scene.attackAlert.alertButton);
        Check.That(scene.mapView && scene.worldMap.gameObject.active, "the alert's button shows the map");
        Check.Near(new Vector3(Mathf.Clamp(-own.mapX, -1568f, 1568f), Mathf.Clamp(-own.mapY, -704f, 704f), 0f),
                   scene.worldMap.mapRoot.position, "centred on the target");
        Check.That(scene.worldMap.noDragRects[3] == SceneBase.CalcRect(scene.attackAlert.alertGroup),
                   "touches on the alert leave the map alone");

        // A second alert mid-countdown restarts the one routine at 10.
        yield return new WaitForSeconds(3f);
        brain.announced.from = enemy;
        brain.announced.to = own;
        brain.announced.active = true;
        day = GameData.Calendar.day;
        DayEndsNext();
        yield return Until(() => GameData.Calendar.day != day, 1f);
        Check.That(brain.attackCountdown >= 9, "restarted at 10: " + brain.attackCountdown);
        yield return new WaitForSeconds(3.1f);
        Check.That(brain.attackCountdown >= 6 && brain.attackCountdown <= 7, "one step a second: " + brain.attackCountdown);

        // The clock paused holds the count.
        GameData.Calendar.paused = true;
        int held = brain.attackCountdown;
        yield return new WaitForSeconds(2f);
        Check.Equal(held, brain.attackCountdown, "a paused clock holds the count");
        GameData.Calendar.paused = false;

        // At 0 a box holds the launch until it closes.
        AuiButton.messageLock = true;
        yield return Until(() => brain.attackCountdown == 0, 12f);
        yield return new WaitForSeconds(2f);
        Check.Equal(0, loads.Count, "no launch while a box is open");
        AuiButton.messageLock = false;
        yield return new WaitForSeconds(0.25f);
        Check.Equal(1, loads.Count, "launched within 0.2 s of the box closing");
        Check.Equal(GameLiterals.MainLevel + " kind 2 mode 1", loads[0], "the main level for the defence");
        Check.That(GameData.Current != null && GameData.Current.attacker == enemy && GameData.Current.defender == own &&
                       !GameData.Current.playerAttacks && !brain.pending.active,
                   "the defence battle's record");
        yield return new WaitForSeconds(2f);
        Check.Equal(1, loads.Count, "one launch only");

        own.kind = ownKind;
        enemy.kind = enemyKind;
        GameData.Current = null;
        GameBootstrap.battleMode = 0;
        yield return CampaignFixtures.TearDown(scene);
    }

    [GameTest]
    public static IEnumerator TheHeaderShowsTheDateAndHidesTheAlertUntilOne()
    {
        yield return Start();
        CampaignScene scene = s_Scene;
        MapHeader header = scene.attackAlert;
        Check.That(!header.alertGroup.active, "no alert at first");
        int day = GameData.Calendar.day;
        int language = DeviceProfile.language;
        DeviceProfile.language = 0;
        // day -> day of month, month, year
        int[][] dates = { new[] { 0, 1, 0, 1 }, new[] { 359, 30, 11, 1 }, new[] { 360, 1, 0, 2 } };
        foreach (int[] d in dates)
        {
            GameData.Calendar.day = d[0];
            yield return new WaitForSeconds(0.55f);
            Check.That(header.dayText.text == d[1].ToString() && header.monthText.text == UIText.MonthNames[d[2]] &&
                           header.yearText.text == d[3].ToString(),
                       "day " + d[0] + ": " + header.dayText.text + " " + header.monthText.text + " " + header.yearText.text);
        }
        DeviceProfile.language = 2;
        yield return new WaitForSeconds(0.55f);
        Check.That(header.yearText.text == UIText.MonthNames[0] && header.monthText.text == "2" + UIText.YearSuffix,
                   "languages 1 and 2 write the year first");
        DeviceProfile.language = language;
        GameData.Calendar.day = day;

        // A second alert keeps one blink: its element still turns every 0.25 s.
        header.Show();
        yield return null;
        header.Show();
        GameObject blinking = header.blinkTarget.gameObject;
        yield return new WaitForSeconds(0.1f);
        bool first = blinking.active;
        yield return new WaitForSeconds(0.25f);
        Check.That(blinking.active != first, "the alert blinks after a second Show");
        yield return CampaignFixtures.TearDown(scene);
    }

    [GameTest]
    public static IEnumerator AnAlertTheCastleAICannotLaunchEndsWithoutALoad()
    {
        GameData.CastleBrain.pending.active = true;
        GameData.CastleBrain.pending.from = null;
        GameData.CastleBrain.pending.to = null;
        GameData.CastleBrain.attackCountdown = 1;
        var loads = new List<string>();
        SceneBase.levelLoadHook = (level, kind) => loads.Add(level);
        yield return Start();
        CampaignScene scene = s_Scene;
        yield return new WaitForSeconds(1.5f);
        Check.That(loads.Count == 0 && !GameData.CastleBrain.pending.active, "the alert ends, nothing loads");
        Check.That(!scene.worldMap.attackIndicator.shown, "and its indicator goes");
        yield return CampaignFixtures.TearDown(scene);
    }
}
