// The hints shown while loading. Its table comes with the hints.
public static class HintTable
{
    public static void Load() { }
}
