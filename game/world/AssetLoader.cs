using TovakEngine;

// The one place game code loads a resource by folder and name: from the asset bundle when one is
// set (nothing in the game sets it), else from the resources under folder + separator + name.
public static class AssetLoader
{
    public static AssetBundle bundle;

    public static Object Load(string folder, string name, System.Type type)
    {
        if (bundle != null)
        {
            Object found = bundle.Load(name, type);
            if (found != null)
                return found;
        }
        return Resources.Load(folder + GameLiterals.Separator + name, type);
    }
}
