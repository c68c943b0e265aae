using System.Collections.Generic;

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
        Check.Equal(5, GameData.Sounds.oneShots.Length, "one-shot slots");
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
}
