// The random event scheduler. Its plan and event tables and saved values come with the scheduler.
public class EventScheduler
{
    // Fills the plan and event tables, shared by every scheduler.
    public static void LoadStatic() { }

    public void Save() { }
    public void Restore() { }
}
