using System.Collections.Generic;
using TovakEngine;

// The part catalogue from its table, its lookups and the records' copies.
public static class PartCatalogTests
{
    static string Row(string kind, string klass, int id, string name = "P")
    {
        return kind + "\t" + name + "\t" + klass + "\t" + id + "\t1\t2\t3\t4\t0.5\t1\t2\t3\t4\t5\t6\t7\t8\t9.5\n";
    }

    static PartCatalog Load(string text, PartCatalog over = null)
    {
        GameTable.testSource = new Dictionary<string, string> { { GameLiterals.PartTable, text } };
        PartCatalog catalog = over ?? new PartCatalog();
        try
        {
            catalog.Load();
        }
        finally
        {
            GameTable.testSource = null;
        }
        return catalog;
    }

    [GameTest]
    public static void RowsAreSortedByKindCodeWithTheirClasses()
    {
        string[] kinds = GameLiterals.PartKindCodes;
        string[] classes = GameLiterals.PartClassCodes;
        PartCatalog catalog = Load(Row(kinds[0], classes[0], 1) + Row(kinds[1], classes[4], 2) + Row(kinds[2], classes[7], 3) +
                                   Row("other", classes[2], 4) + Row(kinds[0], "", 5, "  Spaced  "));
        Check.Equal(5, catalog.all.Length, "all rows");
        Check.Equal(3, catalog.kind0.Length, "kind 0 takes an unknown code");
        Check.Equal(1, catalog.kind1.Length, "kind 1");
        Check.Equal(1, catalog.kind2.Length, "kind 2");
        // (id, class A, class B, class C)
        int[][] expected = { new[] { 1, 1, 0, 0 }, new[] { 2, 0, 1, 0 }, new[] { 3, 0, 0, 1 }, new[] { 4, 3, 0, 0 },
                             new[] { 5, 0, 0, 0 } };
        foreach (int[] row in expected)
        {
            PartRecord part = catalog.FindAny(row[0]);
            Check.Equal(row[1], part.classA, "class A of " + row[0]);
            Check.Equal(row[2], part.classB, "class B of " + row[0]);
            Check.Equal(row[3], part.classC, "class C of " + row[0]);
        }
        PartRecord first = catalog.all[0];
        Check.Equal(1, first.count, "count 1");
        Check.That(first.value1 == 1 && first.value2 == 2 && first.value3 == 3 && first.value4 == 4, "values 1-4");
        Check.That(first.stats.Value0 == 0.5f && first.stats.Value9 == 9.5f, "stats from columns 8-17");
        Check.Equal("  Spaced  ", catalog.FindAny(5).name, "the name unchanged");
        Check.Equal(2, catalog.FindAny(3).kind, "the third code is kind 2");
    }

    [GameTest]
    public static void LookupsTakeTheFirstRowAndIndexOfGivesZeroWhenMissing()
    {
        string gear = GameLiterals.PartKindCodes[0];
        PartCatalog catalog = Load(Row(gear, "", 7, "A") + Row(gear, "", 8) + Row(gear, "", 7, "B") +
                                   Row(GameLiterals.PartKindCodes[1], "", 9));
        Check.Equal("A", catalog.Find(0, 7).name, "the first of two rows with one id");
        Check.Equal(null, catalog.Find(1, 7), "not of that kind");
        Check.Equal(9, catalog.FindAny(9).id, "across kinds");
        Check.Equal(1, catalog.IndexOf(0, 8), "position");
        Check.Equal(0, catalog.IndexOf(0, 7), "the first row");
        Check.Equal(0, catalog.IndexOf(0, 99), "a missing id");
        bool raised = false;
        try
        {
            catalog.Find(3, 7);
        }
        catch (System.NullReferenceException)
        {
            raised = true;
        }
        Check.That(raised, "kind 3 has no array");
    }

    [GameTest]
    public static void AShortRowLeavesTheEarlierArrays()
    {
        string gear = GameLiterals.PartKindCodes[0];
        PartCatalog catalog = Load(Row(gear, "", 1));
        PartRecord[] all = catalog.all;
        PartRecord[] kind0 = catalog.kind0;
        PartRecord[] kind1 = catalog.kind1;
        PartRecord[] kind2 = catalog.kind2;
        bool raised = false;
        try
        {
            Load(Row(gear, "", 2) + "gear\tShort\t\t3\t1\t1\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\n", catalog);
        }
        catch (System.IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "17 columns raise");
        Check.That(ReferenceEquals(all, catalog.all) && ReferenceEquals(kind0, catalog.kind0) &&
                   ReferenceEquals(kind1, catalog.kind1) && ReferenceEquals(kind2, catalog.kind2), "the very same arrays");
    }

    [GameTest]
    public static void ACloneStandsForOnePartWithItsOwnStats()
    {
        var part = new PartRecord { kind = 2, name = "Herb", classC = 1, id = 400, value1 = 1, value2 = 20, value3 = 3,
                                    value4 = 8, count = 5, stats = new StatBlock { IntA = 1, Value4 = 2f } };
        PartRecord copy = part.Clone();
        Check.Equal(1, copy.count, "count 1");
        Check.Equal(8, copy.value4, "value 4 kept, not value 3");
        Check.That(copy.id == 400 && copy.kind == 2 && copy.classC == 1 && copy.name == "Herb" && copy.value3 == 3, "copied");
        Check.That(copy.stats != part.stats && copy.stats.IntA == 1 && copy.stats.Value4 == 2f, "stats cloned");
        copy.stats.Value4 = 9f;
        Check.Equal(2f, part.stats.Value4, "independent stats");
        Check.Equal(null, new PartRecord().Clone().stats, "no stats stay none");
    }

    [GameTest]
    public static void TheCodeListsAreDistinctLowerCaseWords()
    {
        foreach (string[] set in new[] { GameLiterals.PartKindCodes, GameLiterals.PartClassCodes, GameLiterals.BalanceKeys,
                                         GameLiterals.OwnedItemKeys,
                                         new[] { GameLiterals.SkillTrueWord, GameLiterals.SkillZeroWord } })
            for (int i = 0; i < set.Length; ++i)
            {
                Check.Equal(set[i].ToLowerInvariant().Trim(), set[i], "lower case, no spaces: " + set[i]);
                for (int j = i + 1; j < set.Length; ++j)
                    Check.That(set[i] != set[j], "repeated: " + set[i]);
            }
        Check.Equal(18, GameLiterals.BalanceKeys.Length, "18 balance keys");
        Check.Equal(8, GameLiterals.PartClassCodes.Length, "8 class codes");
        Check.Equal(4, GameLiterals.OwnedItemKeys.Length, "4 start keys");
    }
}
