using System.Globalization;
using TovakEngine;

// Member names are part of the scenery's resource names.
public enum SceneKind
{
    Town = 0,
    Field = 1,
}

// Builds the battle scenery: the scene prefab of a kind and variant with its baked lightmap in
// slot 0; the field kind adds the fortress part of a side and section, lit from slot 1.
public class LightmapSwitcher : MonoBehaviour
{
    const int HighQualityTier = 2;

    static string Number(int value)
    {
        return string.Format(CultureInfo.InvariantCulture, GameLiterals.SceneryNumberFormat, value);
    }

    static string Pair(int first, int second)
    {
        return string.Format(CultureInfo.InvariantCulture, GameLiterals.SceneryPairFormat, first, second);
    }

    static string SideText(int side)
    {
        return side == 0 || side == 1 ? GameLiterals.ScenerySideSuffixes[side] : "";
    }

    public static string SceneName(SceneKind kind, int variant)
    {
        return GameLiterals.SceneryPrefix + kind + Number(variant);
    }

    public static string SceneLightmapName(SceneKind kind, int variant)
    {
        return GameLiterals.SceneryLightmapPrefix + kind + Number(variant) + GameLiterals.SceneryLightmapSeparator +
               Number(0);
    }

    public static string ExtraPartName(SceneKind kind, int variant)
    {
        return SceneName(kind, variant) + GameLiterals.SceneryExtraSuffix;
    }

    public static string SecondPartName(int side, int section)
    {
        return GameLiterals.SecondPartPrefix + Pair(side, section - 1);
    }

    public static string SecondLightmapName(int side, int section)
    {
        return GameLiterals.SecondLightmapPrefix + SideText(side) + Pair(0, section - 1);
    }

    static GameObject InstantiatePart(string name)
    {
        var prefab = AssetLoader.Load(GameLiterals.SceneryFolder, name, typeof(GameObject));
        return Instantiate(prefab) as GameObject;
    }

    static LightmapData Record(string textureName)
    {
        var texture = AssetLoader.Load(GameLiterals.SceneryLightmapFolder, textureName, typeof(Texture2D)) as Texture2D;
        var record = new LightmapData();
        record.lightmap = texture;
        record.indirectLightmap = texture;
        return record;
    }

    // A missing prefab raises from the instantiation; a lightmap array too short for the slots
    // raises IndexOutOfRangeException before it is installed.
    public static GameObject LoadScenery(SceneKind kind, int variant, int side, int section)
    {
        GameObject clone = InstantiatePart(SceneName(kind, variant));
        LightmapData[] lightmaps = LightmapSettings.lightmaps;
        lightmaps[0] = Record(SceneLightmapName(kind, variant));
        if (kind == SceneKind.Field && DeviceProfile.qualityTier == HighQualityTier)
            InstantiatePart(ExtraPartName(kind, variant));
        if (kind == SceneKind.Field)
        {
            GameObject second = InstantiatePart(SecondPartName(side, section));
            if (second != null)
            {
                foreach (Transform t in second.GetComponentsInChildren<Transform>(true))
                    t.gameObject.AddComponent<AnimationSpeedSetter>();
                foreach (Renderer r in second.GetComponentsInChildren<Renderer>(true))
                    r.lightmapIndex = 1;
            }
            lightmaps[1] = Record(SecondLightmapName(side, section));
        }
        LightmapSettings.lightmaps = lightmaps;
        return clone;
    }

    public static Collider GetChildCollider(GameObject go)
    {
        Transform child = go.transform.Find(GameLiterals.SceneryColliderChild);
        return child != null ? child.collider : null;
    }
}
