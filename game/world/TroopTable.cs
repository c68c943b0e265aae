using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The 45 territories of the world map, read from the territory table, with the save layout of
// their running values.
public class TroopTable
{
    public const int TroopCount = 45;
    // Territories nearer than this on the map are neighbours.
    public const float NeighbourDistance = 500.0f;

    public TroopInfo[] troops = new TroopInfo[TroopCount];

    // The territory at the index, or null outside the table.
    public TroopInfo At(int index)
    {
        return index >= 0 && index < troops.Length ? troops[index] : null;
    }

    public int CountByKind(int kind)
    {
        int count = 0;
        for (int i = 0; i < troops.Length; ++i)
            if (troops[i].kind == kind)
                ++count;
        return count;
    }

    public void Load()
    {
        int i = 0;
        GameTable.Read(GameLiterals.TroopTable, columns => {
            var troop = new TroopInfo();
            troop.Reset();
            troop.troopName = GameTable.Text(columns, 1).Trim();
            troop.kind = GameTable.Text(columns, 2).Trim() == GameLiterals.TroopEnemyKind ? 1 : 0;
            troop.level = GameTable.Int(columns, 3);
            troop.mapX = GameTable.Real(columns, 4);
            troop.mapY = GameTable.Real(columns, 5);
            for (int j = 0; j < 5; ++j)
                troop.unitIds[j] = GameTable.Int(columns, 6 + j);
            for (int j = 0; j < 5; ++j)
                troop.stock[j] = GameTable.Int(columns, 11 + j);
            troop.extraValue = GameTable.Int(columns, 16);
            troop.tableIndex = i;
            troops[i] = troop;
            ++i;
        });
        // Every slot is read: the table holds one row per slot.
        foreach (TroopInfo a in troops)
            foreach (TroopInfo b in troops)
            {
                float dx = a.mapX - b.mapX;
                float dy = a.mapY - b.mapY;
                if (System.Math.Sqrt(dx * dx + dy * dy) < NeighbourDistance)
                    a.neighbours.Add(b);
            }
    }

    static string[] Keys { get { return GameLiterals.TroopSaveKeys; } }

    public void Save()
    {
        SaveEntry group = SaveData.SetString(null, GameLiterals.TroopsSaveKey, "");
        for (int i = 0; i < TroopCount; ++i)
        {
            TroopInfo t = troops[i];
            // A table not loaded yet has empty slots.
            if (t == null)
                continue;
            SaveEntry e = SaveData.SetString(group, i.ToString(CultureInfo.InvariantCulture), "");
            int k = 0;
            SaveData.SetInt(e, Keys[k++], t.kind);
            SaveData.SetInt(e, Keys[k++], t.level);
            SaveData.SetIntList(e, Keys[k++], t.stock);
            SaveData.SetInt(e, Keys[k++], t.skillPower);
            SaveData.SetInt(e, Keys[k++], t.condition);
            SaveData.SetInt(e, Keys[k++], t.conditionDays);
            SaveData.SetBool(e, Keys[k++], t.levelUpActive);
            SaveData.SetFloat(e, Keys[k++], t.levelUpHours);
            SaveData.SetInt(e, Keys[k++], t.levelUpDays);
            SaveData.SetFloatList(e, Keys[k++], t.skillHours);
            var states = new int[t.skillStates.Length];
            for (int s = 0; s < states.Length; ++s)
                states[s] = (int)t.skillStates[s];
            SaveData.SetIntList(e, Keys[k++], states);
            SaveData.SetInt(e, Keys[k++], t.baseCommand);
            SaveData.SetIntList(e, Keys[k++], t.unitIds);
            SaveData.SetBool(e, Keys[k++], t.cooldownActive);
            SaveData.SetFloat(e, Keys[k++], t.cooldownHours);
            SaveData.SetBool(e, Keys[k++], t.gainActive);
            SaveData.SetFloat(e, Keys[k++], t.gainHours);
            SaveData.SetIntList(e, Keys[k++], t.pendingGain);
            SaveData.SetBool(e, Keys[k++], t.dispatchActive);
            SaveData.SetFloat(e, Keys[k++], t.dispatchHours);
            SaveData.SetInt(e, Keys[k++], t.dispatchTargetIndex);
            SaveData.SetIntList(e, Keys[k++], t.dispatchAmounts);
            SaveData.SetFloat(e, Keys[k++], t.incomeHours);
            SaveData.SetInt(e, Keys[k++], t.sinceDay);
        }
    }

    // A missing value keeps its field. A saved level or skill state outside its range, or a
    // dispatch target outside the table, would make every later rule over the troop fail: such a
    // value keeps the loaded one (the target: no dispatch), with one log line.
    public void Restore()
    {
        SaveEntry group = null;
        string text = null;
        if (!SaveData.GetString(null, GameLiterals.TroopsSaveKey, ref text, ref group))
            return;
        for (int i = 0; i < TroopCount; ++i)
        {
            SaveEntry e = null;
            TroopInfo t = troops[i];
            if (t == null || !SaveData.GetString(group, i.ToString(CultureInfo.InvariantCulture), ref text, ref e))
                continue;
            SaveEntry found = null;
            int k = 0;
            SaveData.GetInt(e, Keys[k++], ref t.kind, ref found);
            int level = t.level;
            string levelKey = Keys[k++];
            if (SaveData.GetInt(e, levelKey, ref level, ref found))
            {
                if (level >= 1 && level <= TroopInfo.LevelCount)
                    t.level = level;
                else
                    RefuseValue(t, levelKey, "the loaded value stays");
            }
            SaveData.GetIntList(e, Keys[k++], t.stock, ref found);
            SaveData.GetInt(e, Keys[k++], ref t.skillPower, ref found);
            SaveData.GetInt(e, Keys[k++], ref t.condition, ref found);
            SaveData.GetInt(e, Keys[k++], ref t.conditionDays, ref found);
            SaveData.GetBool(e, Keys[k++], ref t.levelUpActive, ref found);
            SaveData.GetFloat(e, Keys[k++], ref t.levelUpHours, ref found);
            SaveData.GetInt(e, Keys[k++], ref t.levelUpDays, ref found);
            SaveData.GetFloatList(e, Keys[k++], t.skillHours, ref found);
            var states = new int[t.skillStates.Length];
            for (int s = 0; s < states.Length; ++s)
                states[s] = (int)t.skillStates[s];
            string statesKey = Keys[k++];
            if (SaveData.GetIntList(e, statesKey, states, ref found))
            {
                bool valid = true;
                foreach (int state in states)
                    valid &= state >= (int)TroopSkillState.None && state <= (int)TroopSkillState.Learned;
                if (valid)
                    for (int s = 0; s < states.Length; ++s)
                        t.skillStates[s] = (TroopSkillState)states[s];
                else
                    RefuseValue(t, statesKey, "the loaded values stay");
            }
            SaveData.GetInt(e, Keys[k++], ref t.baseCommand, ref found);
            SaveData.GetIntList(e, Keys[k++], t.unitIds, ref found);
            SaveData.GetBool(e, Keys[k++], ref t.cooldownActive, ref found);
            SaveData.GetFloat(e, Keys[k++], ref t.cooldownHours, ref found);
            SaveData.GetBool(e, Keys[k++], ref t.gainActive, ref found);
            SaveData.GetFloat(e, Keys[k++], ref t.gainHours, ref found);
            SaveData.GetIntList(e, Keys[k++], t.pendingGain, ref found);
            SaveData.GetBool(e, Keys[k++], ref t.dispatchActive, ref found);
            SaveData.GetFloat(e, Keys[k++], ref t.dispatchHours, ref found);
            string targetKey = Keys[k++];
            SaveData.GetInt(e, targetKey, ref t.dispatchTargetIndex, ref found);
            SaveData.GetIntList(e, Keys[k++], t.dispatchAmounts, ref found);
            SaveData.GetFloat(e, Keys[k++], ref t.incomeHours, ref found);
            SaveData.GetInt(e, Keys[k++], ref t.sinceDay, ref found);
            if (t.dispatchActive && t.dispatchTargetIndex > -1)
            {
                if (t.dispatchTargetIndex < TroopCount && troops[t.dispatchTargetIndex] != null)
                    t.dispatchTarget = troops[t.dispatchTargetIndex];
                else
                {
                    t.dispatchTarget = null;
                    t.dispatchActive = false;
                    RefuseValue(t, targetKey, "no dispatch runs");
                }
            }
        }
    }

    static void RefuseValue(TroopInfo troop, string key, string outcome)
    {
        Debug.LogWarningObject("troops: the saved " + key + " of " + troop.troopName + " is out of range; " + outcome);
    }
}

public enum TroopSkillState
{
    None = 0,
    Learning = 1,
    Learned = 2,
}

// One level's values of the territory level table; columns 1 to 10.
public class TroopStat
{
    public int statValue1, statValue2, statValue3, statValue4, statValue5;
    public int statValue6, statValue7, statValue8, statValue9, statValue10;
}

// One territory skill of the skill table.
public class TroopText
{
    public string skillLabel = "";
    public int skillValue2, skillValue3, skillValue4, skillValue5, skillValue6, skillValue7, skillValue8, skillValue9;
}

// One territory.
public class TroopInfo
{
    public const int LevelCount = 3;
    public const int SkillCount = 7;

    public string troopName = "";
    public int[] stock = new int[5];
    public float[] skillHours = new float[SkillCount];
    public TroopSkillState[] skillStates = new TroopSkillState[SkillCount];
    public Rival assignedRival;
    public int[] unitIds = new int[5];
    public int[] pendingGain = new int[5];
    public TroopInfo dispatchTarget;
    public int[] dispatchAmounts = new int[5];
    public List<TroopInfo> neighbours = new List<TroopInfo>();
    public int tableIndex;
    public int kind;
    public int level = 1;
    // Read by other subsystems only.
    public int extraValue;
    public int skillPower;
    public int condition;
    public int conditionDays = 10;
    public bool levelUpActive;
    public float levelUpHours;
    public int levelUpDays;
    public float mapX, mapY;
    public int baseCommand;
    public bool cooldownActive;
    public float cooldownHours;
    public bool gainActive;
    public float gainHours;
    public bool dispatchActive;
    public float dispatchHours;
    public int dispatchTargetIndex;
    public float incomeHours;
    public int sinceDay;

    public static TroopStat[] levelRows = new TroopStat[LevelCount];
    public static TroopText[] skillRows = new TroopText[SkillCount];
    public static TroopInfo defaults;

    // The level, skill and default tables every territory shares. A table that does not decipher
    // ends the load there: the tables after it are not read.
    public static void LoadStatic()
    {
        int i = 0;
        if (!GameTable.Read(GameLiterals.TroopLevelTable, columns => {
                var row = new TroopStat();
                row.statValue1 = GameTable.Int(columns, 1);
                row.statValue2 = GameTable.Int(columns, 2);
                row.statValue3 = GameTable.Int(columns, 3);
                row.statValue4 = GameTable.Int(columns, 4);
                row.statValue5 = GameTable.Int(columns, 5);
                row.statValue6 = GameTable.Int(columns, 6);
                row.statValue7 = GameTable.Int(columns, 7);
                row.statValue8 = GameTable.Int(columns, 8);
                row.statValue9 = GameTable.Int(columns, 9);
                row.statValue10 = GameTable.Int(columns, 10);
                levelRows[i++] = row;
            }))
            return;
        i = 0;
        if (!GameTable.Read(GameLiterals.TroopSkillTable, columns => {
                var row = new TroopText();
                row.skillLabel = GameTable.Text(columns, 1);
                row.skillValue2 = GameTable.Int(columns, 2);
                row.skillValue3 = GameTable.Text(columns, 3).Length == 0 ? -1 : GameTable.Int(columns, 3);
                row.skillValue4 = GameTable.Int(columns, 4);
                row.skillValue5 = GameTable.Int(columns, 5);
                row.skillValue6 = GameTable.Int(columns, 6);
                row.skillValue7 = GameTable.Int(columns, 7);
                row.skillValue8 = GameTable.Int(columns, 8);
                row.skillValue9 = GameTable.Int(columns, 9);
                skillRows[i++] = row;
            }))
            return;
        defaults = new TroopInfo();
        GameTable.Read(GameLiterals.TroopDefaultsTable, columns => {
            string key = GameTable.Text(columns, 0).ToLower(CultureInfo.InvariantCulture).Trim();
            if (key == GameLiterals.TroopLevelKey)
                defaults.level = GameTable.Int(columns, 1);
            else if (key == GameLiterals.TroopStockKey)
                for (int j = 0; j < 5; ++j)
                    defaults.stock[j] = columns.Length > j + 1 ? GameTable.Int(columns, j + 1) : 0;
            else if (key == GameLiterals.TroopSkillPowerKey)
                defaults.skillPower = GameTable.Int(columns, 1);
            else if (key == GameLiterals.TroopConditionKey)
                defaults.condition = GameTable.Int(columns, 1);
            else if (key == GameLiterals.TroopCommandKey)
                defaults.baseCommand = GameTable.Int(columns, 1);
        });
    }

    // The defaults' values and no running activity.
    public void Reset()
    {
        level = defaults.level;
        for (int j = 0; j < stock.Length; ++j)
            stock[j] = defaults.stock[j];
        skillPower = defaults.skillPower;
        condition = defaults.condition;
        baseCommand = defaults.baseCommand;
        conditionDays = GameData.Balance.conditionPeriodDays;
        levelUpHours = 0;
        for (int s = 0; s < SkillCount; ++s)
        {
            skillHours[s] = 0;
            skillStates[s] = TroopSkillState.None;
        }
        assignedRival = null;
        cooldownActive = false;
        dispatchActive = false;
        levelUpActive = false;
        gainActive = false;
        incomeHours = GameData.Balance.incomePeriodDays * 24;
    }

    // Stock a kind-1 territory grows to at most.
    public const int GrowthLimit = 300;

    // The growth row for the count of player-held territories.
    static int GrowthRowIndex()
    {
        int k = GameData.Troops.CountByKind(0) - 1;
        if (k < 0)
            k = 0;
        if (k >= GameData.GrowthRows.Count)
            k = GameData.GrowthRows.Count - 1;
        return k;
    }

    public void UpdateLevelUpDays()
    {
        if (kind == 0 || level >= LevelCount)
            return;
        levelUpDays = (int)(levelRows[level].statValue9 * GameData.GrowthRows[GrowthRowIndex()].value / 100.0);
    }

    // The derived values, in doubles and truncated.
    public int GetCommandBase()
    {
        return assignedRival != null ? assignedRival.statA : baseCommand;
    }

    public int GetCommand()
    {
        return (int)(condition + GetCommandBase() / 5.0);
    }

    public int GetStockTotal()
    {
        int total = 0;
        foreach (int count in stock)
            total += count;
        return total;
    }

    public int GetRecruitLimit()
    {
        int room = levelRows[level - 1].statValue4 - GetStockTotal();
        if (room <= 0)
            return 0;
        int limit = GetCommand() / 3 + (assignedRival != null ? assignedRival.statA : 0);
        return room < limit ? room : limit;
    }

    public int GetStrength()
    {
        double sum = skillPower * 3.0;
        for (int k = 0; k < SkillCount; ++k)
            if (skillStates[k] == TroopSkillState.Learned)
                sum += skillRows[k].skillValue4;
        if (assignedRival != null)
            sum += assignedRival.statC * 30;
        return (int)(sum * (GetCommand() / 100.0));
    }

    public int GetLevelValue()
    {
        return levelRows[level - 1].statValue6 + (assignedRival != null ? 20 * assignedRival.statC : 0);
    }

    public void StartSkill(int k)
    {
        if (skillStates[k] != TroopSkillState.None)
            return;
        skillStates[k] = TroopSkillState.Learning;
        skillHours[k] = skillRows[k].skillValue6 * 24;
    }

    // The next level's row gives the training time.
    public void StartLevelUp()
    {
        if (level >= LevelCount)
            return;
        levelUpActive = true;
        levelUpHours = levelRows[level].statValue3 * 24;
    }

    public void StartGain(int[] amounts)
    {
        if (gainActive)
            return;
        gainActive = true;
        gainHours = GameData.Balance.gainDays * 24;
        for (int j = 0; j < pendingGain.Length; ++j)
            pendingGain[j] = amounts[j];
    }

    // What the stock cannot give is not sent.
    public void StartDispatch(int[] amounts, int targetIndex, TroopInfo target)
    {
        if (dispatchActive)
            return;
        dispatchActive = true;
        dispatchHours = GameData.Balance.dispatchDays * 24;
        for (int j = 0; j < dispatchAmounts.Length; ++j)
        {
            dispatchAmounts[j] = amounts[j];
            stock[j] -= amounts[j];
            if (stock[j] < 0)
            {
                dispatchAmounts[j] += stock[j];
                stock[j] = 0;
            }
        }
        dispatchTargetIndex = targetIndex;
        dispatchTarget = target;
    }

    // Also while one runs: it starts over.
    public void StartCooldown()
    {
        cooldownActive = true;
        cooldownHours = GameData.Balance.cooldownDays * 24;
    }

    // The template with the name placeholder replaced, then the value placeholder.
    static void Post(int category, int level, string template, string name, string value)
    {
        GameData.Messages.Add(category, level, template.Replace(UIText.Placeholder, name).Replace(UIText.Placeholder2, value));
    }

    static string Decimal(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    public void FinishSkill(int k)
    {
        if (skillStates[k] != TroopSkillState.Learning)
            return;
        skillStates[k] = TroopSkillState.Learned;
        int gain = skillRows[k].skillValue5;
        if (gain > 0)
        {
            skillPower += gain;
            int cap = levelRows[level - 1].statValue5;
            if (skillPower > cap)
                skillPower = cap;
        }
        Post(0, 0, UIText.SkillDoneNews, UIText.BuildingNames[k], troopName);
    }

    public void FinishLevelUp()
    {
        if (!levelUpActive)
            return;
        levelUpActive = false;
        if (level < LevelCount)
            ++level;
        Post(8, 0, UIText.TrainedNews, troopName, Decimal(level));
    }

    public void FinishGain()
    {
        if (!gainActive)
            return;
        gainActive = false;
        for (int j = 0; j < stock.Length; ++j)
            stock[j] += pendingGain[j];
        Post(4, 0, UIText.GainDoneNews, troopName, "");
    }

    public void FinishDispatch()
    {
        if (!dispatchActive)
            return;
        dispatchActive = false;
        for (int j = 0; j < dispatchAmounts.Length; ++j)
            dispatchTarget.stock[j] += dispatchAmounts[j];
        if (kind == 0)
            Post(3, 0, UIText.DispatchDoneNews, troopName, dispatchTarget.troopName);
    }

    void CallOffDispatch()
    {
        dispatchActive = false;
        for (int j = 0; j < dispatchAmounts.Length; ++j)
            stock[j] += dispatchAmounts[j];
    }

    public void PayIncome()
    {
        if (kind != 0)
            return;
        int amount = (int)(GetStrength() * (GameData.Balance.incomePeriodDays / 30.0));
        GameData.Home.currencyB = HomeState.AddCurrency(GameData.Home.currencyB, amount);
        Post(1, 0, UIText.IncomeNews, troopName, Decimal(amount));
    }

    // Once per game hour. A skill is learned, and income paid, only when the counter drops below 0.
    public void HourTick()
    {
        if (kind != 0)
        {
            if (cooldownActive)
            {
                cooldownHours -= 1;
                if (cooldownHours <= 0)
                    cooldownActive = false;
            }
            return;
        }
        if (gainActive)
        {
            gainHours -= 1;
            if (gainHours <= 0)
                FinishGain();
        }
        for (int k = 0; k < SkillCount; ++k)
            if (skillStates[k] == TroopSkillState.Learning)
            {
                skillHours[k] -= 1;
                if (skillHours[k] < 0)
                    FinishSkill(k);
            }
        if (levelUpActive)
        {
            levelUpHours -= 1;
            if (levelUpHours <= 0)
                FinishLevelUp();
        }
        if (dispatchActive)
        {
            dispatchHours -= 1;
            // A target that changed hands (or a restored dispatch whose target is gone) calls it
            // off: the units come back without news.
            if (dispatchTarget == null || dispatchTarget.kind != 0)
                CallOffDispatch();
            else if (dispatchHours <= 0)
                FinishDispatch();
        }
        incomeHours -= 1;
        if (incomeHours < 0)
        {
            PayIncome();
            incomeHours = GameData.Balance.incomePeriodDays * 24;
        }
    }

    // Once per game day: an enemy-held territory rises in level and grows its units; the others
    // lose condition.
    public void DayTick()
    {
        if (kind == 1)
        {
            int days = GameData.Calendar.day - sinceDay;
            if (level < LevelCount)
            {
                levelUpDays -= 1;
                if (levelUpDays <= 0)
                {
                    ++level;
                    UpdateLevelUpDays();
                }
            }
            int total = 0;
            for (int j = 0; j < stock.Length; ++j)
            {
                if (stock[j] < 0)
                    stock[j] = 0;
                total += stock[j];
            }
            if (total >= GrowthLimit)
                return;
            int k = GrowthRowIndex();
            int n = tableIndex == TroopTable.TroopCount - 1 ? 4 : 5;
            for (int j = 0; j < n; ++j)
            {
                UnitStats unit = GameData.UnitsB.FindById(unitIds[j]);
                if (unit == null || unit.tableValue4 <= 0)
                    continue;
                double p = unit.tableValue4 * GameData.GrowthRows[k].value / 100.0;
                // A growth value of 0 grows nothing (1 / 0 would be a huge negative amount).
                if (p == 0.0)
                    continue;
                int amount, period;
                if (p < 1.0)
                {
                    if (p < 0.0)
                        p = 0.1;
                    amount = (int)(1.0 / p);
                    period = 1;
                }
                else
                {
                    amount = 1;
                    period = (int)p;
                }
                if (days % period != 0)
                    continue;
                total += amount;
                if (total > GrowthLimit)
                {
                    amount -= total - GrowthLimit;
                    total = GrowthLimit;
                }
                stock[j] += amount;
            }
            return;
        }
        conditionDays -= 1;
        if (conditionDays > 0)
            return;
        conditionDays = GameData.Balance.conditionPeriodDays;
        condition -= GameData.Balance.conditionDrop;
        if (condition < 0)
            condition = 0;
        if (condition <= GameData.Balance.conditionWarning)
            Post(0, 1, UIText.ConditionWarningNews, troopName, "");
    }
}
