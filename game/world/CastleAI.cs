// The enemy castle's planning data. Its build and saved values come with the castle AI.
public class CastleAI
{
    public void Build() { }
    public void Save() { }
    public void Restore() { }
}
