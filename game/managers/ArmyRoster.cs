// The player's army. It has no table: loading resets it; its saved values come with the roster.
public class ArmyRoster
{
    public void Reset() { }
    public void Save() { }
    public void Load() { }
    // Run by the calendar every game hour.
    public void HourlyStep() { }
}
