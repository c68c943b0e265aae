using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// Random events from scripted draws: the kind, the weighted draw, the troops reached, the news,
// the review flag, and the scheduler's saved state. Text objects from the factory.
public static class EventSchedulerTests
{
    static RandomEvent Event(int kind, float weight, int scope = 2)
    {
        return new RandomEvent { lineKind = kind, weight = weight, scope = scope };
    }

    static EventScheduler World(params RandomEvent[] events)
    {
        Host.ClearQueue();
        GameData.Balance = new BalanceConstants();
        GameData.Calendar = new GameCalendar { day = 1 };
        GameData.Messages = new MessageLog();
        GameData.Home = new HomeState();
        GameData.Profile = new UnitStats();
        var troops = new TroopTable();
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            troops.troops[i] = new TroopInfo { tableIndex = i, kind = 1, troopName = "Post " + i };
        GameData.Troops = troops;
        EventScheduler.entries = new[] { new EventPlan { kindZeroChance = 50, minDays = 3, maxDays = 3 } };
        EventScheduler.lines = events;
        var scheduler = new EventScheduler();
        Host.QueueInt(0);
        scheduler.Select(0);
        scheduler.daysLeft = 1;
        return scheduler;
    }

    // One drawing step: the kind draw r and the weight draw x.
    static int Draw(EventScheduler scheduler, int r, int x)
    {
        Host.QueueInt(r);
        Host.QueueInt(x);
        Host.QueueInt(0);
        Host.QueueInt(0);
        scheduler.DailyStep();
        Host.ClearQueue();
        return scheduler.lineIndex;
    }

    [GameTest]
    public static void TheWeightsPickTheEvent()
    {
        var cases = new[] {
            new { weights = new float[] { 30, 30, 40 }, x = 59, chosen = 1 },
            new { weights = new float[] { 30, 30, 40 }, x = 0, chosen = 0 },
            new { weights = new float[] { 20, 30 }, x = 99, chosen = 0 },
        };
        foreach (var c in cases)
        {
            var events = new List<RandomEvent> { Event(1, 100) };
            foreach (float w in c.weights)
                events.Add(Event(0, w));
            EventScheduler s = World(events.ToArray());
            // r 10 is below the 50 % chance: kind 0, whose events start at index 1.
            Check.Equal(c.chosen + 1, Draw(s, 10, c.x), "x " + c.x);
            Check.Equal(null, Host.TakeFailure(), "draws");
        }
        EventScheduler other = World(Event(0, 10), Event(1, 10));
        Check.Equal(1, Draw(other, 50, 0), "r 50 is kind 1");
        Check.Equal(7, GameData.Messages.Last().category, "kind 1 news");
        Check.Equal(1, GameData.Messages.Last().level, "level 1");
        other.daysLeft = 1;
        Check.Equal(0, Draw(other, 49, 0), "r 49 is kind 0");
        Check.Equal(6, GameData.Messages.Last().category, "kind 0 news");
    }

    [GameTest]
    public static void EventsChangeThePlayerAndTheTroopsTheyReach()
    {
        // A 3/3 plan draws on every third step.
        EventScheduler s = World(Event(0, 100), Event(1, 100));
        Host.QueueInt(0);
        s.Select(0);
        Check.Equal(3f, s.daysLeft, "3 days");
        var drawn = new List<int>();
        for (int step = 1; step <= 9; ++step)
        {
            int before = GameData.Messages.lines.Count;
            Host.QueueInt(0);
            Host.QueueInt(0);
            Host.QueueInt(0);
            s.DailyStep();
            Host.ClearQueue();
            if (GameData.Messages.lines.Count > before)
                drawn.Add(step);
        }
        Check.Equal("3, 6, 9", string.Join(", ", drawn.ConvertAll(n => n.ToString()).ToArray()), "every third step");

        // Effects on the player, kept at 0 or above.
        var money = new RandomEvent { lineKind = 0, weight = 100, scope = 2, currencyADelta = -20, currencyBDelta = 30,
                                      profileDelta = 2 };
        s = World(money, Event(1, 1));
        GameData.Home.currencyA = 5;
        Draw(s, 0, 0);
        Check.That(GameData.Home.currencyA == 0 && GameData.Home.currencyB == 30 && GameData.Profile.baseValue1 == 2,
                   "currency A 5 - 20 is 0");

        // One troop with none of the player's: the player's values change, nothing else.
        var one = new RandomEvent { lineKind = 0, weight = 100, scope = 1, currencyBDelta = 10, conditionDelta = 5 };
        s = World(one, Event(1, 1));
        Draw(s, 0, 0);
        Check.That(GameData.Home.currencyB == 10 && GameData.Messages.lines.Count == 0 && s.daysLeft <= 0 && s.eventPending,
                   "no troop of the player's: no news, no new timer");
        // With two of the player's, the drawn one of them.
        GameData.Troops.troops[3].kind = 0;
        GameData.Troops.troops[8].kind = 0;
        Host.QueueInt(0);
        Host.QueueInt(0);
        Host.QueueInt(1);
        Host.QueueInt(0);
        s.DailyStep();
        Host.ClearQueue();
        Check.That(s.targetTroop == 8 && GameData.Troops.troops[8].condition == 5 && GameData.Troops.troops[3].condition == 0,
                   "the second of the player's");
        // Every troop, of any kind.
        var all = new RandomEvent { lineKind = 0, weight = 100, scope = 0, skillPowerDelta = 2 };
        s = World(all, Event(1, 1));
        Draw(s, 0, 0);
        Check.That(GameData.Troops.troops[40].skillPower == 2 && GameData.Troops.troops[0].skillPower == 2, "all troops");

        // A kind without events: logged, nothing changes, and a new timer.
        s = World(Event(1, 10));
        var lines = new List<string>();
        Application.SetLogHandler((message, stack, type) => lines.Add(message));
        try
        {
            Draw(s, 0, 0);
        }
        finally
        {
            Application.SetLogHandler(null);
        }
        Check.That(!s.eventPending && s.daysLeft == 3f && GameData.Messages.lines.Count == 0, "no event of kind 0");
        Check.That(lines.Count == 1 && lines[0].StartsWith(GameLiterals.EventKindMissingLine), "one line");
    }

    [GameTest]
    public static void NewsTextsAndTheReviewFlag()
    {
        string[] saved = { UIText.Event0, UIText.Event5 };
        UIText.Event0 = "zero " + UIText.Placeholder;
        UIText.Event5 = "five " + UIText.Placeholder + GameLiterals.EventMarker + "end";
        try
        {
            var events = new List<RandomEvent>();
            for (int i = 0; i < 14; ++i)
                events.Add(Event(0, i == 0 || i == 5 || i == 13 ? 100 : 0, 1));
            events.Add(Event(1, 1));
            EventScheduler s = World(events.ToArray());
            GameData.Troops.troops[2].kind = 0;
            Draw(s, 0, 0);
            Check.Equal("zero " + UIText.Placeholder, GameData.Messages.Last().text, "template 0 as it is");
            s.daysLeft = 1;
            events[0].weight = 0;
            Draw(s, 0, 50);
            Check.Equal("five Post 2" + GameLiterals.EventMarkerSeparator + "end", GameData.Messages.Last().text,
                        "the name and the marker");
            s.daysLeft = 1;
            events[5].weight = 0;
            Draw(s, 0, 50);
            Check.That(s.lineIndex == 13 && GameData.Messages.Last().text == "", "index 13 has no text");
        }
        finally
        {
            UIText.Event0 = saved[0];
            UIText.Event5 = saved[1];
        }
        var days = new[] { new { day = 60, due = true }, new { day = 61, due = false }, new { day = 0, due = true } };
        foreach (var c in days)
        {
            var s = new EventScheduler();
            GameData.Calendar = new GameCalendar { day = c.day };
            s.DailyStep();
            Check.Equal(c.due, s.reviewDue, "day " + c.day);
        }
    }

    [GameTest]
    public static void TheSchedulerIsSavedAndBadIndicesRestoreInactive()
    {
        EventScheduler s = World(Event(0, 1), Event(1, 1));
        s.lineIndex = 1;
        s.reviewDue = true;
        s.eventPending = true;
        s.daysLeft = 1.1f / 3f;
        SaveData.root = new SaveEntry();
        s.Save();
        var back = new EventScheduler();
        back.Restore();
        Check.That(back.reviewDue && back.active && back.eventPending && back.daysLeft == 1.1f / 3f && back.lineIndex == 1 &&
                   back.entryIndex == 0 && back.currentLine == EventScheduler.lines[1] &&
                   back.currentEntry == EventScheduler.entries[0], "every value");
        s.lineIndex = 999;
        s.Save();
        var lines = new List<string>();
        Application.SetLogHandler((message, stack, type) => lines.Add(message));
        var bad = new EventScheduler();
        try
        {
            bad.Restore();
        }
        finally
        {
            Application.SetLogHandler(null);
        }
        Check.That(!bad.active && !bad.eventPending && bad.currentLine == null && bad.currentEntry == null, "inactive");
        Check.That(lines.Count == 1 && lines[0].StartsWith(GameLiterals.SchedulerRefusedLine), "one line");
        bad.DailyStep();
    }

    [GameTest]
    public static void TextObjectsTakeTheirSizeLayerAndPlacement()
    {
        var sizes = new[] { new { size = TextSize.Small, character = 16f }, new { size = TextSize.Medium, character = 24f },
                            new { size = TextSize.Large, character = 32f } };
        foreach (var c in sizes)
        {
            TextMesh mesh = TextFactory.Create("HINT 1", TextFace.Sans, c.size, TextStyle.Plain);
            Check.Equal(c.character, mesh.characterSize, c.size.ToString());
            Check.Equal(8, mesh.gameObject.layer, "layer");
            Check.Equal(TextAnchor.MiddleCenter, mesh.anchor, "anchor");
            Check.Equal(TextAlignment.Center, mesh.alignment, "alignment");
            Check.Equal("HINT 1", mesh.text, "text");
            Check.Equal(GameLiterals.TextObjectName, mesh.gameObject.name, "name");
            // The test bundle holds no text resources: no material is assigned.
            Check.That(mesh.GetComponent<MeshRenderer>() != null, "a renderer");
            Object.Destroy(mesh.gameObject);
        }
        int before = Object.FindObjectsOfType(typeof(GameObject)).Length;
        bool raised = false;
        try
        {
            TextFactory.Create("x", TextFace.Sans, (TextSize)3, TextStyle.Plain);
        }
        catch (System.IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "size 3 raises");
        Check.Equal(before, Object.FindObjectsOfType(typeof(GameObject)).Length, "no object was made");
        Check.Equal(GameLiterals.TextFontPrefix + "Sans" + GameLiterals.TextNameSeparator + "Medium",
                    TextFactory.FontName(TextFace.Sans, TextSize.Medium), "font name");
        Check.Equal(GameLiterals.TextMaterialPrefix + "Sans" + GameLiterals.TextNameSeparator + "Large" +
                    GameLiterals.TextNameSeparator + "Shadow",
                    TextFactory.MaterialName(TextFace.Sans, TextSize.Large, TextStyle.Shadow), "material name");
    }
}
