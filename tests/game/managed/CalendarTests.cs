using System.Collections.Generic;
using TovakEngine;

// The game calendar's hours and days, its texts, its table and its saved values.
public static class CalendarTests
{
    static int[] HourCalls(GameCalendar calendar, float[] seconds)
    {
        var calls = new List<int>();
        for (int i = 0; i < seconds.Length; ++i)
        {
            int before = calendar.hour;
            bool newDay;
            calendar.Advance(seconds[i], out newDay);
            if (calendar.hour != before)
                calls.Add(i + 1);
        }
        return calls.ToArray();
    }

    static float[] Repeat(float first, float rest, int count)
    {
        var seconds = new float[count];
        for (int i = 0; i < count; ++i)
            seconds[i] = i == 0 ? first : rest;
        return seconds;
    }

    [GameTest]
    public static void HoursAdvanceOneACallAndDaysWrap()
    {
        GameData.Troops = new TroopTable();
        Check.Equal("7, 13", string.Join(", ", System.Array.ConvertAll(HourCalls(new GameCalendar(), Repeat(0.2f, 0.2f, 13)),
                                                                       n => n.ToString())), "0.2 s calls");
        var gathered = new GameCalendar();
        int[] calls = HourCalls(gathered, Repeat(10f, 0f, 9));
        Check.Equal("1, 2, 3, 4, 5, 6, 7, 8", string.Join(", ", System.Array.ConvertAll(calls, n => n.ToString())),
                    "10 s then nothing: one hour a call");

        var late = new GameCalendar { day = 3, hour = 23 };
        bool newDay;
        late.Advance(1.25f, out newDay);
        Check.That(late.day == 4 && late.hour == 0 && newDay, "hour 23 + 1 is the next day");
        late.Advance(1.25f, out newDay);
        Check.That(!newDay, "an hour within the day");
        var paused = new GameCalendar { paused = true };
        paused.Advance(100f, out newDay);
        Check.That(paused.hour == 0 && paused.elapsed == 0f, "paused adds nothing");
        Check.Equal(2.25, new GameCalendar { day = 3, hour = 12 }.DaysSince(1, 6), "days since");
        Check.Equal(54.0, new GameCalendar { day = 3, hour = 12 }.HoursSince(1, 6), "hours since");
    }

    [GameTest]
    public static void EveryTerritoryTicksInSlotOrderBeforeTheRoster()
    {
        var table = new TroopTable();
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            table.troops[i] = new TroopInfo { tableIndex = i, kind = 1 };
        GameData.Troops = table;
        var steps = new List<string>();
        GameCalendar.onHourStep = steps.Add;
        try
        {
            bool newDay;
            new GameCalendar().Advance(1.25f, out newDay);
        }
        finally
        {
            GameCalendar.onHourStep = null;
        }
        var expected = new List<string>();
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            expected.Add("HourTick " + i);
        expected.Add("Roster.HourlyStep");
        Check.Equal(string.Join(", ", expected.ToArray()), string.Join(", ", steps.ToArray()), "the hourly steps");
    }

    [GameTest]
    public static void DurationsAndDates()
    {
        // The English tables' words with the one-space separator.
        var cases = new[] {
            new { d = 0, h = 0, text = "" },
            new { d = 1, h = 0, text = "1 day" },
            new { d = 2, h = 0, text = "2 days" },
            new { d = 0, h = 1, text = "1 hour" },
            new { d = 1, h = 2, text = "1 day 2 hours" },
            new { d = 2, h = 1, text = "2 days 1 hour" },
            new { d = 3, h = 5, text = "3 days 5 hours" },
            new { d = -1, h = 0, text = "" },
        };
        var calendar = new GameCalendar();
        foreach (var c in cases)
            Check.Equal(c.text, calendar.FormatDuration(c.d, c.h), c.d + " days " + c.h + " hours");
        Check.Equal(string.Format(System.Globalization.CultureInfo.InvariantCulture, GameLiterals.DateFormat, 2, 11, 2, 0),
                    calendar.FormatDate(400.0, 0), "day 400");
    }

    [GameTest]
    public static void TheDayLengthComesFromTheBalanceTable()
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.BalanceTable, "capacity\t5\n SecondsPerDay \t48\n" },
        };
        try
        {
            var calendar = new GameCalendar { day = 5, hour = 3, elapsed = 1f };
            calendar.Load();
            Check.That(calendar.day == 0 && calendar.hour == 0 && calendar.elapsed == 0f, "reset");
            Check.That(calendar.secondsPerDay == 48f && calendar.secondsPerHour == 2f, "48 s a day, 2 s an hour");
        }
        finally
        {
            GameTable.testSource = null;
        }
    }

    // The caller's resources hold a balance table that does not decipher.
    public static bool ADamagedTableKeepsTheDayLength()
    {
        var calendar = new GameCalendar();
        calendar.Load();
        return calendar.secondsPerDay == 30f && calendar.secondsPerHour == 1.25f;
    }

    [GameTest]
    public static void DayAndHourAreSaved()
    {
        SaveData.root = new SaveEntry();
        new GameCalendar { day = 31, hour = 7, paused = true }.Save();
        var back = new GameCalendar();
        back.Restore();
        Check.That(back.day == 31 && back.hour == 7 && !back.paused, "day and hour, not paused");
        SaveData.root = new SaveEntry();
        var kept = new GameCalendar { day = 2, hour = 5 };
        kept.Restore();
        Check.That(kept.day == 2 && kept.hour == 5, "no saved entry changes nothing");
        SaveEntry group = SaveData.SetString(null, GameLiterals.CalendarSaveKey, "");
        SaveData.SetInt(group, GameLiterals.CalendarHourKey, 4);
        kept.Restore();
        Check.That(kept.day == 2 && kept.hour == 4, "a missing day keeps its field");
    }
}
