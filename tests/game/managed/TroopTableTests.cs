using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The territory tables through the shared reader's test source, and their saved values.
public static class TroopTableTests
{
    const string Levels = "1\t0\t0\t5\t100\t10\t1\t0\t0\t20\t0\n2\t1\t1\t8\t200\t20\t2\t0\t0\t30\t0\n" +
                          "3\t2\t2\t12\t300\t30\t3\t0\t0\t40\t0\n";
    const string Defaults = "Level\t1\n  STOCK \t10\t10\t3\nskillpower\t2\ncondition\t80\ncommand\t10\nother\t9\n";

    static string Skills(int rows)
    {
        var text = new System.Text.StringBuilder();
        for (int k = 0; k < rows; ++k)
            text.Append(k).Append("\tSkill ").Append(k).Append("\t1\t").Append(k == 0 ? "" : (k - 1).ToString())
                .Append("\t5\t2\t3\t100\t1\t0\n");
        return text.ToString();
    }

    // Territory i at (300 (i mod 9), 300 (i div 9)); a row can be replaced.
    static string Troops(int rows, Dictionary<int, string> replaced = null)
    {
        var text = new System.Text.StringBuilder();
        for (int i = 0; i < rows; ++i)
        {
            string row;
            if (replaced != null && replaced.TryGetValue(i, out row))
            {
                text.Append(row).Append('\n');
                continue;
            }
            text.Append(i).Append("\t Post ").Append(i).Append(" \tenemy\t").Append(1 + i % 3).Append('\t')
                .Append(300 * (i % 9)).Append('\t').Append(300 * (i / 9));
            for (int j = 0; j < 5; ++j)
                text.Append('\t').Append(196 + j);
            for (int j = 0; j < 5; ++j)
                text.Append('\t').Append(j + 1);
            text.Append("\t7\n");
        }
        return text.ToString();
    }

    static void Source(string troops, string skills = null)
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.TroopLevelTable, Levels },
            { GameLiterals.TroopSkillTable, skills ?? Skills(7) },
            { GameLiterals.TroopDefaultsTable, Defaults },
            { GameLiterals.TroopTable, troops },
        };
    }

    static System.Type Raised(System.Action action)
    {
        try
        {
            action();
            return null;
        }
        catch (System.Exception e)
        {
            return e.GetType();
        }
        finally
        {
            GameTable.testSource = null;
        }
    }

    static TroopTable Loaded(string troops)
    {
        Source(troops);
        try
        {
            GameData.Balance = new BalanceConstants();
            TroopInfo.LoadStatic();
            var table = new TroopTable();
            table.Load();
            return table;
        }
        finally
        {
            GameTable.testSource = null;
        }
    }

    [GameTest]
    public static void TheStaticTablesFillTheirSlotsAndRaiseOnOneRowTooMany()
    {
        Source(Troops(45));
        TroopInfo.LoadStatic();
        GameTable.testSource = null;
        Check.Equal(12, TroopInfo.levelRows[2].statValue3, "level 3's level-up days");
        Check.Equal(300, TroopInfo.levelRows[2].statValue4, "level 3's stock capacity");
        Check.Equal("Skill 6", TroopInfo.skillRows[6].skillLabel, "the skill label as it stands");
        Check.Equal(-1, TroopInfo.skillRows[0].skillValue3, "an empty required skill");
        Check.Equal(0, TroopInfo.skillRows[1].skillValue3, "a required skill");
        TroopInfo d = TroopInfo.defaults;
        Check.Equal("10 10 3 0 0", string.Join(" ", System.Array.ConvertAll(d.stock, v => v.ToString())),
                    "three stock values, the rest 0 (mixed-case key)");
        Check.That(d.level == 1 && d.skillPower == 2 && d.condition == 80 && d.baseCommand == 10, "the other defaults");

        Source(Troops(45));
        GameTable.testSource[GameLiterals.TroopLevelTable] = Levels + "4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
        Check.Equal(typeof(System.IndexOutOfRangeException), Raised(TroopInfo.LoadStatic), "a 4th level row");
        Source(Troops(45), Skills(8));
        Check.Equal(typeof(System.IndexOutOfRangeException), Raised(TroopInfo.LoadStatic), "an 8th skill row");
    }

    // Through the resources: the skill table does not decipher, so the defaults are not read.
    public static bool ADamagedSkillTableStopsTheStaticLoad()
    {
        TroopInfo before = TroopInfo.defaults;
        GameTable.testSource = new Dictionary<string, string> { { GameLiterals.TroopLevelTable, Levels } };
        try
        {
            TroopInfo.LoadStatic();
        }
        finally
        {
            GameTable.testSource = null;
        }
        return ReferenceEquals(before, TroopInfo.defaults);
    }

    [GameTest]
    public static void ResetTakesTheDefaultsAndClearsTheActivities()
    {
        TroopTable table = Loaded(Troops(45));
        TroopInfo t = table.troops[3];
        t.levelUpActive = t.gainActive = t.dispatchActive = t.cooldownActive = true;
        t.skillStates[2] = TroopSkillState.Learned;
        t.skillHours[2] = 4f;
        t.assignedRival = new Rival();
        t.level = 3;
        t.Reset();
        Check.That(!t.levelUpActive && !t.gainActive && !t.dispatchActive && !t.cooldownActive, "no activity runs");
        Check.That(t.skillStates[2] == TroopSkillState.None && t.skillHours[2] == 0f && t.assignedRival == null,
                   "skills and rival cleared");
        Check.Equal(1, t.level, "the default level");
        Check.Equal(5, t.conditionDays, "the balance's condition period");
        Check.Equal(30f * 24f, t.incomeHours, "the balance's income period in hours");
    }

    [GameTest]
    public static void TheTroopTableReadsItsColumnsAndNeighbours()
    {
        var replaced = new Dictionary<int, string> {
            // The kind text in other letters is kind 0.
            { 1, "1\tMixed\tEnemy\t2\t300\t0\t196\t197\t198\t199\t200\t1\t1\t1\t1\t1\t0" },
            // (0, 0) and (300, 400) are exactly 500 apart; (0, 0) and (499.9, 0) are neighbours.
            { 9, "9\tFar\tenemy\t1\t300\t400\t196\t197\t198\t199\t200\t1\t1\t1\t1\t1\t0" },
            { 10, "10\tNear\tenemy\t1\t499.9\t0\t196\t197\t198\t199\t200\t1\t1\t1\t1\t1\t0" },
        };
        TroopTable table = Loaded(Troops(45, replaced));
        TroopInfo first = table.troops[0];
        Check.Equal("Post 0", first.troopName, "the name trimmed");
        Check.Equal(1, first.kind, "the exact kind text");
        Check.Equal(0, table.troops[1].kind, "the kind text in other letters");
        Check.Equal("1 2 3 4 5", string.Join(" ", System.Array.ConvertAll(first.stock, v => v.ToString())),
                    "the stock over the defaults");
        Check.That(first.unitIds[4] == 200 && first.extraValue == 7 && first.tableIndex == 0, "ids, extra value, index");
        Check.Equal(44, table.troops[44].tableIndex, "the last index");
        var names = new List<string>();
        foreach (TroopInfo n in first.neighbours)
            names.Add(n.troopName);
        // Itself, (300, 0) and (499.9, 0) in slot order; (300, 400) is exactly 500 away.
        Check.Equal("Post 0, Mixed, Near", string.Join(", ", names.ToArray()), "the neighbours of territory 0");
        Check.Equal(44, table.CountByKind(1), "enemy-held");
        Check.Equal(1, table.CountByKind(0), "player-held");

        Check.Equal(typeof(System.IndexOutOfRangeException), Raised(() => Loaded(Troops(46))), "a 46th row");
        var allPlayers = new Dictionary<int, string>();
        for (int i = 0; i < 45; ++i)
            allPlayers[i] = i + "\tP\tmine\t1\t0\t0\t196\t197\t198\t199\t200\t1\t1\t1\t1\t1\t0";
        Check.Equal(0, Loaded(Troops(45, allPlayers)).CountByKind(1), "45 player-held territories");
    }

    static void Fresh()
    {
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        PlayerPrefs.DeleteAll();
    }

    // The saved values of one territory, set one by one.
    static void Change(TroopInfo t, System.Action<SaveEntry> edit)
    {
        Fresh();
        GameData.Troops.Save();
        string text = null;
        SaveEntry group = null;
        SaveData.GetString(null, GameLiterals.TroopsSaveKey, ref text, ref group);
        SaveEntry entry = null;
        SaveData.GetString(group, t.tableIndex.ToString(CultureInfo.InvariantCulture), ref text, ref entry);
        edit(entry);
        SaveData.Save();
        SaveData.root = new SaveEntry();
        GameData.Troops = Loaded(Troops(45));
        SaveData.Load();
        GameData.Troops.Restore();
    }

    [GameTest]
    public static void TheSavedValuesComeBackAndBadOnesKeepTheLoadedValues()
    {
        GameData.Troops = Loaded(Troops(45));
        TroopInfo t = GameData.Troops.troops[5];
        t.kind = 0;
        t.level = 3;
        t.stock = new[] { 9, 8, 7, 6, 5 };
        t.skillPower = 11;
        t.condition = 33;
        t.conditionDays = 4;
        t.levelUpActive = true;
        t.levelUpHours = 1.1f / 3f;
        t.levelUpDays = 6;
        t.skillHours[3] = 2.5f;
        t.skillStates[3] = TroopSkillState.Learning;
        t.skillStates[4] = TroopSkillState.Learned;
        t.baseCommand = 12;
        t.unitIds[0] = 205;
        t.cooldownActive = true;
        t.cooldownHours = 7.25f;
        t.gainActive = true;
        t.gainHours = 3f;
        t.pendingGain[1] = 4;
        t.dispatchActive = true;
        t.dispatchHours = 9f;
        t.dispatchTargetIndex = 7;
        t.dispatchAmounts[2] = 3;
        t.incomeHours = 100.5f;
        t.sinceDay = 21;
        t.troopName = "renamed";
        Change(t, entry => { });
        TroopInfo r = GameData.Troops.troops[5];
        Check.That(r.kind == 0 && r.level == 3 && r.stock[0] == 9 && r.stock[4] == 5 && r.skillPower == 11 &&
                   r.condition == 33 && r.conditionDays == 4 && r.levelUpActive && r.levelUpDays == 6,
                   "the first values");
        Check.Equal(1.1f / 3f, r.levelUpHours, "a real exactly");
        Check.That(r.skillHours[3] == 2.5f && r.skillStates[3] == TroopSkillState.Learning &&
                   r.skillStates[4] == TroopSkillState.Learned && r.baseCommand == 12 && r.unitIds[0] == 205,
                   "the skills and units");
        Check.That(r.cooldownActive && r.cooldownHours == 7.25f && r.gainActive && r.gainHours == 3f &&
                   r.pendingGain[1] == 4 && r.dispatchHours == 9f && r.dispatchAmounts[2] == 3 &&
                   r.incomeHours == 100.5f && r.sinceDay == 21, "the activities");
        Check.That(r.dispatchActive && ReferenceEquals(r.dispatchTarget, GameData.Troops.troops[7]),
                   "the dispatch target is the table's territory 7");
        Check.Equal("Post 5", r.troopName, "the name comes from the table");

        var cases = new[] {
            new { key = "dispatchTargetIndex", value = "-1", active = true, level = 3 },
            new { key = "dispatchTargetIndex", value = "45", active = false, level = 3 },
            new { key = GameLiterals.TroopLevelKey, value = "4", active = true, level = 3 },
            new { key = GameLiterals.TroopLevelKey, value = "x", active = true, level = 3 },
        };
        foreach (var c in cases)
        {
            GameData.Troops.troops[5] = t;
            Change(t, entry => SaveData.SetString(entry, c.key, c.value));
            r = GameData.Troops.troops[5];
            Check.That(r.dispatchTarget == null || c.key != "dispatchTargetIndex", c.key + " " + c.value + ": no target");
            Check.Equal(c.active, r.dispatchActive, c.key + " " + c.value + ": dispatch");
            // The loaded level of territory 5 is 3; a saved level outside 1 to 3 keeps it.
            Check.Equal(c.level, r.level, c.key + " " + c.value + ": level");
        }
        GameData.Troops.troops[5] = t;
        Change(t, entry => SaveData.SetString(entry, "skillStates", "0,0,0,3,0,0,0"));
        Check.Equal(TroopSkillState.None, GameData.Troops.troops[5].skillStates[3], "a skill state of 3 keeps the loaded");

        // No troops group: nothing changes.
        Fresh();
        GameData.Troops = Loaded(Troops(45));
        GameData.Troops.troops[2].condition = 55;
        GameData.Troops.Restore();
        Check.Equal(55, GameData.Troops.troops[2].condition, "no saved troops");
    }

    // A saved level of 4 and a dispatch to slot 45 for territory 5, for the log.
    public static void RestoreAnOutOfRangeLevelAndTarget()
    {
        GameData.Troops = Loaded(Troops(45));
        TroopInfo t = GameData.Troops.troops[5];
        t.dispatchActive = true;
        t.dispatchTargetIndex = 45;
        Change(t, entry => SaveData.SetString(entry, GameLiterals.TroopLevelKey, "4"));
        Check.That(!GameData.Troops.troops[5].dispatchActive, "no dispatch");
    }
}
