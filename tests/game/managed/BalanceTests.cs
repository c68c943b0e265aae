using System.Collections.Generic;
using TovakEngine;

// The balance constants from their two tables, through the shared reader's test source.
public static class BalanceTests
{
    static BalanceConstants Load(string balance, string index)
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.BalanceTable, balance }, { GameLiterals.BalanceIndexTable, index },
        };
        var constants = new BalanceConstants();
        try
        {
            constants.Load();
        }
        finally
        {
            GameTable.testSource = null;
        }
        return constants;
    }

    [GameTest]
    public static void AnEmptyTableKeepsEveryDefault()
    {
        BalanceConstants loaded = Load("", "");
        var fresh = new BalanceConstants();
        foreach (System.Reflection.FieldInfo field in typeof(BalanceConstants).GetFields())
            Check.Equal(field.GetValue(fresh), field.GetValue(loaded), field.Name);
        Check.Equal(3.0f, fresh.cooldownDays, "cooldown default");
        Check.Equal(1, fresh.tableValue9, "indexed default");
        Check.Equal(20, fresh.conditionWarning, "last default");
    }

    [GameTest]
    public static void KeysMatchLowerCasedAndTrimmedAndTheLaterRowWins()
    {
        BalanceConstants loaded = Load(" CoolDownDays \t2.5\ncapacity\t7\nCAPACITY\t9\nunknown\t1\nregenminutes\t12\n" +
                                       "dispatchdays\t12\nconditionwarning\t3\n", "");
        Check.Equal(2.5f, loaded.cooldownDays, "key 1 as a real, mixed case");
        Check.Equal(9, loaded.capacityValue, "the later row wins");
        Check.Equal(12, loaded.dailyValue, "regeneration minutes");
        Check.Equal(12.0f, loaded.dispatchDays, "key 3 read as an integer, stored as a real");
        Check.Equal(3, loaded.conditionWarning, "key 18");
    }

    [GameTest]
    public static void ABadValueStopsTheLoadKeepingTheRowsBefore()
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.BalanceTable, "capacity\t5\ndispatchdays\t12.5\ngaindays\t4\n" },
            { GameLiterals.BalanceIndexTable, "3\tx\t7\n" },
        };
        var constants = new BalanceConstants();
        bool raised = false;
        try
        {
            constants.Load();
        }
        catch (System.FormatException)
        {
            raised = true;
        }
        finally
        {
            GameTable.testSource = null;
        }
        Check.That(raised, "a fractional integer raises");
        Check.Equal(5, constants.capacityValue, "the row before applies");
        Check.Equal(10.0f, constants.gainDays, "the row after does not");
        Check.Equal(1, constants.tableValue3, "the index table is not read");
    }

    [GameTest]
    public static void TheIndexTableSetsItsTenValues()
    {
        BalanceConstants loaded = Load("", "3\tany text\t7\n10\tignored\t9\n-1\tignored\t9\n0\t\t4\n");
        Check.Equal(7, loaded.tableValue3, "(3, any text, 7)");
        Check.Equal(4, loaded.tableValue0, "an empty label");
        Check.Equal(1, loaded.tableValue9, "10 and -1 are ignored");
        bool raised = false;
        try
        {
            Load("", "12\ttwo columns\n");
        }
        catch (System.IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "a row without its third column raises");
    }

    // The balance table does not decipher (the fixture's resources): the index table is not read.
    public static bool ADamagedTableLeavesTheDefaults()
    {
        var constants = new BalanceConstants();
        constants.Load();
        return constants.tableValue3 == 1 && constants.cooldownDays == 3.0f;
    }
}
