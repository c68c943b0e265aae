using System;
using System.Collections.Generic;
using System.IO;

// The content tool's table rules, one row per broken rule: each row changes one file of a copy
// of the real table sources and names the line the tool must report.
//   mono GameContentToolTests.exe SOURCES GAME_ASSEMBLY
public static class ContentToolTests
{
    sealed class Case
    {
        public string name;
        public Action<string> change;
        // The report must hold every one of these.
        public string[] expected;
    }

    static void Replace(string folder, string table, string text)
    {
        File.WriteAllText(Path.Combine(folder, table + ".txt"), text);
    }

    static void ReplaceLine(string folder, string table, int line, string text)
    {
        string path = Path.Combine(folder, table + ".txt");
        var lines = new List<string>(File.ReadAllText(path).TrimEnd('\n').Split('\n'));
        if (text == null)
            lines.RemoveAt(line - 1);
        else
            lines[line - 1] = text;
        File.WriteAllText(path, string.Join("\n", lines) + "\n");
    }

    static void Append(string folder, string table, string text)
    {
        File.AppendAllText(Path.Combine(folder, table + ".txt"), text);
    }

    static string Copy(string sources, string name)
    {
        string folder = Path.Combine(Path.GetTempPath(), "content-tool-" + System.Diagnostics.Process.GetCurrentProcess().Id + "-" + name);
        if (Directory.Exists(folder))
            Directory.Delete(folder, true);
        Directory.CreateDirectory(Path.Combine(folder, "in"));
        foreach (string file in Directory.GetFiles(sources))
            File.Copy(file, Path.Combine(folder, "in", Path.GetFileName(file)));
        return folder;
    }

    public static int Main(string[] args)
    {
        if (args.Length != 2)
        {
            Console.Error.WriteLine("usage: GameContentToolTests.exe SOURCES GAME_ASSEMBLY");
            return 2;
        }
        string loadFailure;
        CodeFacts facts = CodeFacts.Load(args[1], out loadFailure);
        if (facts == null)
        {
            Console.WriteLine("FAIL " + loadFailure);
            return 1;
        }
        string ui = GameLiterals.UiTable(GameLiterals.DefaultLanguage);
        // The sources keep the registry's key order, one key a line.
        int incomeLine = Array.IndexOf(GameLiterals.UiTextKeys, "IncomeNews") + 1;
        int uiLines = File.ReadAllText(Path.Combine(args[0], ui + ".txt")).TrimEnd('\n').Split('\n').Length;
        string uiLine = "UiTextEnglish.txt: line ";
        int skillNameLine = Array.FindIndex(File.ReadAllLines(Path.Combine(args[0], ui + ".txt")),
                                            l => l.StartsWith("BuildingNames.3\t", StringComparison.Ordinal)) + 1;
        var cases = new List<Case> {
            new Case { name = "slash in a name candidate",
                       change = f => ReplaceLine(f, GameLiterals.NameChoiceTable, 2, "Bren/na"),
                       expected = new[] { "NameChoices.txt: line 2:", "'/'" } },
            new Case { name = "escape in a name candidate",
                       change = f => ReplaceLine(f, GameLiterals.NameChoiceTable, 3, "Cor\\nvin"),
                       expected = new[] { "NameChoices.txt: line 3:", "escape" } },
            new Case { name = "one-letter name candidate",
                       change = f => ReplaceLine(f, GameLiterals.NameChoiceTable, 1, " A "),
                       expected = new[] { "NameChoices.txt: line 1:", "2 or more characters" } },
            new Case { name = "fewer names than name buttons",
                       change = f => Replace(f, GameLiterals.NameChoiceTable, "Aldric\nBrenna\n"),
                       expected = new[] { "NameChoices.txt: line 2:", "at least 6" } },
            new Case { name = "slash in a news template",
                       change = f => ReplaceLine(f, ui, incomeLine, "IncomeNews\t[A] paid 1/2 of [B]"),
                       expected = new[] { "UiTextEnglish.txt: line " + incomeLine + ":", "'IncomeNews'", "'/'" } },
            new Case { name = "8 quiz levels",
                       change = f => ReplaceLine(f, GameLiterals.QuizLevelTable, 9, null),
                       expected = new[] { "QuizLevels.txt: line 8:", "exactly 9 rows, it has 8" } },
            new Case { name = "quiz level needing no points",
                       change = f => ReplaceLine(f, GameLiterals.QuizLevelTable, 4, "level 4\t40\t200\t0\t10\t-5"),
                       expected = new[] { "QuizLevels.txt: line 4:", "more than 0 points" } },
            new Case { name = "empty rank table",
                       change = f => Replace(f, GameLiterals.RankTable, ""),
                       expected = new[] { "RankTable.txt: line 1:", "at least 1 row, it has 0" } },
            new Case { name = "rank that is not a number",
                       change = f => ReplaceLine(f, GameLiterals.RankTable, 2, "500\tmost\t2"),
                       expected = new[] { "RankTable.txt: line 2:", "column 1", "'most'" } },
            new Case { name = "3-column currency pack line",
                       change = f => ReplaceLine(f, GameLiterals.CurrencyPackTable, 2, "gems\t55\t500"),
                       expected = new[] { "CurrencyPacks.txt: line 2:", "needs 5 tab-separated columns, this line has 3" } },
            new Case { name = "stray tab in a rank row",
                       change = f => ReplaceLine(f, GameLiterals.RankTable, 1, "100\t100\t1\t"),
                       expected = new[] { "RankTable.txt: line 1:", "needs 3 tab-separated columns, this line has 4" } },
            new Case { name = "comma in a real column",
                       change = f => ReplaceLine(f, GameLiterals.CurrencyPackTable, 3, "gems\t120\t999\tlarge\t9,99"),
                       expected = new[] { "CurrencyPacks.txt: line 3:", "column 4 is a real and may not hold a comma" } },
            new Case { name = "an eighth trap row",
                       change = f => ReplaceLine(f, GameLiterals.TrapTable, 7, "6\t1.5\t8\t8\t20\t0\t0\t0\t100\t2.0\t1\t0.5\t5\t0\t0\n7\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1"),
                       expected = new[] { "trap_table.txt: line 8:", "exactly 7 rows, it has 8" } },
            new Case { name = "trap rows out of type order",
                       change = f => ReplaceLine(f, GameLiterals.TrapTable, 2, "2\t2.0\t8\t2\t14\t0.5\t0.5\t0\t0\t2.0\t2\t0.3\t3\t0\t0"),
                       expected = new[] { "trap_table.txt: line 2:", "type order" } },
            new Case { name = "a trap knock-back that is not whole",
                       change = f => ReplaceLine(f, GameLiterals.TrapTable, 1, "0\t1.5\t8\t1\t12\t1.0\t1.0\t0.25\t0\t2.0\t1.5\t0.5\t5\t0\t0"),
                       expected = new[] { "trap_table.txt: line 1:", "column 10", "'1.5'" } },
            new Case { name = "a 3-column prop row",
                       change = f => ReplaceLine(f, GameLiterals.PropTable, 2, "10\t1.0\t0.5"),
                       expected = new[] { "prop_table.txt: line 2:", "needs 4 tab-separated columns, this line has 3" } },
            // Line 1 of the territory and unit sources is their comment; territory i is line i + 2.
            new Case { name = "44 territories",
                       change = f => ReplaceLine(f, GameLiterals.TroopTable, 46, null),
                       expected = new[] { "Troops.txt: line 45:", "exactly 45 rows" } },
            new Case { name = "a territory unit no enemy row has",
                       change = f => ReplaceLine(f, GameLiterals.TroopTable, 4,
                                                 "2\tPost 03\tenemy\t3\t600\t0\t198\t199\t1\t201\t202\t5\t5\t5\t5\t5\t0"),
                       expected = new[] { "Troops.txt: line 4:", "the unit id 1 in column 8 is no enemy unit" } },
            new Case { name = "territory level 4",
                       change = f => ReplaceLine(f, GameLiterals.TroopTable, 3,
                                                 "1\tPost 02\tenemy\t4\t300\t0\t197\t198\t199\t200\t201\t5\t5\t5\t5\t5\t0"),
                       expected = new[] { "Troops.txt: line 3:", "level must be 1 to 3" } },
            new Case { name = "unknown unit side",
                       change = f => ReplaceLine(f, GameLiterals.UnitTable, 2,
                                                 "players\t1\tSwordsman\t0\t0\t0\t2\t3\t100\t10.5\t4\t1\t-1\t0\t30\t6.5\t0\t0"),
                       expected = new[] { "Units.txt: line 2:", "the side must be 'player' or 'enemy'" } },
            // Line 1 of the skill source is its comment; slot i is line i + 2.
            new Case { name = "a skill needing level 4",
                       change = f => ReplaceLine(f, GameLiterals.TroopSkillTable, 3, "1\tArchery\t4\t0\t10\t3\t3\t400\t1\t1"),
                       expected = new[] { "TroopSkills.txt: line 3:", "required level must be 1 to 3, not 4" } },
            new Case { name = "a skill needing slot 7",
                       change = f => ReplaceLine(f, GameLiterals.TroopSkillTable, 4, "2\tStables\t2\t7\t15\t4\t4\t600\t2\t2"),
                       expected = new[] { "TroopSkills.txt: line 4:", "a slot 0 to 6, not 7" } },
            new Case { name = "a skill providing an enemy unit",
                       change = f => ReplaceLine(f, GameLiterals.TroopSkillTable, 5, "3\tForge\t2\t2\t20\t5\t5\t800\t3\t196"),
                       expected = new[] { "TroopSkills.txt: line 5:", "the unit type 196 is neither 0 nor a player unit" } },
            new Case { name = "fourth territory level row",
                       change = f => Append(f, GameLiterals.TroopLevelTable, "4\t0\t0\t5\t100\t10\t1\t50\t5\t20\t0\n"),
                       expected = new[] { "TroopLevels.txt: line 5:", "exactly 3 rows" } },
            new Case { name = "unknown territory default",
                       change = f => Append(f, GameLiterals.TroopDefaultsTable, "morale\t3\n"),
                       expected = new[] { "TroopDefaults.txt: line 7:", "not a territory default key" } },
            new Case { name = "unknown home start key",
                       change = f => Append(f, GameLiterals.HomeStartTable, "gold\t5\n"),
                       expected = new[] { "HomeStart.txt: line 14:", "not a home start key" } },
            new Case { name = "a start part the player does not own",
                       change = f => Append(f, GameLiterals.HomeStartTable, "sidepart\t300\n"),
                       expected = new[] { "HomeStart.txt: line 14:", "the part 300 is not in the owned items" } },
            new Case { name = "a main part that is no weapon",
                       change = f => ReplaceLine(f, GameLiterals.HomeStartTable, 5, "mainpart\t200"),
                       expected = new[] { "HomeStart.txt: line 5:", "needs class a1, a2 or a3, not 'b0'" } },
            new Case { name = "a side part of class A",
                       change = f => ReplaceLine(f, GameLiterals.HomeStartTable, 6, "sidepart\t100"),
                       expected = new[] { "HomeStart.txt: line 6:", "needs class b0, b1 or b2, not 'a1'" } },
            new Case { name = "98 level rows",
                       change = f => ReplaceLine(f, GameLiterals.LevelTable, 100, null),
                       expected = new[] { "Levels.txt: line 99:", "exactly 99 rows, it has 98" } },
            new Case { name = "a level needing no experience",
                       change = f => ReplaceLine(f, GameLiterals.LevelTable, 5, "3\t0\t3"),
                       expected = new[] { "Levels.txt: line 5:", "above 0" } },
            new Case { name = "no lost-battle row",
                       change = f => ReplaceLine(f, GameLiterals.FixedRowTable, 3, null),
                       expected = new[] { "FixedRows.txt: line 2:", "code 'lost'" } },
            new Case { name = "a fourth support offer",
                       change = f => Append(f, GameLiterals.SmallRowTable, "50\t70\n"),
                       expected = new[] { "SmallRows.txt: line 5:", "0 to 3 rows, it has 4" } },
            new Case { name = "no growth row",
                       change = f => Replace(f, GameLiterals.GrowthRowTable, "Growth rows.\n"),
                       expected = new[] { "GrowthRows.txt: line 1:", "at least 45 rows, it has 0" } },
            new Case { name = "pair rows out of order",
                       change = f => Append(f, GameLiterals.PairRowTable, "20\t10\n"),
                       expected = new[] { "PairRows.txt: line 5:", "ascend" } },
            new Case { name = "a profile row of 8 numbers",
                       change = f => ReplaceLine(f, GameLiterals.ProfileTable, 2, "1\t10\t6\t4\t8\t120\t20\t5"),
                       expected = new[] { "Profile.txt: line 2:", "at least 9" } },
            new Case { name = "two rival templates",
                       change = f => ReplaceLine(f, GameLiterals.RivalTemplateTable, 4, null),
                       expected = new[] { "RivalTemplates.txt: line 3:", "at least 3 rows, it has 2" } },
            new Case { name = "a rival template's count that is a real",
                       change = f => ReplaceLine(f, GameLiterals.RivalTemplateTable, 2, "blade\t100\t110\t90\t100\t0\t1.0\t0.0\t1.0\t1.5"),
                       expected = new[] { "RivalTemplates.txt: line 2:", "column 9 must be a whole number" } },
            new Case { name = "a territory name holding a placeholder",
                       change = f => ReplaceLine(f, GameLiterals.TroopTable, 3,
                                                 "1\tPost [B]\tenemy\t2\t300\t0\t197\t198\t199\t200\t201\t5\t5\t5\t5\t5\t0"),
                       expected = new[] { "Troops.txt: line 3:", "placeholder '[B]'" } },
            new Case { name = "an unknown stage condition",
                       change = f => ReplaceLine(f, GameLiterals.StageInfoTable, 3, "Treasure\t1\t0\t10\t5\t40\t3\t150"),
                       expected = new[] { "StageInfo.txt: line 3:", "'Treasure' is not a stage condition" } },
            new Case { name = "one random event for 13 templates",
                       change = f => Replace(f, GameLiterals.RandomEventTable, "good\tA\t1\tnone\t0\t0\t0\t0\t0\n"),
                       expected = new[] { "RandomEvents.txt: line 1:", "a row per event template", "at least 13 rows" } },
            new Case { name = "a 50 % plan with no bad event",
                       change = f => Replace(f, GameLiterals.RandomEventTable,
                                             File.ReadAllText(Path.Combine(f, GameLiterals.RandomEventTable + ".txt"))
                                                 .Replace("\nbad\t", "\ngood\t")),
                       expected = new[] { "EventPlans.txt: line 2:", "'tier0' draws events of kind 'bad'", "have none" } },
            new Case { name = "a fifth event plan",
                       change = f => Append(f, GameLiterals.EventPlanTable, "tier4\t50\t5\t5\t99\t5\t99\t5\t99\t5\n"),
                       expected = new[] { "EventPlans.txt: line 6:", "exactly 4 rows, it has 5" } },
            new Case { name = "46 territories",
                       change = f => Append(f, GameLiterals.TroopTable,
                                            "45\tPost 46\tenemy\t3\t2700\t1200\t206\t207\t208\t209\t210\t5\t5\t5\t5\t5\t0\n"),
                       expected = new[] { "Troops.txt: line 47:", "exactly 45 rows, it has 46" } },
            new Case { name = "a territory held by the player at the start",
                       change = f => ReplaceLine(f, GameLiterals.TroopTable, 2,
                                                 "0\tPost 01\tplayer\t1\t0\t0\t196\t197\t198\t199\t200\t5\t5\t5\t5\t5\t0"),
                       expected = new[] { "Troops.txt: line 2:", "starts enemy-held" } },
            new Case { name = "a territory without a neighbour",
                       change = f => ReplaceLine(f, GameLiterals.TroopTable, 46,
                                                 "44\tPost 45\tenemy\t3\t2400\t1900\t206\t207\t208\t209\t210\t5\t5\t5\t5\t5\t0"),
                       expected = new[] { "Troops.txt: line 46:", "'Post 45' has no neighbour within 500" } },
            new Case { name = "six trap rows",
                       change = f => ReplaceLine(f, GameLiterals.TrapTable, 7, null),
                       expected = new[] { "trap_table.txt: line 6:", "exactly 7 rows, it has 6" } },
            new Case { name = "prop level limits out of order",
                       change = f => ReplaceLine(f, GameLiterals.PropTable, 2, "3\t1.0\t0.5\t10"),
                       expected = new[] { "prop_table.txt: line 2:", "must ascend: 3 follows 5" } },
            new Case { name = "seconds per day of 0",
                       change = f => ReplaceLine(f, GameLiterals.BalanceTable, 19, "secondsperday\t0"),
                       expected = new[] { "Balance.txt: line 19:", "seconds per day must be above 0" } },
            new Case { name = "a balance key without its line",
                       change = f => ReplaceLine(f, GameLiterals.BalanceTable, 2, null),
                       expected = new[] { "Balance.txt: line 18:", "'capacity' has no line" } },
            new Case { name = "a territory level-up of 0 days",
                       change = f => ReplaceLine(f, GameLiterals.TroopLevelTable, 2, "1\t0\t0\t0\t100\t10\t1\t50\t5\t20\t0"),
                       expected = new[] { "TroopLevels.txt: line 2:", "1 or more days" } },
            new Case { name = "level 2 after 10 days",
                       change = f => ReplaceLine(f, GameLiterals.TroopLevelTable, 3, "2\t500\t5\t10\t200\t20\t2\t80\t8\t30\t0"),
                       expected = new[] { "TroopLevels.txt: line 3:", "9 or fewer, not 10" } },
            new Case { name = "a stage condition differing in case",
                       change = f => ReplaceLine(f, GameLiterals.StageInfoTable, 2, "troopLevel\t1\t0\t2\t10\t30\t2\t100"),
                       expected = new[] { "StageInfo.txt: line 2:", "'troopLevel' is not a stage condition", "TroopLevel" } },
            new Case { name = "enemy unit rows out of the unit builder's order",
                       change = f => {
                           string line7 = File.ReadAllText(Path.Combine(f, GameLiterals.UnitTable + ".txt")).Split('\n')[6];
                           string line8 = File.ReadAllText(Path.Combine(f, GameLiterals.UnitTable + ".txt")).Split('\n')[7];
                           ReplaceLine(f, GameLiterals.UnitTable, 7, line8);
                           ReplaceLine(f, GameLiterals.UnitTable, 8, line7);
                       },
                       expected = new[] { "Units.txt: line 7:", "enemy unit row 0 must be unit 196", "not 197" } },
            new Case { name = "a player unit needing building 7",
                       change = f => ReplaceLine(f, GameLiterals.UnitTable, 3,
                                                 "player\t2\tArcher\t0\t5\t0\t2\t3\t120\t12.5\t4\t1\t7\t1\t30\t6.5\t12\t1"),
                       expected = new[] { "Units.txt: line 3:", "required building must be -1 (none) or a slot 0 to 6, not 7" } },
            new Case { name = "a player unit row missing",
                       change = f => ReplaceLine(f, GameLiterals.UnitTable, 6, null),
                       expected = new[] { "Units.txt: line 22:", "needs 5 player rows", "it has 4" } },
            new Case { name = "an event plan whose most days are below its least",
                       change = f => ReplaceLine(f, GameLiterals.EventPlanTable, 2, "tier0\t50\t6\t5\t99\t50\t99\t50\t99\t50"),
                       expected = new[] { "EventPlans.txt: line 2:", "most days" } },
            new Case { name = "a two-column hint row",
                       change = f => Append(f, GameLiterals.HintTable, "late\t4\n"),
                       expected = new[] { "Hints.txt: line 6:", "at least 3" } },
            new Case { name = "start skill 15",
                       change = f => Append(f, GameLiterals.HomeStartTable, "skill\t15\n"),
                       expected = new[] { "HomeStart.txt: line 14:", "a skill must be 0 to 14" } },
            new Case { name = "start bonus of two numbers",
                       change = f => ReplaceLine(f, GameLiterals.StartBonusTable, 2, "5\t100"),
                       expected = new[] { "StartBonus.txt: line 2:", "at least 3" } },
            new Case { name = "repeated unit id",
                       change = f => Append(f, GameLiterals.UnitTable,
                                            "enemy\t196\tAgain\t0\t0\t0\t2\t3\t100\t10.5\t4\t1\t-1\t0\t30\t6.5\t0\t0\n"),
                       expected = new[] { "Units.txt: line 24:", "already given on line 7" } },
            new Case { name = "fifth currency pack",
                       change = f => Append(f, GameLiterals.CurrencyPackTable, "gems\t1\t1\tx\t1.0\n"),
                       expected = new[] { "CurrencyPacks.txt: line 5:", "exactly 4 rows" } },
            new Case { name = "one energy price line",
                       change = f => Replace(f, GameLiterals.EnergyPriceTable, "refill\t0\t0\t0.99\n"),
                       expected = new[] { "EnergyPrices.txt: line 1:", "at least 2 rows" } },
            new Case { name = "unknown balance key",
                       change = f => Append(f, GameLiterals.BalanceTable, "gold\t5\n"),
                       expected = new[] { "Balance.txt: line 20:", "'gold' is not a balance key" } },
            new Case { name = "balance key given twice",
                       change = f => Append(f, GameLiterals.BalanceTable, " Capacity \t5\n"),
                       expected = new[] { "Balance.txt: line 20:", "already given on line 2" } },
            new Case { name = "regeneration minutes of 0",
                       change = f => ReplaceLine(f, GameLiterals.BalanceTable, 7, "regenminutes\t0"),
                       expected = new[] { "Balance.txt: line 7:", "above 0" } },
            new Case { name = "a fractional whole-number balance value",
                       change = f => ReplaceLine(f, GameLiterals.BalanceTable, 3, "dispatchdays\t2.5"),
                       expected = new[] { "Balance.txt: line 3:", "column 1 must be a whole number" } },
            new Case { name = "balance index 10",
                       change = f => Append(f, GameLiterals.BalanceIndexTable, "10\tspare\t1\n"),
                       expected = new[] { "BalanceIndex.txt: line 11:", "0 to 9" } },
            new Case { name = "unknown part kind code",
                       change = f => ReplaceLine(f, GameLiterals.PartTable, 2,
                                                 "sword\tLong Spear\ta2\t101\t2\t200\t3\t90\t7\t0\t0\t0\t0\t0\t0.1\t0\t0\t0"),
                       expected = new[] { "Parts.txt: line 2:", "'sword' is not a part kind code" } },
            new Case { name = "unknown part class code",
                       change = f => ReplaceLine(f, GameLiterals.PartTable, 2,
                                                 "gear\tLong Spear\td1\t101\t2\t200\t3\t90\t7\t0\t0\t0\t0\t0\t0.1\t0\t0\t0"),
                       expected = new[] { "Parts.txt: line 2:", "'d1' is not a part class code" } },
            new Case { name = "17-column part row",
                       change = f => Append(f, GameLiterals.PartTable, "gear\tShort\ta1\t103\t1\t1\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"),
                       expected = new[] { "Parts.txt: line 13:", "at least 18" } },
            new Case { name = "repeated part id of a kind",
                       change = f => Append(f, GameLiterals.PartTable, "gear\tAgain\ta1\t100\t1\t1\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"),
                       expected = new[] { "Parts.txt: line 13:", "already given on line 1" } },
            new Case { name = "a start item the catalogue lacks",
                       change = f => ReplaceLine(f, GameLiterals.OwnedItemTable, 2, "look\t100"),
                       expected = new[] { "OwnedItems.txt: line 2:", "no part of kind 1" } },
            new Case { name = "a counted start item without its count",
                       change = f => ReplaceLine(f, GameLiterals.OwnedItemTable, 5, "item\t400"),
                       expected = new[] { "OwnedItems.txt: line 5:", "column 2 must be a whole number" } },
            new Case { name = "unknown start item key",
                       change = f => Append(f, GameLiterals.OwnedItemTable, "gold\t5\n"),
                       expected = new[] { "OwnedItems.txt: line 7:", "not a start item key" } },
            new Case { name = "76th skill row",
                       change = f => Append(f, GameLiterals.SkillTable,
                                            "75\textra\t1\t1\t1\t0\t0\t1\tno\t0\tno\tno\tno\t0\t0\t0\tfree\t1\n"),
                       expected = new[] { "Skills.txt: line 76:", "0 to 75 rows, it has 76" } },
            new Case { name = "a skill row out of level order",
                       change = f => ReplaceLine(f, GameLiterals.SkillTable, 13,
                                                 "12\tskill 2-3\t4\t5\t5\t2\t2\t2.5\tyes\t50\tYes\tno\tno\t2\t1\t4\tpaid\t30"),
                       expected = new[] { "Skills.txt: line 13:", "skill 2's row of level 3", "not 4" } },
            new Case { name = "a skill level for nothing",
                       change = f => ReplaceLine(f, GameLiterals.SkillTable, 2,
                                                 "1\tskill 0-2\t2\t3\t4\t1\t1\t2\tYes\t40\tno\tyes\tno\t1\t0.5\t3\tpaid\t0"),
                       expected = new[] { "Skills.txt: line 2:", "price in column 17 must be 1 or more" } },
            new Case { name = "a first skill level above a new hero",
                       change = f => ReplaceLine(f, GameLiterals.SkillTable, 6,
                                                 "5\tskill 1-1\t1\t2\t3\t0\t0\t1.5\tno\t30\tyes\tYes\tno\t0\t0\t2\tfree\t10"),
                       expected = new[] { "Skills.txt: line 6:", "skill 1's first level needs hero level 2, above a new hero's 1" } },
            new Case { name = "a shop part the catalogue lacks",
                       change = f => ReplaceLine(f, GameLiterals.PartShopTable, 2, "gear\t-\t200\t1"),
                       expected = new[] { "PartShopList.txt: line 2:", "part 200 of kind 'gear'", "does not hold" } },
            new Case { name = "a shop part with a gold and a gem price",
                       change = f => ReplaceLine(f, GameLiterals.PartTable, 2,
                                                 "gear\tLong Spear\ta2\t101\t2\t200\t3\t90\t7\t0\t0\t0\t0\t0\t0.1\t0\t0\t0"),
                       expected = new[] { "PartShopList.txt: line 2:", "part 101", "one price" } },
            new Case { name = "a shop line of 2 of a part that does not stack",
                       change = f => ReplaceLine(f, GameLiterals.PartShopTable, 1, "gear\t-\t100\t2"),
                       expected = new[] { "PartShopList.txt: line 1:", "part 100", "does not stack" } },
            new Case { name = "a catalogue part out of the icon ids' order",
                       change = f => ReplaceLine(f, GameLiterals.PartTable, 4,
                                                 "gear\tPrize Blade\ta1\t103\t1\t0\t5\t10\t12\t0\t0\t0\t0\t0\t0.3\t0\t0\t0"),
                       expected = new[] { "Parts.txt: line 4:", "part 103 is the 4. part of its kind", "PartIconIds" } },
            new Case { name = "a catalogue part outside its kind's icon range",
                       change = f => ReplaceLine(f, GameLiterals.PartTable, 4,
                                                 "gear\tPrize Blade\ta1\t250\t1\t0\t5\t10\t12\t0\t0\t0\t0\t0\t0.3\t0\t0\t0"),
                       expected = new[] { "Parts.txt: line 4:", "part 250 of kind 'gear'", "icon id range" } },
            new Case { name = "unknown shop kind word",
                       change = f => ReplaceLine(f, GameLiterals.PartShopTable, 4, "sword\t-\t200\t1"),
                       expected = new[] { "PartShopList.txt: line 4:", "'sword' is not a part kind word" } },
            new Case { name = "boost tier whose least amount is its greatest",
                       change = f => ReplaceLine(f, GameLiterals.LeaderBoostTable, 1, "10\t5\t15\t15"),
                       expected = new[] { "LeaderBoostTiers.txt: line 1:", "least amount" } },
            new Case { name = "empty boost tiers",
                       change = f => Replace(f, GameLiterals.TerritoryBoostTable, "\n"),
                       expected = new[] { "TerritoryBoostTiers.txt: line 1:", "at least 1 row" } },
            new Case { name = "quiz question without answers",
                       change = f => ReplaceLine(f, GameLiterals.QuizQuestionTable(1), 2, "Where is the key?"),
                       expected = new[] { "QuizQuestionsEnglish.txt: line 2:", "two answers" } },
            new Case { name = "tip after the first blank line",
                       change = f => Append(f, GameLiterals.TipTable(1), "\n0\tA lost tip\n"),
                       expected = new[] { "TipsEnglish.txt: line 6:", "never read" } },
            new Case { name = "tips of one kind only",
                       change = f => Replace(f, GameLiterals.TipTable(1), "0\tOne\n0\tTwo\n"),
                       expected = new[] { "TipsEnglish.txt: line 2:", "kind 0 and one of another kind" } },
            new Case { name = "20 item text lines",
                       change = f => ReplaceLine(f, GameLiterals.ItemTable, 21, null),
                       expected = new[] { "ItemText.txt: line 20:", "exactly 21 rows, it has 20" } },
            new Case { name = "UI text line without a tab",
                       change = f => ReplaceLine(f, ui, 3, "NotEnoughGold Not enough gold"),
                       expected = new[] { "UiTextEnglish.txt: line 3:", "needs 2 tab-separated columns" } },
            new Case { name = "unknown UI text key",
                       change = f => ReplaceLine(f, ui, 5, "NoSuchRole\tText"),
                       expected = new[] { "UiTextEnglish.txt: line 5:", "'NoSuchRole' is not a UI text key" } },
            new Case { name = "a skill name that is not its row's label",
                       change = f => ReplaceLine(f, ui, skillNameLine, "BuildingNames.3\tSmithy"),
                       expected = new[] { uiLine + skillNameLine + ":", "the skill name 'Smithy' differs from slot 3's label 'Forge'" } },
            new Case { name = "UI text key set twice",
                       change = f => Append(f, ui, "Day\tdie\n"),
                       expected = new[] { uiLine + (uiLines + 1) + ":", "already set on line" } },
            new Case { name = "UI text key without a line",
                       change = f => ReplaceLine(f, ui, uiLines, null),
                       expected = new[] { uiLine + (uiLines - 1) + ":", "'GuidePageTexts.6' has no line" } },
            new Case { name = "battle with four side-0 entries",
                       change = f => {
                           string path = Path.Combine(f, GameLiterals.StageRecordTable(1) + ".txt");
                           string text = File.ReadAllText(path);
                           int at = text.IndexOf(GameLiterals.StageSide0Entry + "\t");
                           File.WriteAllText(path, text.Remove(at, text.IndexOf('\n', at) + 1 - at));
                       },
                       expected = new[] { "StageBattle.txt: line", "needs 5 'side0Entry' lines, it has 4" } },
            new Case { name = "town without the quiz board",
                       change = f => {
                           string path = Path.Combine(f, GameLiterals.StageRecordTable(0) + ".txt");
                           var kept = new List<string>();
                           foreach (string line in File.ReadAllText(path).Split('\n'))
                               if (!line.StartsWith("placement\t2\t8\t"))
                                   kept.Add(line);
                           File.WriteAllText(path, string.Join("\n", kept));
                       },
                       expected = new[] { "StageTown.txt: line", "a building (kind 2) of type 8" } },
            new Case { name = "21st placement",
                       change = f => {
                           for (int i = 0; i < 12; ++i)
                               Append(f, GameLiterals.StageRecordTable(0), "placement\t2\t0\t1\t1\t0\t0\n");
                       },
                       expected = new[] { "StageTown.txt: line 29:", "at most 20 placements" } },
            new Case { name = "town figure of a kind the town does not load",
                       change = f => Append(f, GameLiterals.StageRecordTable(0), "placement\t3\t0\t4\t-3\t90\t1\n"),
                       expected = new[] { "StageTown.txt: line 18:", "the town builds figures of kind 2 only" } },
            new Case { name = "town without a wandering figure",
                       change = f => {
                           string path = Path.Combine(f, GameLiterals.StageRecordTable(0) + ".txt");
                           File.WriteAllText(path, File.ReadAllText(path).Replace("\t1\n", "\t0\n"));
                       },
                       expected = new[] { "StageTown.txt: line", "the town needs a wandering figure" } },
            new Case { name = "unknown stage record key",
                       change = f => Append(f, GameLiterals.StageRecordTable(1), "heroo\t1\t2\n"),
                       expected = new[] { "StageBattle.txt: line 24:", "'heroo' is not a stage record key" } },
            new Case { name = "registry table without a source file",
                       change = f => File.Delete(Path.Combine(f, GameLiterals.RankTable + ".txt")),
                       expected = new[] { "RankTable.txt: line 0:", "the registry's table RankTable has no source file" } },
            new Case { name = "source file the registry does not name",
                       change = f => File.WriteAllText(Path.Combine(f, "Extras.txt"), "a\tb\n"),
                       expected = new[] { "Extras.txt: line 0:", "not a table of the registry" } },
        };
        int failures = 0;
        // The real sources build: every rule row below breaks exactly one thing.
        {
            string folder = Copy(args[0], "valid");
            int written;
            string problem = ContentTool.Build(Path.Combine(folder, "in"), Path.Combine(folder, "out"), GameLiterals.TableKey, facts, out written);
            if (problem != null || written != GameLiterals.TableNames().Length)
            {
                Console.WriteLine("FAIL valid sources: " + (problem ?? written + " tables written"));
                ++failures;
            }
            Directory.Delete(folder, true);
        }
        foreach (Case c in cases)
        {
            string folder = Copy(args[0], c.name.Replace(' ', '-').Replace('/', '-'));
            c.change(Path.Combine(folder, "in"));
            int written;
            string problem = ContentTool.Build(Path.Combine(folder, "in"), Path.Combine(folder, "out"), GameLiterals.TableKey, facts, out written) ?? "(no error)";
            bool ok = written == 0 && !Directory.Exists(Path.Combine(folder, "out"));
            foreach (string part in c.expected)
                ok &= problem.Contains(part);
            if (!ok)
            {
                Console.WriteLine("FAIL " + c.name + ": " + problem + (written != 0 ? " (" + written + " tables written)" : ""));
                ++failures;
            }
            Directory.Delete(folder, true);
        }
        // The skill tabs of the game's code: an id outside the table's 15 skills is refused.
        {
            string folder = Copy(args[0], "skill-tabs");
            int[][] tabs = facts.skillCategoryIds;
            facts.skillCategoryIds = new[] { new[] { 0, 1, 2, 3, 4 }, new[] { 5, 6, 7, 8, 9 }, new[] { 10, 11, 12, 13, 15 } };
            int written;
            string problem = ContentTool.Build(Path.Combine(folder, "in"), Path.Combine(folder, "out"), GameLiterals.TableKey, facts, out written) ?? "(no error)";
            facts.skillCategoryIds = tabs;
            if (written != 0 || !problem.Contains("Skills.txt: line 75:") || !problem.Contains("skill id 15, outside 0 to 14"))
            {
                Console.WriteLine("FAIL skill tab id 15: " + problem);
                ++failures;
            }
            Directory.Delete(folder, true);
        }
        // A key text too short to give 8 key bytes is refused before anything is read.
        {
            var output = new StringWriter();
            var error = new StringWriter();
            int status = ContentTool.Run(new[] { "--in", args[0], "--out", Path.GetTempPath(), "--key", "1234567" }, output, error);
            if (status != 2 || !error.ToString().Contains("at least 8 characters"))
            {
                Console.WriteLine("FAIL short key text: status " + status + ", " + error);
                ++failures;
            }
        }
        Console.WriteLine((cases.Count + 2 - failures) + " passed, " + failures + " failed");
        return failures == 0 ? 0 : 1;
    }
}
