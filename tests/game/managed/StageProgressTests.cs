using System.Collections.Generic;
using TovakEngine;

// The stage walk, its conditions and its saved position; the hint table.
public static class StageProgressTests
{
    static StageInfoRow Row(StageConditionKind kind, int target, int amount, int days = 3, int level = 1)
    {
        return new StageInfoRow { kind = kind, target = target, amount = amount, days = days, requiredLevel = level,
                                  experienceReward = 25, currencyAReward = 2, currencyBReward = 40 };
    }

    // A world of 45 enemy territories, territory 0 the player's at level 1; a level-1 profile.
    static void World(params StageInfoRow[] table)
    {
        GameData.Messages = new MessageLog();
        GameData.Calendar = new GameCalendar();
        GameData.Home = new HomeState();
        GameData.Equipment = new ItemTable();
        GameData.UnitsA = new DictionaryTable();
        GameData.Rivals = new RivalList();
        GameData.Profile = new UnitStats { basePower = 6, baseSkill = 4, baseGuard = 8 };
        for (int k = 0; k < GameData.LevelRowCount; ++k)
            GameData.LevelRows[k] = new DataRowC { levelNumber = k, experienceToNext = 20, pointsBonus = 1 };
        var troops = new TroopTable();
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            troops.troops[i] = new TroopInfo { tableIndex = i, kind = i == 0 ? 0 : 1, condition = 40 };
        GameData.Troops = troops;
        StageProgress.StageInfoTable = table;
        GameData.Progress = new StageProgress();
    }

    static string Log()
    {
        var texts = new List<string>();
        foreach (MessageLine line in GameData.Messages.lines)
            texts.Add(line.category + "/" + line.level + " " + line.text);
        return string.Join(", ", texts.ToArray());
    }

    [GameTest]
    public static void TheWalkOffersRunsCompletesAndFails()
    {
        StageProgress p;
        // The level gate: nothing offered and the cursor stays until the level is reached.
        World(Row(StageConditionKind.PlayerLevel, 9, 0, 3, 5));
        p = GameData.Progress;
        GameData.Profile.level = 4;
        p.Tick(false);
        Check.That(p.state == StageProgress.Idle && p.cursor == -1, "level 4: nothing offered");
        GameData.Profile.level = 5;
        p.Tick(false);
        Check.That(p.state == StageProgress.Offered && p.cursor == 0 && p.currentIndex == 0 && p.daysLeft == 3, "level 5: offered");

        // A row already met is passed over without reward; the next is offered in the same call.
        World(Row(StageConditionKind.HoldsTroop, 0, 0), Row(StageConditionKind.TroopLevel, 0, 2, 4));
        p = GameData.Progress;
        p.Tick(false);
        Check.That(p.state == StageProgress.Offered && p.currentIndex == 1 && p.cursor == 1, "the met row is skipped");
        Check.That(GameData.Home.currencyB == 0 && GameData.Messages.lines.Count == 0, "without reward or news");

        // Claim pays nothing before completion; a running stage completes when met.
        bool levelled;
        Check.That(!p.Claim(out levelled), "claim while offered");
        Check.That(p.Begin() && p.state == StageProgress.Running && p.daysLeft == 4, "begun");
        Check.That(!p.Begin(), "begun only once");
        Check.That(!p.Claim(out levelled) && GameData.Home.currencyA == 0, "claim while running");
        p.Tick(true);
        Check.That(p.state == StageProgress.Running && p.daysLeft == 3, "a day counted");
        GameData.Troops.troops[0].level = 2;
        p.Tick(false);
        Check.That(p.state == StageProgress.Completed && p.daysLeft == 3, "completed");
        Check.Equal("0/1 " + UIText.StageCompletedNews, Log(), "the completed news");
        p.Tick(true);
        Check.That(p.state == StageProgress.Completed && p.daysLeft == 3, "completed waits");
        Check.That(p.Claim(out levelled) && levelled, "claimed, 25 experience levels up");
        Check.That(GameData.Profile.level == 2 && GameData.Home.currencyA == 2 && GameData.Home.currencyB == 40, "paid");
        Check.That(p.state == StageProgress.Idle && p.currentStage == null && p.currentIndex == -1 && p.cursor == 1,
                   "idle, the cursor stays");
        Check.That(!p.Claim(out levelled), "claim while idle");

        // A save edited to near the maximum: the rewards stop at the limit instead of wrapping.
        World(Row(StageConditionKind.TroopLevel, 0, 2, 4));
        p = GameData.Progress;
        p.Tick(false);
        p.Begin();
        GameData.Troops.troops[0].level = 2;
        p.Tick(false);
        GameData.Home.currencyA = int.MaxValue - 1;
        GameData.Home.currencyB = int.MaxValue - 39;
        Check.That(p.Claim(out levelled), "claimed near the maximum");
        Check.That(GameData.Home.currencyA == int.MaxValue && GameData.Home.currencyB == int.MaxValue,
                   "held at the limit: " + GameData.Home.currencyA + ", " + GameData.Home.currencyB);

        // One day left, counted and unmet: it fails in that tick. A 0-day row fails on its first.
        World(Row(StageConditionKind.TroopLevel, 0, 3, 1), Row(StageConditionKind.TroopLevel, 0, 3, 0));
        p = GameData.Progress;
        p.Tick(false);
        p.Begin();
        p.Tick(true);
        Check.That(p.state == StageProgress.Idle && p.daysLeft == 0, "failed on its last day");
        Check.Equal("0/1 " + UIText.StageFailedNews, Log(), "the failed news");
        p.Tick(false);
        p.Begin();
        p.Tick(false);
        Check.That(p.state == StageProgress.Idle && GameData.Messages.lines.Count == 2, "a 0-day stage fails at once");

        // Offered and met with no later row: it stays offered; begun, the next tick completes it.
        World(Row(StageConditionKind.RivalCount, 1, 0));
        p = GameData.Progress;
        p.Tick(false);
        GameData.Rivals.rivals.Add(new Rival());
        p.Tick(false);
        Check.That(p.state == StageProgress.Offered && p.currentIndex == 0, "stays offered");
        p.Begin();
        p.Tick(false);
        Check.Equal(StageProgress.Completed, p.state, "the next tick completes it");

        // Cancel from offered and from running.
        World(Row(StageConditionKind.RivalCount, 1, 0), Row(StageConditionKind.RivalCount, 2, 0));
        p = GameData.Progress;
        p.Tick(false);
        p.Cancel();
        Check.That(p.state == StageProgress.Idle && p.cursor == 0 && p.currentStage == null, "cancelled while offered");
        p.Tick(false);
        p.Begin();
        p.Cancel();
        Check.That(p.state == StageProgress.Idle && p.cursor == 1, "cancelled while running");
    }

    [GameTest]
    public static void ConditionsCompareAtLeast()
    {
        World();
        TroopInfo held = GameData.Troops.troops[0];
        held.assignedRival = new Rival();
        held.level = 2;
        GameData.Equipment.allItems.Add(new PartRecord { id = 401 });
        GameData.UnitsA.records.Add(new UnitStats { unitId = 3, level = 5 });
        GameData.Home.skills.counters[4] = 2;
        GameData.Home.boardProgress = 6;
        GameData.Rivals.rivals.Add(new Rival());
        GameData.Rivals.rivals.Add(new Rival());
        GameData.Profile.level = 7;
        var k = typeof(StageConditionKind);
        var cases = new[] {
            new { row = Row(StageConditionKind.TroopRival, 0, 0), met = true },
            new { row = Row(StageConditionKind.TroopRival, 1, 0), met = false },
            new { row = Row(StageConditionKind.TroopRival, -1, 0), met = false },
            new { row = Row(StageConditionKind.TroopRival, 45, 0), met = false },
            new { row = Row(StageConditionKind.TroopLevel, 0, 2), met = true },
            new { row = Row(StageConditionKind.TroopLevel, 0, 3), met = false },
            // Command 40 + 60 / 5 with the rival's stat A.
            new { row = Row(StageConditionKind.TroopCommand, 0, 52), met = true },
            new { row = Row(StageConditionKind.TroopCommand, 0, 53), met = false },
            new { row = Row(StageConditionKind.ProfileStat, 0, 6), met = true },
            new { row = Row(StageConditionKind.ProfileStat, 1, 5), met = false },
            new { row = Row(StageConditionKind.ProfileStat, 2, 8), met = true },
            new { row = Row(StageConditionKind.ProfileStat, 3, 0), met = false },
            new { row = Row(StageConditionKind.OwnsPart, 401, 0), met = true },
            new { row = Row(StageConditionKind.OwnsPart, 400, 0), met = false },
            new { row = Row(StageConditionKind.UnitLevel, 3, 5), met = true },
            new { row = Row(StageConditionKind.UnitLevel, 3, 6), met = false },
            new { row = Row(StageConditionKind.HoldsTroop, 0, 0), met = true },
            new { row = Row(StageConditionKind.HoldsTroop, 44, 0), met = false },
            new { row = Row(StageConditionKind.SkillCounter, 4, 2), met = true },
            new { row = Row(StageConditionKind.SkillCounter, 4, 3), met = false },
            new { row = Row(StageConditionKind.SkillCounter, GameData.Home.skills.counters.Length, 0), met = false },
            new { row = Row(StageConditionKind.RivalCount, 2, 0), met = true },
            new { row = Row(StageConditionKind.RivalCount, 3, 0), met = false },
            new { row = Row(StageConditionKind.PlayerLevel, 7, 0), met = true },
            new { row = Row(StageConditionKind.PlayerLevel, 8, 0), met = false },
            new { row = Row(StageConditionKind.BoardProgress, 6, 0), met = true },
            new { row = Row(StageConditionKind.BoardProgress, 7, 0), met = false },
            new { row = Row((StageConditionKind)11, 0, 0), met = false },
        };
        held.assignedRival.statA = 60;
        foreach (var c in cases)
            Check.Equal(c.met, GameData.Progress.IsConditionMet(c.row),
                        System.Enum.GetName(k, c.row.kind) + " " + c.row.target + " " + c.row.amount);
        Check.That(!GameData.Progress.IsConditionMet(null), "no row");
    }

    static StageProgress Restored(int cursor, int index, int state, int days)
    {
        SaveData.root = new SaveEntry();
        new StageProgress { cursor = cursor, currentIndex = index, state = state, daysLeft = days }.Save();
        var p = new StageProgress();
        p.Restore();
        return p;
    }

    [GameTest]
    public static void SavedProgressComesBackOrRestoresIdle()
    {
        World(Row(StageConditionKind.RivalCount, 1, 0), Row(StageConditionKind.RivalCount, 2, 0));
        StageProgress p = Restored(1, 1, StageProgress.Running, 2);
        Check.That(p.cursor == 1 && p.currentIndex == 1 && p.state == StageProgress.Running && p.daysLeft == 2 &&
                   p.currentStage == StageProgress.StageInfoTable[1], "running stage 1");
        Check.That(DamagedSavesRestoreIdle(), "damaged saves");
        SaveData.root = new SaveEntry();
        p = new StageProgress { cursor = 0 };
        p.Restore();
        Check.Equal(0, p.cursor, "no saved group changes nothing");
    }

    // Four damaged saves, one log line each (the caller counts them when it captures the log).
    public static bool DamagedSavesRestoreIdle()
    {
        World(Row(StageConditionKind.RivalCount, 1, 0), Row(StageConditionKind.RivalCount, 2, 0));
        var cases = new[] {
            new { index = 999, state = StageProgress.Running, cursor = 1 },
            new { index = 0, state = 7, cursor = 1 },
            new { index = -1, state = StageProgress.Running, cursor = 1 },
            new { index = -1, state = StageProgress.Idle, cursor = -9 },
        };
        foreach (var c in cases)
        {
            StageProgress p = Restored(c.cursor, c.index, c.state, 2);
            Check.That(p.state == StageProgress.Idle && p.currentStage == null && p.currentIndex == -1 && p.cursor >= -1,
                       "index " + c.index + " state " + c.state + " cursor " + c.cursor + ": idle");
            p.Tick(false);
        }
        return true;
    }

    [GameTest]
    public static void HintsLoadIntoANewArray()
    {
        GameTable.testSource = new Dictionary<string, string> { { GameLiterals.HintTable, "a\t1\t0\nb\t3\t7\n" } };
        try
        {
            HintTable.Load();
            Check.That(HintTable.Hints.Length == 2 && HintTable.Hints[1].requiredLevel == 3 && HintTable.Hints[1].hintNumber == 7,
                       "two hints");
            HintRow[] before = HintTable.Hints;
            GameTable.testSource[GameLiterals.HintTable] = "a\t1\t0\nshort\t2\n";
            bool raised = false;
            try
            {
                HintTable.Load();
            }
            catch (System.IndexOutOfRangeException)
            {
                raised = true;
            }
            Check.That(raised && ReferenceEquals(before, HintTable.Hints), "a short row raises and keeps the array");
            GameTable.testSource[GameLiterals.HintTable] = "Comment only.\n";
            HintTable.Load();
            Check.That(HintTable.Hints != null && HintTable.Hints.Length == 0, "an empty table gives an empty array");
        }
        finally
        {
            GameTable.testSource = null;
        }
    }
}
