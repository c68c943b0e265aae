using System.Collections.Generic;

// The territories of the campaign. Their tables, steps and saved values come with the troop table.
public class TroopTable
{
    public List<TroopInfo> troops = new List<TroopInfo>();

    public void Load() { }
    public void Save() { }
    public void Restore() { }
}

// One territory.
public class TroopInfo
{
    // Reads the level, skill and default tables every territory shares.
    public static void LoadStatic() { }

    public void UpdateLevelUpDays() { }
}
