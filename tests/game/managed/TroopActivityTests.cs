using System.Collections.Generic;
using TovakEngine;

// The territories' derived values, timed activities, hourly and daily ticks and their news.
public static class TroopActivityTests
{
    // Levels: capacity 100/200/300, skill-power caps 10/20/30, level values 1/2/3, rise days 20/30/40.
    static void Rows()
    {
        for (int l = 0; l < TroopInfo.LevelCount; ++l)
            TroopInfo.levelRows[l] = new TroopStat { statValue3 = 5 + l, statValue4 = 100 * (l + 1), statValue5 = 10 * (l + 1),
                                                     statValue6 = l + 1, statValue9 = 20 + 10 * l };
        for (int k = 0; k < TroopInfo.SkillCount; ++k)
            TroopInfo.skillRows[k] = new TroopText { skillLabel = "S" + k, skillValue4 = 2 * k, skillValue5 = 4, skillValue6 = 10 };
    }

    // A fresh game of 45 enemy-held territories; territory 0 the player's.
    static TroopInfo[] World()
    {
        Rows();
        GameData.Balance = new BalanceConstants();
        GameData.Calendar = new GameCalendar();
        GameData.Messages = new MessageLog();
        GameData.Home = new HomeState();
        GameData.GrowthRows = new List<DataRowE> { new DataRowE { value = 100 } };
        GameData.UnitsB = new DictionaryTable();
        var table = new TroopTable();
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            table.troops[i] = new TroopInfo { tableIndex = i, kind = 1, troopName = "Post " + i, condition = 48,
                                              baseCommand = 10, incomeHours = 720 };
        table.troops[0].kind = 0;
        GameData.Troops = table;
        return table.troops;
    }

    static int Ticks(TroopInfo troop, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            troop.HourTick();
        return GameData.Messages.lines.Count;
    }

    [GameTest]
    public static void ActivitiesFinishOnTheirTicks()
    {
        TroopInfo t = World()[0];
        t.StartSkill(2);
        t.StartGain(new[] { 1, 2, 3, 4, 5 });
        t.StartGain(new[] { 9, 9, 9, 9, 9 });
        Check.Equal(0, Ticks(t, 239), "nothing before tick 240");
        Ticks(t, 1);
        MessageLine gain = GameData.Messages.Last();
        Check.That(gain != null && gain.category == 4 && gain.level == 0, "the gain ends on tick 240");
        Check.Equal(5, t.stock[4], "the first gain's units");
        Check.Equal(TroopSkillState.Learning, t.skillStates[2], "still learning at 240");
        Ticks(t, 1);
        Check.Equal(TroopSkillState.Learned, t.skillStates[2], "learned on tick 241");
        Check.Equal(0, GameData.Messages.Last().category, "the skill's news");
        Check.Equal(4, t.skillPower, "the skill's power gain");
        Check.Equal(2, GameData.Messages.lines.Count, "two news so far");
        Ticks(t, 721 - 241);
        MessageLine income = GameData.Messages.Last();
        Check.That(income.category == 1, "income on tick 721");
        // Strength (4 x 3 + 4) x (48 + 2) / 100 = 8, paid for 30 days of 30.
        Check.Equal(8, GameData.Home.currencyB, "the income");
        Ticks(t, 720);
        Check.Equal(3, GameData.Messages.lines.Count, "no second income at 1441");
        Ticks(t, 1);
        Check.Equal(16, GameData.Home.currencyB, "the second income at 1442");

        // Level-up training takes the next level's days; a running skill is not restarted.
        t.StartLevelUp();
        Check.Equal(6f * 24, t.levelUpHours, "level 2's days");
        t.StartSkill(2);
        Check.Equal(TroopSkillState.Learned, t.skillStates[2], "a learned skill stays");
        Ticks(t, 144);
        Check.That(t.level == 2 && GameData.Messages.Last().category == 8, "trained to level 2");
        t.level = 3;
        t.StartLevelUp();
        Check.Equal(0f, t.levelUpHours, "no training at level 3");
    }

    [GameTest]
    public static void DispatchesTakeWhatThereIsAndComeBackWhenTheTargetIsLost()
    {
        TroopInfo[] troops = World();
        TroopInfo from = troops[0], to = troops[1];
        to.kind = 0;
        from.stock = new[] { 30, 10, 0, 0, 0 };
        from.StartDispatch(new[] { 50, 4, 0, 0, 0 }, 1, to);
        Check.That(from.stock[0] == 0 && from.stock[1] == 6 && from.dispatchAmounts[0] == 30, "takes what there is");
        Ticks(from, 240);
        Check.That(!from.dispatchActive && to.stock[0] == 30 && to.stock[1] == 4, "the target receives 30");
        Check.Equal(3, GameData.Messages.Last().category, "the dispatch's news");
        int news = GameData.Messages.lines.Count;

        from.stock = new[] { 10, 0, 0, 0, 0 };
        from.StartDispatch(new[] { 10, 0, 0, 0, 0 }, 1, to);
        Ticks(from, 3);
        to.kind = 1;
        Ticks(from, 1);
        Check.That(!from.dispatchActive && from.stock[0] == 10 && GameData.Messages.lines.Count == news,
                   "a lost target: units back, no news");
        // A restored dispatch without its target is called off the same way.
        from.stock = new[] { 0, 0, 0, 0, 0 };
        from.dispatchActive = true;
        from.dispatchTarget = null;
        from.dispatchAmounts = new[] { 7, 0, 0, 0, 0 };
        from.dispatchHours = 100;
        Ticks(from, 1);
        Check.That(!from.dispatchActive && from.stock[0] == 7, "no target: called off");

        // An enemy territory counts its cooldown only; it starts over when started again.
        TroopInfo enemy = troops[2];
        enemy.StartCooldown();
        Ticks(enemy, 50);
        enemy.StartCooldown();
        Ticks(enemy, 71);
        Check.That(enemy.cooldownActive, "restarted");
        Ticks(enemy, 1);
        Check.That(!enemy.cooldownActive && enemy.incomeHours == 720, "ends on 72; no income ticks");
    }

    [GameTest]
    public static void DerivedValues()
    {
        TroopInfo t = World()[0];
        t.skillPower = 10;
        t.skillStates[2] = TroopSkillState.Learned;
        t.skillStates[3] = TroopSkillState.Learned;
        t.stock = new[] { 10, 0, 0, 0, 0 };
        // Command 48 + 10 / 5 = 50; strength (30 + 4 + 6) x 0.5.
        Check.Equal(50, t.GetCommand(), "command");
        Check.Equal(20, t.GetStrength(), "strength");
        Check.Equal(16, t.GetRecruitLimit(), "recruit limit: 50 / 3 within the room of 90");
        Check.Equal(1, t.GetLevelValue(), "level value");
        t.assignedRival = new Rival { statA = 25, statC = 2 };
        Check.Equal(25, t.GetCommandBase(), "the rival commands");
        Check.Equal(53, t.GetCommand(), "command with the rival");
        Check.Equal(17 + 25, t.GetRecruitLimit(), "recruit limit with the rival");
        Check.Equal(41, t.GetLevelValue(), "level value with the rival");
        Check.Equal((int)((30 + 10 + 60) * 0.53), t.GetStrength(), "strength with the rival");
        t.stock = new[] { 60, 40, 0, 0, 0 };
        Check.Equal(0, t.GetRecruitLimit(), "no room");
    }

    static UnitStats Unit(int id, int growth)
    {
        return new UnitStats { unitId = id, side = 1, tableValue4 = growth };
    }

    [GameTest]
    public static void EnemyTerritoriesGrowTheirUnitsDaily()
    {
        var cases = new[] {
            // unit growth, growth value, stock before, day, stock after (first type), total after
            new { rate = 20, value = 250, stock = 0, day = 50, first = 1, slot = 3 },
            new { rate = 20, value = 250, stock = 0, day = 100, first = 1, slot = 3 },
            new { rate = 20, value = 250, stock = 0, day = 49, first = 0, slot = 3 },
            new { rate = 1, value = 25, stock = 0, day = 7, first = 4, slot = 3 },
            new { rate = 1, value = 0, stock = 0, day = 7, first = 0, slot = 3 },
            new { rate = 1, value = -10, stock = 0, day = 7, first = 10, slot = 3 },
        };
        foreach (var c in cases)
        {
            string what = c.rate + " x " + c.value + " on day " + c.day;
            TroopInfo[] troops = World();
            GameData.GrowthRows[0].value = c.value;
            GameData.UnitsB.records.Add(Unit(196, c.rate));
            TroopInfo t = troops[c.slot];
            t.level = 3;
            t.unitIds = new[] { 196, 0, 0, 0, 0 };
            GameData.Calendar.day = c.day;
            t.DayTick();
            Check.Equal(c.first, t.stock[0], what);
        }

        // 298 units and a type that gains 5: capped at 300, the later types gain nothing.
        TroopInfo[] world = World();
        GameData.UnitsB.records.Add(Unit(196, 1));
        GameData.UnitsB.records.Add(Unit(197, 50));
        GameData.GrowthRows[0].value = 20;
        TroopInfo full = world[4];
        full.level = 3;
        full.unitIds = new[] { 196, 197, 197, 197, 197 };
        full.stock = new[] { 298, -5, 0, 0, 0 };
        full.DayTick();
        Check.That(full.stock[0] == 300 && full.stock[1] == 0 && full.stock[2] == 0, "capped at 300, negatives cleared");

        // The last slot grows four types.
        world = World();
        GameData.UnitsB.records.Add(Unit(196, 1));
        TroopInfo last = world[44];
        last.level = 3;
        last.unitIds = new[] { 196, 196, 196, 196, 196 };
        last.DayTick();
        Check.Equal("1, 1, 1, 1, 0", string.Join(", ", System.Array.ConvertAll(last.stock, n => n.ToString())), "slot 44");

        // Below level 3 the rise days count down; the new level gets its next count.
        TroopInfo rising = world[5];
        rising.level = 1;
        rising.levelUpDays = 1;
        rising.DayTick();
        Check.That(rising.level == 2 && rising.levelUpDays == 40, "risen to 2, 40 days to the next");
    }

    [GameTest]
    public static void ConditionFallsAndWarns()
    {
        TroopInfo t = World()[0];
        t.condition = 21;
        t.conditionDays = 2;
        t.DayTick();
        Check.That(t.condition == 21 && t.conditionDays == 1, "a day counted");
        t.DayTick();
        Check.That(t.condition == 19 && t.conditionDays == 5, "fallen by 2, period restarted");
        MessageLine warning = GameData.Messages.Last();
        Check.That(GameData.Messages.lines.Count == 1 && warning.category == 0 && warning.level == 1, "one warning");
        t.condition = 1;
        t.conditionDays = 1;
        t.DayTick();
        Check.Equal(0, t.condition, "not below 0");
    }

    [GameTest]
    public static void NewsReplaceTheNameBeforeTheValue()
    {
        string template = UIText.SkillDoneNews;
        string name = UIText.BuildingNames[1];
        UIText.SkillDoneNews = UIText.Placeholder + " in " + UIText.Placeholder2;
        UIText.BuildingNames[1] = "F" + UIText.Placeholder2;
        try
        {
            TroopInfo t = World()[0];
            t.troopName = "Post";
            t.StartSkill(1);
            Ticks(t, 241);
            Check.Equal("FPost in Post", GameData.Messages.Last().text, "the name, then the value");
            Check.Equal("FPost in Post", GameData.Messages.Last().title, "the same title");
        }
        finally
        {
            UIText.SkillDoneNews = template;
            UIText.BuildingNames[1] = name;
        }
    }
}
