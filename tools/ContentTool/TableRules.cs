using System;
using System.Collections.Generic;
using System.Globalization;

// What each table's source must hold, so that a table the game reads is never silently short or
// damaged: a line its loader would skip or misread, a row count its readers index past, or a text
// that would break a saved game is an error naming the line.
public static class TableRules
{
    public sealed class Line
    {
        public int number;
        public string text;
        public string[] fields;
        public bool blank;
    }

    sealed class RuleBroken : Exception
    {
        public readonly int line;
        public RuleBroken(int line, string rule) : base(rule) { this.line = line; }
    }

    // UI texts that reach saved games (news and message templates, the skill names put into them).
    static readonly HashSet<string> SavedUiKeys = new HashSet<string> {
        "IncomeNews", "ConditionWarningNews", "GainDoneNews", "DispatchDoneNews", "SkillDoneNews", "TrainedNews",
        "Event0", "Event1", "Event2", "Event3", "Event4", "Event5", "Event6", "Event7", "Event8", "Event9",
        "Event10", "Event11", "Event12", "RivalLeaveTitle", "RivalLeaveText", "RivalWarnTitle", "RivalWarnText",
        "StageCompletedNews", "StageFailedNews", "LeaderLostNews", "LeaderLostDetail",
    };

    // Lines as the game's readers see them: a line ends at "\n", "\r\n" or "\r".
    public static List<Line> SplitLines(string text)
    {
        var lines = new List<Line>();
        int start = 0;
        int number = 1;
        for (int i = 0; i <= text.Length; ++i)
        {
            bool end = i == text.Length;
            if (!end && text[i] != '\n' && text[i] != '\r')
                continue;
            if (end && start == text.Length)
                break;
            string content = text.Substring(start, i - start);
            lines.Add(new Line { number = number++, text = content, fields = content.Split('\t'),
                                 blank = content.Trim().Length == 0 });
            if (!end && text[i] == '\r' && i + 1 < text.Length && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        return lines;
    }

    // Null when the table's text keeps its rules, else "line N: rule".
    public static string Check(string table, string text, CodeFacts facts)
    {
        List<Line> lines = SplitLines(text);
        try
        {
            CheckTable(table, lines, facts);
            return null;
        }
        catch (RuleBroken broken)
        {
            return "line " + broken.line.ToString(CultureInfo.InvariantCulture) + ": " + broken.Message;
        }
    }

    static int EndLine(List<Line> lines) { return lines.Count == 0 ? 1 : lines[lines.Count - 1].number; }

    static void CheckTable(string table, List<Line> lines, CodeFacts facts)
    {
        if (table == GameLiterals.UiTable(GameLiterals.DefaultLanguage))
            CheckUiTexts(lines);
        else if (table == GameLiterals.ItemTable)
            CheckItemTexts(lines);
        else if (table == GameLiterals.TipTable(GameLiterals.DefaultLanguage))
            CheckTips(lines);
        else if (table == GameLiterals.NameChoiceTable)
            CheckNameChoices(lines);
        else if (table == GameLiterals.StageRecordTable(0))
            CheckStageRecord(lines, 0);
        else if (table == GameLiterals.StageRecordTable(1))
            CheckStageRecord(lines, 1);
        else if (table == GameLiterals.RankTable)
            CheckRanks(lines);
        else if (table == GameLiterals.EnergyPriceTable)
            CheckEnergyPrices(lines);
        else if (table == GameLiterals.CurrencyPackTable)
            CheckCurrencyPacks(lines);
        else if (table == GameLiterals.QuizQuestionTable(GameLiterals.DefaultLanguage))
            CheckQuizQuestions(lines);
        else if (table == GameLiterals.QuizLevelTable)
            CheckQuizLevels(lines);
        else if (table == GameLiterals.TerritoryBoostTable || table == GameLiterals.LeaderBoostTable)
            CheckBoostTiers(lines);
        else if (table == GameLiterals.PartShopTable)
            CheckPartShop(lines);
        else if (table == GameLiterals.TroopLevelTable)
            CheckTroopLevels(lines);
        else if (table == GameLiterals.TroopSkillTable)
            CheckTroopSkills(lines);
        else if (table == GameLiterals.TroopDefaultsTable)
            CheckTroopDefaults(lines);
        else if (table == GameLiterals.TroopTable)
            CheckTroops(lines);
        else if (table == GameLiterals.UnitTable)
            CheckUnits(lines, facts);
        else if (table == GameLiterals.UnitGridTable)
            NeedRows(lines, AtLeast(lines, 6, "an upgrade grid row", Span(1, 5)), 0, DictionaryGridRows, "the upgrade grid");
        else if (table == GameLiterals.HomeStartTable)
            CheckHomeStart(lines);
        else if (table == GameLiterals.StartBonusTable)
            CheckStartBonus(lines);
        else if (table == GameLiterals.BalanceTable)
            CheckBalance(lines);
        else if (table == GameLiterals.BalanceIndexTable)
            CheckBalanceIndex(lines);
        else if (table == GameLiterals.PartTable)
            CheckParts(lines);
        else if (table == GameLiterals.OwnedItemTable)
            CheckOwnedItems(lines);
        else if (table == GameLiterals.SkillTable)
            CheckSkills(lines, facts);
        else if (table == GameLiterals.RivalTemplateTable)
            CheckRivalTemplates(lines);
        else if (table == GameLiterals.StageInfoTable)
            CheckStages(lines, facts);
        else if (table == GameLiterals.EventPlanTable)
            CheckEventPlans(lines);
        else if (table == GameLiterals.RandomEventTable)
            CheckRandomEvents(lines);
        else if (table == GameLiterals.HintTable)
            AtLeast(lines, 3, "a hint row", 1, 2);
        else if (table == GameLiterals.ProfileTable)
            NeedRows(lines, AtLeast(lines, 9, "a profile row", Span(0, 8)), 1, -1, "the profile table");
        else if (table == GameLiterals.FixedRowTable)
            CheckFixedRows(lines);
        else if (table == GameLiterals.LevelTable)
            CheckLevels(lines);
        else if (table == GameLiterals.SmallRowTable)
            NeedRows(lines, AtLeast(lines, 2, "a support offer row", 0, 1), 0, 3, "the support offer table");
        else if (table == GameLiterals.GrowthRowTable)
            // The daily growth reads a row for every count of player-held territories.
            NeedRows(lines, AtLeast(lines, 2, "a growth row", 1), TroopSlots, -1, "the growth table");
        else if (table == GameLiterals.PairRowTable)
            CheckPairRows(lines);
        else if (table == GameLiterals.TrapTable)
            CheckTraps(lines);
        else if (table == GameLiterals.PropTable)
            CheckProps(lines);
        else
            throw new RuleBroken(1, "the table " + table + " has no rules");
    }

    // The non-blank lines, each with exactly the given number of tab-separated fields: a stray tab
    // in a text would shift every later column.
    static List<Line> Rows(List<Line> lines, int fields, string what)
    {
        var rows = new List<Line>();
        foreach (Line line in lines)
        {
            if (line.blank)
                continue;
            if (line.fields.Length != fields)
                throw new RuleBroken(line.number, what + " needs " + fields.ToString(CultureInfo.InvariantCulture) +
                                                       " tab-separated columns, this line has " +
                                                       line.fields.Length.ToString(CultureInfo.InvariantCulture));
            rows.Add(line);
        }
        return rows;
    }

    static void NeedRows(List<Line> lines, List<Line> rows, int min, int max, string what)
    {
        if (rows.Count >= min && (max < 0 || rows.Count <= max))
            return;
        string wanted = max == min ? "exactly " + min.ToString(CultureInfo.InvariantCulture)
                        : max < 0 ? "at least " + min.ToString(CultureInfo.InvariantCulture)
                                  : min.ToString(CultureInfo.InvariantCulture) + " to " + max.ToString(CultureInfo.InvariantCulture);
        throw new RuleBroken(EndLine(lines), what + " needs " + wanted + (min == 1 && max != 1 ? " row" : " rows") +
                                             ", it has " + rows.Count.ToString(CultureInfo.InvariantCulture));
    }

    static int Int(Line line, int column)
    {
        int value;
        string text = column < line.fields.Length ? line.fields[column] : "";
        if (!int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value))
            throw new RuleBroken(line.number, "column " + column.ToString(CultureInfo.InvariantCulture) +
                                                  " must be a whole number, not '" + text + "'");
        return value;
    }

    static float Float(Line line, int column)
    {
        float value;
        string text = column < line.fields.Length ? line.fields[column] : "";
        // The game reads a comma as a group separator: "1,5" would be 15.
        if (text.IndexOf(',') >= 0)
            throw new RuleBroken(line.number, "column " + column.ToString(CultureInfo.InvariantCulture) +
                                                  " is a real and may not hold a comma, as '" + text + "' does");
        if (!float.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out value) ||
            float.IsNaN(value) || float.IsInfinity(value))
            throw new RuleBroken(line.number, "column " + column.ToString(CultureInfo.InvariantCulture) +
                                                  " must be a number, not '" + text + "'");
        return value;
    }

    // A saved game cuts its values at "/" and its lines at line breaks, and the escape becomes one.
    static void SavableText(Line line, string text, string what)
    {
        if (text.IndexOf('/') >= 0 || text.IndexOf('\n') >= 0 || text.IndexOf('\r') >= 0)
            throw new RuleBroken(line.number, what + " reaches saved games and may not hold '/' or a line break");
        if (text.Contains(GameLiterals.TextEscape))
            throw new RuleBroken(line.number, what + " reaches saved games and may not hold the line-break escape '" +
                                                  GameLiterals.TextEscape + "'");
    }

    // Null when the tables agree with each other, else "Table: line N: rule".
    public static string CheckAcross(Dictionary<string, string> plain, CodeFacts facts)
    {
        string table = null;
        try
        {
            table = GameLiterals.TroopTable;
            CheckTroopUnits(SplitLines(plain[GameLiterals.TroopTable]), SplitLines(plain[GameLiterals.UnitTable]));
            table = GameLiterals.TroopSkillTable;
            CheckSkillUnits(SplitLines(plain[GameLiterals.TroopSkillTable]), SplitLines(plain[GameLiterals.UnitTable]));
            table = GameLiterals.UiTable(GameLiterals.DefaultLanguage);
            CheckSkillNames(SplitLines(plain[table]), SplitLines(plain[GameLiterals.TroopSkillTable]));
            table = GameLiterals.PartShopTable;
            CheckShopParts(SplitLines(plain[GameLiterals.PartShopTable]), SplitLines(plain[GameLiterals.PartTable]));
            table = GameLiterals.PartTable;
            CheckPartIcons(SplitLines(plain[GameLiterals.PartTable]));
            table = GameLiterals.OwnedItemTable;
            CheckStartParts(SplitLines(plain[GameLiterals.OwnedItemTable]), SplitLines(plain[GameLiterals.PartTable]));
            table = GameLiterals.EventPlanTable;
            CheckPlanKinds(SplitLines(plain[GameLiterals.EventPlanTable]), SplitLines(plain[GameLiterals.RandomEventTable]));
            table = GameLiterals.SkillTable;
            CheckSkillStart(SplitLines(plain[GameLiterals.SkillTable]), SplitLines(plain[GameLiterals.ProfileTable]));
            table = GameLiterals.HomeStartTable;
            CheckHomeParts(SplitLines(plain[GameLiterals.HomeStartTable]), SplitLines(plain[GameLiterals.OwnedItemTable]),
                           SplitLines(plain[GameLiterals.PartTable]));
            return null;
        }
        catch (RuleBroken broken)
        {
            return table + ": line " + broken.line.ToString(CultureInfo.InvariantCulture) + ": " + broken.Message;
        }
    }

    // "kind variant" lines, once each in first-use order: the town record's scenery with its own
    // variant, the battle record's with every territory's extra value (the variant a battle on it
    // loads).
    public static string SceneryUses(Dictionary<string, string> plain)
    {
        var uses = new List<string>();
        Func<int, string, int> recordValue = (mode, key) => {
            foreach (Line line in SplitLines(plain[GameLiterals.StageRecordTable(mode)]))
                if (!line.blank && line.fields.Length >= 2 && line.fields[0].Trim() == key)
                    return Int(line, 1);
            return 0;
        };
        Action<int, int> add = (kind, variant) => {
            string use = kind.ToString(CultureInfo.InvariantCulture) + " " + variant.ToString(CultureInfo.InvariantCulture);
            if (!uses.Contains(use))
                uses.Add(use);
        };
        add(recordValue(0, GameLiterals.StageScenery), recordValue(0, GameLiterals.StageVariant));
        int battleKind = recordValue(1, GameLiterals.StageScenery);
        foreach (Line line in SplitLines(plain[GameLiterals.TroopTable]))
            if (!line.blank && line.fields.Length >= 17)
                add(battleKind, Int(line, 16));
        return string.Join("\n", uses) + "\n";
    }

    const int DictionaryGridRows = 50;
    const int EventPlanRows = 4;
    const int EventTemplates = 13;
    // Map units within which every territory needs a neighbour.
    const float NeighbourReach = 500f;
    const int TroopSlots = 45;
    const int TroopLevels = 3;
    const int TroopSkills = 7;

    // The data rows (non-blank, a tab), each with at least the given number of fields and whole
    // numbers in the integer columns.
    static List<Line> AtLeast(List<Line> lines, int fields, string what, params int[] intColumns)
    {
        var rows = new List<Line>();
        foreach (Line line in lines)
        {
            if (line.blank || line.fields.Length < 2)
                continue;
            if (line.fields.Length < fields)
                throw new RuleBroken(line.number, what + " needs at least " + fields.ToString(CultureInfo.InvariantCulture) +
                                                       " tab-separated columns, this line has " +
                                                       line.fields.Length.ToString(CultureInfo.InvariantCulture));
            foreach (int c in intColumns)
                Int(line, c);
            rows.Add(line);
        }
        return rows;
    }

    static int[] Span(int first, int last, params int[] except)
    {
        var columns = new List<int>();
        for (int c = first; c <= last; ++c)
            if (Array.IndexOf(except, c) < 0)
                columns.Add(c);
        return columns.ToArray();
    }

    // Every key once; the calendar's day length will join these keys with its reader.
    static void CheckBalance(List<Line> lines)
    {
        var seen = new Dictionary<string, int>();
        foreach (Line line in AtLeast(lines, 2, "a balance row"))
        {
            string key = line.fields[0].ToLower(CultureInfo.InvariantCulture).Trim();
            int index = Array.IndexOf(GameLiterals.BalanceKeys, key);
            // The calendar's day length, a real, is read by the calendar alone.
            if (key == GameLiterals.SecondsPerDayKey)
                index = -2;
            if (index == -1)
                throw new RuleBroken(line.number, "'" + line.fields[0] + "' is not a balance key");
            int first;
            if (seen.TryGetValue(key, out first))
                throw new RuleBroken(line.number, "the balance key '" + key + "' was already given on line " +
                                                      first.ToString(CultureInfo.InvariantCulture));
            seen[key] = line.number;
            // The cooldown and the day length are reals.
            if (index == 0)
                Float(line, 1);
            if (index == -2 && Float(line, 1) <= 0f)
                throw new RuleBroken(line.number, "the seconds per day must be above 0, not " + line.fields[1].Trim());
            if (index == 0 || index == -2)
                continue;
            int value = Int(line, 1);
            // The home state divides by the regeneration minutes.
            if (index == 6 && value <= 0)
                throw new RuleBroken(line.number, "the regeneration minutes must be above 0, not " +
                                                      value.ToString(CultureInfo.InvariantCulture));
        }
        // A missing key reads as 0: the regeneration divides by it, the calendar never turns.
        foreach (string key in GameLiterals.BalanceKeys)
            if (!seen.ContainsKey(key))
                throw new RuleBroken(EndLine(lines), "the balance key '" + key + "' has no line");
        if (!seen.ContainsKey(GameLiterals.SecondsPerDayKey))
            throw new RuleBroken(EndLine(lines), "the balance key '" + GameLiterals.SecondsPerDayKey + "' has no line");
    }

    // Three levels; a level-up takes at least a day, and the stage demo's level 2 comes within
    // the 9 days its stage allows.
    static void CheckTroopLevels(List<Line> lines)
    {
        List<Line> rows = AtLeast(lines, 11, "a territory level row", Span(1, 10));
        NeedRows(lines, rows, 3, 3, "the territory level table");
        for (int i = 0; i < rows.Count; ++i)
        {
            int days = Int(rows[i], 3);
            if (days < 1)
                throw new RuleBroken(rows[i].number, "a level-up takes 1 or more days, not " +
                                                         days.ToString(CultureInfo.InvariantCulture));
            if (i == 1 && days > 9)
                throw new RuleBroken(rows[i].number, "the level-2 row's level-up days must be 9 or fewer, not " +
                                                         days.ToString(CultureInfo.InvariantCulture));
        }
    }

    static void CheckBalanceIndex(List<Line> lines)
    {
        foreach (Line line in AtLeast(lines, 3, "an index row", 0, 2))
        {
            int i = Int(line, 0);
            if (i < 0 || i > 9)
                throw new RuleBroken(line.number, "the index must be 0 to 9, not " + i.ToString(CultureInfo.InvariantCulture));
        }
    }

    // A repeated id within a kind would be unreachable by the catalogue's lookups.
    static void CheckParts(List<Line> lines)
    {
        var seen = new Dictionary<string, int>();
        foreach (Line line in AtLeast(lines, 18, "a part row", Span(3, 7)))
        {
            for (int c = 8; c <= 17; ++c)
                Float(line, c);
            string kind = line.fields[0];
            if (Array.IndexOf(GameLiterals.PartKindCodes, kind) < 0)
                throw new RuleBroken(line.number, "'" + kind + "' is not a part kind code (" +
                                                      string.Join(", ", GameLiterals.PartKindCodes) + ")");
            string klass = line.fields[2];
            if (klass.Length > 0 && Array.IndexOf(GameLiterals.PartClassCodes, klass) < 0)
                throw new RuleBroken(line.number, "'" + klass + "' is not a part class code (" +
                                                      string.Join(", ", GameLiterals.PartClassCodes) + ")");
            string id = kind + " " + Int(line, 3).ToString(CultureInfo.InvariantCulture);
            int first;
            if (seen.TryGetValue(id, out first))
                throw new RuleBroken(line.number, "the part id " + line.fields[3].Trim() + " of kind '" + kind +
                                                      "' was already given on line " + first.ToString(CultureInfo.InvariantCulture));
            seen[id] = line.number;
        }
    }

    static void CheckOwnedItems(List<Line> lines)
    {
        foreach (Line line in AtLeast(lines, 2, "a start item row", 1))
        {
            int key = Array.IndexOf(GameLiterals.OwnedItemKeys, line.fields[0].ToLower(CultureInfo.InvariantCulture).Trim());
            if (key < 0)
                throw new RuleBroken(line.number, "'" + line.fields[0] + "' is not a start item key (" +
                                                      string.Join(", ", GameLiterals.OwnedItemKeys) + ")");
            // The kind-2 rows set the new item's count.
            if (key >= 2)
                Int(line, 2);
        }
    }

    // The skill panels read skill s at level l from row 5 s + l - 1, and their tabs hold skill ids.
    const int SkillCount = 15;
    const int SkillLevels = 5;

    static void CheckSkills(List<Line> lines, CodeFacts facts)
    {
        List<Line> rows = AtLeast(lines, 18, "a skill row", 2, 3, 4, 5, 6, 13, 17);
        for (int i = 0; i < rows.Count; ++i)
        {
            Line line = rows[i];
            foreach (int real in new[] { 7, 9, 14, 15 })
                Float(line, real);
            if (i >= SkillCount * SkillLevels)
                continue;
            int level = i % SkillLevels + 1;
            if (Int(line, 2) != level)
                throw new RuleBroken(line.number, "skill " + (i / SkillLevels).ToString(CultureInfo.InvariantCulture) +
                                                      "'s row of level " + level.ToString(CultureInfo.InvariantCulture) +
                                                      " must hold that level in column 2, not " + line.fields[2].Trim());
            if (Int(line, 17) < 1)
                throw new RuleBroken(line.number, "a skill level's price in column 17 must be 1 or more");
        }
        NeedRows(lines, rows, 0, SkillCount * SkillLevels, "the skill table");
        CheckSkillTabs(facts, EndLine(lines));
    }

    // Three tabs of five ids holding each skill once.
    static void CheckSkillTabs(CodeFacts facts, int line)
    {
        int[][] tabs = facts != null ? facts.skillCategoryIds : null;
        if (tabs == null)
            return;
        var seen = new bool[SkillCount];
        int count = 0;
        foreach (int[] tab in tabs)
            foreach (int id in tab ?? new int[0])
            {
                if (id < 0 || id >= SkillCount || seen[id])
                    throw new RuleBroken(line, "the skill tabs (SkillTable.CategoryIds) hold the skill id " +
                                                   id.ToString(CultureInfo.InvariantCulture) +
                                                   (id < 0 || id >= SkillCount ? ", outside 0 to 14" : " twice"));
                seen[id] = true;
                ++count;
            }
        if (tabs.Length != 3 || count != SkillCount)
            throw new RuleBroken(line, "the skill tabs (SkillTable.CategoryIds) must be 3 tabs of 5 ids, holding every skill once");
    }

    // A new hero can learn the first level of every skill.
    static void CheckSkillStart(List<Line> skills, List<Line> profile)
    {
        int start = 0;
        foreach (Line line in profile)
            if (!line.blank && line.fields.Length >= 9)
            {
                start = Int(line, 0);
                break;
            }
        List<Line> rows = new List<Line>();
        foreach (Line line in skills)
            if (!line.blank && line.fields.Length >= 2)
                rows.Add(line);
        for (int i = 0; i < rows.Count && i < SkillCount * SkillLevels; i += SkillLevels)
            if (Int(rows[i], 3) > start)
                throw new RuleBroken(rows[i].number, "skill " + (i / SkillLevels).ToString(CultureInfo.InvariantCulture) +
                                                         "'s first level needs hero level " + rows[i].fields[3].Trim() +
                                                         ", above a new hero's " + start.ToString(CultureInfo.InvariantCulture));
    }

    // Every start item is a catalogue part of its key's kind.
    static void CheckStartParts(List<Line> start, List<Line> parts)
    {
        var known = new HashSet<string>();
        foreach (Line line in parts)
            if (!line.blank && line.fields.Length >= 18)
                known.Add(Array.IndexOf(GameLiterals.PartKindCodes, line.fields[0]).ToString(CultureInfo.InvariantCulture) +
                          " " + Int(line, 3).ToString(CultureInfo.InvariantCulture));
        foreach (Line line in start)
        {
            if (line.blank || line.fields.Length < 2)
                continue;
            int key = Array.IndexOf(GameLiterals.OwnedItemKeys, line.fields[0].ToLower(CultureInfo.InvariantCulture).Trim());
            int kind = key < 2 ? key : 2;
            if (!known.Contains(kind.ToString(CultureInfo.InvariantCulture) + " " + Int(line, 1).ToString(CultureInfo.InvariantCulture)))
                throw new RuleBroken(line.number, "the start item " + line.fields[1].Trim() + " is no part of kind " +
                                                      kind.ToString(CultureInfo.InvariantCulture) + " in the part catalogue");
        }
    }

    // Every part the shop sells is in the catalogue under the kind of its word, has one price
    // (gold or gems: the shop shows one), and is sold one at a time unless it stacks (the shop
    // charges the count's prices and adds one record of a part that does not stack).
    static void CheckShopParts(List<Line> shop, List<Line> parts)
    {
        var known = new Dictionary<string, Line>();
        foreach (Line line in parts)
            if (!line.blank && line.fields.Length >= 18)
                known[line.fields[0] + " " + Int(line, 3).ToString(CultureInfo.InvariantCulture)] = line;
        foreach (Line line in shop)
        {
            if (line.blank || line.fields.Length < 4)
                continue;
            string word = line.fields[0].Trim();
            Line part;
            if (!known.TryGetValue(word + " " + Int(line, 2).ToString(CultureInfo.InvariantCulture), out part))
                throw new RuleBroken(line.number, "the shop sells part " + line.fields[2].Trim() + " of kind '" + word +
                                                      "', which the part catalogue does not hold");
            if ((Int(part, 5) >= 1) == (Int(part, 6) >= 1))
                throw new RuleBroken(line.number, "the shop sells part " + line.fields[2].Trim() +
                                                      ", which needs one price: a gold price or a gem price of 1 or more, not both");
            bool stacks = word == GameLiterals.PartKindCodes[2] && part.fields[2] == GameLiterals.PartClassCodes[7];
            if (!stacks && Int(line, 3) != 1)
                throw new RuleBroken(line.number, "the shop sells part " + line.fields[2].Trim() +
                                                      ", which does not stack, with a count other than 1");
        }
    }

    static int IconKind(int id)
    {
        return id < 200 ? 0 : id < 300 ? 1 : 2;
    }

    // The hero panel shows a part's icon by its place in the icon id list, the shop and the
    // storage by its place in the catalogue's list of its kind: so the i-th catalogue part of a
    // kind must be the i-th id of that kind's range in the list, and its kind that of its range.
    static void CheckPartIcons(List<Line> parts)
    {
        var rangeIds = new[] { new List<int>(), new List<int>(), new List<int>() };
        foreach (int id in GameLiterals.PartIconIds)
            rangeIds[IconKind(id)].Add(id);
        var placed = new int[3];
        foreach (Line line in parts)
        {
            if (line.blank || line.fields.Length < 18)
                continue;
            int kind = Array.IndexOf(GameLiterals.PartKindCodes, line.fields[0]);
            int id = Int(line, 3);
            if (kind < 0)
                continue;
            if (IconKind(id) != kind)
                throw new RuleBroken(line.number, "part " + id.ToString(CultureInfo.InvariantCulture) + " of kind '" +
                                                      line.fields[0] + "' lies outside its kind's icon id range");
            int place = placed[kind]++;
            if (place >= rangeIds[kind].Count || rangeIds[kind][place] != id)
                throw new RuleBroken(line.number, "part " + id.ToString(CultureInfo.InvariantCulture) + " is the " +
                                                      (place + 1).ToString(CultureInfo.InvariantCulture) +
                                                      ". part of its kind, but not that kind's " +
                                                      (place + 1).ToString(CultureInfo.InvariantCulture) +
                                                      ". id in the icon id list (GameLiterals.PartIconIds)");
        }
    }

    // "material name<TAB>part name" of every catalogue part, for the data builder's icons.
    // Key, tab, text: the English table's lines, trimmed.
    public static string UiTexts(Dictionary<string, string> plain)
    {
        var text = new System.Text.StringBuilder();
        string table;
        if (!plain.TryGetValue(GameLiterals.UiTablePrefix + "English", out table))
            return "";
        foreach (Line line in SplitLines(table))
            if (!line.blank && line.fields.Length >= 2)
                text.Append(line.fields[0].Trim()).Append('\t').Append(line.fields[1].Trim()).Append('\n');
        return text.ToString();
    }

    public static string PartIcons(Dictionary<string, string> plain)
    {
        var text = new System.Text.StringBuilder();
        foreach (Line line in SplitLines(plain[GameLiterals.PartTable]))
        {
            if (line.blank || line.fields.Length < 18)
                continue;
            int id = Int(line, 3);
            text.Append(GameLiterals.PartIconPrefix).Append(GameLiterals.PartIconKindWords[IconKind(id)])
                .Append(id.ToString(CultureInfo.InvariantCulture)).Append('\t').Append(line.fields[1].Trim()).Append('\n');
        }
        return text.ToString();
    }

    // The parts a new game places (start keys 4 to 7) are parts it owns, and a main or side part
    // has the class its slot is chosen by (the start load indexes the slots with it).
    static void CheckHomeParts(List<Line> home, List<Line> owned, List<Line> parts)
    {
        var classes = new Dictionary<string, string>();
        foreach (Line line in parts)
            if (!line.blank && line.fields.Length >= 18)
                classes[Array.IndexOf(GameLiterals.PartKindCodes, line.fields[0]).ToString(CultureInfo.InvariantCulture) +
                        " " + Int(line, 3).ToString(CultureInfo.InvariantCulture)] = line.fields[2];
        // The owned items by id, the first of an id first (the start load takes the first).
        var ownedClass = new Dictionary<string, string>();
        foreach (Line line in owned)
        {
            if (line.blank || line.fields.Length < 2)
                continue;
            string id = line.fields[1].Trim();
            if (ownedClass.ContainsKey(id))
                continue;
            int key = Array.IndexOf(GameLiterals.OwnedItemKeys, line.fields[0].ToLower(CultureInfo.InvariantCulture).Trim());
            string klass;
            classes.TryGetValue((key < 2 ? key : 2).ToString(CultureInfo.InvariantCulture) + " " + id, out klass);
            ownedClass[id] = klass ?? "";
        }
        foreach (Line line in home)
        {
            if (line.blank || line.fields.Length < 2)
                continue;
            int key = Array.IndexOf(GameLiterals.HomeStartKeys, line.fields[0].ToLower(CultureInfo.InvariantCulture).Trim());
            if (key < 3 || key > 6)
                continue;
            string id = line.fields[1].Trim();
            string klass;
            if (!ownedClass.TryGetValue(id, out klass))
                throw new RuleBroken(line.number, "the part " + id + " is not in the owned items");
            // Class codes: a1-a3 give class A 1-3, b0-b2 class B 0-2.
            int code = Array.IndexOf(GameLiterals.PartClassCodes, klass);
            if (key == 3 && (code < 0 || code > 2))
                throw new RuleBroken(line.number, "the main part " + id + " needs class a1, a2 or a3, not '" + klass + "'");
            if (key == 4 && (code < 3 || code > 5))
                throw new RuleBroken(line.number, "the side part " + id + " needs class b0, b1 or b2, not '" + klass + "'");
        }
    }

    static void CheckFixedRows(List<Line> lines)
    {
        var codes = new[] { GameLiterals.FixedRowWonCode, GameLiterals.FixedRowLostCode };
        var found = new bool[codes.Length];
        foreach (Line line in lines)
        {
            if (line.blank || line.fields.Length < 2)
                continue;
            int code = Array.IndexOf(codes, line.fields[0]);
            if (code < 0)
                continue;
            if (line.fields.Length < 9)
                throw new RuleBroken(line.number, "a fixed row needs at least 9 tab-separated columns, this line has " +
                                                      line.fields.Length.ToString(CultureInfo.InvariantCulture));
            Int(line, 1);
            Int(line, 2);
            for (int c = 3; c <= 8; ++c)
                Float(line, c);
            found[code] = true;
        }
        for (int code = 0; code < codes.Length; ++code)
            if (!found[code])
                throw new RuleBroken(EndLine(lines), "the fixed rows need a row of code '" + codes[code] + "'");
    }

    // Every level the profile can reach reads its row; a need of 0 would pass every level at once.
    static void CheckLevels(List<Line> lines)
    {
        List<Line> rows = AtLeast(lines, 3, "a level row", 0, 1, 2);
        foreach (Line line in rows)
            if (Int(line, 1) <= 0)
                throw new RuleBroken(line.number, "the experience to the next level must be above 0, not " +
                                                      line.fields[1].Trim());
        NeedRows(lines, rows, 99, 99, "the level table");
    }

    static void CheckPairRows(List<Line> lines)
    {
        Line previous = null;
        foreach (Line line in AtLeast(lines, 2, "a pair row", 0, 1))
        {
            if (previous != null && Int(line, 0) <= Int(previous, 0))
                throw new RuleBroken(line.number, "the pair rows must ascend in column 0: " + line.fields[0].Trim() +
                                                      " follows " + previous.fields[0].Trim());
            previous = line;
        }
    }

    // Generation draws one of the first three templates.
    static void CheckRivalTemplates(List<Line> lines)
    {
        List<Line> rows = AtLeast(lines, 10, "a rival template", 9);
        foreach (Line line in rows)
            foreach (int real in new[] { 1, 2, 3, 4, 6, 7, 8 })
                Float(line, real);
        NeedRows(lines, rows, 3, -1, "the rival template table");
    }

    // News texts are built by plain replacement: a name holding a placeholder would be replaced again.
    static void NoPlaceholder(Line line, string text, string what)
    {
        foreach (string placeholder in new[] { GameLiterals.TextPlaceholder, GameLiterals.TextPlaceholder2 })
            if (text.Contains(placeholder))
                throw new RuleBroken(line.number, what + " goes into news and may not hold the placeholder '" +
                                                      placeholder + "'");
    }

    // The stage loader silently takes an unknown condition name (one differing in case too) as
    // kind 0: the names are the members of the game's StageConditionKind.
    static void CheckStages(List<Line> lines, CodeFacts facts)
    {
        foreach (Line line in AtLeast(lines, 8, "a stage row", Span(1, 7)))
            if (Array.IndexOf(facts.stageConditionNames, line.fields[0]) < 0)
                throw new RuleBroken(line.number, "'" + line.fields[0] + "' is not a stage condition (" +
                                                      string.Join(", ", facts.stageConditionNames) + ")");
    }

    // One plan per tier of the reward popup.
    static void CheckEventPlans(List<Line> lines)
    {
        List<Line> rows = AtLeast(lines, 10, "an event plan", 2, 3, 4, 6, 8);
        foreach (Line line in rows)
        {
            foreach (int real in new[] { 1, 5, 7, 9 })
                Float(line, real);
            if (Int(line, 2) < 1 || Int(line, 3) < Int(line, 2))
                throw new RuleBroken(line.number, "an event plan needs 1 or more least days and most days not below them");
        }
        NeedRows(lines, rows, EventPlanRows, EventPlanRows, "the event plan table");
    }

    // A row per event text template (the row's index picks it); the kinds the plans draw are
    // checked across the tables.
    static void CheckRandomEvents(List<Line> lines)
    {
        string[] scopes = { GameLiterals.EventScopeOne, GameLiterals.EventScopeAll, GameLiterals.EventScopeNone };
        List<Line> rows = AtLeast(lines, 9, "a random event", Span(4, 8));
        foreach (Line line in rows)
        {
            Float(line, 2);
            string kind = line.fields[0].Trim();
            if (kind != GameLiterals.EventKindText && kind != GameLiterals.EventKindOtherText)
                throw new RuleBroken(line.number, "the event kind must be '" + GameLiterals.EventKindText + "' or '" +
                                                      GameLiterals.EventKindOtherText + "', not '" + kind + "'");
            if (Array.IndexOf(scopes, line.fields[3].Trim()) < 0)
                throw new RuleBroken(line.number, "the event scope must be one of " + string.Join(", ", scopes) + ", not '" +
                                                      line.fields[3].Trim() + "'");
        }
        NeedRows(lines, rows, EventTemplates, -1, "the random event table (a row per event template)");
    }

    // A plan whose chance of a good event lies above 0 draws good events, one below 100 bad ones:
    // a kind the daily draw can pick must have events.
    static void CheckPlanKinds(List<Line> plans, List<Line> events)
    {
        var kinds = new bool[2];
        foreach (Line line in events)
            if (!line.blank && line.fields.Length >= 9)
                kinds[line.fields[0].Trim() == GameLiterals.EventKindText ? 0 : 1] = true;
        foreach (Line line in plans)
        {
            if (line.blank || line.fields.Length < 10)
                continue;
            float chance = Float(line, 1);
            string[] needed = { chance > 0f && !kinds[0] ? GameLiterals.EventKindText : null,
                                chance < 100f && !kinds[1] ? GameLiterals.EventKindOtherText : null };
            foreach (string kind in needed)
                if (kind != null)
                    throw new RuleBroken(line.number, "the plan '" + line.fields[0].Trim() + "' draws events of kind '" + kind +
                                                          "' (its chance is " + line.fields[1].Trim() +
                                                          " %), and the random events have none");
        }
    }

    static void CheckStartBonus(List<Line> lines)
    {
        foreach (Line line in AtLeast(lines, 3, "a start bonus row", 0, 1, 2))
            if (line.fields.Length != 3)
                throw new RuleBroken(line.number, "a start bonus row holds exactly 3 whole numbers");
    }

    static void CheckHomeStart(List<Line> lines)
    {
        foreach (Line line in AtLeast(lines, 2, "a home start row", 1))
        {
            string key = line.fields[0].ToLower(CultureInfo.InvariantCulture).Trim();
            int index = Array.IndexOf(GameLiterals.HomeStartKeys, key);
            if (index < 0)
                throw new RuleBroken(line.number, "'" + line.fields[0] + "' is not a home start key");
            // The skill key counts one of the 15 skill groups' steps.
            int value = Int(line, 1);
            if (index == 7 && (value < 0 || value > 14))
                throw new RuleBroken(line.number, "a skill must be 0 to 14, not " + value.ToString(CultureInfo.InvariantCulture));
        }
    }

    static void CheckTroopSkills(List<Line> lines)
    {
        // Column 3, the required skill, may be empty (none).
        List<Line> rows = AtLeast(lines, 10, "a territory skill row", Span(2, 9, 3));
        foreach (Line line in rows)
        {
            int level = Int(line, 2);
            if (level < 1 || level > TroopLevels)
                throw new RuleBroken(line.number, "a skill's required level must be 1 to 3, not " +
                                                      level.ToString(CultureInfo.InvariantCulture));
            if (line.fields[3].Trim().Length == 0)
                continue;
            // The buildings panel names the required skill by its slot.
            int required = Int(line, 3);
            if (required < -1 || required >= TroopSkills)
                throw new RuleBroken(line.number, "a required skill must be empty, -1 or a slot 0 to 6, not " +
                                                      required.ToString(CultureInfo.InvariantCulture));
        }
        NeedRows(lines, rows, TroopSkills, TroopSkills, "the territory skill table");
    }

    static void CheckTroopDefaults(List<Line> lines)
    {
        var known = new HashSet<string> { GameLiterals.TroopLevelKey, GameLiterals.TroopStockKey,
                                          GameLiterals.TroopSkillPowerKey, GameLiterals.TroopConditionKey,
                                          GameLiterals.TroopCommandKey };
        foreach (Line line in AtLeast(lines, 2, "a territory default", 1))
        {
            string key = line.fields[0].ToLower(CultureInfo.InvariantCulture).Trim();
            if (!known.Contains(key))
                throw new RuleBroken(line.number, "'" + line.fields[0] + "' is not a territory default key");
            for (int c = 2; c < line.fields.Length && c <= 5; ++c)
                Int(line, c);
        }
    }

    static void CheckTroops(List<Line> lines)
    {
        List<Line> rows = AtLeast(lines, 17, "a territory row", Span(3, 16, 4, 5));
        foreach (Line line in rows)
        {
            Float(line, 4);
            Float(line, 5);
            SavableText(line, line.fields[1].Trim(), "the territory name");
            NoPlaceholder(line, line.fields[1].Trim(), "the territory name");
            int level = Int(line, 3);
            if (level < 1 || level > TroopLevels)
                throw new RuleBroken(line.number, "the territory level must be 1 to 3, not " +
                                                      level.ToString(CultureInfo.InvariantCulture));
            // A campaign starts with every territory enemy-held: the opening battle needs none of the player's.
            if (line.fields[2].Trim() != GameLiterals.TroopEnemyKind)
                throw new RuleBroken(line.number, "a territory starts enemy-held (kind '" + GameLiterals.TroopEnemyKind +
                                                      "'), not '" + line.fields[2].Trim() + "'");
        }
        // The neighbour pass reads every slot.
        NeedRows(lines, rows, TroopSlots, TroopSlots, "the territory table");
        foreach (Line line in rows)
        {
            bool near = false;
            foreach (Line other in rows)
                if (other != line)
                {
                    float dx = Float(other, 4) - Float(line, 4);
                    float dy = Float(other, 5) - Float(line, 5);
                    near |= dx * dx + dy * dy <= NeighbourReach * NeighbourReach;
                }
            if (!near)
                throw new RuleBroken(line.number, "the territory '" + line.fields[1].Trim() + "' has no neighbour within " +
                                                      NeighbourReach.ToString(CultureInfo.InvariantCulture) + " map units");
        }
    }

    static void CheckUnits(List<Line> lines, CodeFacts facts)
    {
        var seen = new Dictionary<string, int>();
        List<Line> rows = AtLeast(lines, 18, "a unit row", Span(1, 17, 2, 8, 9, 10, 11, 15));
        foreach (Line line in rows)
        {
            foreach (int real in new[] { 8, 9, 10, 11, 15 })
                Float(line, real);
            string side = line.fields[0];
            // Any other word would silently count as the enemy's side.
            if (side != GameLiterals.UnitSidePlayer && side != GameLiterals.UnitSideEnemy)
                throw new RuleBroken(line.number, "the side must be '" + GameLiterals.UnitSidePlayer + "' or '" +
                                                      GameLiterals.UnitSideEnemy + "', not '" + side + "'");
            // The recruitment and upgrade panels look a player unit's required building up by its slot.
            int building = Int(line, 12);
            if (side == GameLiterals.UnitSidePlayer && (building < -1 || building >= TroopSkills))
                throw new RuleBroken(line.number, "a player unit's required building must be -1 (none) or a slot 0 to 6, not " +
                                                      building.ToString(CultureInfo.InvariantCulture));
            string id = side + " " + Int(line, 1).ToString(CultureInfo.InvariantCulture);
            int first;
            if (seen.TryGetValue(id, out first))
                throw new RuleBroken(line.number, "the unit id " + line.fields[1].Trim() + " of side '" + side +
                                                      "' was already given on line " + first.ToString(CultureInfo.InvariantCulture));
            seen[id] = line.number;
        }
        // The unit builder and the strength pass read each side's rows by position: in file order
        // they are its type ids by prefab slot.
        var order = new Dictionary<string, int[]> { { GameLiterals.UnitSideEnemy, facts.unitTypeIds },
                                                    { GameLiterals.UnitSidePlayer, facts.kindThreeTypeIds } };
        var counts = new Dictionary<string, int> { { GameLiterals.UnitSideEnemy, 0 }, { GameLiterals.UnitSidePlayer, 0 } };
        foreach (Line line in rows)
        {
            string rowSide = line.fields[0];
            int[] ids;
            if (order.TryGetValue(rowSide, out ids))
            {
                int slot = counts[rowSide]++;
                int id = Int(line, 1);
                if (slot >= ids.Length || ids[slot] != id)
                    throw new RuleBroken(line.number, "the " + rowSide + " unit row " + slot.ToString(CultureInfo.InvariantCulture) +
                                                          " must be unit " +
                                                          (slot < ids.Length ? ids[slot].ToString(CultureInfo.InvariantCulture)
                                                                             : "none (the unit builder has " +
                                                                                   ids.Length.ToString(CultureInfo.InvariantCulture) + " slots)") +
                                                          " (the unit builder's type ids in slot order), not " +
                                                          id.ToString(CultureInfo.InvariantCulture));
            }
        }
        foreach (var side in order)
            if (counts[side.Key] != side.Value.Length)
                throw new RuleBroken(EndLine(lines), "the unit table needs " + side.Value.Length.ToString(CultureInfo.InvariantCulture) +
                                                         " " + side.Key + " rows, one per unit builder slot, it has " +
                                                         counts[side.Key].ToString(CultureInfo.InvariantCulture));
    }

    // A skill's unit type is 0 (none) or a player unit of the unit table, whose name the buildings panel shows.
    static void CheckSkillUnits(List<Line> skills, List<Line> units)
    {
        var player = new HashSet<int>();
        foreach (Line line in units)
            if (!line.blank && line.fields.Length >= 18 && line.fields[0] == GameLiterals.UnitSidePlayer)
                player.Add(Int(line, 1));
        foreach (Line line in skills)
            if (!line.blank && line.fields.Length >= 10)
            {
                int unit = Int(line, 9);
                if (unit != 0 && !player.Contains(unit))
                    throw new RuleBroken(line.number, "the unit type " + unit.ToString(CultureInfo.InvariantCulture) +
                                                          " is neither 0 nor a player unit of the unit table");
            }
    }

    // The panels and the news name a skill by its UI text, so it must read as the skill row's label.
    static void CheckSkillNames(List<Line> texts, List<Line> skills)
    {
        var labels = new Dictionary<int, string>();
        foreach (Line line in skills)
            if (!line.blank && line.fields.Length >= 10)
                labels[Int(line, 0)] = line.fields[1].Trim();
        string prefix = "BuildingNames" + GameLiterals.ListIndexSeparator;
        foreach (Line line in texts)
        {
            if (line.blank || line.fields.Length < 2 || !line.fields[0].Trim().StartsWith(prefix, StringComparison.Ordinal))
                continue;
            int slot;
            string label;
            if (!int.TryParse(line.fields[0].Trim().Substring(prefix.Length), NumberStyles.None, CultureInfo.InvariantCulture, out slot) ||
                !labels.TryGetValue(slot, out label) || label == line.fields[1].Trim())
                continue;
            throw new RuleBroken(line.number, "the skill name '" + line.fields[1].Trim() + "' differs from slot " +
                                                  slot.ToString(CultureInfo.InvariantCulture) + "'s label '" + label +
                                                  "' in the territory skill table");
        }
    }

    // Every unit id of a territory is an enemy unit of the unit table.
    static void CheckTroopUnits(List<Line> troops, List<Line> units)
    {
        var enemy = new HashSet<int>();
        foreach (Line line in units)
            if (!line.blank && line.fields.Length >= 18 && line.fields[0] == GameLiterals.UnitSideEnemy)
                enemy.Add(Int(line, 1));
        foreach (Line line in troops)
            if (!line.blank && line.fields.Length >= 17)
                for (int c = 6; c <= 10; ++c)
                    if (!enemy.Contains(Int(line, c)))
                        throw new RuleBroken(line.number, "the unit id " + line.fields[c].Trim() + " in column " +
                                                              c.ToString(CultureInfo.InvariantCulture) +
                                                              " is no enemy unit of the unit table");
    }

    static void CheckUiTexts(List<Line> lines)
    {
        var known = new Dictionary<string, bool>();
        foreach (string key in GameLiterals.UiTextKeys)
            known[key] = SavedUiKeys.Contains(key);
        for (int list = 0; list < GameLiterals.UiTextListNames.Length; ++list)
            for (int element = 0; element < GameLiterals.UiTextListLengths[list]; ++element)
                // The skill names are put into the news of a learned skill.
                known[GameLiterals.UiTextListKey(list, element)] = GameLiterals.UiTextListNames[list] == "BuildingNames";
        var seen = new Dictionary<string, int>();
        foreach (Line line in Rows(lines, 2, "a UI text line"))
        {
            string key = line.fields[0].Trim();
            bool saved;
            if (!known.TryGetValue(key, out saved))
                throw new RuleBroken(line.number, "'" + key + "' is not a UI text key");
            int first;
            if (seen.TryGetValue(key, out first))
                throw new RuleBroken(line.number, "the key '" + key + "' was already set on line " +
                                                      first.ToString(CultureInfo.InvariantCulture));
            seen[key] = line.number;
            if (saved)
                SavableText(line, line.fields[1].Trim(), "the text of '" + key + "'");
            if (key.StartsWith("BuildingNames" + GameLiterals.ListIndexSeparator, StringComparison.Ordinal))
                NoPlaceholder(line, line.fields[1].Trim(), "the skill name '" + key + "'");
        }
        foreach (string key in known.Keys)
            if (!seen.ContainsKey(key))
                throw new RuleBroken(EndLine(lines), "the UI text key '" + key + "' has no line");
    }

    static void CheckItemTexts(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 2, "an item text line");
        int count = GameLiterals.ItemLabelCount + GameLiterals.ItemKindNameCount;
        NeedRows(lines, rows, count, count, "the item text table");
    }

    static void CheckTips(List<Line> lines)
    {
        bool kindZero = false;
        bool otherKind = false;
        bool ended = false;
        foreach (Line line in lines)
        {
            if (line.blank)
            {
                ended = true;
                continue;
            }
            // Reading stops at the first blank line.
            if (ended)
                throw new RuleBroken(line.number, "a tip after a blank line is never read");
            if (line.fields.Length != 2)
                throw new RuleBroken(line.number, "a tip line needs a kind and a tip separated by one tab");
            if (line.fields[1].Trim().Length == 0)
                throw new RuleBroken(line.number, "the tip is empty");
            int kind = Int(line, 0);
            if (kind == 0)
                kindZero = true;
            else
                otherKind = true;
        }
        if (!kindZero || !otherKind)
            throw new RuleBroken(EndLine(lines), "the tips need at least one tip of kind 0 and one of another kind");
    }

    static void CheckNameChoices(List<Line> lines)
    {
        int count = 0;
        foreach (Line line in lines)
        {
            if (line.blank)
                continue;
            string name = line.text.Trim();
            if (name.Length < 2)
                throw new RuleBroken(line.number, "a name needs 2 or more characters");
            if (line.text.IndexOf('\t') >= 0)
                throw new RuleBroken(line.number, "a name may not hold a tab");
            SavableText(line, line.text, "a name");
            ++count;
        }
        if (count < GameLiterals.NameChoiceCount)
            throw new RuleBroken(EndLine(lines), "the names need at least " +
                                                     GameLiterals.NameChoiceCount.ToString(CultureInfo.InvariantCulture) +
                                                     " lines, one per name button, it has " +
                                                     count.ToString(CultureInfo.InvariantCulture));
    }

    static void CheckStageRecord(List<Line> lines, int mode)
    {
        // Key and the numeric fields after it: 'i' whole number, 'f' number, 't' text.
        var shapes = new Dictionary<string, string> {
            { GameLiterals.StageLabel, "t" }, { GameLiterals.StageExtra, "i" }, { GameLiterals.StageMode, "i" },
            { GameLiterals.StageScenery, "i" }, { GameLiterals.StageVariant, "i" }, { GameLiterals.StageHero, "ff" },
            { GameLiterals.StageAttackHero, "ff" }, { GameLiterals.StageExtraPoint, "ff" },
            { GameLiterals.StagePlacement, "iifffi" }, { GameLiterals.StageSide1Entry, "ff" },
            { GameLiterals.StageSide0Entry, "ff" }, { GameLiterals.StageSide1CornerA, "ff" },
            { GameLiterals.StageSide1CornerB, "ff" }, { GameLiterals.StageSide0CornerA, "ff" },
            { GameLiterals.StageSide0CornerB, "ff" }, { GameLiterals.StageFortress, "ff" },
        };
        var counts = new Dictionary<string, int>();
        var buildings = new bool[9];
        bool wanderer = false;
        foreach (Line line in lines)
        {
            if (line.blank)
                continue;
            string key = line.fields[0].Trim();
            string shape;
            if (!shapes.TryGetValue(key, out shape))
                throw new RuleBroken(line.number, "'" + key + "' is not a stage record key");
            if (line.fields.Length != shape.Length + 1)
                throw new RuleBroken(line.number, "'" + key + "' needs exactly " +
                                                      shape.Length.ToString(CultureInfo.InvariantCulture) + " fields after it");
            for (int i = 0; i < shape.Length; ++i)
            {
                if (shape[i] == 'i')
                    Int(line, i + 1);
                else if (shape[i] == 'f')
                    Float(line, i + 1);
            }
            int seen;
            counts.TryGetValue(key, out seen);
            counts[key] = seen + 1;
            if (key == GameLiterals.StageMode && Int(line, 1) != mode)
                throw new RuleBroken(line.number, "the record of battle mode " + GameLiterals.BattleModeNames[mode] +
                                                      " must have mode " + mode.ToString(CultureInfo.InvariantCulture));
            if (key == GameLiterals.StagePlacement)
            {
                if (seen + 1 > GameLiterals.StagePlacementLimit)
                    throw new RuleBroken(line.number, "a record holds at most " +
                                                          GameLiterals.StagePlacementLimit.ToString(CultureInfo.InvariantCulture) +
                                                          " placements");
                int kind = Int(line, 1);
                int type = Int(line, 2);
                int wander = Int(line, 6);
                if (kind < 1 || kind > 3)
                    throw new RuleBroken(line.number, "a placement's kind is 1, 2 or 3");
                if (wander != 0 && wander != 1)
                    throw new RuleBroken(line.number, "a placement wanders with 1 or stays with 0");
                if (kind == 2 && type >= 0 && type < buildings.Length)
                    buildings[type] = true;
                // The town's builder loads kind 2 only: a figure of another kind would never be built.
                if (mode == 0 && kind != 2)
                    throw new RuleBroken(line.number, "the town builds figures of kind 2 only");
                if (wander == 1)
                    wanderer = true;
            }
            if ((key == GameLiterals.StageSide0Entry || key == GameLiterals.StageSide1Entry) && seen + 1 > 5)
                throw new RuleBroken(line.number, "a side has 5 entry points; this line would never be read");
        }
        int end = EndLine(lines);
        int modeLines;
        if (!counts.TryGetValue(GameLiterals.StageMode, out modeLines))
            throw new RuleBroken(end, "the record needs a '" + GameLiterals.StageMode + "' line");
        if (mode == 0)
        {
            for (int type = 0; type < buildings.Length; ++type)
                if (!buildings[type])
                    throw new RuleBroken(end, "the town needs a building (kind 2) of type " +
                                                  type.ToString(CultureInfo.InvariantCulture));
            if (!wanderer)
                throw new RuleBroken(end, "the town needs a wandering figure");
            return;
        }
        foreach (string key in new[] { GameLiterals.StageSide0Entry, GameLiterals.StageSide1Entry })
        {
            int n;
            counts.TryGetValue(key, out n);
            if (n != 5)
                throw new RuleBroken(end, "a battle needs 5 '" + key + "' lines, it has " + n.ToString(CultureInfo.InvariantCulture));
        }
        foreach (string key in new[] { GameLiterals.StageSide0CornerA, GameLiterals.StageSide0CornerB,
                                       GameLiterals.StageSide1CornerA, GameLiterals.StageSide1CornerB,
                                       GameLiterals.StageHero, GameLiterals.StageAttackHero, GameLiterals.StageFortress })
            if (!counts.ContainsKey(key))
                throw new RuleBroken(end, "a battle needs a '" + key + "' line");
    }

    static void CheckRanks(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 3, "a rank row");
        foreach (Line row in rows)
            for (int column = 0; column < 3; ++column)
                Int(row, column);
        NeedRows(lines, rows, 1, -1, "the rank table");
    }

    // One row per trap type in type order (the loader fills the settings in file order and an
    // eighth row raises); columns 3 and 10 are whole numbers, the others reals.
    static void CheckTraps(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 15, "a trap row");
        for (int i = 0; i < rows.Count; ++i)
        {
            if (Int(rows[i], 0) != i)
                throw new RuleBroken(rows[i].number, "the trap rows go in type order: this row must be type " +
                                                         i.ToString(CultureInfo.InvariantCulture));
            for (int column = 1; column < 15; ++column)
            {
                if (column == 3 || column == 10)
                    Int(rows[i], column);
                else
                    Float(rows[i], column);
            }
        }
        NeedRows(lines, rows, 7, 7, "the trap table");
    }

    // The spawner takes the first row whose level limit the player's level is within.
    static void CheckProps(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 4, "a prop row");
        for (int i = 0; i < rows.Count; ++i)
        {
            Line row = rows[i];
            int limit = Int(row, 0);
            if (i > 0 && limit <= Int(rows[i - 1], 0))
                throw new RuleBroken(row.number, "the prop rows' level limits must ascend: " +
                                                     limit.ToString(CultureInfo.InvariantCulture) + " follows " +
                                                     rows[i - 1].fields[0].Trim());
            for (int column = 1; column < 4; ++column)
                Float(row, column);
        }
        NeedRows(lines, rows, 1, -1, "the prop table");
    }

    static void CheckEnergyPrices(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 4, "an energy price line");
        for (int i = 0; i < rows.Count; ++i)
        {
            if (i > 0)
                Int(rows[i], 1);
            Float(rows[i], 3);
        }
        NeedRows(lines, rows, 2, -1, "the energy price table");
    }

    static void CheckCurrencyPacks(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 5, "a currency pack line");
        foreach (Line row in rows)
        {
            Int(row, 1);
            Int(row, 2);
            Float(row, 4);
        }
        NeedRows(lines, rows, 4, 4, "the currency pack table");
    }

    static void CheckQuizQuestions(List<Line> lines)
    {
        var rows = new List<Line>();
        foreach (Line line in lines)
        {
            if (line.blank)
                continue;
            // The board skips one-character lines and lines without a tab.
            if (line.text.Trim().Length == 1 || line.fields.Length != 3)
                throw new RuleBroken(line.number, "a quiz question needs the question and two answers separated by tabs");
            rows.Add(line);
        }
        NeedRows(lines, rows, 1, -1, "the quiz question table");
    }

    static void CheckQuizLevels(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 6, "a quiz level");
        foreach (Line row in rows)
        {
            for (int column = 1; column < 6; ++column)
                Int(row, column);
            if (Int(row, 3) <= 0)
                throw new RuleBroken(row.number, "a quiz level needs more than 0 points");
        }
        NeedRows(lines, rows, 9, 9, "the quiz level table");
    }

    static void CheckBoostTiers(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 4, "a boost tier");
        foreach (Line row in rows)
        {
            Int(row, 0);
            Int(row, 1);
            if (Int(row, 2) >= Int(row, 3))
                throw new RuleBroken(row.number, "a boost tier's least amount must be below its greatest");
        }
        NeedRows(lines, rows, 1, -1, "the boost tier table");
    }

    static void CheckPartShop(List<Line> lines)
    {
        List<Line> rows = Rows(lines, 4, "a shop line");
        foreach (Line row in rows)
        {
            string word = row.fields[0].Trim();
            if (Array.IndexOf(GameLiterals.PartKindCodes, word) < 0)
                throw new RuleBroken(row.number, "'" + word + "' is not a part kind word (" +
                                                     string.Join(", ", GameLiterals.PartKindCodes) + ")");
            Int(row, 2);
            if (Int(row, 3) < 1)
                throw new RuleBroken(row.number, "a shop line sells a count of 1 or more");
        }
        NeedRows(lines, rows, 1, -1, "the shop list");
    }
}
