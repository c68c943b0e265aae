// The part catalogue: every part the player can own, by kind. Its table comes with the catalogue.
public class PartCatalog
{
    public void Load() { }
}
