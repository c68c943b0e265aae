// The player's home state: currencies, energy and its regeneration, the reward board's values. Its start table and saved values come with the home state.
public class HomeState
{
    // The reward board's three values.
    public bool boardFlag;
    public int boardProgress;
    public float boardTimer;

    public void Load() { }
    public void Save() { }
    public void Restore() { }
}
