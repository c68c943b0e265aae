using System.Collections;
using TovakEngine;
using TovakGameTests;

// The small widgets: the battle's status strip and start banner, the hero's gauges, the event
// popup, the info page, the guide balloon, the news ticker and the map's header.
public static class WidgetTests
{
    static TextMesh T(string name, Transform parent)
    {
        return WidgetFixtures.Text(name, parent, 0f, 0f);
    }

    static SpriteView Bar(string name, Transform parent)
    {
        return WidgetFixtures.Sprite(name, parent, 0f, 0f, 1);
    }

    static BattleStatusBar StatusBar()
    {
        var bar = (BattleStatusBar)new GameObject("Test Status").AddComponent(typeof(BattleStatusBar));
        Transform t = bar.transform;
        bar.ownTotalText = T("Own", t);
        bar.otherTotalText = T("Other", t);
        bar.timeText = T("Time", t);
        bar.targetNameText = T("Target", t);
        bar.fortressGauge = Bar("Gauge", t);
        return bar;
    }

    static BattleField Field(out BattleUnit fortress)
    {
        var field = (BattleField)new GameObject("Test Field").AddComponent(typeof(BattleField));
        field.enabled = false;
        fortress = (BattleUnit)new GameObject("Test Fortress").AddComponent(typeof(BattleUnit));
        fortress.enabled = false;
        fortress.stats = new UnitStats();
        fortress.stats.baseLife = 200f;
        fortress.stats.life = 50f;
        fortress.stats.level = 0;
        field.fortress = fortress;
        for (int s = 0; s < 5; ++s)
        {
            field.record.alive[0, s] = 1;
            field.record.alive[1, s] = s + 1;
        }
        return field;
    }

    [GameTest]
    public static IEnumerator TheStatusStripCountsSidesTimeAndTheFortressAndWaitsForItsBattle()
    {
        int limit = GameData.Balance.missionValue;
        DataRowA setup = GameData.Current;
        try
        {
            BattleUnit fortress;
            BattleField field = Field(out fortress);
            GameData.Current = new DataRowA();
            GameData.Current.defender = new TroopInfo();
            GameData.Current.defender.troopName = "Keep";
            GameData.Balance.missionValue = 125;
            BattleStatusBar bar = StatusBar();
            yield return null;
            yield return new WaitForSeconds(0.6f);
            Check.Equal("", bar.timeText.text, "no battle yet: the pass waits");
            GameBootstrap.battleField = field;
            yield return new WaitForSeconds(0.6f);
            Check.Equal("2:05", bar.timeText.text, "125 s left");
            Check.Equal("15", bar.ownTotalText.text, "a defence counts side 1 as own");
            Check.Equal("5", bar.otherTotalText.text, "the attackers");
            Check.Equal("Keep", bar.targetNameText.text, "the target's name");
            Check.Equal(0.25f, bar.fortressGauge.uvRect.width, "the fortress at a quarter");

            GameData.Current.playerAttacks = true;
            field.elapsed = 200f;
            fortress.stats.baseLife = 0f;
            bar.ShowStatus(field, fortress);
            Check.Equal("0:00", bar.timeText.text, "past the limit");
            Check.Equal("5", bar.ownTotalText.text, "an attack counts side 0 as own");
            Check.Equal(0f, bar.fortressGauge.uvRect.width, "a maximum of 0 draws nothing");
            GameData.Balance.missionValue = 20;
            field.elapsed = 0.5f;
            bar.ShowStatus(field, fortress);
            Check.Equal("0:19", bar.timeText.text, "whole seconds, truncated");
        }
        finally
        {
            GameData.Balance.missionValue = limit;
            GameData.Current = setup;
            GameBootstrap.battleField = null;
        }
    }

    [GameTest]
    public static IEnumerator TheBannerSlidesInHoldsSlidesOutAndGoes()
    {
        DataRowA setup = GameData.Current;
        try
        {
            GameData.Current = new DataRowA();
            GameData.Current.playerAttacks = true;
            UIText.AttackBanner = "attack!";
            GameObject go = WidgetFixtures.Child("Test Banner", null, 0f, 100f);
            go.AddComponent(typeof(LinearMover));
            TextMesh text = T("Text", go.transform);
            var banner = (BattleStartBanner)go.AddComponent(typeof(BattleStartBanner));
            banner.bannerText = text;
            yield return null;
            float start = Time.time;
            Check.Equal("attack!", text.text, "the attack text");
            Check.Equal(-150f, go.transform.localPosition.y, "waiting below its place");
            // Frame by frame until it is gone: when it starts moving, arrives, leaves and goes.
            float moved = -1f, arrived = -1f, left = -1f, halfway = float.NaN;
            while (go != null)
            {
                Check.That(Time.time - start < 5f, "the banner goes within 5 s");
                float y = go.transform.localPosition.y;
                if (moved < 0f && y > -150f)
                    moved = Time.time;
                if (moved >= 0f && float.IsNaN(halfway) && Time.time >= moved + 0.25f)
                    halfway = y;
                if (arrived < 0f && y == 100f)
                    arrived = Time.time;
                if (arrived >= 0f && left < 0f && y < 100f)
                    left = Time.time;
                yield return null;
            }
            float gone = Time.time;
            float frame = 1f / 30f;
            WidgetFixtures.Near(0.5f, moved - start, 2.5f * frame, "moves in after 0.5 s");
            // The first moved frame is already a step on its way.
            WidgetFixtures.Near(-25f + 500f * frame, halfway, 500f * frame + 1f, "halfway 0.25 s later");
            WidgetFixtures.Near(0.5f, arrived - moved, 1.5f * frame, "250 units at 500 a second");
            WidgetFixtures.Near(2.5f, left - moved, 1.5f * frame, "leaves 3 s after the start");
            WidgetFixtures.Near(0.5f, gone - left, 2.5f * frame, "destroyed 0.5 s later");
        }
        finally
        {
            GameData.Current = setup;
        }
    }

    [GameTest]
    public static IEnumerator GaugesRedrawOnlyOnAChangedValue()
    {
        UnitStats hero = GameData.Profile;
        DataRowC row = GameData.LevelRows[1];
        try
        {
            GameData.Profile = new UnitStats();
            GameData.Profile.equipment = null;
            GameData.Profile.baseEnergy = 40f;
            GameData.Profile.energy = 10f;
            GameData.Profile.experience = 5f;
            GameData.LevelRows[1] = new DataRowC();
            var panel = (HeroGaugePanel)new GameObject("Test Gauges").AddComponent(typeof(HeroGaugePanel));
            panel.gauge1Bar = Bar("Life", panel.transform);
            panel.gauge2Bar = Bar("Energy", panel.transform);
            panel.experienceBar = Bar("Experience", panel.transform);
            panel.levelText = T("Level", panel.transform);
            panel.gauge2Bar.uvRect = new Rect(0.1f, 0.2f, 1f, 0.5f);
            panel.Show(true);
            yield return new WaitForSeconds(0.1f);
            Check.Equal(new Rect(0.1f, 0.2f, 0.25f, 0.5f), panel.gauge2Bar.uvRect, "a quarter, x, y and height kept");
            Check.Equal(0f, panel.experienceBar.uvRect.width, "no experience to the next level: empty");
            Check.Equal("1", panel.levelText.text, "the level");

            GameData.Profile.baseEnergy = 20f;
            yield return new WaitForSeconds(0.3f);
            Check.Equal(0.25f, panel.gauge2Bar.uvRect.width, "a new maximum alone redraws nothing");
            GameData.Profile.energy = 30f;
            yield return new WaitForSeconds(0.3f);
            Check.Equal(1f, panel.gauge2Bar.uvRect.width, "past the maximum: full");
            panel.Hide();
            GameData.Profile.energy = 5f;
            yield return new WaitForSeconds(0.3f);
            Check.That(!panel.gameObject.active && panel.gauge2Bar.uvRect.width == 1f, "hidden, no more passes");
            Check.Equal(0f, HeroGaugePanel.Fraction(5f, -1f), "a negative maximum");
            Check.Equal(0f, HeroGaugePanel.Fraction(5f, float.NaN), "no maximum");
        }
        finally
        {
            GameData.Profile = hero;
            GameData.LevelRows[1] = row;
        }
    }

    static CampaignEventPopup EventPopup()
    {
        var popup = (CampaignEventPopup)new GameObject("Test Event").AddComponent(typeof(CampaignEventPopup));
        Transform t = popup.transform;
        popup.closeButton = WidgetFixtures.Button("Close", t, 200f, -200f);
        popup.eventText = T("Text", t);
        for (int r = 0; r < 3; ++r)
        {
            popup.effectIcons[r] = WidgetFixtures.Sprite("Icon " + r, t, -100f, -40f * r, 2);
            popup.effectLabels[r] = T("Label " + r, t);
            popup.effectValues[r] = T("Value " + r, t);
        }
        return popup;
    }

    [GameTest]
    public static IEnumerator TheEventPopupFillsThreeRowsInOrderAndAnyIndexIsSafe()
    {
        RandomEvent[] saved = EventScheduler.lines;
        TroopInfo territory = GameData.Troops.troops[4];
        try
        {
            var rows = new RandomEvent[13];
            for (int i = 0; i < rows.Length; ++i)
                rows[i] = new RandomEvent();
            rows[2].scope = 1;
            rows[2].currencyBDelta = 0;
            rows[2].currencyADelta = 5;
            rows[2].conditionDelta = -3;
            rows[2].skillPowerDelta = 2;
            rows[2].profileDelta = 1;
            rows[3].currencyBDelta = 7;
            EventScheduler.lines = rows;
            UIText.Event2 = "Riders near " + UIText.Placeholder;
            UIText.Event3 = "Tax at " + UIText.Placeholder;
            UIText.GoldLabel = "gold";
            UIText.GemsLabel = "gems";
            UIText.SupportLabel = "support";
            UIText.EconomyLabel = "economy";
            GameData.Troops.troops[4] = new TroopInfo();
            GameData.Troops.troops[4].troopName = "North";
            CampaignEventPopup popup = EventPopup();
            yield return null;
            Check.That(popup.closeButton.passPopupLock, "the close button passes the popup lock");
            popup.Show(2, 4);
            Check.That(AuiButton.popupLock && popup.gameObject.active, "shown under the popup lock");
            Check.Equal("Riders near North", popup.eventText.text, "scope 1 names the territory");
            var expected = new[] { new { icon = 1, label = "gems", value = "+5" },
                                   new { icon = -1, label = "support", value = "-3" },
                                   new { icon = -1, label = "economy", value = "+2" } };
            for (int r = 0; r < 3; ++r)
            {
                Check.Equal(expected[r].icon >= 0, popup.effectIcons[r].IsShown(), "icon shown, row " + r);
                if (expected[r].icon >= 0)
                    Check.Equal(expected[r].icon, popup.effectIcons[r].state, "icon state, row " + r);
                Check.Equal(expected[r].label, popup.effectLabels[r].text, "label, row " + r);
                Check.Equal(expected[r].value, popup.effectValues[r].text, "value, row " + r);
            }

            popup.Show(3, 4);
            Check.Equal("Tax at " + UIText.Placeholder, popup.eventText.text, "scope 0 keeps the placeholder");
            Check.That(popup.effectIcons[0].IsShown() && popup.effectIcons[0].state == 0, "gold's icon");
            Check.That(!popup.effectIcons[1].IsShown() && popup.effectLabels[1].text == "", "the rest empty");
            rows[3].scope = 1;
            popup.Show(3, 99);
            Check.Equal("Tax at ", popup.eventText.text, "a territory outside the table: no name");
            foreach (int e in new[] { 13, -1 })
            {
                popup.Show(e, 0);
                Check.Equal("", popup.eventText.text, "event " + e + ": no text");
                for (int r = 0; r < 3; ++r)
                    Check.That(!popup.effectIcons[r].IsShown() && popup.effectValues[r].text == "", "event " + e + " row " + r);
            }
            popup.OnCloseButton(popup.closeButton);
            Check.That(!AuiButton.popupLock && !popup.gameObject.active, "closed");
        }
        finally
        {
            EventScheduler.lines = saved;
            GameData.Troops.troops[4] = territory;
        }
    }

    [GameTest]
    public static IEnumerator TheInfoPageFillsItsTextsAndClosingSavesItClosed()
    {
        bool open = DeviceProfile.infoPageOpen;
        try
        {
            UIText.InfoText1 = "first";
            UIText.InfoText9 = "ninth";
            var page = (InfoPage)new GameObject("Test Info").AddComponent(typeof(InfoPage));
            page.closeButton = WidgetFixtures.Button("Close", page.transform, 0f, -200f);
            for (int i = 0; i < 9; ++i)
                page.infoTexts[i] = T("Info " + i, page.transform);
            yield return null;
            Check.Equal("first", page.infoTexts[0].text, "filled at start");
            Check.Equal("ninth", page.infoTexts[8].text, "the ninth");
            DeviceProfile.infoPageOpen = true;
            page.OnClose(page.closeButton);
            Check.That(!page.gameObject.active && !DeviceProfile.infoPageOpen, "closed");
            Check.Equal(0, PlayerPrefs.GetInt(GameLiterals.DeviceKeys[6], 1), "saved closed");
            page.Show();
            Check.That(page.gameObject.active, "shown again");
        }
        finally
        {
            DeviceProfile.infoPageOpen = open;
        }
    }

    static void Clicked(AuiButton button)
    {
    }

    [GameTest]
    public static IEnumerator TheBalloonShowsTheButtonsItsCallbacksNeedAndStandsByPosition()
    {
        var label = (ToastLabel)WidgetFixtures.Child("Test Balloon", null, 33f, 40f).AddComponent(typeof(ToastLabel));
        Transform t = label.transform;
        label.firstButton = WidgetFixtures.Button("First", t, -50f, -30f);
        label.secondButton = WidgetFixtures.Button("Second", t, 50f, -30f);
        label.firstMark = WidgetFixtures.Sprite("First Mark", t, -50f, -30f, 1);
        label.secondMark = WidgetFixtures.Sprite("Second Mark", t, 50f, -30f, 1);
        label.messageText = T("Text", t);
        yield return null;
        label.Show("hello", 0, null, null);
        Check.That(!label.firstButton.IsShown() && !label.secondButton.IsShown() && !label.firstMark.IsShown() &&
                       !label.secondMark.IsShown(), "no callback: both hidden");
        Check.Equal(20f, label.messageText.transform.localPosition.y, "text low");
        Check.Equal("hello", label.messageText.text, "the text");
        AuiButtonCallback clicked = Clicked;
        label.Show("two", 2, null, clicked);
        Check.That(!label.firstButton.IsShown() && label.secondButton.IsShown() && label.secondMark.IsShown(),
                   "only the second");
        Check.That(label.secondButton.onClick == clicked && label.firstButton.onClick == null, "its callback");
        Check.Equal(50f, label.messageText.transform.localPosition.y, "text high");
        var places = new[] { new { p = 0, x = -258f }, new { p = 1, x = 0f }, new { p = 2, x = 258f }, new { p = 7, x = 258f } };
        foreach (var c in places)
        {
            label.Show("at", c.p, clicked, null);
            Check.Equal(c.x, label.transform.position.x, "position " + c.p);
            Check.Equal(40f, label.transform.position.y, "y kept at " + c.p);
        }
        label.Hide();
        Check.That(!label.gameObject.active, "hidden");
    }

    static NewsTicker Ticker(Material[] kinds)
    {
        var ticker = (NewsTicker)new GameObject("Test Ticker").AddComponent(typeof(NewsTicker));
        ticker.lineTexts = new TextMesh[3];
        ticker.lineBacks = new SpriteView[3];
        for (int i = 0; i < 3; ++i)
        {
            ticker.lineTexts[i] = WidgetFixtures.Text("Line " + i, ticker.transform, 0f, -30f * i);
            ticker.lineBacks[i] = WidgetFixtures.Sprite("Back " + i, ticker.transform, 0f, -30f * i, 1);
        }
        ticker.kindMaterials = kinds;
        return ticker;
    }

    static MessageLine Post(string title, int level)
    {
        GameData.Messages.Add(0, level, title, "text of " + title);
        return GameData.Messages.Last();
    }

    static string Lines(NewsTicker ticker)
    {
        var parts = new string[3];
        for (int i = 0; i < 3; ++i)
            parts[i] = ticker.lineTexts[i].gameObject.active ? ticker.lineTexts[i].text + "@" + ticker.lineAges[i] : "-";
        return string.Join(" ", parts);
    }

    [GameTest]
    public static IEnumerator TheTickerPushesLinesDownAgesThemOutAndPlacesTheirBackgrounds()
    {
        MessageLog saved = GameData.Messages;
        bool large = DeviceProfile.largeScreen;
        try
        {
            GameData.Messages = new MessageLog();
            DeviceProfile.largeScreen = true;
            var kinds = new[] { SpriteFixtures.Sprite(Color.white, 0f, 0f, 1f, 1f), SpriteFixtures.Sprite(Color.red, 0f, 0f, 1f, 1f) };
            NewsTicker ticker = Ticker(kinds);
            yield return null;
            // Driven pass by pass here.
            ticker.StopAllCoroutines();
            Check.Equal(new Vector3(0.7f, 0.7f, 1f), ticker.transform.localScale, "smaller on a large screen");
            Check.Equal("- - -", Lines(ticker), "every line off at start");
            Check.That(!ticker.lineBacks[0].IsShown(), "backgrounds hidden");

            Post("a", 0);
            Post("b", 1);
            Post("c", 0);
            ticker.Pass();
            Check.Equal("a@1 b@1 c@1", Lines(ticker), "three shown");
            Check.That(ticker.lineTexts[1].renderer.sharedMaterial == kinds[1], "the level's material");
            ticker.Pass();
            MessageLine d = Post("d", 1);
            MessageLine e = Post("e", 0);
            ticker.Pass();
            Check.Equal("d@1 e@1 a@3", Lines(ticker), "two new: old line 0 to line 2 with its age");
            Check.That(ticker.lineTexts[2].renderer.sharedMaterial == kinds[0], "with its material");
            Check.That(d.shown && e.shown, "marked shown");

            MessageLine[] five = { Post("f", 0), Post("g", 0), Post("h", 0), Post("i", 0), Post("j", 5) };
            ticker.Pass();
            Check.Equal("f@1 g@1 h@1", Lines(ticker), "five new: three shown");
            Check.That(five[2].shown && !five[3].shown && !five[4].shown, "two wait");
            ticker.Pass();
            Check.Equal("i@1 j@1 f@2", Lines(ticker), "the rest at the next pass");
            Check.That(ticker.lineTexts[1].renderer.sharedMaterial == kinds[0], "a level without material keeps the line's");

            for (int pass = 0; pass < 18; ++pass)
                ticker.Pass();
            Check.Equal("i@19 j@19 f@20", Lines(ticker), "f, pushed down with its age, still there at 20");
            ticker.Pass();
            Check.Equal("i@20 j@20 -", Lines(ticker), "f goes past 20");
            Check.That(!ticker.lineBacks[2].IsShown() && ticker.lineBacks[1].IsShown(), "with its background");
            ticker.Pass();
            Check.Equal("- - -", Lines(ticker), "gone 20 passes after the pass that showed them");

            // Shown again with every child (as the map shows itself): the idle lines stay off.
            ticker.gameObject.SetActiveRecursively(true);
            ticker.HideIdleLines();
            Check.Equal("- - -", Lines(ticker), "aged-out lines stay off after a recursive show");
            foreach (SpriteView back in ticker.lineBacks)
                Check.That(back.transform.childCount == 1 && !back.transform.GetChild(0).gameObject.active,
                           back.name + ": its quad is off again");

            // The background ends where the text begins, never left of -450.
            ticker.lineTexts[0].gameObject.active = true;
            ticker.lineTexts[0].characterSize = 10f;
            foreach (var c in new[] { new { text = "wide", scale = 1f }, new { text = "wide", scale = 0.7f },
                                      new { text = new string('W', 150), scale = 1f } })
            {
                ticker.transform.localScale = new Vector3(c.scale, c.scale, 1f);
                ticker.lineTexts[0].text = c.text;
                yield return null;
                ticker.PlaceBack(0);
                float w = ticker.lineTexts[0].renderer.bounds.size.x;
                Check.That(w > 0f, "the text has a width");
                WidgetFixtures.Near(Mathf.Max(400f - w / c.scale, -450f), ticker.lineBacks[0].transform.localPosition.x,
                                    0.01f, c.text.Length + " letters at " + c.scale);
            }
            Check.Equal(-450f, ticker.lineBacks[0].transform.localPosition.x, "a long text stops at -450");
        }
        finally
        {
            GameData.Messages = saved;
            DeviceProfile.largeScreen = large;
        }
    }

    static MapHeader Header()
    {
        var header = (MapHeader)new GameObject("Test Header").AddComponent(typeof(MapHeader));
        Transform t = header.transform;
        header.dayText = T("Day", t);
        header.monthText = T("Month", t);
        header.yearText = T("Year", t);
        header.gemsText = T("Gems", t);
        header.goldText = T("Gold", t);
        header.alertGroup = WidgetFixtures.Child("Alert", t, 0f, -100f);
        SpriteView blink = WidgetFixtures.Sprite("Blink", header.alertGroup.transform, 0f, 0f, 1);
        blink.Refresh(0);
        header.blinkTarget = blink;
        return header;
    }

    [GameTest]
    public static IEnumerator TheHeaderKeepsOneBlinkWhenTheAlertIsAnnouncedTwice()
    {
        int language = DeviceProfile.language;
        int day = GameData.Calendar.day;
        try
        {
            GameData.Home.currencyA = 12;
            GameData.Home.currencyB = 34;
            MapHeader header = Header();
            var map = (WorldMap)new GameObject("Test Map").AddComponent(typeof(WorldMap));
            map.enabled = false;
            header.worldMap = map;
            yield return null;
            Check.That(!header.alertGroup.active, "the alert starts hidden");
            Check.That(header.gemsText.text == "12" && header.goldText.text == "34", "gems and gold at once");
            // The dates themselves are the campaign tests' (CampaignClockTests).
            header.Show();
            header.Show();
            Check.That(header.alertGroup.active, "the alert shown");
            Check.That(map.noDragRects[3].width > 0f, "its rectangle keeps drags off");
            // Announced twice at once: two blinks would toggle together and cancel out.
            bool previous = header.blinkTarget.gameObject.active;
            int changes = 0;
            for (int i = 0; i < 8; ++i)
            {
                yield return new WaitForSeconds(0.125f);
                bool now = header.blinkTarget.gameObject.active;
                if (now != previous)
                    ++changes;
                previous = now;
            }
            Check.That(changes >= 3, "blinking after a second announcement: " + changes + " changes in 1 s");
        }
        finally
        {
            DeviceProfile.language = language;
            GameData.Calendar.day = day;
        }
    }
}
