using System;
using System.Globalization;
using TovakEngine;

// The player's home state: the parts in its slots, the skill counters and picks, the two
// currencies, energy with its maximum and the stamp it regenerates from, the reward board's values
// and what other screens keep here. A start table fills it for a new game.
public class HomeState
{
    // Fewer whole intervals than this show no regenerated energy yet.
    public const int PreviewIntervals = 5;
    public const int SlotCount = 3;
    public const int PickGroups = 3;
    public const int PicksPerGroup = 3;

    // Weapon-slot parts by class A - 1, and further parts by class B.
    public PartRecord[] mainSlots = new PartRecord[SlotCount];
    public PartRecord[] sideSlots = new PartRecord[SlotCount];
    public PartRecord specialPart1;
    public PartRecord specialPart2;
    // The extra part the profile's bonuses count.
    public PartRecord specialPart3;
    public SkillTable skills = new SkillTable();
    // Per skill group, the ids of the unlocked entries; -1 a free place.
    public int[][] skillPicks = NewPicks();

    public string homeText = "";
    public int currencyA;
    public int currencyB;
    public int energy;
    public int energyMaximum;
    // True for a new game.
    public bool homeFlag = true;
    public int hintIndex;
    // The reward board's three values.
    public bool boardFlag;
    public int boardProgress;
    public float boardTimer;
    public DateTime regenerationStamp = LocalClock.Now;

    // A currency plus an amount, held at the stored type's limits: a save edited to a value near
    // the maximum stays there instead of wrapping to a negative one.
    public static int AddCurrency(int value, int amount)
    {
        long sum = (long)value + amount;
        if (sum > int.MaxValue)
            return int.MaxValue;
        if (sum < int.MinValue)
            return int.MinValue;
        return (int)sum;
    }

    static int[][] NewPicks()
    {
        var picks = new int[PickGroups][];
        for (int g = 0; g < PickGroups; ++g)
            picks[g] = new[] { -1, -1, -1 };
        return picks;
    }

    public void Load()
    {
        mainSlots = new PartRecord[SlotCount];
        sideSlots = new PartRecord[SlotCount];
        skillPicks = NewPicks();
        SkillTable.Load();
        homeText = "";
        homeFlag = true;
        hintIndex = 0;
        string[] keys = GameLiterals.HomeStartKeys;
        GameTable.Read(GameLiterals.HomeStartTable, columns => {
            string key = GameTable.Text(columns, 0).ToLower(CultureInfo.InvariantCulture).Trim();
            if (key == keys[0])
                currencyA = GameTable.Int(columns, 1);
            else if (key == keys[1])
                currencyB = GameTable.Int(columns, 1);
            else if (key == keys[2])
                energy = energyMaximum = GameTable.Int(columns, 1);
            else if (key == keys[3] || key == keys[4] || key == keys[5] || key == keys[6])
            {
                PartRecord part = GameData.Equipment.FindById(GameTable.Int(columns, 1));
                if (part == null)
                    return;
                if (key == keys[3])
                    mainSlots[part.classA - 1] = part;
                else if (key == keys[4])
                    sideSlots[part.classB] = part;
                else if (key == keys[5])
                    specialPart1 = part;
                else
                    specialPart2 = part;
            }
            else if (key == keys[7])
            {
                int v = GameTable.Int(columns, 1);
                skills.counters[v] = 1;
                int[] places = skillPicks[v / SkillTable.Steps];
                int free = System.Array.IndexOf(places, -1);
                if (free >= 0)
                    places[free] = v;
            }
        });
        int bonusEnergy, bonusA, bonusB;
        if (ReadStartBonus(out bonusEnergy, out bonusA, out bonusB))
        {
            energy += bonusEnergy;
            energyMaximum += bonusEnergy;
            currencyA = AddCurrency(currencyA, bonusA);
            currencyB = AddCurrency(currencyB, bonusB);
        }
    }

    // The first row of the bonus table, read only while the feature switch is on.
    public bool ReadStartBonus(out int bonusEnergy, out int bonusA, out int bonusB)
    {
        bonusEnergy = bonusA = bonusB = 0;
        if (!FeatureSwitch.enabled)
            return false;
        bool found = false;
        int e = 0, a = 0, b = 0;
        bool deciphered = GameTable.Read(GameLiterals.StartBonusTable, columns => {
            if (found)
                return;
            e = GameTable.Int(columns, 0);
            a = GameTable.Int(columns, 1);
            b = GameTable.Int(columns, 2);
            found = true;
        });
        if (!deciphered || !found)
            return false;
        bonusEnergy = e;
        bonusA = a;
        bonusB = b;
        return true;
    }

    // Whole regeneration intervals from the stamp to the reference time (0 or below when the
    // clock is before the stamp).
    long Intervals(DateTime reference)
    {
        long minutes = (long)(reference - regenerationStamp).TotalMinutes;
        return minutes / GameData.Balance.dailyValue;
    }

    // Energy regenerated up to n intervals, never past the maximum and never below 0 (energy above
    // the maximum, which rewards can give, regenerates nothing and loses nothing).
    int Capped(long n)
    {
        long room = energyMaximum - energy;
        long g = n > room ? room : n;
        return g < 0 ? 0 : (int)g;
    }

    public int PreviewRegeneration()
    {
        long n = Intervals(LocalClock.Now);
        return n < PreviewIntervals ? 0 : Capped(n);
    }

    // Counted up to the time checker's time; the stamp moves there (the minutes past the last
    // whole interval are dropped) and the game is saved, also when nothing could be added.
    public int GrantRegeneration()
    {
        DateTime reference = TimeChecker.checkedTime;
        long n = Intervals(reference);
        if (n <= 0)
            return 0;
        int g = Capped(n);
        energy += g;
        regenerationStamp = reference;
        Save();
        GameData.SaveAll();
        return g;
    }

    public void Save()
    {
        SaveEntry group = SaveData.SetString(null, GameLiterals.HomeSaveKey, "");
        SaveData.SetString(group, GameLiterals.HomeTextKey, homeText);
        SaveData.SetBool(group, GameLiterals.HomeFlagKey, homeFlag);
        SaveData.SetInt(group, GameLiterals.HomeHintKey, hintIndex);
        SaveData.SetInt(group, GameLiterals.HomeStartKeys[0], currencyA);
        SaveData.SetInt(group, GameLiterals.HomeStartKeys[1], currencyB);
        SaveData.SetInt(group, GameLiterals.HomeEnergyKey, energy);
        SaveData.SetInt(group, GameLiterals.HomeEnergyMaximumKey, energyMaximum);
        SaveData.SetBool(group, GameLiterals.HomeBoardFlagKey, boardFlag);
        SaveData.SetInt(group, GameLiterals.HomeBoardProgressKey, boardProgress);
        SaveData.SetFloat(group, GameLiterals.HomeBoardTimerKey, boardTimer);
        SaveData.SetString(group, GameLiterals.HomeStampKey,
                           regenerationStamp.Ticks.ToString(CultureInfo.InvariantCulture));
        for (int n = 0; n < SlotCount; ++n)
        {
            SaveData.SetInt(group, SlotKey(GameLiterals.HomeMainSlotKey, n), PartId(mainSlots[n]));
            SaveData.SetInt(group, SlotKey(GameLiterals.HomeSideSlotKey, n), PartId(sideSlots[n]));
        }
        PartRecord[] specials = { specialPart1, specialPart2, specialPart3 };
        for (int k = 0; k < specials.Length; ++k)
            SaveData.SetInt(group, GameLiterals.HomeSpecialKeys[k], PartId(specials[k]));
        SaveData.SetIntList(group, GameLiterals.HomeCountersKey, skills.counters);
        for (int g = 0; g < PickGroups; ++g)
            SaveData.SetIntList(group, SlotKey(GameLiterals.HomePicksKey, g), skillPicks[g]);
    }

    static string SlotKey(string prefix, int n)
    {
        return prefix + n.ToString(CultureInfo.InvariantCulture);
    }

    static int PartId(PartRecord part)
    {
        return part != null ? part.id : -1;
    }

    // A saved id: the owned part, or none for -1 or a part the restored equipment no longer holds
    // (keeping the start table's part would count an item the player no longer owns). A missing
    // or unparsable id keeps the place as it is.
    static PartRecord RestorePart(SaveEntry group, string key, PartRecord current)
    {
        int id = 0;
        SaveEntry found = null;
        if (!SaveData.GetInt(group, key, ref id, ref found))
            return current;
        return id == -1 ? null : GameData.Equipment.FindById(id);
    }

    // A missing or unparsable value keeps its field; so does a stamp outside the dates a clock
    // can show.
    public void Restore()
    {
        string text = null;
        SaveEntry group = null;
        if (!SaveData.GetString(null, GameLiterals.HomeSaveKey, ref text, ref group))
            return;
        SaveEntry found = null;
        SaveData.GetString(group, GameLiterals.HomeTextKey, ref homeText, ref found);
        SaveData.GetBool(group, GameLiterals.HomeFlagKey, ref homeFlag, ref found);
        SaveData.GetInt(group, GameLiterals.HomeHintKey, ref hintIndex, ref found);
        SaveData.GetInt(group, GameLiterals.HomeStartKeys[0], ref currencyA, ref found);
        SaveData.GetInt(group, GameLiterals.HomeStartKeys[1], ref currencyB, ref found);
        SaveData.GetInt(group, GameLiterals.HomeEnergyKey, ref energy, ref found);
        SaveData.GetInt(group, GameLiterals.HomeEnergyMaximumKey, ref energyMaximum, ref found);
        SaveData.GetBool(group, GameLiterals.HomeBoardFlagKey, ref boardFlag, ref found);
        SaveData.GetInt(group, GameLiterals.HomeBoardProgressKey, ref boardProgress, ref found);
        SaveData.GetFloat(group, GameLiterals.HomeBoardTimerKey, ref boardTimer, ref found);
        string stamp = null;
        long ticks;
        if (SaveData.GetString(group, GameLiterals.HomeStampKey, ref stamp, ref found) &&
            long.TryParse(stamp, NumberStyles.Integer, CultureInfo.InvariantCulture, out ticks) &&
            ticks >= DateTime.MinValue.Ticks && ticks <= DateTime.MaxValue.Ticks)
            regenerationStamp = new DateTime(ticks);
        for (int n = 0; n < SlotCount; ++n)
        {
            mainSlots[n] = RestorePart(group, SlotKey(GameLiterals.HomeMainSlotKey, n), mainSlots[n]);
            sideSlots[n] = RestorePart(group, SlotKey(GameLiterals.HomeSideSlotKey, n), sideSlots[n]);
        }
        specialPart1 = RestorePart(group, GameLiterals.HomeSpecialKeys[0], specialPart1);
        specialPart2 = RestorePart(group, GameLiterals.HomeSpecialKeys[1], specialPart2);
        specialPart3 = RestorePart(group, GameLiterals.HomeSpecialKeys[2], specialPart3);
        SaveData.GetIntList(group, GameLiterals.HomeCountersKey, skills.counters, ref found);
        for (int g = 0; g < PickGroups; ++g)
            SaveData.GetIntList(group, SlotKey(GameLiterals.HomePicksKey, g), skillPicks[g], ref found);
    }
}
