// The game calendar: day and hour of the campaign, stepped by the campaign clock. Its table, rules and saved values come with the calendar.
public class GameCalendar
{
    public int day;

    public void Load() { }
    public void Save() { }
    public void Restore() { }
}
