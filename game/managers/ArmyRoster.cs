// The player's army. It has no table: loading resets it; its saved values come with the roster.
public class ArmyRoster
{
    public readonly bool[] upgrading = new bool[5];
    public readonly float[] upgradeHours = new float[5];

    public void Reset() { }
    public void Save() { }
    public void Load() { }
    // Run by the calendar every game hour.
    public void HourlyStep() { }
}
