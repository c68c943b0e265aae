using System;
using System.Collections.Generic;
using TovakEngine;

// Unit records' derived values, the profile's level rules, its tables and its saved values.
public static class ProfileTests
{
    static PartRecord Part(int slotValue, float value)
    {
        var stats = new StatBlock();
        // Value(b - 1) of bonus b.
        switch (slotValue)
        {
        case 1: stats.Value0 = value; break;
        case 2: stats.Value1 = value; break;
        case 3: stats.Value2 = value; break;
        case 5: stats.Value4 = value; break;
        case 9: stats.Value8 = value; break;
        case 10: stats.Value9 = value; break;
        }
        return new PartRecord { stats = stats, count = 1 };
    }

    [GameTest]
    public static void GettersSumIn32BitFloatsAndTruncate()
    {
        var cases = new[] {
            // A fresh record: 2.3 + 0.2 + 0.5 is 3.0 in floats (2.99999995 in doubles).
            new { record = new UnitStats { baseAttack = 2.3f }, attack = 3, life = 0, what = "fresh 2.3" },
            new { record = new UnitStats { level = 3, lifeGrowth = 3, baseLife = 100 }, attack = 2, life = 105, what = "level 3" },
            new { record = new UnitStats { baseAttack = -3.4f }, attack = -2, life = 0, what = "negative sum" },
        };
        foreach (var c in cases)
        {
            Check.Equal(c.attack, c.record.GetAttack(), c.what + ": attack");
            Check.Equal(c.life, c.record.GetMaxLife(), c.what + ": life");
        }
        // The int chaining: power 7.9 is 7, so attack adds 3.5, not 3.95.
        var home = new HomeState();
        var chained = new UnitStats { basePower = 7.9f, baseAttack = 0.1f, equipment = home };
        Check.Equal(7, chained.GetPower(), "power");
        Check.Equal(3, chained.GetAttack(), "0.1 + 3.5");

        // Each worn source once: the weapon slot's main part, every side part, special part 3.
        home.mainSlots[0] = Part(1, 100f);
        home.mainSlots[1] = Part(1, 2f);
        home.sideSlots[0] = Part(1, 3f);
        home.sideSlots[2] = Part(1, 4f);
        home.specialPart3 = Part(1, 5f);
        home.specialPart1 = Part(1, 1000f);
        home.specialPart2 = Part(1, 1000f);
        var worn = new UnitStats { baseAttack = 1f, baseGuard = 8f, baseLife = 120f, baseSkill = 4f, baseEnergy = 20f,
                                   baseDefence = 0.5f, baseCritical = 5.9f, equipment = home, weaponSlot = 1 };
        home.sideSlots[1] = Part(9, 10f);
        home.mainSlots[2] = Part(5, 100f);
        Check.Equal(1 + 2 + 3 + 4 + 5, worn.GetAttack(), "attack with bonuses of slot 1, the sides and special 3");
        Check.Equal(2, worn.GetDefence(), "defence 0.5 + 0 + 8 / 4");
        Check.Equal(120 + 10 + 40, worn.GetMaxLife(), "life with the guard's five times");
        Check.Equal(24, worn.GetMaxEnergy(), "energy + skill");
        Check.Equal(5, worn.GetCritical(), "critical");
        worn.weaponSlot = 3;
        bool raised = false;
        try
        {
            worn.GetPower();
        }
        catch (IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "a weapon slot past the main slots raises");
    }

    [GameTest]
    public static void AProfileCloneWearsNothing()
    {
        var home = new HomeState();
        home.mainSlots[0] = Part(1, 50f);
        var profile = new UnitStats { unitName = "Hero", level = 4, points = 6, basePower = 6, baseAttack = 1,
                                      experience = 12.5f, experienceTotal = 99, linkId = 3, ranged = true,
                                      attackRange = 2.5f, tableValue17 = 7, equipment = home, weaponSlot = 2 };
        UnitStats clone = profile.Clone();
        Check.That(clone.equipment == null && clone.weaponSlot == 0, "no equipment, weapon slot 0");
        foreach (System.Reflection.FieldInfo field in typeof(UnitStats).GetFields())
            if (field.Name != "equipment" && field.Name != "weaponSlot")
                Check.Equal(field.GetValue(profile), field.GetValue(clone), field.Name);
        // 1 + 4 / 5 + 4 / 2 on the level formula.
        Check.Equal(3, clone.GetAttack(), "the clone's attack");
        clone.level = 9;
        Check.Equal(4, profile.level, "the original stays");
    }

    static void LevelTable()
    {
        for (int k = 0; k < GameData.LevelRowCount; ++k)
            GameData.LevelRows[k] = new DataRowC { levelNumber = k, experienceToNext = 10 * (k + 1), pointsBonus = k };
    }

    [GameTest]
    public static void ExperienceLevelsUpAsFarAsItPays()
    {
        DataRowC[] saved = (DataRowC[])GameData.LevelRows.Clone();
        LevelTable();
        var cases = new[] {
            // level, experience, amount, then level, experience, points, levelled
            new { level = 99, exp = 0f, amount = 5000f, toLevel = 99, toExp = 5000f, points = 0, up = false },
            new { level = 98, exp = 0f, amount = 2000f, toLevel = 99, toExp = 1010f, points = 98, up = true },
            // Level 1 needs slot 1's 20, then 30 and 40; the bonuses of slots 1, 2 and 3.
            new { level = 1, exp = 0f, amount = 95f, toLevel = 4, toExp = 5f, points = 6, up = true },
            new { level = 3, exp = 10f, amount = -25f, toLevel = 3, toExp = -15f, points = 0, up = false },
            // Level 0 needs slot 1's amount, and gains slot 0's bonus.
            new { level = 0, exp = 0f, amount = 20f, toLevel = 1, toExp = 0f, points = 0, up = true },
            new { level = 5, exp = 1f, amount = float.NaN, toLevel = 5, toExp = 1f, points = 0, up = false },
            new { level = 5, exp = 1f, amount = float.PositiveInfinity, toLevel = 5, toExp = 1f, points = 0, up = false },
        };
        foreach (var c in cases)
        {
            string what = "level " + c.level + " + " + c.amount;
            var record = new UnitStats { level = c.level, experience = c.exp, experienceTotal = 10 };
            bool levelled;
            GameData.AddExperience(record, c.amount, out levelled);
            Check.Equal(c.toLevel, record.level, what + ": level");
            Check.Equal(c.toExp, record.experience, what + ": experience");
            Check.Equal(c.points, record.points, what + ": points");
            Check.Equal(c.up, levelled, what + ": levelled");
            bool finite = !float.IsNaN(c.amount) && !float.IsInfinity(c.amount);
            Check.Equal(finite ? (int)(10f + c.amount) : 10, record.experienceTotal, what + ": total");
        }
        var truncated = new UnitStats { experienceTotal = 10 };
        bool up;
        GameData.AddExperience(truncated, 2.7f, out up);
        Check.Equal(12, truncated.experienceTotal, "10 + 2.7 truncated");
        Check.Equal(20f, GameData.ExperienceToNext(new UnitStats { level = -4 }), "below 1 reads slot 1");
        Check.Equal(990f, GameData.ExperienceToNext(new UnitStats { level = 120 }), "99 and above read slot 98");
        Array.Copy(saved, GameData.LevelRows, saved.Length);
    }

    // Logged once by the caller's check of the log.
    public static bool ANonFiniteAmountIsRefused()
    {
        var record = new UnitStats();
        bool levelled;
        GameData.AddExperience(record, float.NaN, out levelled);
        return float.IsNaN(record.experience) == false && !levelled;
    }

    static string Levels(int rows)
    {
        var text = new System.Text.StringBuilder("Levels.\n");
        for (int k = 0; k < rows; ++k)
            text.Append(k).Append('\t').Append(40 + 20 * k).Append("\t3\n");
        return text.ToString();
    }

    [GameTest]
    public static void TheProfileTablesLoadIntoTheirRows()
    {
        DataRowB won = GameData.FixedRowA;
        DataRowB lost = GameData.FixedRowB;
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.ProfileTable, "1\t10\t6\t4\t8\t120\t20\t5\t1\n3\t11\t7\t5\t9\t130\t21\t6\t2\n" },
            { GameLiterals.FixedRowTable, "other\t9\t9\t9\t9\t9\t9\t9\t9\nlost\t1\t2\t0.5\t1\t2\t3\t4\t5.25\nwon\t7\t8\t1\t1\t1\t1\t1\t1\n" },
            { GameLiterals.LevelTable, Levels(99) },
            { GameLiterals.SmallRowTable, "5\t10\n12\t20\n" },
            { GameLiterals.GrowthRowTable, "x\t100\ny\t110\n" },
            { GameLiterals.PairRowTable, "1\t60\n10\t40\n" },
        };
        try
        {
            GameData.Profile = new UnitStats();
            GameData.LoadProfileRow();
            UnitStats p = GameData.Profile;
            Check.That(p.level == 3 && p.baseValue1 == 11 && p.basePower == 7f && p.baseSkill == 5f && p.baseGuard == 9f &&
                       p.baseLife == 130f && p.baseEnergy == 21f && p.baseCritical == 6f && p.moveSpeed == 2f,
                       "the second profile row wins");
            GameData.LoadFixedRows();
            Check.That(ReferenceEquals(won, GameData.FixedRowA) && ReferenceEquals(lost, GameData.FixedRowB), "the same rows");
            Check.That(won.A == 7 && won.B == 8 && won.F5 == 1f, "the won row");
            Check.That(lost.A == 1 && lost.B == 2 && lost.F0 == 0.5f && lost.F5 == 5.25f, "the lost row");

            GameData.LoadLevelRows();
            DataRowC first = GameData.LevelRows[0];
            Check.That(GameData.LevelRows[98].levelNumber == 98 && GameData.LevelRows[98].experienceToNext == 40 + 20 * 98,
                       "slot 98 from the 99th row");
            GameData.LoadLevelRows();
            Check.That(!ReferenceEquals(first, GameData.LevelRows[0]), "a reload makes new row objects");
            GameTable.testSource[GameLiterals.LevelTable] = Levels(100).Replace("\n0\t40", "\n0\t41");
            bool raised = false;
            try
            {
                GameData.LoadLevelRows();
            }
            catch (IndexOutOfRangeException)
            {
                raised = true;
            }
            Check.That(raised && GameData.LevelRows[0].experienceToNext == 41 && GameData.LevelRows[98] != null,
                       "a 100th row raises with slots 0 to 98 filled");

            GameData.LoadSmallRows();
            Check.That(GameData.SmallRows[1].A == 12 && GameData.SmallRows[1].B == 20, "support offers");
            GameTable.testSource[GameLiterals.SmallRowTable] = "1\t1\n2\t2\n3\t3\n4\t4\n";
            raised = false;
            try
            {
                GameData.LoadSmallRows();
            }
            catch (IndexOutOfRangeException)
            {
                raised = true;
            }
            Check.That(raised, "a fourth support offer raises");

            GameData.LoadGrowthRows();
            GameData.LoadPairRows();
            GameTable.testSource[GameLiterals.GrowthRowTable] = "z\t120\n";
            GameTable.testSource[GameLiterals.PairRowTable] = "30\t20\n";
            GameData.LoadGrowthRows();
            GameData.LoadPairRows();
            Check.That(GameData.GrowthRows.Count == 1 && GameData.GrowthRows[0].value == 120, "the growth rows are emptied first");
            Check.That(GameData.PairRows.Count == 1 && GameData.PairRows[0].A == 30 && GameData.PairRows[0].B == 20,
                       "the pair rows are emptied first");
        }
        finally
        {
            GameTable.testSource = null;
        }
    }

    [GameTest]
    public static void TheSavedProfileComesBack()
    {
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        PlayerPrefs.DeleteAll();
        GameData.Profile = new UnitStats { level = 7, points = 12, basePower = 6.5f, experience = 1.1f / 3f,
                                           experienceTotal = 345, baseValue1 = 22, baseSkill = 4.25f, baseGuard = 9.75f };
        GameData.SaveProfile();
        SaveData.Save();
        SaveData.root = new SaveEntry();
        GameData.Profile = new UnitStats();
        SaveData.Load();
        GameData.RestoreProfile();
        UnitStats p = GameData.Profile;
        Check.That(p.level == 7 && p.points == 12 && p.basePower == 6.5f && p.experienceTotal == 345 && p.baseValue1 == 22 &&
                   p.baseSkill == 4.25f && p.baseGuard == 9.75f, "every value");
        Check.Equal(1.1f / 3f, p.experience, "experience exactly");

        // A missing group changes nothing; an unparsable level keeps the loaded one.
        SaveData.root = new SaveEntry();
        GameData.Profile = new UnitStats { level = 4 };
        GameData.RestoreProfile();
        Check.Equal(4, GameData.Profile.level, "no group");
        SaveEntry group = SaveData.SetString(null, GameLiterals.ProfileSaveKey, "");
        SaveData.SetString(group, GameLiterals.ProfileLevelKey, "abc");
        SaveData.SetInt(group, GameLiterals.ProfilePointsKey, 3);
        GameData.RestoreProfile();
        Check.That(GameData.Profile.level == 4 && GameData.Profile.points == 3, "an unparsable level keeps its field");
        GameData.Profile = new UnitStats();
    }
}
