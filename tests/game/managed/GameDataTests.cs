using System.Collections.Generic;
using TovakEngine;

// The game data's steps and their order, recorded through its step hook.
public static class GameDataTests
{
    static List<string> Record(System.Action run)
    {
        var steps = new List<string>();
        GameData.onStep = steps.Add;
        try
        {
            run();
        }
        finally
        {
            GameData.onStep = null;
        }
        return steps;
    }

    static void Same(string[] expected, List<string> steps, string what)
    {
        Check.Equal(string.Join(", ", expected), string.Join(", ", steps.ToArray()), what);
    }

    [GameTest]
    public static void LoadAllRunsItsStepsInOrder()
    {
        Same(new[] {
            "new Calendar", "new Balance", "new Parts", "new Equipment", "new Troops", "new Home", "new UnitsA",
            "new UnitsB", "new Profile", "new Rivals", "new Roster", "new Progress", "new Messages", "new Texts",
            "new CastleBrain",
            "Balance.Load", "Calendar.Load", "HintTable.Load", "UnitsA.Load", "UnitsB.Load", "Parts.Load",
            "Progress.LoadStageInfoTable", "Progress.Init", "TroopInfo.LoadStatic", "Troops.Load", "Equipment.Load",
            "Home.Load", "Rivals.LoadTemplates", "LoadProfileRow", "LoadFixedRows", "LoadLevelRows", "LoadSmallRows",
            "LoadGrowthRows", "LoadPairRows", "Roster.Reset", "Profile.equipment", "EventScheduler.LoadStatic",
            "CastleBrain.Build", "QuizBoard.LoadTable", "BulkBoostPanel.LoadTables", "UpdateLevelUpDays",
            "Sounds.LoadClips",
        }, Record(GameData.LoadAll), "LoadAll");
    }

    [GameTest]
    public static void LoadAllRecreatesOnlyItsObjects()
    {
        GameData.LoadAll();
        HomeState home = GameData.Home;
        DataRowB fixedRow = GameData.FixedRowA;
        DataRowC[] levels = GameData.LevelRows;
        DataRowD[] small = GameData.SmallRows;
        var growth = GameData.GrowthRows;
        var pairs = GameData.PairRows;
        SoundPlayer sounds = GameData.Sounds;
        GameData.LoadAll();
        Check.That(!ReferenceEquals(home, GameData.Home), "the home state is made anew");
        Check.That(ReferenceEquals(GameData.Profile.equipment, GameData.Home), "the profile wears the new home state");
        Check.That(ReferenceEquals(fixedRow, GameData.FixedRowA) && ReferenceEquals(levels, GameData.LevelRows) &&
                   ReferenceEquals(small, GameData.SmallRows) && ReferenceEquals(growth, GameData.GrowthRows) &&
                   ReferenceEquals(pairs, GameData.PairRows) && ReferenceEquals(sounds, GameData.Sounds),
                   "the fixed rows, level and small rows, row lists and sound set stay");
        Check.Equal(99, GameData.LevelRows.Length, "level slots");
        Check.Equal(3, GameData.SmallRows.Length, "small row slots");
        Check.Equal(5, GameData.Sounds.slots.Length, "source slots");
        Check.That(GameData.Current == null, "no battle is set up");
    }

    [GameTest]
    public static void ResetAllSaveAllAndRestoreAllRunInOrder()
    {
        GameData.Home.boardFlag = true;
        GameData.Home.boardProgress = 4;
        GameData.Home.boardTimer = 2.5f;
        HomeState home = GameData.Home;
        BalanceConstants balance = GameData.Balance;
        Same(new[] {
            "new Calendar", "new Troops", "new UnitsA", "new UnitsB", "new Rivals", "new Roster", "new Messages",
            "new Texts", "new CastleBrain", "Calendar.Load", "UnitsA.Load", "UnitsB.Load", "TroopInfo.LoadStatic",
            "Troops.Load", "Rivals.LoadTemplates", "Roster.Reset", "EventScheduler.LoadStatic", "CastleBrain.Build",
            "Home.board", "UpdateLevelUpDays",
        }, Record(GameData.ResetAll), "ResetAll");
        Check.That(ReferenceEquals(home, GameData.Home) && ReferenceEquals(balance, GameData.Balance), "home and balance stay");
        Check.That(!home.boardFlag && home.boardProgress == 0 && home.boardTimer == 0f, "the board values are cleared");
        string[] groups = { "Calendar", "Equipment", "Troops", "Home", "Rivals", "UnitsA", "UnitsB" };
        var save = new List<string>();
        var restore = new List<string> { "SaveData.Load" };
        foreach (string group in groups)
        {
            save.Add(group + ".Save");
            restore.Add(group + ".Restore");
        }
        save.AddRange(new[] { "SaveProfile", "Messages.Save", "CastleBrain.Save", "Roster.Save", "Progress.Save",
                              "Texts.Save", "SaveData.Save" });
        restore.AddRange(new[] { "RestoreProfile", "Messages.Restore", "CastleBrain.Restore", "Roster.Load",
                                 "Progress.Restore", "Texts.Restore" });
        Same(save.ToArray(), Record(GameData.SaveAll), "SaveAll");
        Same(restore.ToArray(), Record(GameData.RestoreAll), "RestoreAll");
    }

    [GameTest]
    public static void AStepThatRaisesEndsLoadAllThere()
    {
        var steps = new List<string>();
        GameData.onStep = name => {
            steps.Add(name);
            if (name == "Progress.LoadStageInfoTable")
                throw new System.NullReferenceException("missing table");
        };
        bool raised = false;
        try
        {
            GameData.LoadAll();
        }
        catch (System.NullReferenceException)
        {
            raised = true;
        }
        finally
        {
            GameData.onStep = null;
        }
        Check.That(raised, "the exception leaves LoadAll");
        Check.Equal("Progress.LoadStageInfoTable", steps[steps.Count - 1], "no later step runs");
    }

    // LoadAll with a table read standing in for the owner of one step (the owners' own reads come
    // with their issues): the exception that leaves it, or null, and the steps that ran.
    static System.Exception LoadAllReading(string atStep, string table, GameTable.RowBuilder build, List<string> steps)
    {
        GameData.onStep = name => {
            steps.Add(name);
            if (name == atStep)
                GameTable.Read(table, build);
        };
        try
        {
            GameData.LoadAll();
            return null;
        }
        catch (System.Exception raised)
        {
            return raised;
        }
        finally
        {
            GameData.onStep = null;
            GameTable.testSource = null;
        }
    }

    [GameTest]
    public static void ATableThatFailsEndsLoadAllAtItsStep()
    {
        var cases = new[] {
            // A missing asset (the resources hold no such table) at the stage info step.
            new { step = "Progress.LoadStageInfoTable", table = "NoSuchTable", text = (string)null, column = 0,
                  raises = typeof(System.NullReferenceException) },
            // A short row and a bad number in the balance table.
            new { step = "Balance.Load", table = GameLiterals.BalanceTable, text = "key\t7\n", column = 2,
                  raises = typeof(System.IndexOutOfRangeException) },
            new { step = "Balance.Load", table = GameLiterals.BalanceTable, text = "key\tseven\n", column = 1,
                  raises = typeof(System.FormatException) },
        };
        foreach (var c in cases)
        {
            if (c.text != null)
                GameTable.testSource = new Dictionary<string, string> { { c.table, c.text } };
            var steps = new List<string>();
            int column = c.column;
            System.Exception raised = LoadAllReading(c.step, c.table, columns => GameTable.Int(columns, column), steps);
            Check.Equal(c.raises, raised == null ? null : raised.GetType(), c.step + " " + c.table);
            Check.Equal(c.step, steps[steps.Count - 1], "no step after " + c.step);
        }
    }

    // A table that does not decipher at the hint step: logged, and loading goes on to the end.
    public static int LoadAllOverADamagedTable()
    {
        var steps = new List<string>();
        System.Exception raised = LoadAllReading("HintTable.Load", "UiTextFrench", columns => { }, steps);
        Check.That(raised == null, "nothing raises");
        Check.Equal("Sounds.LoadClips", steps[steps.Count - 1], "the last step runs");
        return steps.Count;
    }

    // Raises out of LoadAll as a missing table does, for the engine's exception log.
    public static void LoadAllOverAMissingTable()
    {
        GameData.onStep = name => {
            if (name == "Progress.LoadStageInfoTable")
                GameTable.Read("NoSuchTable", columns => { });
        };
        try
        {
            GameData.LoadAll();
        }
        finally
        {
            GameData.onStep = null;
        }
    }

    static string Stored()
    {
        return PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot), "");
    }

    // Groups stand in for the owners' saves (they come with the owners).
    static void SaveGroups(string failingStep)
    {
        GameData.onStep = name => {
            if (name == "Calendar.Save")
                SaveData.SetInt(SaveData.SetString(null, "calendar", ""), "day", 12);
            if (name == "Home.Save")
            {
                SaveEntry home = SaveData.SetString(null, "home", "");
                SaveData.SetFloat(home, "timer", 1.1f / 3f);
                SaveData.SetIntList(home, "picks", new[] { -1, 4, 2 });
            }
            if (name == failingStep)
                throw new System.InvalidOperationException("a saver fails");
        };
        try
        {
            GameData.SaveAll();
        }
        finally
        {
            GameData.onStep = null;
        }
    }

    [GameTest]
    public static void ASavedGameRestoresWholeAndAFailedSaveKeepsTheEarlierOne()
    {
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        PlayerPrefs.DeleteAll();
        SaveGroups(null);
        string tree = SaveData.WriteEntry(SaveData.root);
        string stored = Stored();
        Check.That(stored.Length > 0, "the save reached the preferences");

        // A fresh run: nothing in memory, the same preferences.
        SaveData.root = new SaveEntry();
        GameData.RestoreAll();
        Check.Equal(tree, SaveData.WriteEntry(SaveData.root), "the restored tree");

        // A saver that raises after the home group changed: the preferences keep the earlier save.
        SaveData.SetInt(SaveData.SetString(null, "calendar", ""), "day", 13);
        bool raised = false;
        try
        {
            SaveGroups("Rivals.Save");
        }
        catch (System.InvalidOperationException)
        {
            raised = true;
        }
        Check.That(raised, "the saver's exception leaves SaveAll");
        Check.Equal(stored, Stored(), "the stored save");

        // An empty slot changes nothing; one that does not decipher gives an empty tree, no exception.
        SaveData.slot = 3;
        SaveData.root = new SaveEntry();
        SaveData.SetInt(null, "kept", 1);
        string before = SaveData.WriteEntry(SaveData.root);
        GameData.RestoreAll();
        Check.Equal(before, SaveData.WriteEntry(SaveData.root), "an empty slot");
        PlayerPrefs.SetString(SaveData.SlotKey(3), "not a save");
        GameData.RestoreAll();
        Check.Equal(0, SaveData.root.children.Count, "an undecipherable slot");
        SaveData.slot = 0;
    }
}
