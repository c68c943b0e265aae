// The upgrade schedule of the player's five standard unit types: per slot whether an upgrade runs
// and the game hours it still needs. A finished upgrade raises the slot's unit level, never past
// the cap. The arrays are made once and only written into.
public class ArmyRoster
{
    public const int SlotCount = 5;
    public const int LevelCap = 50;

    public readonly bool[] upgrading = new bool[SlotCount];
    public readonly float[] upgradeHours = new float[SlotCount];

    public void Reset()
    {
        for (int s = 0; s < SlotCount; ++s)
        {
            upgrading[s] = false;
            upgradeHours[s] = 0f;
        }
    }

    // A running upgrade starts again with the full time.
    public void StartUpgrade(int slot)
    {
        upgrading[slot] = true;
        upgradeHours[slot] = GameData.UnitsA.GetEntry(slot).tableValue17 * 24f;
    }

    public void FinishUpgrade(int slot)
    {
        if (!upgrading[slot])
            return;
        upgrading[slot] = false;
        upgradeHours[slot] = 0f;
        UnitStats stats = GameData.UnitsA.GetEntry(slot);
        if (stats.level < LevelCap)
            stats.level += 1;
    }

    // Run by the calendar every game hour.
    public void HourlyStep()
    {
        for (int s = 0; s < SlotCount; ++s)
        {
            if (!upgrading[s])
                continue;
            upgradeHours[s] -= 1f;
            if (upgradeHours[s] <= 0f)
                FinishUpgrade(s);
        }
    }

    public void Save()
    {
        SaveEntry section = SaveData.SetString(SaveData.root, GameLiterals.RosterSaveKey, "");
        SaveData.SetBoolList(section, GameLiterals.RosterFlagsKey, upgrading);
        SaveData.SetFloatList(section, GameLiterals.RosterHoursKey, upgradeHours);
    }

    // A missing section changes nothing; elements that do not parse keep their values.
    public void Load()
    {
        string value = "";
        SaveEntry section = null;
        if (!SaveData.GetString(SaveData.root, GameLiterals.RosterSaveKey, ref value, ref section))
            return;
        SaveEntry entry = null;
        SaveData.GetBoolList(section, GameLiterals.RosterFlagsKey, upgrading, ref entry);
        SaveData.GetFloatList(section, GameLiterals.RosterHoursKey, upgradeHours, ref entry);
    }
}
