// The player's parts, found by part id. Its start table and saved values come with the inventory.
public class ItemTable
{
    public void Load() { }
    public void Save() { }
    public void Restore() { }
}
