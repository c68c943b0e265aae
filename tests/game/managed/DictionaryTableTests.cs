using System.Collections.Generic;
using TovakEngine;

// The unit dictionaries through the shared reader's test source, their growth and saved values.
public static class DictionaryTableTests
{
    // side, id, name, level offset, value 4, growth rate, attack growth, life growth, life, attack,
    // defence, speed, link, ranged, angle, range, value 16, value 17.
    const string PlayerRow = "player\t1\tSword\t2\t3\t0\t4\t3\t100\t12.5\t4.25\t1.5\t-1\t1\t30\t6.5\t100\t2";
    const string EnemyRow = "enemy\t196\tRaider\t0\t1\t20\t2\t2\t80\t8\t3\t1\t5\t0\t25\t5.5\t120\t3";

    static string Grid(int rows)
    {
        var text = new System.Text.StringBuilder();
        for (int r = 0; r < rows; ++r)
        {
            text.Append(r);
            for (int c = 0; c < 5; ++c)
                text.Append('\t').Append(20 * (r + 1) + 10 * c);
            text.Append('\n');
        }
        return text.ToString();
    }

    static DictionaryTable Loaded(int side, string units, int gridRows = 50)
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.UnitTable, units },
            { GameLiterals.UnitGridTable, Grid(gridRows) },
        };
        try
        {
            var table = new DictionaryTable();
            table.Load(side);
            return table;
        }
        finally
        {
            GameTable.testSource = null;
        }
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
    }

    [GameTest]
    public static void EachSideReadsItsRowsAndTheGrid()
    {
        // A short enemy row: the player's side never reads it.
        string units = PlayerRow + "\nenemy\t197\tShort\n" + EnemyRow.Replace("\t1\t5\t0\t", "\t1\t5\t2\t") + "\n";
        DictionaryTable side0 = Loaded(0, units);
        Check.Equal(1, side0.records.Count, "one player row");
        UnitStats s = side0.records[0];
        Check.That(s.side == 0 && s.unitId == 1 && s.unitName == "Sword" && s.levelOffset == 2 && s.tableValue4 == 3 &&
                   s.tableValue5 == 0 && s.attackGrowth == 4 && s.lifeGrowth == 3, "the integer columns");
        Check.That(s.baseLife == 100f && s.baseAttack == 12.5f && s.baseDefence == 4.25f && s.moveSpeed == 1.5f &&
                   s.attackRange == 6.5f, "the real columns");
        Check.That(s.linkId == -1 && s.ranged && s.attackAngle == 30 && s.tableValue16 == 100 && s.tableValue17 == 2,
                   "the later columns");
        // Level 1, life growth 3: 100 + 3 div 2 + 1 div 2.
        Check.Equal(101f, s.life, "life is the maximum life");
        Check.Equal(typeof(System.IndexOutOfRangeException), Raised(() => Loaded(1, units)), "the short enemy row");
        DictionaryTable side1 = Loaded(1, EnemyRow.Replace("\t1\t5\t0\t", "\t1\t5\t2\t") + "\n");
        Check.That(side1.records[0].side == 1 && !side1.records[0].ranged, "a ranged column of 2 is not ranged");
        Check.Equal(1, Loaded(1, "Enemy" + EnemyRow.Substring(5) + "\n").records.Count,
                    "any word but the player's counts as side 1");

        int value;
        side0.GetCell(0, 1, out value);
        Check.Equal(40, value, "slot 0 level 1");
        side0.GetCell(4, 49, out value);
        Check.Equal(1040, value, "slot 4 level 49");
        side0.GetCell(2, 50, out value);
        Check.Equal(0, value, "row 50");
        Check.Equal(typeof(System.IndexOutOfRangeException), Raised(() => side0.GetCell(0, -1, out value)), "row -1");
        Check.Equal(typeof(System.IndexOutOfRangeException), Raised(() => side0.GetCell(5, 0, out value)), "column 5");
        DictionaryTable shortGrid = Loaded(0, PlayerRow + "\n", 10);
        shortGrid.GetCell(1, 20, out value);
        Check.Equal(0, value, "a cell a 10-row grid left empty");
        DictionaryTable longGrid = Loaded(0, PlayerRow + "\n", 60);
        longGrid.GetCell(0, 49, out value);
        Check.Equal(1000, value, "a 60-row grid reads its first 50");

        Check.Equal(typeof(System.IndexOutOfRangeException), Raised(() => side0.GetEntry(1)), "an entry past the list");
        Check.That(side0.FindById(1) == s && side0.FindById(9) == null, "FindById");
        Check.Equal(0, side0.IndexOfId(9), "a missing id");
        Check.Equal(0, side0.IndexOfId(1), "the first record");
    }

    static UnitStats Grower(int side, int rate, int level)
    {
        var record = new UnitStats();
        record.side = side;
        record.tableValue5 = rate;
        record.level = level;
        return record;
    }

    [GameTest]
    public static void DailyGrowthRaisesEnemyLevelsOnItsDays()
    {
        GameData.Troops = new TroopTable();
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            GameData.Troops.troops[i] = new TroopInfo { kind = 1 };
        var cases = new[] {
            // day, rate, growth value, side, level, the level after
            new { day = 0, rate = 20, growth = 250, side = 1, level = 1, after = 1 },
            new { day = 49, rate = 20, growth = 250, side = 1, level = 1, after = 1 },
            new { day = 50, rate = 20, growth = 250, side = 1, level = 1, after = 2 },
            new { day = 100, rate = 20, growth = 250, side = 1, level = 2, after = 3 },
            new { day = 7, rate = 1, growth = 50, side = 1, level = 4, after = 5 },
            new { day = 50, rate = 20, growth = 250, side = 0, level = 1, after = 1 },
            new { day = 50, rate = 20, growth = 250, side = 1, level = 50, after = 50 },
            new { day = 50, rate = 0, growth = 250, side = 1, level = 1, after = 1 },
        };
        foreach (var c in cases)
        {
            GameData.Calendar = new GameCalendar { day = c.day };
            GameData.GrowthRows = new List<DataRowE> { new DataRowE { value = c.growth } };
            var table = new DictionaryTable();
            table.records.Add(Grower(c.side, c.rate, c.level));
            table.DailyGrowth();
            Check.Equal(c.after, table.records[0].level, "day " + c.day + ", rate " + c.rate + ", side " + c.side);
        }
        // 45 player-held territories with 3 growth rows read the last row.
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            GameData.Troops.troops[i].kind = 0;
        GameData.Calendar = new GameCalendar { day = 5 };
        GameData.GrowthRows = new List<DataRowE> {
            new DataRowE { value = 1000 }, new DataRowE { value = 1000 }, new DataRowE { value = 25 } };
        var last = new DictionaryTable();
        last.records.Add(Grower(1, 20, 1));
        last.DailyGrowth();
        Check.Equal(2, last.records[0].level, "step 5 from row 2");
        GameData.GrowthRows = new List<DataRowE>();
        Check.Equal(typeof(System.ArgumentOutOfRangeException), Raised(last.DailyGrowth), "no growth rows");
        GameData.Calendar = new GameCalendar();
        GameData.GrowthRows = new List<DataRowE>();
    }

    [GameTest]
    public static void ARecordsLevelsAndValuesAreSavedUnderItsSide()
    {
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        PlayerPrefs.DeleteAll();
        var empty = new DictionaryTable();
        empty.Save();
        Check.Equal(0, SaveData.root.children.Count, "no records, nothing written");

        DictionaryTable table = Loaded(1, EnemyRow + "\n" + EnemyRow.Replace("196", "197") + "\n");
        table.records[0].level = 7;
        table.records[1].baseValue1 = 3;
        table.records[1].spareValue2 = -4;
        table.Save();
        Check.Equal(GameLiterals.UnitsSaveKeyPrefix + "1", SaveData.root.children[0].key, "the group of side 1");
        SaveData.Save();
        SaveData.root = new SaveEntry();
        SaveData.Load();
        DictionaryTable restored = Loaded(1, EnemyRow + "\n" + EnemyRow.Replace("196", "197") + "\n");
        restored.Restore();
        Check.That(restored.records[0].level == 7 && restored.records[1].baseValue1 == 3 &&
                   restored.records[1].spareValue2 == -4, "the values come back");

        // A saved count above the records restores only the records; an unparsable level keeps its field.
        SaveEntry group = SaveData.root.children[0];
        group.value = "5";
        SaveData.SetString(group.children[0], GameLiterals.UnitLevelKey, "high");
        DictionaryTable one = Loaded(1, EnemyRow + "\n");
        one.records[0].level = 9;
        one.Restore();
        Check.Equal(9, one.records[0].level, "an unparsable level");
    }
}
