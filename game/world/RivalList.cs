// The generated rivals. Their templates and saved values come with the rivals.
public class RivalList
{
    public void LoadTemplates() { }
    public void Save() { }
    public void Restore() { }
}

// One rival. Its fields come with the rivals.
public class Rival
{
}
