using System.Collections.Generic;
using TovakEngine;

// The owned items over a small catalogue: adding, removing, the start table and the saved game.
public static class ItemTableTests
{
    const string Catalogue = "gear\tSword\ta1\t100\t1\t2\t3\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n" +
                             "look\tCoat\tb0\t200\t1\t2\t3\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n" +
                             "item\tHerb\tc1\t400\t1\t2\t3\t5\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n" +
                             "item\tBomb\tc1\t410\t1\t2\t3\t6\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";

    static void Fresh(string start = "")
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.PartTable, Catalogue }, { GameLiterals.OwnedItemTable, start },
        };
        try
        {
            GameData.Parts = new PartCatalog();
            GameData.Parts.Load();
            GameData.Equipment = new ItemTable();
            GameData.Equipment.Load();
        }
        finally
        {
            GameTable.testSource = null;
        }
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        PlayerPrefs.DeleteAll();
    }

    static string Ids(IEnumerable<PartRecord> items)
    {
        var ids = new List<string>();
        foreach (PartRecord item in items)
            ids.Add(item.id + "x" + item.count);
        return string.Join(",", ids.ToArray());
    }

    [GameTest]
    public static void TheStartTableFillsTheListsByKind()
    {
        Fresh(" GEAR \t100\nlook\t200\nitem\t400\t3\nstack\t410\t2\nother\t100\n");
        ItemTable items = GameData.Equipment;
        Check.Equal("100x1,200x1,400x3,410x2", Ids(items.allItems), "all, with the counts");
        Check.Equal("100x1", Ids(items.kind0Items), "kind 0");
        Check.Equal("200x1", Ids(items.kind1Items), "kind 1");
        Check.Equal("400x3,410x2", Ids(items.kind2Items), "kind 2");
        Check.Equal(null, items.GetKind(3), "no kind 3");
        Check.Equal(2, items.GetKind(2).Length, "a new array of kind 2");
        Check.Equal(400, items.FindById(400).id, "found by id");
    }

    [GameTest]
    public static void AddingAnUnknownPartChangesNothingAndRemoveTakesTheLastCopy()
    {
        Fresh();
        ItemTable items = GameData.Equipment;
        Check.Equal(null, items.Add(0, 999), "unknown id");
        Check.Equal(0, items.allItems.Count + items.kind0Items.Count, "no list changed");
        PartRecord first = items.Add(2, 400);
        PartRecord second = items.Add(2, 400);
        first.count = 7;
        items.Remove(first);
        Check.That(items.allItems.Count == 1 && ReferenceEquals(items.allItems[0], first), "the copy added last leaves all");
        Check.That(items.kind2Items.Count == 1 && ReferenceEquals(items.kind2Items[0], first), "and its kind's list");
        Check.That(!items.allItems.Contains(second), "the passed object is not the key");
        items.Remove(null);
        Check.Equal(1, items.allItems.Count, "none removes nothing");
    }

    [GameTest]
    public static void SavedItemsComeBackFromTheCatalogue()
    {
        Fresh("gear\t100\nitem\t400\t3\n");
        GameData.Equipment.Add(1, 200);
        GameData.Equipment.Save();
        SaveData.Save();
        SaveData.root = new SaveEntry();
        SaveData.Load();
        GameData.Equipment = new ItemTable();
        GameData.Equipment.Restore();
        Check.Equal("100x1,400x3,200x1", Ids(GameData.Equipment.allItems), "same items, order and counts");
        Check.Equal("200x1", Ids(GameData.Equipment.kind1Items), "sorted by kind again");
    }

    [GameTest]
    public static void AMissingItemsKeyLeavesTheLists()
    {
        Fresh("gear\t100\n");
        GameData.Equipment.Restore();
        Check.Equal("100x1", Ids(GameData.Equipment.allItems), "untouched");
    }

    // Entries: a good one, one without a kind, one whose id the catalogue lost, one of kind 5, a
    // good one; the saved count says two billion.
    public static bool DamagedEntriesAreSkipped()
    {
        Fresh();
        SaveEntry items = SaveData.SetInt(null, GameLiterals.ItemsSaveKey, 2000000000);
        int[][] entries = { new[] { 0, 100, 1 }, new[] { -2, 200, 1 }, new[] { 0, 999, 1 }, new[] { 5, 100, 1 },
                            new[] { 2, 410, 4 } };
        for (int i = 0; i < entries.Length; ++i)
        {
            SaveEntry entry = SaveData.SetString(items, i.ToString(), "");
            if (entries[i][0] != -2)
                SaveData.SetInt(entry, GameLiterals.ItemKindKey, entries[i][0]);
            SaveData.SetInt(entry, GameLiterals.ItemIdKey, entries[i][1]);
            SaveData.SetInt(entry, GameLiterals.ItemCountKey, entries[i][2]);
        }
        GameData.Equipment.Restore();
        return Ids(GameData.Equipment.allItems) == "100x1,410x4";
    }
}

public static class SkillTableTests
{
    static string Row(int i, string col8 = "yes", string col16 = "free")
    {
        return i + "\tskill " + i + "\t2\t3\t4\t5\t6\t1.5\t" + col8 + "\t45\tno\tno\tno\t13\t1.25\t2.5\t" + col16 + "\t17\n";
    }

    static void Load(string text)
    {
        GameTable.testSource = new Dictionary<string, string> { { GameLiterals.SkillTable, text } };
        try
        {
            SkillTable.Load();
        }
        finally
        {
            GameTable.testSource = null;
        }
    }

    [GameTest]
    public static void RowsFillTheGridInOrderWithTheirWords()
    {
        var text = new System.Text.StringBuilder();
        for (int i = 0; i < 75; ++i)
            text.Append(Row(i, i == 1 ? "Yes" : "yes", i == 2 ? "other" : i == 3 ? "" : "free"));
        Load(text.ToString());
        SkillEntry last = SkillTable.Get(14, 4);
        Check.Equal("skill 74", last.Col1, "group 14 step 4 is the 75th row");
        SkillEntry first = SkillTable.Get(0, 0);
        Check.That(first.Col2 == 2 && first.Col7 == 1.5f && first.Col8 && first.Col9 == 45f && !first.Col10 &&
                   first.Col13 == 13 && first.Col14 == 1.25f && first.Col15 == 2.5f && first.Col17 == 17, "columns");
        Check.Equal(0, first.Col16, "the zero word gives 0");
        Check.That(!SkillTable.Get(0, 1).Col8, "the true word in other letter case is false");
        Check.Equal(1, SkillTable.Get(0, 2).Col16, "another word gives 1");
        Check.Equal(1, SkillTable.Get(0, 3).Col16, "an empty one too");

        var shorter = new System.Text.StringBuilder();
        for (int i = 0; i < 10; ++i)
            shorter.Append(Row(100 + i));
        Load(shorter.ToString());
        Check.Equal("skill 109", SkillTable.Entries[9].Col1, "a reload overwrites from 0");
        Check.Equal("skill 10", SkillTable.Entries[10].Col1, "and keeps the later slots");
        Check.Equal(15, new SkillTable().counters.Length, "a counter per group");
        Check.Equal(1, new SkillEntry().Col2, "a new entry's defaults");
    }

    [GameTest]
    public static void A76thRowRaisesWith75Stored()
    {
        var text = new System.Text.StringBuilder();
        for (int i = 0; i < 76; ++i)
            text.Append(Row(200 + i));
        bool raised = false;
        try
        {
            Load(text.ToString());
        }
        catch (System.IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "the 76th row raises");
        Check.Equal("skill 274", SkillTable.Entries[74].Col1, "75 stored");
    }
}
