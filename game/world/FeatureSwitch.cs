// The store's feature switch: off, and nothing in the game turns it on. While it is off the
// home state reads no start bonus and the store uses its primary product table.
public static class FeatureSwitch
{
    public static bool enabled;
}
