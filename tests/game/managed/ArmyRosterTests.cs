using TovakEngine;

// The upgrade schedule of the five standard unit types over hourly steps, and its saved form.
public static class ArmyRosterTests
{
    [GameTest]
    public static void UpgradesFinishOnTheirLastHourAndTheLevelStopsAtTheCap()
    {
        GameData.LoadAll();
        ArmyRoster roster = GameData.Roster;
        // slot: upgrade days, starting level
        int[,] slots = { { 0, 3 }, { 1, 3 }, { 1, 50 }, { 1, 49 }, { 2, 7 } };
        for (int s = 0; s < 5; ++s)
        {
            UnitStats stats = GameData.UnitsA.GetEntry(s);
            stats.tableValue17 = slots[s, 0];
            stats.level = slots[s, 1];
            if (s < 4)
                roster.StartUpgrade(s);
        }
        Check.Equal(24f, roster.upgradeHours[1], "a day is 24 hours");
        roster.HourlyStep();
        Check.That(!roster.upgrading[0] && roster.upgradeHours[0] == 0f, "a 0-day upgrade ends at the next step");
        Check.Equal(4, GameData.UnitsA.GetEntry(0).level, "and raises the level");
        for (int step = 2; step <= 23; ++step)
            roster.HourlyStep();
        Check.That(roster.upgrading[1] && roster.upgradeHours[1] == 1f, "a 1-day upgrade still runs after 23 steps");
        Check.Equal(3, GameData.UnitsA.GetEntry(1).level, "not yet raised");
        roster.HourlyStep();
        Check.That(!roster.upgrading[1] && roster.upgradeHours[1] == 0f, "the 24th step finishes it");
        Check.Equal(4, GameData.UnitsA.GetEntry(1).level, "raised by one");
        Check.Equal(50, GameData.UnitsA.GetEntry(2).level, "level 50 stays 50");
        Check.That(!roster.upgrading[2], "and the slot is idle");
        Check.Equal(50, GameData.UnitsA.GetEntry(3).level, "49 reaches the cap");

        roster.FinishUpgrade(4);
        Check.Equal(7, GameData.UnitsA.GetEntry(4).level, "finishing an idle slot changes nothing");
        roster.StartUpgrade(4);
        for (int step = 0; step < 10; ++step)
            roster.HourlyStep();
        roster.StartUpgrade(4);
        Check.Equal(48f, roster.upgradeHours[4], "a running upgrade restarts with the full time");
        roster.FinishUpgrade(4);
        Check.Equal(8, GameData.UnitsA.GetEntry(4).level, "finished early by the panel");
    }

    [GameTest]
    public static void TheSavedRosterIsThreeLinesAndComesBackWhole()
    {
        SaveData.Reset();
        var roster = new ArmyRoster();
        bool[] flags = { true, false, true, false, true };
        float[] hours = { 12.5f, 0f, 0.1f, 0f, 47.333336f };
        for (int s = 0; s < 5; ++s)
        {
            roster.upgrading[s] = flags[s];
            roster.upgradeHours[s] = hours[s];
        }
        roster.Save();
        string text = SaveData.WriteEntry(SaveData.root);
        string[] lines = text.Split('\n');
        int at = System.Array.IndexOf(lines, GameLiterals.RosterSaveKey + "/2/");
        Check.That(at >= 0, "the section line has 2 children and an empty value: " + text);
        Check.Equal(GameLiterals.RosterFlagsKey + "/0/T,F,T,F,T", lines[at + 1], "the flags line");
        Check.That(lines[at + 2].StartsWith(GameLiterals.RosterHoursKey + "/0/"), "the hours line");

        var loaded = new ArmyRoster();
        loaded.Load();
        for (int s = 0; s < 5; ++s)
        {
            Check.Equal(flags[s], loaded.upgrading[s], "flag " + s);
            Check.Equal(hours[s], loaded.upgradeHours[s], "hours " + s + " exactly");
        }

        // A damaged list fills the elements that parse; a save without the section changes nothing.
        SaveEntry section = null;
        string value = null;
        SaveData.GetString(SaveData.root, GameLiterals.RosterSaveKey, ref value, ref section);
        SaveData.SetString(section, GameLiterals.RosterHoursKey, "1.5,x,2");
        loaded.Load();
        Check.Equal(1.5f, loaded.upgradeHours[0], "a good element");
        Check.Equal(0f, loaded.upgradeHours[1], "a bad element keeps its value");
        Check.Equal(47.333336f, loaded.upgradeHours[4], "a missing element keeps its value");
        SaveData.Reset();
        loaded.Load();
        Check.Equal(1.5f, loaded.upgradeHours[0], "no section, no change");
    }
}
