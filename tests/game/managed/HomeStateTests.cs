using System;
using System.Collections.Generic;
using TovakEngine;

// The home state's start load, regeneration and saved values, on a clock the tests set.
public static class HomeStateTests
{
    static readonly DateTime Noon = new DateTime(2026, 3, 4, 12, 0, 0);

    static HomeState Home(int energy, int maximum, TimeSpan sinceStamp)
    {
        LocalClock.source = () => Noon;
        var home = new HomeState();
        home.energy = energy;
        home.energyMaximum = maximum;
        home.regenerationStamp = Noon - sinceStamp;
        return home;
    }

    static void Fresh()
    {
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        PlayerPrefs.DeleteAll();
    }

    // value, amount, sum: held at the int limits instead of wrapping.
    [GameTest]
    public static void CurrencyAdditionsStopAtTheLimits()
    {
        int[][] cases = {
            new[] { 5, 10, 15 }, new[] { int.MaxValue - 5, 10, int.MaxValue }, new[] { int.MaxValue, int.MaxValue, int.MaxValue },
            new[] { int.MinValue + 1, -5, int.MinValue }, new[] { int.MaxValue, int.MinValue, -1 }, new[] { 7, -3, 4 },
        };
        foreach (int[] c in cases)
            Check.Equal(c[2], HomeState.AddCurrency(c[0], c[1]), c[0] + " + " + c[1]);
    }

    [GameTest]
    public static void RegenerationCountsWholeIntervalsAndNeverTakesEnergy()
    {
        Fresh();
        GameData.Balance = new BalanceConstants { dailyValue = 30 };
        var cases = new[] {
            // since the stamp, energy, maximum, preview, grant, the stamp moves
            new { since = new TimeSpan(2, 29, 0), energy = 0, max = 100, preview = 0, grant = 4, moves = true },
            new { since = TimeSpan.FromMinutes(300), energy = 95, max = 100, preview = 5, grant = 5, moves = true },
            new { since = TimeSpan.FromMinutes(300), energy = 100, max = 100, preview = 0, grant = 0, moves = true },
            // Above the maximum (a reward can give that): nothing taken away.
            new { since = TimeSpan.FromMinutes(300), energy = 105, max = 100, preview = 0, grant = 0, moves = true },
            new { since = TimeSpan.FromMinutes(29), energy = 0, max = 100, preview = 0, grant = 0, moves = false },
            // A clock set back before the stamp.
            new { since = TimeSpan.FromMinutes(-300), energy = 0, max = 100, preview = 0, grant = 0, moves = false },
        };
        foreach (var c in cases)
        {
            string what = c.since + " at " + c.energy + "/" + c.max;
            HomeState home = Home(c.energy, c.max, c.since);
            DateTime stamp = home.regenerationStamp;
            Check.Equal(c.preview, home.PreviewRegeneration(), what + ": preview");
            Check.Equal(stamp, home.regenerationStamp, what + ": the preview changes nothing");
            TimeChecker.checkedTime = Noon;
            GameData.Home = home;
            Check.Equal(c.grant, home.GrantRegeneration(), what + ": grant");
            Check.Equal(c.energy + c.grant, home.energy, what + ": energy");
            Check.Equal(c.moves ? Noon : stamp, home.regenerationStamp, what + ": stamp");
        }
        // A grant with whole intervals saves the game.
        Check.That(PlayerPrefs.GetString(SaveData.SlotKey(0), "").Length > 0, "saved");
        LocalClock.source = () => DateTime.Now;
        GameData.Balance = new BalanceConstants();
    }

    [GameTest]
    public static void TheTimeCheckerCallsBackAtOnceWithTheLocalTime()
    {
        LocalClock.source = () => Noon;
        // Without a scene here: Check reads nothing of the component's object.
        var checker = new TimeChecker();
        bool called = false;
        checker.Check(ok => called = ok);
        Check.That(called, "called back with true before returning");
        Check.Equal(Noon, TimeChecker.checkedTime, "the local time");
        LocalClock.source = () => DateTime.Now;
    }

    [GameTest]
    public static void TheStartTableFillsANewGameAndTheBonusNeedsTheSwitch()
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.HomeStartTable, " CurrencyA \t20\ncurrencyb\t500\nENERGY\t30\nother\t9\n" },
            { GameLiterals.StartBonusTable, "5\t100\t1\n7\t7\t7\n" },
        };
        try
        {
            var home = new HomeState { homeText = "old", homeFlag = false, hintIndex = 3 };
            home.Load();
            Check.That(home.currencyA == 20 && home.currencyB == 500 && home.energy == 30 && home.energyMaximum == 30,
                       "the start values");
            Check.That(home.homeText == "" && home.homeFlag && home.hintIndex == 0, "a new game");
            FeatureSwitch.enabled = true;
            home = new HomeState();
            home.Load();
            Check.That(home.currencyA == 120 && home.currencyB == 501 && home.energy == 35 && home.energyMaximum == 35,
                       "the bonus's first row added");
            GameTable.testSource[GameLiterals.StartBonusTable] = "no rows\n";
            int e, a, b;
            Check.That(!home.ReadStartBonus(out e, out a, out b), "a bonus table with no row");
        }
        finally
        {
            FeatureSwitch.enabled = false;
            GameTable.testSource = null;
        }
    }

    [GameTest]
    public static void TheSavedHomeComesBackAndABadStampKeepsTheLoadedOne()
    {
        Fresh();
        var home = new HomeState {
            homeText = "Keep", homeFlag = false, hintIndex = 4, currencyA = 7, currencyB = 800, energy = 12,
            energyMaximum = 40, boardFlag = true, boardProgress = 6, boardTimer = 1.1f / 3f,
            regenerationStamp = new DateTime(2025, 12, 31, 23, 59, 58, 123),
        };
        home.Save();
        SaveData.Save();
        SaveData.root = new SaveEntry();
        SaveData.Load();
        var back = new HomeState();
        back.Restore();
        Check.That(back.homeText == "Keep" && !back.homeFlag && back.hintIndex == 4 && back.currencyA == 7 &&
                   back.currencyB == 800 && back.energy == 12 && back.energyMaximum == 40 && back.boardFlag &&
                   back.boardProgress == 6, "the values");
        Check.Equal(1.1f / 3f, back.boardTimer, "a real exactly");
        Check.Equal(home.regenerationStamp, back.regenerationStamp, "the stamp to the tick");

        SaveEntry group = SaveData.root.children[0];
        foreach (string bad in new[] { "soon", "-1", "3155378976000000000", "1e9" })
        {
            SaveData.SetString(group, GameLiterals.HomeStampKey, bad);
            SaveData.SetString(group, GameLiterals.HomeEnergyKey, "lots");
            var loaded = new HomeState { energy = 3 };
            DateTime stamp = loaded.regenerationStamp;
            loaded.Restore();
            Check.Equal(stamp, loaded.regenerationStamp, "stamp " + bad);
            Check.Equal(3, loaded.energy, "an unparsable energy");
        }
        Fresh();
        var untouched = new HomeState { currencyA = 9 };
        untouched.Restore();
        Check.Equal(9, untouched.currencyA, "no saved home");
    }

    [GameTest]
    public static void TheStartTablePlacesPartsAndSkillsAndASavedEmptySlotStaysEmpty()
    {
        Fresh();
        GameData.LoadAll();
        HomeState home = GameData.Home;
        Check.That(home.mainSlots[0] != null && home.mainSlots[0].id == 100 && home.mainSlots[1] == null,
                   "the weapon in slot class A - 1");
        Check.That(home.sideSlots[0].id == 200 && home.sideSlots[1].id == 210 && home.sideSlots[2].id == 220,
                   "the looks by class B");
        Check.That(home.specialPart1.id == 400 && home.specialPart2.id == 410 && home.specialPart3 == null, "specials");
        Check.That(home.skills.counters[0] == 1 && home.skills.counters[5] == 1 && home.skills.counters[10] == 1,
                   "three skills counted");
        Check.Equal("0 -1 -1|5 -1 -1|10 -1 -1", string.Join("|", System.Array.ConvertAll(home.skillPicks,
                    g => string.Join(" ", System.Array.ConvertAll(g, v => v.ToString())))), "one pick per group");

        // Skill values 0 to 3 in one group: three places, the fourth only counted.
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.HomeStartTable, "skill\t0\nskill\t1\nskill\t2\nskill\t3\nmainpart\t999\n" } };
        var picks = new HomeState();
        try
        {
            picks.Load();
        }
        finally
        {
            GameTable.testSource = null;
        }
        Check.Equal("0 1 2", string.Join(" ", System.Array.ConvertAll(picks.skillPicks[0], v => v.ToString())), "group 0");
        Check.That(picks.skills.counters[3] == 1 && picks.mainSlots[0] == null, "counted; an unknown part places nothing");

        home.Save();
        SaveEntry group = SaveData.root.children[SaveData.root.children.Count - 1];
        SaveData.SetInt(group, GameLiterals.HomeSideSlotKey + "1", -1);
        SaveData.SetInt(group, GameLiterals.HomeSideSlotKey + "2", 999);
        SaveData.SetString(group, GameLiterals.HomeMainSlotKey + "0", "x");
        SaveData.SetIntList(group, GameLiterals.HomePicksKey + "1", new[] { 5, 6, -1 });
        var back = new HomeState();
        back.Load();
        back.Restore();
        Check.That(back.sideSlots[0].id == 200 && back.sideSlots[1] == null && back.sideSlots[2] == null,
                   "-1 and an id no longer owned empty the slot");
        Check.That(back.mainSlots[0] != null && back.mainSlots[0].id == 100, "an unparsable id keeps the slot");
        Check.Equal(6, back.skillPicks[1][1], "the picks come back");
    }
}
