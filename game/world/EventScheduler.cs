using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// A plan of random events: the odds of kind 0 and the interval between events in days, and three
// values and rates the plan panels show.
public class EventPlan
{
    public int[] optionValues = new int[3];
    public float[] optionRates = new float[3];
    public float kindZeroChance;
    public int minDays;
    public int maxDays;
}

// One random event: its text, kind, weight within the kind, the troops it reaches and what it
// changes.
public class RandomEvent
{
    public string lineText = "";
    public int lineKind;
    public float weight;
    // 1 one troop of the player's, 0 every troop, 2 none.
    public int scope;
    public int conditionDelta;
    public int currencyBDelta;
    public int currencyADelta;
    public int profileDelta;
    public int skillPowerDelta;
}

// The random events of the plan in force, one every few days, and the review flag every
// textPeriodDays days.
public class EventScheduler
{
    public RandomEvent currentLine;
    public EventPlan currentEntry;
    public bool reviewDue;
    public bool active;
    public bool eventPending;
    public float daysLeft;
    public int lineIndex;
    public int entryIndex;
    public int targetTroop;

    public static EventPlan[] entries;
    public static RandomEvent[] lines;

    // Each table is published after its last row; one that does not decipher keeps its field.
    public static void LoadStatic()
    {
        var plans = new List<EventPlan>();
        if (GameTable.Read(GameLiterals.EventPlanTable, columns => {
                var plan = new EventPlan();
                plan.kindZeroChance = GameTable.Real(columns, 1);
                plan.minDays = GameTable.Int(columns, 2);
                plan.maxDays = GameTable.Int(columns, 3);
                for (int o = 0; o < 3; ++o)
                {
                    plan.optionValues[o] = GameTable.Int(columns, 4 + 2 * o);
                    plan.optionRates[o] = GameTable.Real(columns, 5 + 2 * o);
                }
                plans.Add(plan);
            }))
            entries = plans.ToArray();
        var events = new List<RandomEvent>();
        if (GameTable.Read(GameLiterals.RandomEventTable, columns => {
                var e = new RandomEvent();
                e.lineText = GameTable.Text(columns, 1);
                e.lineKind = GameTable.Text(columns, 0).Trim() == GameLiterals.EventKindText ? 0 : 1;
                e.weight = GameTable.Real(columns, 2);
                string scope = GameTable.Text(columns, 3).Trim();
                e.scope = scope == GameLiterals.EventScopeOne ? 1 : scope == GameLiterals.EventScopeNone ? 2 : 0;
                e.conditionDelta = GameTable.Int(columns, 4);
                e.currencyBDelta = GameTable.Int(columns, 5);
                e.currencyADelta = GameTable.Int(columns, 6);
                e.profileDelta = GameTable.Int(columns, 7);
                e.skillPowerDelta = GameTable.Int(columns, 8);
                events.Add(e);
            }))
            lines = events.ToArray();
    }

    public void Select(int entry)
    {
        currentEntry = entries[entry];
        entryIndex = entry;
        active = true;
        eventPending = false;
        RollTimer();
    }

    public void RollTimer()
    {
        daysLeft = Random.RandomRangeIntFront(currentEntry.minDays, currentEntry.maxDays + 1);
    }

    static string Template(int index)
    {
        switch (index)
        {
        case 0: return UIText.Event0;
        case 1: return UIText.Event1;
        case 2: return UIText.Event2;
        case 3: return UIText.Event3;
        case 4: return UIText.Event4;
        case 5: return UIText.Event5;
        case 6: return UIText.Event6;
        case 7: return UIText.Event7;
        case 8: return UIText.Event8;
        case 9: return UIText.Event9;
        case 10: return UIText.Event10;
        case 11: return UIText.Event11;
        case 12: return UIText.Event12;
        default: return "";
        }
    }

    static int AtLeastZero(int value)
    {
        return value < 0 ? 0 : value;
    }

    // Draws in this order: the kind, the weight, then the troop of a one-troop event.
    public void DailyStep()
    {
        if (GameData.Calendar.day % (double)GameData.Balance.textPeriodDays == 0.0)
            reviewDue = true;
        if (!active)
            return;
        daysLeft -= 1;
        if (daysLeft > 0)
            return;
        int kind = Random.RandomRangeIntFront(0, 100) < currentEntry.kindZeroChance ? 0 : 1;
        float x = Random.RandomRangeIntFront(0, 100);
        int chosen = -1;
        int first = -1;
        for (int i = 0; i < lines.Length; ++i)
        {
            if (lines[i].lineKind != kind)
                continue;
            if (first < 0)
                first = i;
            x -= lines[i].weight;
            if (x <= 0)
            {
                chosen = i;
                break;
            }
        }
        if (chosen < 0)
            chosen = first;
        // A kind without events would fail every later day, and the game would never save again.
        if (chosen < 0)
        {
            Debug.LogWarningObject(GameLiterals.EventKindMissingLine + kind.ToString(CultureInfo.InvariantCulture));
            RollTimer();
            return;
        }
        eventPending = true;
        lineIndex = chosen;
        currentLine = lines[chosen];
        UnitStats profile = GameData.Profile;
        HomeState home = GameData.Home;
        profile.baseValue1 = AtLeastZero(profile.baseValue1 + currentLine.profileDelta);
        home.currencyB = AtLeastZero(HomeState.AddCurrency(home.currencyB, currentLine.currencyBDelta));
        home.currencyA = AtLeastZero(HomeState.AddCurrency(home.currencyA, currentLine.currencyADelta));
        string name = "";
        TroopInfo[] troops = GameData.Troops.troops;
        if (currentLine.scope == 1)
        {
            var held = new List<TroopInfo>();
            foreach (TroopInfo troop in troops)
                if (troop.kind == 0)
                    held.Add(troop);
            // Nothing to reach: no news and no new timer, so the next day draws again.
            if (held.Count == 0)
                return;
            TroopInfo target = held[Random.RandomRangeIntFront(0, held.Count)];
            targetTroop = target.tableIndex;
            target.condition += currentLine.conditionDelta;
            target.skillPower += currentLine.skillPowerDelta;
            name = target.troopName;
        }
        else if (currentLine.scope == 0)
            foreach (TroopInfo troop in troops)
            {
                troop.condition += currentLine.conditionDelta;
                troop.skillPower += currentLine.skillPowerDelta;
            }
        string text = Template(lineIndex);
        if (lineIndex != 0 && lineIndex != 4)
            text = text.Replace(UIText.Placeholder, name);
        text = text.Replace(GameLiterals.EventMarker, GameLiterals.EventMarkerSeparator);
        GameData.Messages.Add(currentLine.lineKind == 0 ? 6 : 7, 1, text);
        RollTimer();
    }

    public void Save()
    {
        SaveEntry group = SaveData.SetString(null, GameLiterals.SchedulerSaveKey, "");
        string[] keys = GameLiterals.SchedulerKeys;
        SaveData.SetBool(group, keys[0], reviewDue);
        SaveData.SetBool(group, keys[1], active);
        SaveData.SetBool(group, keys[2], eventPending);
        SaveData.SetFloat(group, keys[3], daysLeft);
        SaveData.SetInt(group, keys[4], lineIndex);
        SaveData.SetInt(group, keys[5], entryIndex);
    }

    // An index outside its table (or a table that did not load) would stop the start-up: the
    // scheduler then comes back inactive with neither line nor plan, with one log line.
    public void Restore()
    {
        string text = null;
        SaveEntry group = null;
        if (!SaveData.GetString(null, GameLiterals.SchedulerSaveKey, ref text, ref group))
            return;
        SaveEntry found = null;
        string[] keys = GameLiterals.SchedulerKeys;
        SaveData.GetBool(group, keys[0], ref reviewDue, ref found);
        SaveData.GetBool(group, keys[1], ref active, ref found);
        SaveData.GetBool(group, keys[2], ref eventPending, ref found);
        SaveData.GetFloat(group, keys[3], ref daysLeft, ref found);
        SaveData.GetInt(group, keys[4], ref lineIndex, ref found);
        SaveData.GetInt(group, keys[5], ref entryIndex, ref found);
        if (lines == null || entries == null || lineIndex < 0 || lineIndex >= lines.Length || entryIndex < 0 ||
            entryIndex >= entries.Length)
        {
            Debug.LogWarningObject(GameLiterals.SchedulerRefusedLine + "line " + lineIndex.ToString(CultureInfo.InvariantCulture) +
                                   ", plan " + entryIndex.ToString(CultureInfo.InvariantCulture));
            active = false;
            eventPending = false;
            currentLine = null;
            currentEntry = null;
            return;
        }
        currentLine = lines[lineIndex];
        currentEntry = entries[entryIndex];
    }
}
