using TovakEngine;

// The scene layers of the game's objects, and moving an object with everything under it to one.
public static class LayerConstants
{
    public static readonly int Layer1;
    public static readonly int Layer2;
    public static readonly int Layer3;
    public static readonly int Layer4;
    public static readonly int Layer5;
    public static readonly int Layer6;
    public static readonly int Layer7;

    static LayerConstants()
    {
        Layer1 = 1;  // battle units
        Layer2 = 8;  // text building
        Layer3 = 10; // unit building
        Layer4 = 11;
        Layer5 = 12;
        Layer6 = 14; // battle heads-up display, inventory panel
        Layer7 = 15; // inventory panel
    }

    // The root's object and every object below it, inactive ones too: a hidden variant shown
    // later must not keep its prefab's layer.
    public static void SetLayer(Component root, int layer)
    {
        root.gameObject.layer = layer;
        foreach (Component found in root.GetComponentsInChildren(typeof(Transform), true))
            found.gameObject.layer = layer;
    }
}
